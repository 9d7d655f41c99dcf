/*
 * Runs the material data base editor on an in-memory map whose entries are numbered Material1,
 * Material2 and so on without gaps. The constructor reads the folder into a working map and a
 * comparison copy and builds the tree and the tabs on them. Edits come back from the tabs through
 * getMap(), so the slots fetch that map before they delete, switch or save. A deletion only notes
 * the name; saveDataBase later removes the files and writes the entries whose text differs from
 * the copy. A change of folder replaces both maps and drops the notes.
 */
#include "modules/materialdb/dialogs/DataBaseDlg.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/panels/MaterialTabs.h"
#include "modules/materialdb/widgets/MaterialTreeView.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>

#include <utility>
#include <vector>

namespace tessaro {

namespace {

// Numbers start at 1 while tree positions start at 0, so tree position 2 belongs to "Material3".
QString entryKey(int n)
{
    return QStringLiteral("Material") + QString::number(n);
}

// The path stored in the startup settings wins; when it is missing or empty, the folder known to
// Config is used.
QString startupFolder()
{
    // The startup map is shared, so the prefix found here is put back after the lookup. The lookup
    // itself needs the root: under a foreign prefix the key would be sought in the wrong block.
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    const QString saved = startup.currentPrefix();
    startup.resetPrefix();
    const QString path = startup.getString(QStringLiteral("MaterialDataBase:Path"), QString());
    startup.setPrefix(saved);
    return path.isEmpty() ? Config::instance().getMaterialDataBaseFolder() : path;
}

// The sub-tree of one entry as map text; empty when the map lacks it.
QString entryText(SettingsMap& map, const QString& key)
{
    // The prefix of the caller is not restored: after the call the map stands at its root.
    map.resetPrefix();
    if (!map.contains(key))
        return QString();
    // The push limits toText to this entry. The pop has to match it, or later lookups would run
    // inside the entry.
    map.push(key);
    const QString text = map.toText(false, false);
    map.pop(1);
    return text;
}

// Moves an entry's values under another key, value text and unit as they
// stand. Going through map text instead would cut a value such as the
// description "Clean<br />water<br>" at its markup.
void moveMaterialEntry(SettingsMap& map, const QString& from, const QString& to)
{
    // Both keys count from the current prefix, so the caller has to stand at the root, as
    // delMaterial does. The values are collected completely before the target is touched.
    map.push(from);
    const QStringList paths = map.keys(false);
    std::vector<std::pair<QString, QString>> values;
    for (const QString& path : paths) {
        bool found = false;
        const QString value = map.valueText(path, found);
        values.emplace_back(value, map.getUnit(path));
    }
    map.pop(1);
    // Emptied first, so that no value of the target's former material is left beside the moved
    // ones.
    map.remove(to);
    map.push(to);
    // The two lists run in parallel: values[i] holds the text and the unit that belong to
    // paths[i].
    for (qsizetype i = 0; i < paths.size(); ++i)
        map.put(paths[i], values[std::size_t(i)].first, values[std::size_t(i)].second);
    map.pop(1);
    // Removing the source moves the gap one number up, where the next step of the caller's loop
    // fills it.
    map.remove(from);
}

}  // namespace

DataBaseDlg::DataBaseDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(QStringLiteral("Edit Material Data-Base"));
    setMinimumSize(640, 640);
    // Title bar, system menu, maximise and close; no minimise, no help.
    setWindowFlags(Qt::Window);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowContextHelpButtonHint);
    m_deleted.clear();

    setMaterialDataBaseLoaded(false);
    m_folder = startupFolder();
    m_map = readMaterialDataBase(true);
    // Taken before the first edit. Besides the comparison on save it supplies the file names to
    // remove when the working map has been emptied.
    m_readMap = m_map;

    auto* grid = new QGridLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    grid->addWidget(splitter, 0, 0, 1, 3);

    auto* left = new QWidget;
    auto* leftGrid = new QGridLayout(left);
    leftGrid->addWidget(new QLabel(QStringLiteral("Add Material")), 0, 0);
    m_nameEdit = new QLineEdit;
    leftGrid->addWidget(m_nameEdit, 0, 1);
    auto* addButton = new QPushButton(QStringLiteral("Add"));
    leftGrid->addWidget(addButton, 0, 2);
    leftGrid->addWidget(new QLabel(QStringLiteral("Del. Material")), 1, 0);
    auto* deleteButton = new QPushButton(QStringLiteral("Delete"));
    leftGrid->addWidget(deleteButton, 1, 1, 1, 2);
    m_tree = new MaterialTreeView(QStringLiteral("Search"));
    m_tree->addToLayout(leftGrid, 2, 0, 3, 3);

    auto* right = new QWidget;
    auto* rightGrid = new QGridLayout(right);
    auto* group = new QGroupBox(QStringLiteral("Material Data-Base"));
    auto* groupGrid = new QGridLayout(group);
    m_folderLabel = new QLabel(m_folder);
    m_folderLabel->setWordWrap(true);
    groupGrid->addWidget(m_folderLabel, 0, 0);
    auto* chooseButton = new QPushButton(QStringLiteral("Choose..."));
    chooseButton->setToolTip(QStringLiteral("Select a material database directory."));
    groupGrid->addWidget(chooseButton, 0, 1);
    rightGrid->addWidget(group, 0, 0, 2, 1);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    m_saveButton = new QPushButton(QStringLiteral("Save Data-Base"));
    m_saveButton->setToolTip(QStringLiteral("Close dialog and save the data-base."));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setToolTip(QStringLiteral("Close dialog and do not save the data-base."));
    grid->setColumnStretch(0, 1);
    grid->addWidget(m_saveButton, 1, 1);
    grid->addWidget(m_cancelButton, 1, 2);

    // The tree is filled and the tabs are created before the signals are connected:
    // createMaterialTabs uses m_tabs, which is still null at this point.
    updateTree();
    m_tabs = new MaterialTabs(m_map, m_folder, entryKey(1));
    rightGrid->addWidget(m_tabs, 2, 0, 3, 1);
    m_emptyLabel = new QLabel(QStringLiteral("No Materials in Databse"));
    // The label shares its grid cells with the tabs; showTabsOrEmptyLabel makes one of the two
    // visible.
    rightGrid->addWidget(m_emptyLabel, 2, 0, 3, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    rightGrid->setRowStretch(2, 10);
    showTabsOrEmptyLabel();

    connect(chooseButton, &QPushButton::clicked, this, &DataBaseDlg::pickDBClicked);
    connect(addButton, &QPushButton::clicked, this, &DataBaseDlg::addMaterial);
    connect(deleteButton, &QPushButton::clicked, this, &DataBaseDlg::delMaterial);
    connect(m_saveButton, &QPushButton::clicked, this, &DataBaseDlg::createDB);
    connect(m_cancelButton, &QPushButton::clicked, this, &DataBaseDlg::clickedCancel);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &DataBaseDlg::createMaterialTabs);
}

