// The analysis, sinter and growth dialogs filled and confirmed while a macro
// records, their commands run as the panels run them; the desktop program
// replays the recording and must build the same structure.
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"
#include "generators/objectediting/dialogs/TadSedimentationGrowthDialog.h"
#include "generators/objectediting/dialogs/TadSinterDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/MacroRecorder.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "generators/objectediting/commands/TadAddCmd.h"
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/windowhost/RunInGui.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ObjectDialogsReplayTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        MacroRecorder::instance().stop();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().clearTAD();
        DefaultsProjectTest::TearDown();
    }
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // The hash of the structure the program builds from the macros.
    std::uint32_t replayedHash(const QStringList& macros)
    {
        QFile macro(project + "/hash.tmc");
        EXPECT_TRUE(macro.open(QIODevice::WriteOnly));
        macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:Hash { FileName hash.tsr }\n</Macro>\n");
        macro.close();
        QFile::remove(project + "/hash.tsr");
        const testing::AppProgramRun run =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project,
                                   QStringList{"-s"} + macros + QStringList{"hash.tmc"}, project + "/settings", 120000);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        QFile result(project + "/hash.tsr");
        if (!result.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no hash written:\n" << run.output.toStdString();
            return 0;
        }
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("<ResultMap>\\s+Hash\\s+(\\d+)"))
                                                  .match(QString::fromUtf8(result.readAll()));
        EXPECT_TRUE(match.hasMatch());
        return match.captured(1).toUInt();
    }
};

TEST_F(ObjectDialogsReplayTest, RecordedDialogRunsReplayToTheSameStructure)
{
    // Two spheres of radius 6 um in a periodic 32^3 domain of 1 um voxels.
    const QString add = QStringLiteral("Solidra:TadAdd:");
    current().put(add + "Domain:NX", 32);
    current().put(add + "Domain:NY", 32);
    current().put(add + "Domain:NZ", 32);
    current().put(add + "Domain:PeriodicX", true);
    current().put(add + "Domain:PeriodicY", true);
    current().put(add + "Domain:PeriodicZ", true);
    current().put(add + "Object2:Type", QStringLiteral("Sphere"));
    current().put(add + "Object1:Diameter", 1.2e-5);
    current().put(add + "Object2:Diameter", 1.2e-5);
    current().put(add + "Object1:Position", QStringLiteral("9e-06,16e-06,16e-06"));
    current().put(add + "Object2:Position", QStringLiteral("21.5e-06,16e-06,16e-06"));

    // Sinter and growth both start from analytic objects and leave none, so
    // each gets a recording of its own that adds the spheres first.
    MacroRecorder::instance().start(project + "/sinter.tmc", false, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    TadAddCmd addCmd;
    ASSERT_TRUE(runInGui(addCmd, true));
    ASSERT_EQ(getTadObjects().size(), 2u);
    const std::uint32_t added = TS::instance().getStructureHash();
    {
        AnalyzeObjectsDialogs dialog;
        dialog.resultFile->setText(QStringLiteral("Spheres.tsr"));
        dialog.okButton->click();
        AnalyzeObjectsCmd analysis;
        ASSERT_TRUE(runInGui(analysis, true));
        EXPECT_EQ(analysis.getResultMap().getInt(QStringLiteral("NumberOfTadObjects")), 2);
    }
    {
        TadSinterDialog dialog(QStringLiteral("Psammel"));
        dialog.shrinkage->setValue(5);
        dialog.randomSeed->setText(QStringLiteral("7"));
        dialog.okButton->click();
        TadSinterCmd sinter(QStringLiteral("Psammel"));
        ASSERT_TRUE(runInGui(sinter, true));
    }
    MacroRecorder::instance().stop();
    const std::uint32_t sintered = TS::instance().getStructureHash();
    ASSERT_NE(sintered, added);

    MacroRecorder::instance().start(project + "/growth.tmc", false, false, false, false);
    TadAddCmd again;
    ASSERT_TRUE(runInGui(again, true));
    ASSERT_EQ(TS::instance().getStructureHash(), added);
    {
        TadSedimentationGrowthDialog dialog(QStringLiteral("Psammel"));
        dialog.coatingMode->setChecked(true);
        dialog.coatingThickness->setText(QStringLiteral("2e-06"));
        dialog.markInterfaces->setChecked(true);
        dialog.okButton->click();
        TadSedimentationGrowthCmd growth(QStringLiteral("Psammel"));
        ASSERT_TRUE(runInGui(growth, true));
    }
    MacroRecorder::instance().stop();
    const std::uint32_t grown = TS::instance().getStructureHash();
    ASSERT_NE(grown, added);

    const auto recordedText = [this](const char* name) {
        QFile file(project + QLatin1Char('/') + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString sinterMacro = recordedText("sinter.tmc");
    for (const char* name : {"Solidra:TadAdd", "Substrel:AnalyzeObjects", "Psammel:SinterTAD"})
        EXPECT_TRUE(sinterMacro.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(recordedText("growth.tmc").contains(QStringLiteral("Psammel:SedimentationGrowth")));
    EXPECT_EQ(replayedHash({"sinter.tmc"}), sintered);
    EXPECT_EQ(replayedHash({"growth.tmc"}), grown);
}

}  // namespace
}  // namespace tessaro
