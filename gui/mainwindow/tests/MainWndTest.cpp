#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "solverrun/dialogs/ProgressDialog.h"
#include "view/state/ColorOptions.h"

#include <QAction>
#include <QSignalSpy>
#include <QTextBrowser>

namespace tessaro {
namespace {

using testing::BoxLog;

class MainWndTest : public testing::ProjectTest
{
};

TEST_F(MainWndTest, OwnsTheProgressWindowAndFollowsProgressOnlyWhenInteractive)
{
    for (const bool interactive : {false, true}) {
        Config::instance().setMode(true, interactive);
        MainWnd window;
        EXPECT_EQ(MainWnd::instance(), &window);
        ProgressDialog* progress = window.progressDialog();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->parentWidget(), &window);
        ProgressData::instance().push("Work", 4);
        // finish always signals; a push may be throttled.
        ProgressData::instance().finish();
        EXPECT_EQ(progress->rowCount(), interactive ? 1 : 0) << interactive;
        ProgressData::instance().pop();
        EXPECT_EQ(progress->rowCount(), 0);
    }
    Config::instance().setMode(false, false);
    EXPECT_EQ(MainWnd::instance(), nullptr);
}

TEST_F(MainWndTest, UndoAndRedoStartDisabledAndFollowTheSession)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    EXPECT_FALSE(window.undoAction()->isEnabled());
    EXPECT_FALSE(window.redoAction()->isEnabled());
    EXPECT_EQ(window.preferencesAction()->text(), "Default Options ...");
    window.setUndoEnabled(true);
    EXPECT_TRUE(window.undoAction()->isEnabled());
    EXPECT_FALSE(window.redoAction()->isEnabled());
    window.setRedoEnabled(true);
    window.setUndoEnabled(false);
    EXPECT_FALSE(window.undoAction()->isEnabled());
    EXPECT_TRUE(window.redoAction()->isEnabled());
}

TEST_F(MainWndTest, ViewActionsSwitchPagesAndARunShowsItsPageMeanwhile)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    auto* view2D = new QWidget;
    auto* view3D = new QWidget;
    window.setViewWidgets(view2D, view3D);
    EXPECT_EQ(window.currentPage(), window.startPage());
    window.show3DViewAction()->trigger();
    EXPECT_EQ(window.currentPage(), view3D);
    window.show2DViewAction()->trigger();
    EXPECT_EQ(window.currentPage(), view2D);

    window.beginRunPage("<p>Solving</p>");
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_FALSE(window.show3DViewAction()->isEnabled());
    window.endRunPage();
    EXPECT_EQ(window.currentPage(), view2D);
    EXPECT_TRUE(window.show3DViewAction()->isEnabled());
}

TEST_F(MainWndTest, AnnouncesRecordingChanges)
{
    MainWnd window;
    QSignalSpy spy(&window, &MainWnd::MacroRecording);
    window.setMacroRecording(true);
    window.setMacroRecording(false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST_F(MainWndTest, RefreshAsksAboutHiddenSolidMaterialsOnly)
{
    MainWnd window;
    TSVisibility& visibility = ColorOptions::instance().visibility;
    for (int id = 0; id < 16; ++id)
        visibility.setVisible(id, true);
    visibility.setVisible(0, false);
    visibility.setVisible(3, false);
    visibility.setVisible(7, false);
    BoxLog log;
    window.refresh();
    // Answered with the default No: nothing changes.
    EXPECT_EQ(log.text(), BoxLog::box("Question", "Visibility Options",
                                      "Solid/Porous material with ID 03 is invisible.\n\n"
                                      "Solid/Porous material with ID 07 is invisible.\n\n"
                                      "Should it be set to visible?"));
    EXPECT_FALSE(visibility.isVisible(3));

    for (int id = 1; id < 16; ++id)
        visibility.setVisible(id, true);
    log.clear();
    window.refresh();
    EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace tessaro
