// The pore-analysis panel of the window as start-up builds it, driven as the
// user drives it while a macro is recorded: each of its ten analyses opens
// its dialog through "Edit", the dialog's OK writes the block, Run computes
// the result, and the recording holds every command with the dialog's keys.
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/main/MacroActions.h"
#include "app/main/Startup.h"
#include "app/main/tests/PanelRecordingSupport.h"
#include "core/results/ResultInfo.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/TDialog.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/poreanalysis/panels/LacuvarGUI.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace tessaro {
namespace {

// One analysis of the panel. The test walks the rows twice: once to open, run and note the
// dialog's block, and once to look up the same command in the recorded macro.
struct AnalysisRow
{
    // Serves both as the position in the combo box and as the key for selectKey() and
    // editButton(), so the list order and the keys have to agree.
    int key;
    const char* text;     // the entry as the panel lists it
    const char* command;
    const char* result;   // the built-in block's result file
};

const AnalysisRow analysisRows[] = {
    {0, "Pore Size Distribution (Granulometry)", "Lacuvar:GeometricPSD", "PoreSizes.tsr"},
    {1, "Pore Size Distribution (Porosimetry)", "Lacuvar:PorosimetryPSD", "Porosimetry.tsr"},
    {2, "Percolation Path", "Lacuvar:Path", "PercolationPath.tsr"},
    {3, "Estimate Surface Area", "Lacuvar:EstimateSurface", "SurfaceArea.tsr"},
    {4, "Estimate Three-Phase Contact Line", "Lacuvar:ThreePhaseLine", "ThreePhaseLine.tsr"},
    {5, "Open and Closed Porosity", "Lacuvar:OpenAndClosedPorosity", "OpenAndClosedPorosity.tsr"},
    {6, "Chord Length Distribution", "Lacuvar:ChordLengthDistribution", "ChordLength.tsr"},
    {7, "Bubble Point", "Lacuvar:BubblePoint", "BubblePoint.tsr"},
    {8, "Euclidean Distance Transform", "Lacuvar:EDT", "EuclDistTrans.tsr"},
    {9, "Identify Pores (Watershed)", "Lacuvar:WaterShed", "WaterShed.tsr"},
};

class PoreSpacePanelWindowTest : public testing::DefaultsProjectTest
{
protected:
    // Commands, materials and structure are in place before the window is built, and the macro
    // actions are connected last because they need the window. A fatal failure in here skips the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        // The three IDs are those the voxel loop below hands out: 0 becomes material type 0, while
        // 1 and 2 become type 1.
        for (int id = 0; id < 3; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
        // A pore channel along z through solid 1 with a block of solid 2
        // touching both: every analysis has something to measure.
        auto vg = std::make_unique<VG>();
        vg->resize(12, 12, 12);
        for (int z = 0; z < 12; ++z)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    // 5.5 is the middle of the indices 0 to 11, so the channel is centred. With y
                    // = 5, x = 3 gives 6.25 + 0.25 = 6.5, below 9 and thus pore, while x = 2 gives
                    // 12.5 and is solid.
                    const double dx = x - 5.5, dy = y - 5.5;
                    const bool pore = dx * dx + dy * dy < 9.0;
                    // The pore test comes first, so the block of ID 2 never cuts the channel. At y
                    // = 5 and z = 6, x = 8 is still pore and x = 9 gets ID 2; one layer lower, at
                    // z = 5, x = 9 gets ID 1.
                    vg->set(x, y, z, pore ? 0 : (x >= 8 && z >= 6 ? 2 : 1));
                }
        // Has to happen before the next line, which moves the grid into TS and leaves this pointer
        // empty.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        // The fixture owns the window through m_built. The plain pointer taken from it below is
        // only a typed view and is valid until TearDown resets m_built.
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
        connectMacroActions(*window);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave the test in the middle of a recording, so the recorder is
        // stopped here whatever the test did.
        MacroRecorder::instance().stop();
        // The global window pointer is cleared before the window is destroyed, so that it never
        // points to a deleted object. The panel and page registries are emptied once the window is
        // gone.
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // Answers the next modal dialog with OK; notes its command name and
    // whether OK closed it.
    void answerDialog()
    {
        // Forgets the previous answer, so that a click that opens nothing shows up as an empty
        // name and a false flag. Call this before the click that opens the dialog: a modal dialog
        // blocks that click, and only the timer can reach it.
        opened.clear();
        accepted = false;
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before OK is pressed, because an event loop started inside clickedOk() would
            // otherwise fire the timer again. Deletion is deferred since the timer is still
            // delivering its own signal.
            poll->stop();
            poll->deleteLater();
            opened = dialog->commandName();
            dialog->clickedOk();
            // OK closes the dialog only if it takes the input. When the dialog stays visible the
            // answer counts as refused, and reject() closes it so that the blocked click can
            // return and the test can report the failure.
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
        poll->start();
    }

