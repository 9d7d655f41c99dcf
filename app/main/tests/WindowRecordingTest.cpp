// A recording made in the window, as the user makes it: the start dialog, a
// seeded generation and edits run as their dialogs run them, then "End Macro
// Recording". The desktop program replays the recording and the session
// macro file, and must build the same structure.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "app/macros/dialogs/SessionMacroDialog.h"
#include "app/main/MacroActions.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/tests/PanelRecordingSupport.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "gui/mainwindow/MainWnd.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The fixed RandomSeed lets a replay in another process be compared with the first run by
// structure hash. The 24 x 20 x 16 domain, 7680 voxels, is small, as each macro form starts the
// program for its replays. NumberOfGenerators has to agree with the number of <GeneratorN> blocks,
// here one.
const char* generation =
    "<Domain>\nDomainMode VoxelNumber\nNX 24\nNY 20\nNZ 16\nVoxelLength 1e-06\nPeriodicX true\nPeriodicY true\n"
    "PeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n</Material>\n</Domain>\n"
    "MaximalTime 1\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 12\n"
    "RandomSeed 2017\nSaveStructure false\nResultFileName Fibres.tsr\nNumberOfGenerators 1\n"
    "<Generator1>\n<Material>\nName Fibre\nType Solid\n</Material>\nProbability 1\nSpecificWeight 1.38\n"
    "Type ShortCircularFiberGenerator\nUseDTex false\nDiameterLengthCoupling false\nIsRounded false\n"
    "<CenterDistribution>\nType 0\n</CenterDistribution>\n"
    "<DiameterDistribution>\nType 0\nValue 3e-06\n</DiameterDistribution>\n"
    "<LengthDistribution>\nType 0\nValue 2e-05\n</LengthDistribution>\n"
    "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n</Generator1>\n";

// The parameter picks the macro form: true records a .py script, false a .tmc macro. Settings,
// structure and recorder are program-wide singletons, so SetUp and TearDown bring them back to a
// known state around each test.
class WindowRecordingTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Static, so that the count goes on across the fixture objects: the first test gets
        // window1, the next window2, and none finds the macro or result files of another.
        static int counter = 0;
        project = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/window%1").arg(++counter);
        QDir().mkpath(project);
        setProjectFolder(project);
        // Relative file names, such as the generator's ResultFileName, resolve against the working
        // directory and so point into this test's folder.
        QDir::setCurrent(project);
        // The window exists; boxes print instead of waiting for a click.
        Config::instance().setMode(true, false);
        // Read once per program; the map is not empty before that when a
        // panel built earlier put its own keys into it.
        static bool defaultsLoaded = false;
        SettingsStore& store = SettingsStore::instance();
        if (!defaultsLoaded) {
            // A failed load returns from SetUp before the flag is set, so the next test tries
            // again instead of running on missing defaults.
            ASSERT_TRUE(store.loadBuiltinDefaults());
            defaultsLoaded = true;
        }
        // runAsDialog merges into the current settings; without this copy the parameters of one
        // test would carry over into the next.
        store.current = store.builtinDefaults;
        addFrameworkCommands();
        addGeneralCommands();
        addGenerationCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        // A test that leaves through a failed ASSERT between start and end would otherwise leave
        // the recorder running into the next test.
        MacroRecorder::instance().stop();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // Runs a command from the current settings as its dialog's OK does.
    static void runAsDialog(const QString& name, const QString& parameters)
    {
        // A failed ASSERT in here returns from this helper only; the calling test goes on, and its
        // later hash checks then run on an unchanged structure.
        SettingsMap block;
        ASSERT_TRUE(block.readString(parameters)) << block.errorText().toStdString();
        SettingsMap& current = SettingsStore::instance().current;
        // The prefix places the merged values under the command's own name. It is reset at once
        // because the map is shared, and later keys would otherwise land under this command. With
        // empty parameters the merge adds nothing and the command runs on the settings already
        // there.
        current.setPrefix(name);
        current.merge(&block);
        current.resetPrefix();
        std::unique_ptr<Cmd> cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(Cmd::runInGui(*cmd, true)) << name.toStdString();
    }

    // The macros are named relative to the project folder, which is handed over with them.
    std::uint32_t replayedHash(const QStringList& macros)
    {
        return testing::replayedStructureHash(QString::fromUtf8(TESSARO_APP_PROGRAM), project, macros);
    }

    QString project;
};

