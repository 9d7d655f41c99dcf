#include "gui/mainwindow/LastProjDirMenu.h"

#include "app/commands/tests/CmdTestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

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

TEST_F(LastProjDirMenuTest, EmptyProjectFolderAddsNothingButSavesAndRebuilds)
{
    SettingsStore& store = SettingsStore::instance();
    store.current.put(QStringLiteral("Tessaro:ChangeProjectFolder:FolderName0"), folder(1), QString());
    LastProjDirMenu menu("Choose Project Folder");
    ASSERT_EQ(menu.folders(), QStringList({folder(1), project}));
    // A stale slot that the save must overwrite.
    store.startupSettings.put(QStringLiteral("Tessaro:ChangeProjectFolder:FolderName2"), folder(9), QString());

    setProjectFolder(QString());
    EXPECT_EQ(menu.folders(), QStringList({folder(1), project}));
    EXPECT_EQ(slot(store.startupSettings, 0), project);
    EXPECT_EQ(slot(store.startupSettings, 1), folder(1));
    EXPECT_EQ(slot(store.startupSettings, 2), QString());
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[2]->data().toString(), project);
    EXPECT_EQ(menu.actions()[3]->data().toString(), folder(1));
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

// Answers the modal dialogs that open from now on: the item dialog by
// choosing the given item (a cancel when it is empty), the folder chooser by
// typing the given folder (a cancel when it is empty). Notes the item shown first. The static dialogs
// open only once the caller's event loop runs, so the answers poll for them.
struct OptionsAnswer
{
    QString item;
    QString folder;
    QString preselected;
    int dialogs = 0;
};

void answerDialogs(OptionsAnswer& answer, int attempts = 200)
{
    QTimer::singleShot(10, [&answer, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* items = qobject_cast<QInputDialog*>(modal); items && items->isVisible()) {
            ++answer.dialogs;
            answer.preselected = items->textValue();
            if (answer.item.isEmpty()) {
                items->reject();
                return;
            }
            items->setTextValue(answer.item);
            items->accept();
            if (answer.item == QStringLiteral("Fixed project folder") && attempts > 0)
                answerDialogs(answer, attempts - 1);
            return;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && chooser->isVisible()) {
            ++answer.dialogs;
            if (answer.folder.isEmpty()) {
                chooser->reject();
                return;
            }
            auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(answer.folder);
            QMetaObject::invokeMethod(chooser, "accept");
            return;
        }
        if (attempts > 0)
            answerDialogs(answer, attempts - 1);
    });
}

TEST_F(LastProjDirMenuTest, OptionsChooseTheStartFolderModeInTheStartupSettings)
{
    LastProjDirMenu menu("Choose Project Folder");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    const QString mode = QStringLiteral("Tessaro:ChangeProjectFolder:Mode");
    const QString fixed = QStringLiteral("Tessaro:ChangeProjectFolder:FixedFolderName");
    QDir().mkpath(folder(7));

    OptionsAnswer toFixed{"Fixed project folder", folder(7), QString()};
    answerDialogs(toFixed);
    menu.slotOptions();
    EXPECT_EQ(toFixed.dialogs, 2);
    EXPECT_EQ(toFixed.preselected, "Last project folder");
    EXPECT_EQ(startup.getInt(mode), 2);
    EXPECT_EQ(QDir(startup.getString(fixed)), QDir(folder(7)));

    // A cancel changes nothing.
    OptionsAnswer cancelled;
    answerDialogs(cancelled);
    menu.slotOptions();
    EXPECT_EQ(cancelled.dialogs, 1);
    EXPECT_EQ(cancelled.preselected, "Fixed project folder");
    EXPECT_EQ(startup.getInt(mode), 2);

    OptionsAnswer toLast{"Last project folder", QString(), QString()};
    answerDialogs(toLast);
    menu.slotOptions();
    EXPECT_EQ(toLast.dialogs, 1);
    EXPECT_EQ(startup.getInt(mode), 0);
    EXPECT_EQ(QDir(startup.getString(fixed)), QDir(folder(7)));

    // A cancelled chooser still stores the fixed mode, with an empty folder.
    startup.put(mode, 0);
    OptionsAnswer noFolder{"Fixed project folder", QString(), QString()};
    answerDialogs(noFolder);
    menu.slotOptions();
    EXPECT_EQ(noFolder.dialogs, 2);
    EXPECT_EQ(startup.getInt(mode), 2);
    EXPECT_EQ(startup.getString(fixed), QString());

    // The working-folder mode is not offered; it shows as the fixed one.
    startup.put(mode, 1);
    OptionsAnswer shown;
    answerDialogs(shown);
    menu.slotOptions();
    EXPECT_EQ(shown.preselected, "Fixed project folder");
    EXPECT_EQ(startup.getInt(mode), 1);
}

TEST_F(LastProjDirMenuTest, AmpersandsAreDoubledUnlessAlreadyDoubled)
{
    EXPECT_EQ(LastProjDirMenu::escapedText("/a&b"), "/a&&b");
    EXPECT_EQ(LastProjDirMenu::escapedText("/a&&b&c"), "/a&&b&c");
}

}  // namespace
}  // namespace tessaro
