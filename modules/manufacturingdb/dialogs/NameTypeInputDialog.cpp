#include "modules/manufacturingdb/dialogs/NameTypeInputDialog.h"

#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

NameTypeInputDialog::NameTypeInputDialog(ManufacturingDataBase* store, ItemKind kind, QWidget* parent)
    : QDialog(parent)
{
    auto* nameLabel = new QLabel(QStringLiteral("Name"));
    nameField = new QLineEdit;
    okButton = new QPushButton(QStringLiteral("OK"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    QStringList types;
    if (kind == MaterialTypeKind)
        types = store->listItemFiles(QStringLiteral("MachineTypes"));
    else if (kind == MaterialKind)
        types = store->listItemFiles(QStringLiteral("MaterialTypes"));
    for (QString& type : types)
        type.remove(QStringLiteral(".txt"));
    typeInput = new ComboInput(QStringLiteral("Type"), QString(), types.join(QLatin1Char(';')),
                               QStringLiteral("Select the type of the new ") + itemKindToPrefix(kind));
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameField, 0, 1);
    typeInput->addToLayout(grid, 1, 0);
    grid->addWidget(cancelButton, 2, 0);
    grid->addWidget(okButton, 2, 1);
    setWindowTitle(QStringLiteral("Select Name"));
    if (kind == MachineTypeKind)
        typeInput->hide();
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

NameAndType NameTypeInputDialog::result() const
{
    return {nameField->text(), typeInput->currentText()};
}

}  // namespace tessaro
