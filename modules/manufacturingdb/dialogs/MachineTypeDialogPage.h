#pragma once

#include "modules/manufacturingdb/ItemKind.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QGridLayout;
class QPushButton;

namespace tessaro {

class ComboInput;
class ItemView;
class ManufacturingDataBase;
class InputMachineTypeVal;
class QV_DBdialog;
class TreeModel;

// The "Machine type" tab: a combo of the kind's items ("NONE" first), each
// carrying its editable tree, the item view of the chosen one, "Delete" and
// "Add..". Choosing another item, refilling the combo and save() write the
// tree shown back to its file. The web type and web pages derive from it.
class MachineTypeDialogPage : public QDialog
{
    Q_OBJECT

public:
    MachineTypeDialogPage(QV_DBdialog* owner, const QString& title, QWidget* parent = nullptr,
                          Qt::WindowFlags flags = {});
    ~MachineTypeDialogPage() override;

    virtual void setFolder();
    // "NONE" and one entry (with its model) per file name.
    virtual void fillCombo(ComboInput* combo, const QStringList& fileNames, ItemKind kind);

    // Shows the reason in a box when webs or web types name the machine type.
    bool isMachineTypeInUse(const QString& name);

    ComboInput* combo() const { return itemCombo; }
    ItemView* view() const { return itemView; }
    QPushButton* deleteItemButton() const { return deleteButton; }
    QPushButton* addButton() const { return addItemButton; }
    QString folder() const { return folderPath; }
    ItemKind kind() const { return itemKind; }

public slots:
    virtual void onItemComBoxIndexChanged(int index);
    virtual void onDelete();
    // Names a new item and runs its editor; the store is read again after.
    virtual void onAdd();
    void save();

protected:
    ManufacturingDataBase& store() const;
    // Removes the current combo entry after its item was deleted; the tree
    // shown is dropped without being written.
    void dropCurrentEntry();
    // The item's own folder, when its name is a plain file name.
    void removeItemFolder(const QString& name) const;

    QV_DBdialog* owner = nullptr;
    QGridLayout* layout = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* addItemButton = nullptr;
    ComboInput* itemCombo = nullptr;
    QString folderPath;
    QString folderName;
    ItemKind itemKind = MachineTypeKind;
    ItemView* itemView = nullptr;
    // The editor opened last by onAdd().
    InputMachineTypeVal* editor = nullptr;
    std::vector<std::unique_ptr<TreeModel>> models;
};

}  // namespace tessaro
