/*
 * Exercises how Cmd::runInGui() reports, records and runs a command, with the message boxes
 * collected as text by BoxLog. The fixture installs a Recorder as the macro recorder, and FakeCmd
 * supplies a command whose preconditions, action and run count the tests control. Parameters go in
 * through the shared SettingsStore, and the file name handed to the load command is read back from
 * there. A BoxLog is created before the call whose boxes it has to collect.
 */
#include "app/commands/Cmd.h"

#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/MainWnd.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/Renderer3D.h"

#include <QAction>
#include <QTextBrowser>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::FakeCmd;

// Reports an active recording at all times and keeps the names of the commands offered to it. A
// name is kept only if recording is asked for and no command is marked as running, so a command
// started inside another one leaves no entry of its own.
struct Recorder : MacroRecorderHooks
{
    bool isRecording() override { return true; }
    bool commandRunning() override { return running; }
    void setCommandRunning(bool on) override { running = on; }
    void recordCommand(Cmd& cmd, bool record) override
    {
        // Thrown before the list is touched, so a failed recording adds no name.
        if (fails)
            throw std::runtime_error("macro file is gone");
        if (record && !running)
            recorded << cmd.getName();
    }
    bool running = false;
    bool fails = false;
    QStringList recorded;
};

class RunInGuiTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        setMacroRecorder(&recorder);
    }
    // The recorder is a member of the fixture, so the registered pointer is cleared before the
    // fixture and the recorder in it are destroyed.
    void TearDown() override { setMacroRecorder(nullptr); }

    Recorder recorder;
};

TEST_F(RunInGuiTest, FailuresShowOneCriticalBoxTitledWithTheModule)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeCmd&, Recorder&)> setUp;
        bool run;
        // An empty text skips the comparison with a fixed message; the box must still show
        // whatever getErrorMessage() returns.
        QString text;
        int runs;
    };
    // Only the "run" case expects a count of 1: its action returns runs < 0, which is false for a
    // counter, so the command fails after it has started. The other three must stop before the
    // action, with a count of 0.
    const std::vector<Case> cases = {
        {"parameter check", [](FakeCmd&, Recorder&) { SettingsStore::instance().current.put("Hydrelo:Fake:Value", -1); },
         true, "Value must not be negative.", 0},
        {"precondition", [](FakeCmd& c, Recorder&) { c.preconditionsHold = false; }, false, "", 0},
        {"run", [](FakeCmd& c, Recorder&) { c.action = [](FakeCmd& f) { return f.runs < 0; }; }, true, "", 1},
        {"record", [](FakeCmd&, Recorder& r) { r.fails = true; }, false, "macro file is gone", 0},
    };
    for (const Case& c : cases) {
        // The settings and the recorder outlive one pass. Without this reset the -1 from the first
        // case would still be stored when the later ones are checked.
        SettingsStore::instance().current.clear();
        recorder.fails = false;
        FakeCmd cmd("Hydrelo:Fake");
        c.setUp(cmd, recorder);
        BoxLog log;
        EXPECT_FALSE(Cmd::runInGui(cmd, c.run)) << c.what;
        // Compares the whole log with a single box, so a second box would fail the test as well.
        // The title is the part of "Hydrelo:Fake" before the colon.
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Hydrelo", cmd.getErrorMessage())) << c.what;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(cmd.getErrorMessage(), c.text) << c.what;
        }
        EXPECT_EQ(cmd.runs, c.runs) << c.what;
    }
}

TEST_F(RunInGuiTest, RecordOnlyRecordsAndRunsNothing)
{
    FakeCmd cmd("Hydrelo:Fake");
    BoxLog log;
    EXPECT_TRUE(Cmd::runInGui(cmd, false));
    EXPECT_EQ(cmd.runs, 0);
    EXPECT_EQ(recorder.recorded, QStringList{"Hydrelo:Fake"});
    EXPECT_EQ(log.text(), BoxLog::box("Information", "Hydrelo",
                                      "Command successfully recorded as macro.\n No results calculated yet!"));
    // The load command's file name key must be absent: with nothing calculated there is no result
    // to open.
    EXPECT_FALSE(SettingsStore::instance().current.contains("Tessaro:LoadTsrFile:FileNames"));
}

