/*
 * Drives the panels through their slots, format boxes and buttons without showing them, then
 * checks hidden widgets, file questions, stored settings and failure boxes. Scripted file dialogs
 * supply the answers and a box log collects the messages, so no test waits for a user. With
 * nothing in memory, a command's failure message is the proof that it ran; the CAD export test
 * alone builds a structure and checks a written file. Answers have to be set before the export
 * that uses them.
 */
#include "modules/export/gui/panels/EmitrexPanels.h"

#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Stands for the session macro: each command it is given with its block.
class RecordingSession : public SessionRecorderHooks
{
public:
    // The object registers itself for its own lifetime, so it has to exist before the command
    // runs, and the destructor takes the pointer back before it can dangle.
    RecordingSession() { setSessionRecorder(this); }
    ~RecordingSession() override { setSessionRecorder(nullptr); }
    // The flag is only stored and handed back. addCommand does not look at it and records in
    // either state.
    bool suspended() override { return m_suspended; }
    void setSuspended(bool suspended) override { m_suspended = suspended; }
    void takeUndoBackup() override {}
    // Both lists grow together, so names[i] and blocks[i] describe the same command. The block is
    // copied because the caller keeps the original.
    void addCommand(Cmd& cmd, SettingsMap& parameters) override
    {
        names << cmd.name();
        blocks.push_back(parameters);
    }

    QStringList names;
    std::vector<SettingsMap> blocks;

private:
    bool m_suspended = false;
};

class EmitrexPanelsTest : public testing::DefaultsProjectTest
{
protected:
    // The failure boxes of the commands the panel ran (nothing is in
    // memory, so each stops at its first check), then forgotten.
    QStringList reports()
    {
        QStringList texts;
        // Each box contributes one marker, so the piece before the first marker belongs to no box
        // and the loop starts at 1. An empty log splits into that single piece and gives an empty
        // list.
        const QStringList blocks = boxes.text().split(QStringLiteral("** Critical **"));
        for (qsizetype i = 1; i < blocks.size(); ++i)
            texts << blocks[i].trimmed().section(QLatin1Char('\n'), 1).trimmed();
        // Clearing makes each call cover only the commands run since the previous one.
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
    // The panel itself is never shown, so isVisible() would be false for every child. isHidden()
    // tells whether the child itself was hidden.
    const auto shown = [&panel] {
        // The flags come in a fixed order: options label, edit button, result label, result edit,
        // then export buttons 0 to 4. Button i is therefore at position 4 + i.
        std::vector<bool> on{!panel.optionsLabel()->isHidden(), !panel.editButton()->isHidden(),
                             !panel.resultLabel()->isHidden(), !panel.resultEdit()->isHidden()};
        for (int i = 0; i < 5; ++i)
            on.push_back(!panel.exportButton(i)->isHidden());
        return on;
    };
    // Checked before the format is touched, so this is the state the constructor leaves.
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, true, false, false, false, false}));
    panel.formatBox()->setCurrentIndex(4);
    // Entry 4 shows the result name and button 3, at position 7; entry 3 below shows only button
    // 4, at position 8.
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, true, false, false, false, true, false}));
    panel.formatBox()->setCurrentIndex(3);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    // Going back to the first entry shows that switching also hides what the other formats had
    // shown.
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
    // The messages stand in the order of the runs, the stack first.
    EXPECT_EQ(reports(), (QStringList{"No geometry to export.", "Nothing selected for export."}));

    // No answer is scripted, which counts as cancelling: the question is logged, but no command
    // runs and no key appears.
    base.exportRaw();
    EXPECT_EQ(files.asked(), QStringList{"Set Output Filename ...|1 Byte Integer (*.raw)"});
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(current().contains(QStringLiteral("Tessaro:SaveFile:FileName")));

    // Drops the RAW question so that the next check sees the Fluent one alone.
    files.forgetQuestions();
    files.answers = {project + "/out.jou"};
    EmitrexFluentGUI fluent;
    fluent.problemBox()->setCurrentIndex(1);
    fluent.exportToFluent();
    EXPECT_EQ(files.asked(), QStringList{"Set Output Filename ...|Fluent Files(*.jou)"});
    EXPECT_EQ(value(QStringLiteral("Emitrex:FluentHeat:FileName")), project + "/out.jou");
    // Requires only that the flow block did not receive this file, as it may hold a value of its
    // own.
    EXPECT_NE(value(QStringLiteral("Emitrex:FluentFlow:FileName")), project + "/out.jou");
    EXPECT_EQ(reports(), QStringList{"No object created yet."});
}