TEST_P(WindowRecordingTest, ReplaysOfTheRecordingAndOfTheSessionGiveTheSameStructure)
{
    const bool scriptingForm = GetParam();
    const QString recorded = scriptingForm ? QStringLiteral("recorded.py") : QStringLiteral("recorded.tmc");
    SessionMacro session;
    // Gives the session the same way of running a command that runAsDialog uses.
    session.setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true); });
    MainWnd window;
    connectMacroActions(window);

    // The answer has to be arranged first: trigger() calls the connected slots directly, and the
    // recording state is checked as soon as it returns.
    testing::answerMacroStartDialog(recorded, scriptingForm);
    window.startRecordingAction()->trigger();
    ASSERT_TRUE(MacroRecorder::isRecording());
    EXPECT_FALSE(window.startRecordingAction()->isEnabled());
    EXPECT_TRUE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro (*rec)");

    runAsDialog("Nemavo:CreateTAD", QString::fromLatin1(generation));
    // Kept from before the edits, to prove further down that they had an effect.
    const std::uint32_t generated = TS::instance().getStructureHash();
    runAsDialog("Tessaro:Invert", QString());
    runAsDialog("Tessaro:SetVoxelLength", "VoxelLength 2e-06\n");
    window.endRecordingAction()->trigger();
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro");

    const std::uint32_t hash = TS::instance().getStructureHash();
    // Without this guard a recording that lost the edits could still replay to the expected hash.
    ASSERT_NE(hash, generated) << "the edits changed the structure";
    EXPECT_EQ(replayedHash({recorded}), hash);
    if (scriptingForm)
        return;
    // The session macro holds the same commands.
    ASSERT_TRUE(QFile::copy(session.fileName(), project + "/session.tmc"));
    EXPECT_EQ(replayedHash({"session.tmc"}), hash);
}

// Runs once, outside the instantiation below, so it has no parameter and must not call GetParam().
TEST_F(WindowRecordingTest, UndoAndRedoStepTheSessionsStructureChanges)
{
    SessionMacro session;
    session.setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true); });
    MainWnd window;
    runAsDialog("Nemavo:CreateTAD", QString::fromLatin1(generation));
    const std::uint32_t generated = TS::instance().getStructureHash();
    runAsDialog("Tessaro:Invert", QString());
    const std::uint32_t inverted = TS::instance().getStructureHash();
    ASSERT_NE(inverted, generated);
    QObject::connect(&session, &SessionMacro::undoEnabledChanged, &window, &MainWnd::setUndoEnabled);
    QObject::connect(&session, &SessionMacro::redoEnabledChanged, &window, &MainWnd::setRedoEnabled);
    // The signals were connected after the two commands had run, so the state reached by then is
    // handed over by hand; later changes arrive through the connections.
    window.setUndoEnabled(session.isUndoEnabled());
    ASSERT_TRUE(window.undoAction()->isEnabled());

    // Two changes lie on the stack, generation and inversion. One undo leads back to the generated
    // structure, one redo to the inverted one.
    window.undoAction()->trigger();
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getStructureHash(), generated);
    EXPECT_TRUE(window.redoAction()->isEnabled());
    window.redoAction()->trigger();
    EXPECT_EQ(TS::instance().getStructureHash(), inverted);

    // The session dialog lists the session's commands when shown, and
    // follows the next one while it is open.
    window.sessionMacroAction()->trigger();
    SessionMacroDialog* dialog = window.sessionDialog();
    ASSERT_NE(dialog, nullptr);
    // Reads the list widget anew on each call, so the second count sees what the open dialog has
    // added since.
    const auto listed = [dialog] {
        QStringList names;
        for (int row = 0; row < dialog->sessionList->count(); ++row)
            names << dialog->sessionList->item(row)->text();
        return names;
    };
    // Still one entry after the undo and redo above: stepping back and forth neither drops the
    // command nor lists it twice.
    EXPECT_EQ(listed().count("Tessaro:Invert"), 1) << listed().join(", ").toStdString();
    runAsDialog("Tessaro:Invert", QString());
    EXPECT_EQ(listed().count("Tessaro:Invert"), 2) << listed().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(TaggedAndScripting, WindowRecordingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two instances Tagged and Script instead of 0 and 1;
                             // GoogleTest needs these names to be unique and free of spaces and
                             // punctuation.
                             return info.param ? std::string("Script") : std::string("Tagged");
                         });

}  // namespace
}  // namespace tessaro
