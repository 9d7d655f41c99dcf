#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/MacroRecorder.h"
#include "app/widgets/WidgetHosts.h"
#include "core/startup/FileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

namespace tessaro {
namespace {

using testing::BoxLog;

// Answers the file dialogs with prepared names and remembers what was asked.
class ScriptedFiles : public FileDialogHost
{
public:
    ScriptedFiles() { FileDialogHost::install(this); }
    ~ScriptedFiles() override { FileDialogHost::install(&qtFileDialogHost()); }
    QString selectFile(const QString& key, const QString& filter, int*, QWidget*) override
    {
        asked << key + "|" + filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString selectSaveFileName(const QString&, const QString&, QWidget*) override { return QString(); }
    QString selectFolder(QWidget*) override { return QString(); }
    QStringList answers;
    QStringList asked;
};

class MainWndMacroActionsTest : public testing::ProjectTest
{
protected:
    void TearDown() override { MacroRecorder::instance().stop(); }
};

TEST_F(MainWndMacroActionsTest, MacroMenuFollowsTheRecording)
{
    MainWnd window;
    EXPECT_EQ(window.macroMenu()->title(), "Ma&cro");
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_FALSE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.executeMacroAction()->text(), "Execute Macro/Script (Interactive) ...");
    EXPECT_EQ(window.remoteAction()->text(), "Sync && Execute Macro remotely...");
    QSignalSpy spy(&window, &MainWnd::MacroRecording);

    MacroRecorder::instance().start("rec.tmc", true, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    window.macroRecordingStarted();
    EXPECT_FALSE(window.startRecordingAction()->isEnabled());
    EXPECT_TRUE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro (*rec)");

    window.endRecordingAction()->trigger();
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_FALSE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    // The recording was closed, so it reads back as a macro.
    EXPECT_TRUE(bytes(project + "/rec.tmc").endsWith("</Macro>\n"));
}

TEST_F(MainWndMacroActionsTest, RemoteActionWaitsForItsOpener)
{
    MainWnd window;
    EXPECT_FALSE(window.remoteAction()->isEnabled());
    QList<QWidget*> parents;
    window.setRemoteDialogRunner([&parents](QWidget* parent) { parents << parent; });
    EXPECT_TRUE(window.remoteAction()->isEnabled());
    window.remoteAction()->trigger();
    EXPECT_EQ(parents, QList<QWidget*>{&window});
}

TEST_F(MainWndMacroActionsTest, ScriptsRunAgainAndAMissingOneIsAskedFor)
{
    put(project + "/fail.py", "raise ValueError('script broke')\n");
    ScriptedFiles files;
    BoxLog boxes;
    MainWnd window;

    // No last script yet: the user is asked and cancels.
    window.rerunScriptAction()->trigger();
    EXPECT_EQ(files.asked, QStringList{"Python|Python script (*.py)"});
    EXPECT_TRUE(window.lastScript().isEmpty());
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();

    window.runScriptFile("fail.py");
    EXPECT_EQ(window.lastScript(), project + "/fail.py");
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Error in python execution\n")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("script broke"));
    boxes.clear();
    window.rerunScriptAction()->trigger();
    EXPECT_TRUE(boxes.text().contains("script broke")) << "the last script ran again";
    EXPECT_EQ(files.asked.size(), 1);

    // A last script that is gone is asked for again.
    QFile::remove(project + "/fail.py");
    put(project + "/other.py", "x = 1\n");
    files.answers << project + "/other.py";
    boxes.clear();
    window.rerunScriptAction()->trigger();
    EXPECT_EQ(files.asked.size(), 2);
    EXPECT_EQ(window.lastScript(), project + "/other.py");
    EXPECT_FALSE(boxes.text().contains("Error in python execution")) << boxes.text().toStdString();
}

}  // namespace
}  // namespace tessaro
