#pragma once

#include "core/settings/SettingsMap.h"
#include "modules/materialdb/widgets/DataBaseEditorHost.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace tessaro {

class MaterialTabs;
class MaterialTreeView;

// The modal editor of the material data base folder: browse the materials,
// add one by name, delete one, edit the selected one in the material tabs,
// then save or cancel. Only entries that differ from what was read are
// written back; deleted materials lose their files on save. The dialog
// clears the data-base cache when it opens, changes folder and saves, so
// that every later read sees the files on disk.
class DataBaseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit DataBaseDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Selects the named material in the tree and shows it in the tabs.
    void selectMaterial(const QString& name);
    // Rebuilds the tree from the working map without touching the tabs.
    void updateTree();
    // Removes the pending deletions' files and writes every entry that
    // differs from the comparison copy; empties the pending deletions.
    void saveDataBase();

    QString folder() const { return m_folder; }
    const SettingsMap& workingMap() const { return m_map; }
    const QStringList& pendingDeletions() const { return m_deleted; }
    MaterialTreeView* tree() const { return m_tree; }
    MaterialTabs* tabs() const { return m_tabs; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QLabel* folderLabel() const { return m_folderLabel; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    void pickDBClicked();
    void addMaterial();
    void delMaterial();
    void createMaterialTabs(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void createDB();
    void clickedCancel();

private:
    // False, with a critical box, while the tabs hold edits that cannot be stored.
    bool checkTabs();

    void showTabsOrEmptyLabel();

    QLabel* m_folderLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    MaterialTreeView* m_tree = nullptr;
    MaterialTabs* m_tabs = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QString m_folder;
    SettingsMap m_map;
    SettingsMap m_readMap;
    QStringList m_deleted;
};

// The editor as the material chooser runs it; the program installs one.
class DataBaseDlgHost : public DataBaseEditorHost
{
public:
    void editMaterialDataBase(QWidget* parent, const QString& material) override;
};

}  // namespace tessaro
