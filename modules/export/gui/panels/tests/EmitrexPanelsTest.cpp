#include "modules/export/gui/panels/EmitrexPanels.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class EmitrexPanelsTest : public testing::DefaultsProjectTest
{
protected:
    // The failure boxes of the commands the panel ran (nothing is in
    // memory, so each stops at its first check), then forgotten.
    QStringList reports()
    {
        QStringList texts;
        const QStringList blocks = boxes.text().split(QStringLiteral("** Critical **"));
        for (qsizetype i = 1; i < blocks.size(); ++i)
            texts << blocks[i].trimmed().section(QLatin1Char('\n'), 1).trimmed();
        boxes.clear();
        return texts;
    }
    SettingsMap& current() { return SettingsStore::instance().current; }
    QString value(const QString& key) { return current().getString(key); }

    testing::ScriptedFileDialogs files;
    testing::BoxLog boxes;
};

TEST_F(EmitrexPanelsTest, BasePanelShowsTheRowsOfItsFormat)
{
    EmitrexBaseGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Emitrex-Base"));
    const auto shown = [&panel] {
        std::vector<bool> on{!panel.optionsLabel()->isHidden(), !panel.editButton()->isHidden(),
                             !panel.resultLabel()->isHidden(), !panel.resultEdit()->isHidden()};
        for (int i = 0; i < 5; ++i)
            on.push_back(!panel.exportButton(i)->isHidden());
        return on;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, true, false, false, false, false}));
    panel.formatBox()->setCurrentIndex(4);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, true, false, false, false, true, false}));
    panel.formatBox()->setCurrentIndex(3);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    panel.formatBox()->setCurrentIndex(0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, true, false, false, false, false}));
}

// The stack and the analytic-object file take their names from settings and
// never ask for a file; the others ask and run only with an answer.
TEST_F(EmitrexPanelsTest, ExportsPutTheirFileAndRunTheirCommand)
{
    EmitrexBaseGUI base;
    base.exportStack();
    base.exportTAD();
    EXPECT_TRUE(files.keys.isEmpty());
    EXPECT_EQ(value(QStringLiteral("Emitrex:Stack:ResultFileName")), QStringLiteral("ExportStack.tsr"));
    EXPECT_EQ(reports(), (QStringList{"No geometry to export.", "Nothing selected for export."}));

    base.exportRaw();
    EXPECT_EQ(files.asked(), QStringList{"Set Output Filename ...|1 Byte Integer (*.raw)"});
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(current().contains(QStringLiteral("Tessaro:SaveFile:FileName")));

    files.forgetQuestions();
    files.answers = {project + "/out.jou"};
    EmitrexFluentGUI fluent;
    fluent.problemBox()->setCurrentIndex(1);
    fluent.exportToFluent();
    EXPECT_EQ(files.asked(), QStringList{"Set Output Filename ...|Fluent Files(*.jou)"});
    EXPECT_EQ(value(QStringLiteral("Emitrex:FluentHeat:FileName")), project + "/out.jou");
    EXPECT_NE(value(QStringLiteral("Emitrex:FluentFlow:FileName")), project + "/out.jou");
    EXPECT_EQ(reports(), QStringList{"No object created yet."});
}

TEST_F(EmitrexPanelsTest, FibrePanelFiltersByTheChosenFormat)
{
    EmitrexQuenzelGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Quenzel and Osgarde"));
    for (int index : {0, 1}) {
        panel.formatBox()->setCurrentIndex(index);
        EXPECT_FALSE(panel.optionsButton()->isHidden()) << index;
        EXPECT_FALSE(panel.exportButton()->isHidden()) << index;
        EXPECT_TRUE(panel.abaqusExportButton()->isHidden()) << index;
        EXPECT_TRUE(panel.abaqusLabel()->isHidden()) << index;
    }
    panel.saveTADToQuenzel();
    panel.formatBox()->setCurrentIndex(2);
    EXPECT_TRUE(panel.optionsButton()->isHidden());
    EXPECT_FALSE(panel.abaqusEditButton()->isHidden());
    EXPECT_FALSE(panel.abaqusExportButton()->isHidden());
    files.answers = {project + "/beams.inp"};
    panel.saveTADToAbaqus();
    EXPECT_EQ(files.filters, (QStringList{"Quenzel Binary Files (*.bin)", "Abaqus Beam Elements (*.inp)"}));
    EXPECT_EQ(value(QStringLiteral("Emitrex:AbaqusBeams:FileName")), project + "/beams.inp");
    // The first question was cancelled: only the beam export ran.
    EXPECT_FALSE(current().contains(QStringLiteral("Emitrex:QandO:FileName")));
    EXPECT_EQ(reports().size(), 1);
}

// Whatever the preview did, an export started afterwards is no preview.
TEST_F(EmitrexPanelsTest, PreviewLeavesThePreviewKeyOff)
{
    current().put(QStringLiteral("Emitrex:CAD:Preview"), QStringLiteral("true"));
    EmitrexCadGUI panel;
    panel.previewCAD();
    EXPECT_EQ(value(QStringLiteral("Emitrex:CAD:Preview")), QStringLiteral("false"));
    EXPECT_EQ(reports(), QStringList{"No tad-data in memory to export."});
}

}  // namespace
}  // namespace tessaro
