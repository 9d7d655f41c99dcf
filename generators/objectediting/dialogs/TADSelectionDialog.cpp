#include "generators/objectediting/dialogs/TADSelectionDialog.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/objectediting/commands/DeleteSelectedTadCmd.h"
#include "generators/objectediting/commands/ReassignSelectedTadCmd.h"
#include "generators/objectediting/dialogs/SelectionTable.h"
#include "generators/objectediting/dialogs/StoreCommandParameters.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"

#include <QGridLayout>
#include <QPushButton>

namespace tessaro {

TADSelectionDialog::TADSelectionDialog(QWidget* parent)
    : QDialog(parent, selectionPanelFlags)
{
    setWindowTitle(QStringLiteral("Edit Selected Objects"));
    setModal(false);
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout(this);

    const SelectionHead head = addSelectionHead(*grid, 4, QStringLiteral("Selected TAD Objects:"),
                                                QStringLiteral("Object Type"), QStringLiteral("Deselects all objects"));
    m_table = head.table;
    QPushButton* remove = selectionButton(QStringLiteral("Delete Objects"),
                                          QStringLiteral("Click here to delete selected tad-objects."));
    grid->addWidget(remove, 3, 0, 1, 4);
    m_materialID =
        new MaterialIDInput(m_group, QStringLiteral("New Material ID:"), QStringLiteral("MaterialID"), QString());
    m_materialID->addToLayout(grid, 4, 0);
    QPushButton* material =
        selectionButton(QStringLiteral("Change Material ID"),
                        QStringLiteral("Click here to change material id of selected tad-objects."));
    grid->addWidget(material, 4, 3);
    QPushButton* close = addCloseButton(*grid, 9, 4);

    connect(head.clear, &QPushButton::clicked, this, &TADSelectionDialog::clearClicked);
    connect(remove, &QPushButton::clicked, this, &TADSelectionDialog::deleteClicked);
    connect(material, &QPushButton::clicked, this, &TADSelectionDialog::materialClicked);
    connect(close, &QPushButton::clicked, this, &TADSelectionDialog::closeClicked);
    TS& core = TS::instance();
    connect(&core, &TS::TADSelectionChanged, this, &TADSelectionDialog::selectionChanged);
    connect(&core, &TS::MaterialsChanged, m_materialID, &MaterialIDInput::updateMaterialIDs);
    connect(&core, &TS::VGChanged, this, &TADSelectionDialog::clearClicked);
}

void TADSelectionDialog::clearClicked()
{
    TS& core = TS::instance();
    core.selectedTadObjects.clear();
    emit core.TADSelectionChanged();
}

void TADSelectionDialog::deleteClicked()
{
    DeleteSelectedTadCmd cmd;
    if (Cmd::runInGui(cmd, true, QStringLiteral("Solidra"))) {
        markStructureModified();
        TS& core = TS::instance();
        core.selectedTadObjects.clear();
        emit core.TADSelectionChanged();
    }
}

void TADSelectionDialog::materialClicked()
{
    ReassignSelectedTadCmd cmd(m_materialID->currentIndex());
    storeCommandParameters(cmd);
    if (Cmd::runInGui(cmd, true, QStringLiteral("Solidra")))
        markStructureModified();
}

void TADSelectionDialog::closeClicked()
{
    hide();
}

void TADSelectionDialog::selectionChanged()
{
    TS& core = TS::instance();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    sizeSelectionTable(*m_table, static_cast<int>(core.selectedTadObjects.size()));
    int row = 0;
    for (std::uint64_t index : core.selectedTadObjects) {
        m_table->item(row, 0)->setText(QString::number(index + 1));
        // An index the views kept from an older geometry names no object.
        m_table->item(row, 1)->setText(index < objects.size() ? objects[index]->typeName() : QString());
        ++row;
    }
}

}  // namespace tessaro