// As the numbering has no gaps, the presence of Material1 alone tells whether there is a material
// to show.
void DataBaseDlg::showTabsOrEmptyLabel()
{
    m_map.resetPrefix();
    const bool any = m_map.contains(entryKey(1));
    m_tabs->setVisible(any);
    m_emptyLabel->setVisible(!any);
}

// The loop stops at the first missing number, so an entry behind a gap would not be listed. This
// is why delMaterial closes the gap before it calls here.
void DataBaseDlg::updateTree()
{
    QStringList entries;
    m_map.resetPrefix();
    for (int n = 1; m_map.contains(entryKey(n)); ++n) {
        const QString key = entryKey(n);
        // One line per material in the form name;type;topics. A fluid named Water without topics
        // gives "Water;Fluid;", so the separators stay even when a field is empty.
        entries << m_map.getString(key + QStringLiteral(":Name"), QString()) + QLatin1Char(';') +
                       m_map.getString(key + QStringLiteral(":Type"), QString()) + QLatin1Char(';') +
                       m_map.getString(key + QStringLiteral(":Topics"), QString());
    }
    // Clearing and refilling can change the current item. Unblocked, that would run
    // createMaterialTabs, which replaces m_map with the map of the tabs; during a deletion that
    // map still holds the deleted entry.
    const QSignalBlocker block(m_tree);
    m_tree->clearMaterials();
    m_tree->setEntries(entries);
}

void DataBaseDlg::selectMaterial(const QString& name)
{
    // The tree's signal shows the material in the tabs.
    m_tree->selectByName(name);
}

// The two items are ignored, and the tree is asked for the current material instead.
void DataBaseDlg::createMaterialTabs(QTreeWidgetItem*, QTreeWidgetItem*)
{
    // Fetched before the switch, so that edits of the material being left are kept, even if the
    // new current item is no material and the method returns early.
    m_map = m_tabs->getMap();
    const int i = m_tree->currentMaterialIndex();
    if (i == -1)
        return;
    const QString key = entryKey(i + 1);
    logDebug("The new active material is %s.\n", key.toUtf8().constData());
    m_tabs->setMaterial(m_map, key);
}

