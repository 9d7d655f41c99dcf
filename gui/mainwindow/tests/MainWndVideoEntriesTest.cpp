/*
 * Checks the video entries of the main window and the dialogs behind them. The key frame dialog is
 * modal and is gone after closing, so it is inspected from a timer callback while the trigger is
 * blocked. The two video panels are children of the window that exist before they are first shown,
 * and opening them again must not create a second one. What they offer, and whether their entries
 * are enabled, depends on the current view and on the structure held by the TS singleton.
 */
#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "view/video/KeyFrameDialogx.h"
#include "view/video/KeyFrameTable.h"
#include "view/video/widgets/VideoDialog.h"
#include "view/video/widgets/VideoDialog2016.h"

#include "structure/grid/VG.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTimer>

#include <memory>

namespace tessaro {
namespace {

// Has no clean-up of its own for the structure, so a test that sets one in TS deletes it again at
// its end.
class MainWndVideoEntriesTest : public testing::ProjectTest
{
};

TEST_F(MainWndVideoEntriesTest, KeyFrameEntryOpensTheTableDialogModally)
{
    MainWnd window;
    QAction* entry = window.action(QStringLiteral("Key Frame Dialog"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    QString seen;
    // Starts at a value the check below does not accept, so a callback that finds no dialog makes
    // the test fail.
    int lastFrame = -1;
    bool modal = false;
    // Queued before the trigger, which returns only when the dialog closes. The captured locals
    // are therefore still alive when the callback runs.
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<KeyFrameDialogx*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        modal = dialog->isModal();
        seen = dialog->windowTitle();
        lastFrame = dialog->table->lastFrame;
        // Ends the modal loop, so that the trigger below can return.
        dialog->reject();
    });
    entry->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(seen, QStringLiteral("Key Frames"));
    EXPECT_EQ(lastFrame, 100);
    EXPECT_EQ(window.findChildren<KeyFrameDialogx*>().size(), 0);
}

TEST_F(MainWndVideoEntriesTest, KeyFrameVersionEntriesShowTheWindowsOneVideoDialogUntilThe2DViewIsShown)
{
    SettingsStore& store = SettingsStore::instance();
    ASSERT_TRUE(store.loadBuiltinDefaults());
    // Both the current and the start-up settings are set to the defaults before the window is
    // built, as the panel takes its first key frames from the start-up settings.
    store.current = store.builtinDefaults;
    store.startupSettings = store.builtinDefaults;
    MainWnd window;
    VideoDialog2016* dialog = window.videoDialog2016();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &window);
    QAction* saveEntry = window.action(QStringLiteral("Save Video as... (new keyframe version)"));
    ASSERT_TRUE(saveEntry);
    EXPECT_TRUE(window.videoMenu()->actions().contains(saveEntry));
    // The Doridudez entry is the same opener.
    QAction* toolEntry = nullptr;
    // This entry is found by its text among all actions of the window.
    for (QAction* entry : window.findChildren<QAction*>())
        if (entry->text() == QLatin1String("VideoDialog2016"))
            toolEntry = entry;
    ASSERT_TRUE(toolEntry);
    EXPECT_TRUE(toolEntry->isEnabled());

    window.show2DView(false);
    EXPECT_TRUE(saveEntry->isEnabled());
    saveEntry->trigger();
    EXPECT_TRUE(dialog->isVisible());
    // Not modal, so the trigger returns with the panel still open and it can be checked directly,
    // without a timer.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Video Dialog"));
    // The first show fills it from the start-up settings: three key frames.
    EXPECT_EQ(dialog->keyframes.size(), 3);
    // The second entry must reuse the panel that is already open.
    toolEntry->trigger();
    EXPECT_EQ(window.findChildren<VideoDialog2016*>().size(), 1);

    // A structure on the 2D view hides the panel and disables its entry.
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    TS::instance().setVG(std::move(vg), 1e-6);
    window.show2DView(true);
    EXPECT_FALSE(saveEntry->isEnabled());
    EXPECT_FALSE(dialog->isVisible());
    TS::instance().deleteVG();
}

TEST_F(MainWndVideoEntriesTest, SaveVideoEntryShowsTheOneVideoPanelWithFreshChoices)
{
    MainWnd window;
    VideoDialog* panel = window.videoDialog();
    ASSERT_TRUE(panel);
    EXPECT_EQ(window.findChildren<VideoDialog*>().size(), 1);
    EXPECT_EQ(panel->parent(), &window);
    // The panel exists from the start but stays hidden until its entry is triggered.
    EXPECT_FALSE(panel->isVisible());
    QAction* entry = window.action(QStringLiteral("Save Video as... (old version)"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    // The window starts in the 2D view: only the slice video is offered.
    entry->trigger();
    EXPECT_TRUE(panel->isVisible());
    // An assertion, because the next line reads the item at index 0.
    ASSERT_EQ(panel->videoModeBox->count(), 1);
    EXPECT_EQ(panel->videoModeBox->itemText(0), QStringLiteral("Predefined 2D"));
    // With a structure, switching views refreshes the shown panel.
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    TS::instance().setVG(std::move(vg), 1e-6);
    EXPECT_TRUE(window.videoMenu()->isEnabled());
    // The panel is still open here, so its list must grow from one choice to two without being
    // reopened.
    window.show3DViewAction()->trigger();
    ASSERT_EQ(panel->videoModeBox->count(), 2);
    EXPECT_EQ(panel->videoModeBox->itemText(1), QStringLiteral("Key Frames"));
    EXPECT_TRUE(window.saveVideoAs());
    EXPECT_EQ(window.findChildren<VideoDialog*>().size(), 1);
    panel->close();
    TS::instance().deleteVG();
    // The menu depends on a structure being present: enabled after setVG, disabled again once it
    // is deleted.
    EXPECT_FALSE(window.videoMenu()->isEnabled());
}

}  // namespace
}  // namespace tessaro
