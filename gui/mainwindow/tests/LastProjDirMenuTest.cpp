#include "gui/mainwindow/LastProjDirMenu.h"

#include "app/commands/tests/CmdTestSupport.h"

#include <QAction>
#include <QActionGroup>

namespace tessaro {
namespace {

class LastProjDirMenuTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        SettingsStore::instance().startupSettings.clear();
    }
    QString folder(int i) const { return project + QStringLiteral("/f%1").arg(i); }
    static QString slot(SettingsMap& map, int i)
    {
        return map.getString(QStringLiteral("Tessaro:ChangeProjectFolder:FolderName%1").arg(i));
    }
};

TEST_F(LastProjDirMenuTest, KeepsTenFoldersNewestFirstInBothSettings)
{
    LastProjDirMenu menu("Choose Project Folder");
    for (int i = 0; i < 11; ++i)
        setProjectFolder(folder(i));
    EXPECT_EQ(menu.folderGroup->actions().size(), 10);
    SettingsStore& store = SettingsStore::instance();
    EXPECT_EQ(slot(store.startupSettings, 0), folder(10));
    EXPECT_EQ(slot(store.startupSettings, 9), folder(1));
    EXPECT_EQ(slot(store.current, 9), folder(1));
    // Browse and Options stay first, then the newest.
    ASSERT_GE(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), "Browse ...");
    EXPECT_EQ(menu.actions()[1]->text(), "Options ...");
    EXPECT_EQ(menu.actions()[2]->data().toString(), folder(10));

    // A folder already listed moves to the top instead of a second entry.
    setProjectFolder(folder(5));
    EXPECT_EQ(menu.folderGroup->actions().size(), 10);
    EXPECT_EQ(slot(store.startupSettings, 0), folder(5));
    EXPECT_EQ(slot(store.startupSettings, 1), folder(10));

    // A menu built later reads the list back from the current settings.
    LastProjDirMenu later("again");
    EXPECT_EQ(later.folders(), menu.folders());
}

TEST_F(LastProjDirMenuTest, ChoosingAnEntryChangesTheFolderThroughTheCommand)
{
    QDir().mkpath(folder(1));
    LastProjDirMenu menu("Choose Project Folder");
    setProjectFolder(folder(1));
    setProjectFolder(project);
    QAction* entry = nullptr;
    for (QAction* a : menu.folderGroup->actions())
        if (a->data().toString() == folder(1))
            entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(getProjectFolder(), folder(1));
    EXPECT_EQ(slot(SettingsStore::instance().startupSettings, 0), folder(1));
}

TEST_F(LastProjDirMenuTest, AmpersandsAreDoubledUnlessAlreadyDoubled)
{
    EXPECT_EQ(LastProjDirMenu::escapedText("/a&b"), "/a&&b");
    EXPECT_EQ(LastProjDirMenu::escapedText("/a&&b&c"), "/a&&b&c");
}

}  // namespace
}  // namespace tessaro