// The name is checked before any map changes, and each refusal has its own message. The input
// field is emptied in either case, so a refused name has to be typed again.
void DataBaseDlg::addMaterial()
{
    const QString name = m_nameEdit->text();
    m_nameEdit->clear();
    // The comparison is exact, so "manual" passes where "Manual" is refused.
    if (name == QLatin1String("Manual") || name == QLatin1String("Pore")) {
        messageBoxCritical(nullptr, QStringLiteral("Read Material Data-Base"),
                           QStringLiteral("The material names 'Manual' and 'Pore' are not allowed in the constituent "
                                          "material data-base!\nBoth names are preserved for special materials."),
                           MsgOk, MsgOk);
        m_tabs->show();
        m_emptyLabel->hide();
        return;
    }
    // Only listed names count as duplicates. A material deleted in this session has left the tree,
    // so its name can be added again.
    for (int i = 0; i < m_tree->materialCount(); ++i) {
        if (m_tree->materialItem(i)->text(0) == name) {
            messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("This material does already exist!"),
                               MsgOk, MsgOk);
            return;
        }
    }
    if (name.isEmpty()) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("No material name is given!"), MsgOk, MsgOk);
        return;
    }
    // Tested on entry because saveDataBase hands the name to writeMaterialFile without another
    // check.
    if (!isMaterialFileName(name)) {
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("The material name '") + name +
                               QStringLiteral("' is used as a file name: it must not be '.' or '..' and must not "
                                              "hold a '/'."),
                           MsgOk, MsgOk);
        return;
    }
    // The first free number: with three materials listed the new one becomes Material4, which
    // keeps the numbering without gaps.
    const QString key = entryKey(m_tree->materialCount() + 1);
    logDebug("%s is %s.\n", name.toUtf8().constData(), key.toUtf8().constData());
    // A new entry counts as written by this release, so that the type chosen
    // in the tabs is kept when it is shown again before the save.
    m_map = m_tabs->getMap();
    m_tabs->setValue(key + QStringLiteral(":Release"), QString::fromStdString(releaseName(PresentRelease)));
    m_tabs->setValue(key + QStringLiteral(":Name"), name);
    // Fetched again because the two values were set through the tabs, while updateTree reads
    // m_map.
    m_map = m_tabs->getMap();
    updateTree();
    // updateTree works with blocked signals, so it is this selection that brings the new entry
    // into the tabs.
    m_tree->selectByName(name);
    m_tabs->show();
    m_emptyLabel->hide();
}