    MainWnd* window = nullptr;
    QString opened;
    bool accepted = false;

private:
    std::unique_ptr<QWidget> m_built;
};

TEST_F(PoreSpacePanelWindowTest, EachAnalysisOpensItsDialogRunsAndIsRecordedWithItsBlock)
{
    auto* panel = qobject_cast<LacuvarGUI*>(window->modulePanel(QStringLiteral("Lacuvar")));
    ASSERT_NE(panel, nullptr) << "start-up registered no pore-analysis panel";
    QComboBox* list = panel->analysisChoice()->comboBox();
    // Asserted before the texts are read, and equal to the number of rows in the table above, so
    // an entry without a row is noticed too.
    ASSERT_EQ(list->count(), 10);
    for (const AnalysisRow& row : analysisRows)
        EXPECT_EQ(list->itemText(row.key), QString::fromLatin1(row.text)) << row.key;

    const QString macro = QStringLiteral("poreanalysis.tmc");
    // Armed before the action is triggered, for the same reason as answerDialog(): the start
    // dialog is modal and trigger() returns only after it has been answered.
    testing::answerMacroStartDialog(macro);
    window->startRecordingAction()->trigger();
    ASSERT_TRUE(MacroRecorder::isRecording());

    // A reference to the shared settings, not a copy, so it shows what each dialog's OK has just
    // written.
    SettingsMap& current = SettingsStore::instance().current;
    std::map<QString, QStringList> written;  // the block each dialog's OK left, flat
    for (const AnalysisRow& row : analysisRows) {
        const QString command = QString::fromLatin1(row.command);
        SCOPED_TRACE(command.toStdString());
        panel->analysisChoice()->selectKey(row.key);
        QPushButton* edit = panel->editButton(row.key);
        ASSERT_NE(edit, nullptr);
        // One timer for each click. It removes itself after its answer, so it has to be armed
        // again in every round.
        answerDialog();
        edit->click();
        EXPECT_EQ(opened, command);
        ASSERT_TRUE(accepted) << "OK left the dialog open";
        // The prefix narrows the shared map to the command's block for makeSubMap() and is reset
        // at once, since the run that follows works with the same settings.
        current.setPrefix(command);
        const std::unique_ptr<SettingsMap> block = current.makeSubMap();
        current.resetPrefix();
        ASSERT_NE(block, nullptr);
        // Kept before Run is clicked, so the later comparison is against what OK left and not
        // against anything the run may write to the settings.
        written[command] = testing::flatLines(*block);

        // A new capture for each row, so a critical message is reported under the analysis that
        // caused it.
        testing::LogCapture boxes;
        panel->computationBox()->runButton()->click();
        // The file name comes from the command's built-in block, so the result is found only if
        // the dialog's OK kept that name. The command name stored in the file then shows which
        // analysis wrote it.
        const ResultInfo info(project + QLatin1Char('/') + QString::fromLatin1(row.result));
        ASSERT_TRUE(info.isValid()) << boxes.text();
        EXPECT_EQ(info.getCommandName(), command);
        EXPECT_FALSE(boxes.qtext().contains(QStringLiteral("** Critical **"))) << boxes.text();
    }
    // The recording is ended before the macro file is read. The second loop then needs nothing
    // from the panel, only the file and the blocks kept in written.
    window->endRecordingAction()->trigger();
    ASSERT_FALSE(MacroRecorder::isRecording());

    QFile file(project + QLatin1Char('/') + macro);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    for (const AnalysisRow& row : analysisRows) {
        const QString command = QString::fromLatin1(row.command);
        SCOPED_TRACE(command.toStdString());
        const std::optional<QString> block = testing::recordedBlock(text, command);
        ASSERT_TRUE(block) << text.toStdString();
        // The recorded text is parsed back into a map, so both sides are compared as flat lines
        // and the layout of the macro file does not matter.
        SettingsMap recorded;
        ASSERT_TRUE(recorded.readString(*block)) << recorded.errorText().toStdString();
        // Each of the command's keys that the dialog's block has carries the
        // dialog's value.
        const testing::BlockComparison compared = testing::compareWithDialog(recorded, written[command]);
        EXPECT_TRUE(compared.differing.isEmpty()) << compared.differing.join(QLatin1Char('\n')).toStdString();
        // An empty list of differences would also result from two blocks with no key in common.
        // Asking for two shared keys makes sure that something was compared.
        EXPECT_GE(compared.shared, 2) << block->toStdString();
    }
    // The chord fractions have no widget: the run states them.
    const std::optional<QString> chords = testing::recordedBlock(text, QStringLiteral("Lacuvar:ChordLengthDistribution"));
    ASSERT_TRUE(chords);
    SettingsMap chordBlock;
    ASSERT_TRUE(chordBlock.readString(*chords));
    // Whole numbers such as these are exact in a double, so comparing the vectors without a
    // tolerance is sound.
    EXPECT_EQ(chordBlock.getDoubleVector(QStringLiteral("Fractions")), (std::vector<double>{10, 50, 90}));
}

}  // namespace
}  // namespace tessaro
