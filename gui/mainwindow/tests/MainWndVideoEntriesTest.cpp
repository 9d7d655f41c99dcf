#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "view/video/KeyFrameDialogx.h"
#include "view/video/KeyFrameTable.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

namespace tessaro {
namespace {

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
    int lastFrame = -1;
    bool modal = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<KeyFrameDialogx*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        modal = dialog->isModal();
        seen = dialog->windowTitle();
        lastFrame = dialog->table->lastFrame;
        dialog->reject();
    });
    entry->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(seen, QStringLiteral("Key Frames"));
    EXPECT_EQ(lastFrame, 100);
    EXPECT_EQ(window.findChildren<KeyFrameDialogx*>().size(), 0);
}

}  // namespace
}  // namespace tessaro