// The name and the position are read before the question, as both depend on the current item and
// the tree is rebuilt later.
void DataBaseDlg::delMaterial()
{
    const QStringList current = m_tree->currentMaterial();
    const int i = m_tree->currentMaterialIndex();
    // A group header or no current item names no material: nothing to delete.
    if (i < 0)
        return;
    const QString name = current.value(0);
    if (QMessageBox::question(this, QStringLiteral("Delete Material"),
                              QStringLiteral("Delete the Material '") + name + QStringLiteral("'?"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    m_deleted << name;
    // Takes over the edits made in the tabs before the entries are renumbered.
    m_map = m_tabs->getMap();
    m_map.resetPrefix();
    logDebug("Remove Material%d.\n", i + 1);
    m_map.remove(entryKey(i + 1));
    // Closes the gap from below. With five entries and i = 1, Material2 is gone and k = 2, 3, 4
    // move 3 to 2, 4 to 3 and 5 to 4; the missing Material6 ends the loop.
    for (int k = i + 1; m_map.contains(entryKey(k + 1)); ++k) {
        logDebug("Database has %s.\n", entryKey(k + 1).toUtf8().constData());
        moveMaterialEntry(m_map, entryKey(k + 1), entryKey(k));
    }
    updateTree();
    // The tabs need the renumbered map before the next getMap(), which would otherwise bring back
    // the old numbers and the deleted entry.
    m_tabs->setDataBase(m_map, m_folder);
    m_tabs->setMaterial(m_map, entryKey(1));
    showTabsOrEmptyLabel();
}

// The save, if wanted, still goes to the old folder, because m_folder changes only after the
// chooser was accepted. Input that cannot be stored ends the whole action before the chooser
// opens. An answer other than Yes goes on without saving, and the edits are lost once a folder is
// picked.
void DataBaseDlg::pickDBClicked()
{
    setMaterialDataBaseLoaded(false);
    if (QMessageBox::question(this, QStringLiteral("Save Data-Base"),
                              QStringLiteral("Save Current Data-Base '") + m_folder + QStringLiteral("'?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        if (!checkTabs())
            return;
        m_map = m_tabs->getMap();
        saveDataBase();
    }

    QFileDialog chooser(this, QStringLiteral("Select a material database directory"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    // An accepted chooser without a usable path is treated like a cancelled one.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty() ||
        chooser.selectedFiles().first().isEmpty())
        return;

    m_folder = chooser.selectedFiles().first();
    m_folderLabel->setText(m_folder);
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // Stored at the root, where startupFolder looks for it, and before the read below, which gets
    // no folder argument. A later Cancel of the dialog does not take the path back.
    const QString saved = startup.currentPrefix();
    startup.resetPrefix();
    startup.put(QStringLiteral("MaterialDataBase:Path"), m_folder, QString());
    startup.setPrefix(saved);

    // Both maps change together. With the old copy left in place, entries of the new folder would
    // be compared with materials of the old one.
    m_map = readMaterialDataBase(true);
    m_readMap = m_map;
    // The names belong to the old folder; kept, they would remove files of the same name from the
    // new one.
    m_deleted.clear();
    showTabsOrEmptyLabel();
    updateTree();
    m_tabs->setDataBase(m_map, m_folder);
    // The core's materials refreshed against the new data base.
    TS::instance().initMaterials();
    m_tabs->setMaterial(m_map, entryKey(1));
}

// Works on m_map and m_folder as they stand, so callers fetch the map of the tabs first.
void DataBaseDlg::saveDataBase()
{
    setMaterialDataBaseLoaded(false);
    m_map.resetPrefix();
    // An emptied data base removes the materials that were read, not every
    // text file of the folder.
    if (!m_map.contains(entryKey(1))) {
        // The names come from the comparison copy, since the working map has no entry left to ask.
        for (int k = 1; m_readMap.contains(entryKey(k)); ++k)
            deleteMaterialFile(m_folder, m_readMap.getString(entryKey(k) + QStringLiteral(":Name"), QString()));
    }
    // Deletions first, so that a material deleted and added again is kept.
    for (const QString& name : m_deleted) {
        deleteMaterialFile(m_folder, name);
        logDebug("   - delete %s.\n", name.toUtf8().constData());
    }
    for (int k = 1; m_map.contains(entryKey(k)); ++k) {
        const QString key = entryKey(k);
        // Entries are compared by number, not by name. A new entry has no counterpart, whose text
        // is then empty, and is written. After the deletion of Material2 the former Material3 is
        // compared with the deleted one, so it is written even if nobody edited it.
        if (entryText(m_map, key) == entryText(m_readMap, key))
            continue;
        m_map.push(key);
        std::unique_ptr<SettingsMap> entry = m_map.makeSubMap();
        m_map.pop(1);
        const QString name = entry->getString(QStringLiteral("Name"), QString());
        logDebug("   - the material '%s' was changed.\n", name.toUtf8().constData());
        // The name is passed as the file name, so it is taken out of the block that is written.
        entry->remove(QStringLiteral("Name"));
        writeMaterialFile(m_folder, name, *entry);
    }
    // The dialog can stay open after a save from pickDBClicked; names kept here would be deleted
    // again by the next save.
    m_deleted.clear();
}

// An empty error text from the tabs means that their input can be stored.
bool DataBaseDlg::checkTabs()
{
    const QString error = m_tabs->inputError();
    if (error.isEmpty())
        return true;
    messageBoxCritical(this, QStringLiteral("Error"), error, MsgOk, MsgOk);
    return false;
}

// The check comes first, so a refusal writes nothing and leaves the dialog open with the edits
// still in the tabs. The fetch has to precede the save, which sees only m_map.
void DataBaseDlg::createDB()
{
    if (!checkTabs())
        return;
    setMaterialDataBaseLoaded(false);
    m_map = m_tabs->getMap();
    saveDataBase();
    accept();
}

// The edits end with the dialog's maps. What pickDBClicked has already saved or stored stays.
void DataBaseDlg::clickedCancel()
{
    reject();
}

// The material is selected before exec, so the dialog opens on it. The call returns when the
// dialog is closed and does not report whether it was saved.
void DataBaseDlgHost::editMaterialDataBase(QWidget* parent, const QString& material)
{
    DataBaseDlg dialog(parent);
    dialog.selectMaterial(material);
    dialog.exec();
}

}  // namespace tessaro
