/*
 * Checks the button row against a fake recorder and a real main window. The first test follows the
 * labels, tool tips and enabled state through recording on, off and on again, then counts the
 * emitted signals. The second checks the grid positions with and without the help button.
 */
#include "solverrun/widgets/ComputationBox.h"

#include "app/commands/CmdRecording.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/widgets/HelpButton.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Only the recording flag matters here; the other hooks are stubs that complete the interface.
struct Recorder : MacroRecorderHooks
{
    bool isRecording() override { return recording; }
    bool commandRunning() override { return false; }
    void setCommandRunning(bool) override {}
    void recordCommand(Cmd&, bool) override {}
    bool recording = false;
};

TEST(ComputationBoxTest, ButtonsFollowTheRecordingState)
{
    Recorder recorder;
    recorder.recording = true;
    // The recorder and the window must both exist before the box, whose constructor reads the
    // recording state once and connects to the window instance. The hook is cleared afterwards, as
    // later changes arrive through the window's signal.
    setMacroRecorder(&recorder);
    MainWnd window;
    ComputationBox box("Flow");
    setMacroRecorder(nullptr);

    // Recording when the box was made.
    EXPECT_EQ(box.runButton()->text(), "Run && Record");
    EXPECT_TRUE(box.recordButton()->isEnabled());
    EXPECT_EQ(box.recordButton()->toolTip(), "Record the macro, but do not start the solver or the generator.");

    box.setButtonText("Generate");
    EXPECT_EQ(box.runButton()->text(), "Generate && Record");
    window.setMacroRecording(false);
    EXPECT_EQ(box.runButton()->text(), "Generate");
    EXPECT_EQ(box.runButton()->toolTip(), "Start the solver or the generator.");
    EXPECT_FALSE(box.recordButton()->isEnabled());
    EXPECT_EQ(box.recordButton()->toolTip(), "This button is only active while a macro is being recorded.");

    QSignalSpy spy(&box, &ComputationBox::clicked);
    // Recording has to be on again, because click() does nothing on a disabled button and Record
    // would then emit no signal.
    window.setMacroRecording(true);
    box.runButton()->click();
    box.recordButton()->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST(ComputationBoxTest, HelpButtonOnlyWithAHelpKey)
{
    ComputationBox plain("");
    auto* grid = static_cast<QGridLayout*>(plain.layout());
    EXPECT_EQ(plain.helpButton(), nullptr);
    // Record and Run keep columns 1 and 3 whether or not column 0 is filled.
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), plain.recordButton());
    EXPECT_EQ(grid->itemAtPosition(0, 3)->widget(), plain.runButton());
    EXPECT_EQ(grid->itemAtPosition(0, 0), nullptr);
    EXPECT_EQ(plain.runButton()->text(), "Run");

    ComputationBox withHelp("Flow");
    auto* helpGrid = static_cast<QGridLayout*>(withHelp.layout());
    // Fatal on failure, since the pointer is dereferenced below.
    ASSERT_NE(withHelp.helpButton(), nullptr);
    EXPECT_EQ(helpGrid->itemAtPosition(0, 0)->widget(), withHelp.helpButton());
    EXPECT_EQ(withHelp.helpButton()->chapter, "Flow");
}

}  // namespace
}  // namespace tessaro
