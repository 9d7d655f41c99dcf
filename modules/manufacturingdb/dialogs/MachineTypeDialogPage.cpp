#include "modules/manufacturingdb/dialogs/MachineTypeDialogPage.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "core/errors/CmdError.h"
#include "core/startup/MessageBox.h"
#include "modules/manufacturingdb/dialogs/AddMaterialTypeVal.h"
#include "modules/manufacturingdb/dialogs/AddNewWeb.h"
#include "modules/manufacturingdb/dialogs/InputMachineTypeVal.h"
#include "modules/manufacturingdb/dialogs/ItemView.h"
#include "modules/manufacturingdb/dialogs/NameTypeInputDialog.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/dialogs/TreeModel.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace tessaro {

namespace {

QString itemNameOf(const QString& fileName)
{
    const qsizetype at = fileName.indexOf(QStringLiteral(".txt"));
    return at < 0 ? fileName : fileName.left(at);
}

}  // namespace

MachineTypeDialogPage::MachineTypeDialogPage(QV_DBdialog* dialog, const QString&, QWidget* parent,
                                             Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , owner(dialog)
{
    // Installed at once: a data base that fails to load throws below, and the
    // page's widgets must go with it.
    layout = new QGridLayout(this);
    itemCombo = new ComboInput(QStringLiteral("Machine Type"), QStringLiteral("Name"), QString(),
                               QStringLiteral("select a machine type to edit or delete"));
    itemCombo->addToLayout(layout, 0, 0);
    deleteButton = new QPushButton(QStringLiteral("Delete"));
    layout->addWidget(deleteButton, 0, 3);
    addItemButton = new QPushButton(QStringLiteral("Add.."));
    layout->addWidget(addItemButton, 0, 4);
    itemView = new ItemView(this);
    layout->addWidget(itemView, 3, 0, 4, 5);
    itemKind = MachineTypeKind;

    connect(itemCombo, &QComboBox::currentIndexChanged, this, &MachineTypeDialogPage::onItemComBoxIndexChanged);
    connect(deleteButton, &QPushButton::clicked, this, &MachineTypeDialogPage::onDelete);
    connect(addItemButton, &QPushButton::clicked, this, &MachineTypeDialogPage::onAdd);

    MachineTypeDialogPage::setFolder();
    MachineTypeDialogPage::fillCombo(itemCombo, store().listItemFiles(QStringLiteral("MachineTypes")),
                                     MachineTypeKind);
}

MachineTypeDialogPage::~MachineTypeDialogPage()
{
    // The view must not show a model while the models go.
    itemView->setModel(nullptr, false);
}

ManufacturingDataBase& MachineTypeDialogPage::store() const
{
    return *owner->dataBase();
}

void MachineTypeDialogPage::setFolder()
{
    folderName = QStringLiteral("MachineTypes");
    folderPath = store().path() + QLatin1Char('/') + folderName;
}

void MachineTypeDialogPage::fillCombo(ComboInput* combo, const QStringList& fileNames, ItemKind kind)
{
    if (combo->count() > 0)
        combo->clear();
    combo->addItem(QStringLiteral("NONE"), QVariant());
    for (const QString& file : fileNames) {
        auto model = std::make_unique<TreeModel>(&store(), store().findItem(itemKindToDirectory(kind), file), kind);
        combo->addItem(QString(file).remove(QStringLiteral(".txt")), QVariant::fromValue(model.get()));
        models.push_back(std::move(model));
    }
}

void MachineTypeDialogPage::onItemComBoxIndexChanged(int index)
{
    auto* model = index < 0 ? nullptr : itemCombo->itemData(index).value<TreeModel*>();
    itemView->setModel(model, true);
}

void MachineTypeDialogPage::save()
{
    if (TreeModel* model = itemView->model())
        model->save();
}

void MachineTypeDialogPage::onAdd()
{
    auto* names = new NameTypeInputDialog(&store(), itemKind, this);
    if (names->exec() != QDialog::Accepted)
        return;
    const NameAndType chosen = names->result();
    if (chosen.name.isEmpty())
        return;
    // The name becomes a file and folder name inside the kind folder.
    if (!ManufacturingDataBase::isValidItemName(chosen.name)) {
        showInformation(QStringLiteral("The name ") + chosen.name +
                        QStringLiteral(" cannot be a file name. Please choose an other name."));
        return;
    }
    if (store().indexOfItem(itemKindToDirectory(itemKind), chosen.name) != -1) {
        showInformation(QStringLiteral("The item with name ") + chosen.name +
                        QStringLiteral(" already exists. Please choose an other name."));
        return;
    }
    // A command error is the editor's own report; any other error ends the
    // data-base dialog, whose opener reports it.
    bool opened = false;
    owner->runGuarded([&] {
        try {
            if (itemKind == MachineTypeKind)
                editor = new InputMachineTypeVal(this, &store(), chosen.name);
            else if (itemKind == MaterialTypeKind)
                editor = new AddMaterialTypeVal(this, &store(), chosen.name, chosen.type);
            else
                editor = new AddNewWeb(this, &store(), chosen.name, chosen.type);
            editor->buildDialog();
            editor->exec();
            opened = true;
        } catch (const CmdError& e) {
            messageBoxCritical(this, QStringLiteral("Read manufacturing data base "), e.getMessage(), MsgOk, MsgOk);
            delete editor;
            editor = nullptr;
        }
    });
    if (!opened)
        return;
    store().readAll();
    fillCombo(itemCombo, store().listItemFiles(itemKindToDirectory(itemKind)), itemKind);
}

void MachineTypeDialogPage::removeItemFolder(const QString& name) const
{
    // A name like ".." would take the whole data base with it.
    if (!ManufacturingDataBase::isValidItemName(name))
        return;
    ManufacturingDataBase::removeDirectoryRecursively(store().path() + QLatin1Char('/') +
                                                      itemKindToDirectory(itemKind) + QLatin1Char('/') + name);
}

void MachineTypeDialogPage::dropCurrentEntry()
{
    {
        const QSignalBlocker block(itemCombo);
        itemCombo->removeItem(itemCombo->currentIndex());
        itemCombo->setCurrentIndex(0);
    }
    itemView->setModel(nullptr, false);
}

void MachineTypeDialogPage::onDelete()
{
    owner->runGuarded([this] {
        const QString name = itemCombo->currentText();
        if (isMachineTypeInUse(name))
            return;
        if (QMessageBox::warning(this, QStringLiteral("Delete item"),
                                 QStringLiteral("Delete the MachineType '") + name + QStringLiteral("'?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton) != QMessageBox::Ok)
            return;
        removeItemFolder(name);
        try {
            store().removeItem(folderName, itemCombo->currentText());
        } catch (const std::runtime_error&) {
            logDebug("MachineType did not exist\n");
            return;
        }
        dropCurrentEntry();
    });
}

bool MachineTypeDialogPage::isMachineTypeInUse(const QString& name)
{
    QString users;
    for (const QString& file : store().listItemFiles(QStringLiteral("Materials"))) {
        const QString item = itemNameOf(file);
        ObjectValues web(0);
        try {
            std::unique_ptr<SettingsMap> map = store().findItem(QStringLiteral("Materials"), item);
            web.readMaterial(*map);
        } catch (const std::runtime_error&) {
            logDebug("found incomplete material, ignored \n");
        }
        if (web.getMachineTypeName() == name)
            users += item + QLatin1Char('\n');
    }
    for (const QString& file : store().listItemFiles(QStringLiteral("MaterialTypes"))) {
        const QString item = itemNameOf(file);
        TypeValues type;
        std::unique_ptr<SettingsMap> map = store().findItem(QStringLiteral("MaterialTypes"), item);
        type.readMaterialTypeStructural(*map);
        if (type.getMachineTypeName() == name)
            users += item + QLatin1Char('\n');
    }
    if (users.isEmpty())
        return false;
    showInformation(QStringLiteral("The machine type: ") + name +
                    QStringLiteral(" can not be deleted. \n It is used in following items: \n") + users);
    return true;
}

}  // namespace tessaro