TEST_F(RunInGuiTest, AWrittenResultFileIsOpenedThroughTheLoadCommand)
{
    MainWnd window;
    QString pageDuringRun;
    bool pinnedDuringRun = false;
    bool startPageDuringRun = false;
    FakeCmd cmd("Hydrelo:Fake");
    SettingsStore::instance().current.put("Hydrelo:Fake:ResultFile", "out.tsr");
    // The window's state is sampled from inside the action, because the pinned module page exists
    // only while the command runs and is gone again by the checks below.
    cmd.action = [&](FakeCmd& self) {
        pageDuringRun = window.startPage()->toPlainText();
        pinnedDuringRun = window.startScreenPinned;
        startPageDuringRun = window.currentPage() == window.startPage();
        SettingsMap results;
        return self.writeResultFile(results, "page");
    };
    BoxLog log;
    EXPECT_TRUE(Cmd::runInGui(cmd, true, "Hydrelo"));
    EXPECT_EQ(cmd.runs, 1);
    // The module's own start page with its heading, pinned while it runs.
    EXPECT_TRUE(pageDuringRun.contains("Hydrelo:")) << pageDuringRun.toStdString();
    EXPECT_TRUE(pinnedDuringRun);
    EXPECT_TRUE(startPageDuringRun);
    EXPECT_FALSE(window.startScreenPinned);
    EXPECT_FALSE(window.startPage()->toPlainText().contains("Hydrelo:"));
    // Without a structure the product page stays, "Full Screen" disabled.
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_FALSE(window.action("Full Screen")->isEnabled());
    const QString opened = SettingsStore::instance().current.getString("Tessaro:LoadTsrFile:FileNames");
    // Compares just the end, so a directory in front of the name is accepted.
    EXPECT_TRUE(opened.endsWith("out.tsr")) << opened.toStdString();
    // The load command ran through the executor too and found the file.
    EXPECT_EQ(log.text(), "");

    // Without a written result file nothing is opened.
    SettingsStore::instance().current.clear();
    FakeCmd plain("Hydrelo:Plain");
    EXPECT_TRUE(Cmd::runInGui(plain, true));
    EXPECT_FALSE(SettingsStore::instance().current.contains("Tessaro:LoadTsrFile:FileNames"));
}

// A load recorded into a macro asks about an invisible structure as a run
// of it does.
TEST_F(RunInGuiTest, ALoadAsksAboutAnInvisibleStructureWhetherRecordedOrRun)
{
    struct LoadingCmd : FakeCmd
    {
        using FakeCmd::FakeCmd;
        int modifiesStructure() override { return 2; }
    };
    MainWnd window;
    // These are references into the shared renderer instances, so set() changes state that
    // outlasts this test. The old values are kept and put back at the end.
    VarBool& shown3D = Renderer3D::instance().structure.shown();
    VarBool& shown2D = Renderer2D::instance().structureRenderer().shown();
    const bool was3D = shown3D.value();
    const bool was2D = shown2D.value();
    for (const bool run : {false, true}) {
        // Hidden again in each pass, so that the second one does not depend on what the first left
        // behind.
        shown3D.set(false);
        shown2D.set(false);
        LoadingCmd cmd("Hydrelo:Load");
        BoxLog log;
        EXPECT_TRUE(Cmd::runInGui(cmd, run));
        // chopped(2) drops the last two characters of the expected entry, so contains() matches
        // its beginning and leaves open how the entry ends.
        EXPECT_TRUE(log.text().contains(BoxLog::box("Question", "Visibility Options", "The structure is set to be invisible.\n\n").chopped(2)))
            << run << log.text().toStdString();
    }
    shown3D.set(was3D);
    shown2D.set(was2D);
}

}  // namespace
}  // namespace tessaro
