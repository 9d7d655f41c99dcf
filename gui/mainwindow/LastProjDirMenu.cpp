/*
 * Keeps a menu of recent project folders and runs the command that changes the folder. folderGroup
 * holds the folder actions oldest first while the menu shows them newest first, and
 * slotProjDirChanged is the one place that reorders, trims, stores and redisplays them. It runs at
 * the end of the constructor and on each TS::ProjectDirChanged, so choosing an entry only runs the
 * command and the list follows with the signal. pendingAction marks the chosen entry meanwhile, so
 * that it is moved and not deleted during its own trigger.
 */
#include "gui/mainwindow/LastProjDirMenu.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/ChangeProjCmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QInputDialog>

namespace tessaro {

namespace {

const QString prefix = QStringLiteral("Tessaro:ChangeProjectFolder:");
constexpr int listSize = 10;

QString chooseFolder(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption, getProjectFolder(),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

// Writes the parameters under the command's name, then runs it. CreateIfNotPresent is written only
// for a browsed folder; for a menu entry the value already in the settings stays in force.
void runChange(const QString& folder, bool writeCreate)
{
    ChangeProjCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd.getName());
    current.put(QStringLiteral("FolderName"), folder, QString());
    if (writeCreate)
        current.put(QStringLiteral("CreateIfNotPresent"), false);
    current.resetPrefix();
    Cmd::runInGui(cmd, true, QString());
}

}  // namespace

LastProjDirMenu::LastProjDirMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    folderGroup = new QActionGroup(this);
    SettingsMap& current = SettingsStore::instance().current;
    // Counts down because FolderName0 is the newest and the group is ordered oldest first. Empty
    // slots add no entry.
    for (int n = listSize - 1; n >= 0; --n) {
        const QString key = prefix + QStringLiteral("FolderName") + QString::number(n);
        const QString folder = current.contains(key) ? current.getString(key) : QString();
        if (!folder.isEmpty())
            folderGroup->addAction(newFolderAction(folder));
    }
    connect(&TS::instance(), &TS::ProjectDirChanged, this, &LastProjDirMenu::slotProjDirChanged);
    connect(folderGroup, &QActionGroup::triggered, this, &LastProjDirMenu::slotChange);
    addAction(QStringLiteral("Browse ..."), this, &LastProjDirMenu::chooseProjFileDir);
    addAction(QStringLiteral("Options ..."), this, &LastProjDirMenu::slotOptions);
    pendingAction = nullptr;
    // Until this call the stored folders are only in the group; it puts them into the menu, below
    // the two fixed entries.
    slotProjDirChanged();
}

// A single ampersand would mark a shortcut letter and vanish from the menu: "R&D" becomes "R&&D".
// The plain path stays in the action's data, which is what the other methods read.
QString LastProjDirMenu::escapedText(const QString& folder)
{
    if (folder.contains(QStringLiteral("&&")))
        return folder;
    QString text = folder;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QAction* LastProjDirMenu::newFolderAction(const QString& folder)
{
    auto* action = new QAction(escapedText(folder), this);
    action->setData(folder);
    return action;
}

QStringList LastProjDirMenu::folders() const
{
    QStringList list;
    for (QAction* action : folderGroup->actions())
        list << action->data().toString();
    return list;
}

void LastProjDirMenu::slotProjDirChanged()
{
    // Takes the entries out of the menu but not out of the group, so they can be added again in
    // their new order at the end.
    for (QAction* action : folderGroup->actions())
        removeAction(action);
    const QString current = getProjectFolder();
    if (!current.isEmpty()) {
        for (QAction* action : folderGroup->actions()) {
            // An older entry for the current folder goes, so that the folder is listed once. The
            // pending action is spared, because its triggered signal is still being handled.
            // actions() returns a list of its own, so removing does not disturb the loop.
            if (action != pendingAction && action->data().toString() == current) {
                folderGroup->removeAction(action);
                delete action;
            }
        }
        if (pendingAction) {
            // Re-adding puts it last, the newest place.
            folderGroup->removeAction(pendingAction);
            folderGroup->addAction(pendingAction);
        } else {
            folderGroup->addAction(newFolderAction(current));
        }
        // With ten folders listed, an eleventh pushes out the first action, which is the oldest.
        while (folderGroup->actions().size() > listSize) {
            QAction* oldest = folderGroup->actions().first();
            folderGroup->removeAction(oldest);
            delete oldest;
        }
    }
    const QList<QAction*> list = folderGroup->actions();
    // Into both maps, so that a menu built later in the run shows the list
    // as it is now.
    SettingsStore& store = SettingsStore::instance();
    for (int i = 0; i < listSize; ++i) {
        // Turns the order round: with 3 folders, FolderName0 takes index 2 and FolderName2 index
        // 0. From FolderName3 on the index is negative and an empty text overwrites what was
        // stored.
        const int index = static_cast<int>(list.size()) - 1 - i;
        const QString key = prefix + QStringLiteral("FolderName") + QString::number(i);
        const QString folder = index >= 0 ? list[index]->data().toString() : QString();
        store.current.put(key, folder, QString());
        store.startupSettings.put(key, folder, QString());
    }
    store.saveStartupSettings();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        addAction(*it);
}

void LastProjDirMenu::slotChange(QAction* action)
{
    // Set only while the command runs, so a ProjectDirChanged arriving then moves this action to
    // the newest place instead of making another for the same folder.
    pendingAction = action;
    runChange(action->data().toString(), false);
    pendingAction = nullptr;
}

void LastProjDirMenu::chooseProjFileDir()
{
    const QString folder = chooseFolder(this, QStringLiteral("Choose Project Folder"));
    if (!folder.isEmpty())
        runChange(folder, true);
}

void LastProjDirMenu::slotOptions()
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    const QString modeKey = prefix + QStringLiteral("Mode");
    // This menu writes 0 or 2; a value other than 0 is offered as the fixed folder.
    const int mode = startup.contains(modeKey) ? startup.getInt(modeKey) : 0;
    const QStringList items = {QStringLiteral("Last project folder"), QStringLiteral("Fixed project folder")};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Project folder options"),
                                                 QStringLiteral("Initial project folder:"), items, mode == 0 ? 0 : 1,
                                                 false, &ok);
    if (!ok)
        return;
    if (chosen == items[0]) {
        startup.put(modeKey, 0);
        return;
    }
    // A cancelled chooser still selects the fixed mode, with an empty folder
    // that the next start refuses, keeping the default project folder.
    const QString folder = chooseFolder(this, QStringLiteral("Choose Fixed Project Folder"));
    startup.put(modeKey, 2);
    startup.put(prefix + QStringLiteral("FixedFolderName"), folder, QString());
}

}  // namespace tessaro