TEST_F(EmitrexPanelsTest, FibrePanelFiltersByTheChosenFormat)
{
    EmitrexQuenzelGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Quenzel and Osgarde"));
    // Both entries below the Abaqus one have to show the same group of widgets.
    for (int index : {0, 1}) {
        panel.formatBox()->setCurrentIndex(index);
        EXPECT_FALSE(panel.optionsButton()->isHidden()) << index;
        EXPECT_FALSE(panel.exportButton()->isHidden()) << index;
        EXPECT_TRUE(panel.abaqusExportButton()->isHidden()) << index;
        EXPECT_TRUE(panel.abaqusLabel()->isHidden()) << index;
    }
    // Entry 1 is still selected from the loop, and no answer is scripted. The question is
    // cancelled, yet its "*.bin" filter is logged and comes first in the list checked below.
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

// A structure in memory: the CAD panel's Export writes the surface into the
// result folder and the session macro gets "Emitrex:CAD" with the block it
// ran with, so replaying the macro repeats the export.
TEST_F(EmitrexPanelsTest, CadExportRunsAndTheSessionRecordsItsBlock)
{
    // Indices 1 and 2 on each axis are filled, a cube of 8 voxels with an unfilled layer around
    // it. Its surface has 6 * 4 = 24 squares, so 48 triangles and a file of 84 + 2400 = 2484
    // bytes.
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    for (int z = 1; z < 3; ++z)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                vg->set(x, y, z, 1);
    // Has to happen before the move below, which leaves vg empty.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    // One entry for each of the ids 0 to 15: 0 is pore and the rest are solid, including the
    // cube's id 1.
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t m = 1; m < 16; ++m)
        materials[m].makeSolid(QStringLiteral("Manual"));
    TS::instance().setConstituentMaterials(materials);
    // Only a voxel grid is in memory, so the analytic part is switched off and the voxel part on.
    current().put(QStringLiteral("Emitrex:CAD:ExportAnalytic"), QStringLiteral("false"));
    current().put(QStringLiteral("Emitrex:CAD:ExportVoxels"), QStringLiteral("true"));
    current().put(QStringLiteral("Emitrex:CAD:Voxels:STLMode"), QStringLiteral("0"));
    current().put(QStringLiteral("Emitrex:CAD:Voxels:ExportMode"), QStringLiteral("SOLID"));

    RecordingSession session;
    EmitrexCadGUI panel;
    // A real click instead of a call to exportCAD, so the connection made in the constructor is
    // tested too.
    panel.exportButton()->click();
    EXPECT_TRUE(reports().isEmpty());
    const QFileInfo written(project + QStringLiteral("/ExportCAD/ExportCAD.stl"));
    ASSERT_TRUE(written.exists());
    // Binary: an 80-byte header, a count and 50 bytes per triangle of the
    // 2x2x2 cube's 24 face squares.
    EXPECT_EQ(written.size(), 84 + 50 * 48);

    // An ASSERT, because the next line reads the first block and needs it to exist.
    ASSERT_EQ(session.names, QStringList{"Emitrex:CAD"});
    // Inside the recorded block the keys no longer carry the "Emitrex:CAD" prefix.
    SettingsMap& block = session.blocks[0];
    // The format and the result name were not set by this test, so finding them shows that the
    // block holds more than the four keys put above.
    EXPECT_EQ(block.getString(QStringLiteral("FileFormat")), QStringLiteral("stl"));
    EXPECT_EQ(block.getString(QStringLiteral("ResultFileName")), QStringLiteral("ExportCAD.tsr"));
    EXPECT_EQ(block.getString(QStringLiteral("Voxels:STLMode")), QStringLiteral("0"));
    EXPECT_EQ(block.getString(QStringLiteral("Voxels:ExportMode")), QStringLiteral("SOLID"));
    EXPECT_EQ(block.getBool(QStringLiteral("ExportVoxels")), true);
    EXPECT_EQ(block.getBool(QStringLiteral("ExportAnalytic")), false);
    // TS is a single shared instance, so the grid is removed for the tests that expect nothing in
    // memory.
    TS::instance().deleteVG();
}

// Whatever the preview did, an export started afterwards is no preview.
TEST_F(EmitrexPanelsTest, PreviewLeavesThePreviewKeyOff)
{
    // Starts from true, so the false found afterwards must have been written during the preview.
    current().put(QStringLiteral("Emitrex:CAD:Preview"), QStringLiteral("true"));
    EmitrexCadGUI panel;
    panel.previewCAD();
    EXPECT_EQ(value(QStringLiteral("Emitrex:CAD:Preview")), QStringLiteral("false"));
    // The preview failed for want of data, which shows that the key is reset even when the command
    // does not succeed.
    EXPECT_EQ(reports(), QStringList{"No tad-data in memory to export."});
}

}  // namespace
}  // namespace tessaro
