#include "generators/objectediting/dialogs/VoxelSelectionDialog.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"
#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"
#include "generators/objectediting/dialogs/SelectionTable.h"
#include "generators/objectediting/dialogs/StoreCommandParameters.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "structure/grid/VG.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

QFrame* line()
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

}  // namespace

VoxelSelectionDialog::VoxelSelectionDialog(QWidget* parent)
    : QDialog(parent, selectionPanelFlags)
{
    setWindowTitle(QStringLiteral("Edit selected Voxels"));
    setModal(false);
    // The inputs are bound to keys, although the slots read the widgets.
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout(this);

    const SelectionHead head = addSelectionHead(*grid, 3, QStringLiteral("Selected Voxels:"),
                                                QStringLiteral("Position"), QStringLiteral("Deselects all voxels"));
    m_table = head.table;
    m_component = new BoolInput(m_group, QStringLiteral("Apply to components"), QStringLiteral("ApplyToComponent"),
                                QStringLiteral("When checked, the changes are made to the component which contains "
                                               "the selected voxels."));
    m_component->addToLayout(grid, 3, 0);
    grid->addWidget(line(), 4, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Reassign Material ID:")), 5, 0, 1, 3);
    m_newID = new MaterialIDInput(m_group, QStringLiteral("New Material ID:"), QStringLiteral("MaterialID"), QString());
    m_newID->addToLayout(grid, 6, 0);
    QPushButton* reassign = selectionButton(QStringLiteral("Reassign Material ID"));
    grid->addWidget(reassign, 7, 1, 1, 2);
    grid->addWidget(line(), 8, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Dilate:")), 9, 0, 1, 2);
    m_coatingID =
        new MaterialIDInput(m_group, QStringLiteral("Coating Material ID:"), QStringLiteral("MaterialID"), QString());
    m_coatingID->addToLayout(grid, 10, 0);
    m_reassignID = new MaterialIDInput(m_group, QString(), QStringLiteral("ReassignMaterial"), QString());
    m_reassignID->addToLayout(grid, 11, 0);
    m_reassignOnly =
        new BoolInput(m_group, QStringLiteral("Only Reassign ID:"), QStringLiteral("ReassignOnly"), QString());
    grid->addWidget(m_reassignOnly, 11, 0);
    m_radius = new UintInput(m_group, QStringLiteral("Dilate by:"), QStringLiteral("Radius"), QString(), QString(),
                             QString());
    m_radius->setValue(1);
    m_radius->addToLayout(grid, 12, 0);
    QPushButton* dilate = selectionButton(QStringLiteral("Dilate Voxels"));
    grid->addWidget(dilate, 13, 1, 1, 2);
    QPushButton* close = addCloseButton(*grid, 14, 3);

    connect(head.clear, &QPushButton::clicked, this, &VoxelSelectionDialog::clearClicked);
    connect(reassign, &QPushButton::clicked, this, &VoxelSelectionDialog::materialClicked);
    connect(dilate, &QPushButton::clicked, this, &VoxelSelectionDialog::dilateClicked);
    connect(close, &QPushButton::clicked, this, &VoxelSelectionDialog::closeClicked);
    TS& core = TS::instance();
    connect(&core, &TS::VoxSelectionChanged, this, &VoxelSelectionDialog::selectionChanged);
    connect(&core, &TS::VGChanged, this, &VoxelSelectionDialog::clearClicked);
}

void VoxelSelectionDialog::clearClicked()
{
    TS& core = TS::instance();
    core.selectedVoxels.clear();
    emit core.VoxSelectionChanged();
}

void VoxelSelectionDialog::materialClicked()
{
    ReassignSelectedVoxCmd cmd(m_newID->currentIndex(), m_component->isChecked());
    storeCommandParameters(cmd);
    if (Cmd::runInGui(cmd, true, QStringLiteral("Morvane")))
        markStructureModified();
}

void VoxelSelectionDialog::dilateClicked()
{
    DilateSelectedVoxCmd cmd;
    cmd.setCoatingMaterialID(m_coatingID->currentIndex());
    cmd.setReassignMaterialID(m_reassignID->currentIndex());
    cmd.setReassignOnly(m_reassignOnly->isChecked());
    cmd.setRadius(m_radius->value());
    cmd.setApplyToComponent(m_component->isChecked());
    storeCommandParameters(cmd);
    if (Cmd::runInGui(cmd, true, QStringLiteral("Morvane"))) {
        markStructureModified();
        TS& core = TS::instance();
        core.selectedTadObjects.clear();
        emit core.TADSelectionChanged();
    }
}

void VoxelSelectionDialog::closeClicked()
{
    hide();
}

void VoxelSelectionDialog::selectionChanged()
{
    const std::vector<VoxelPosition>& voxels = TS::instance().selectedVoxels;
    sizeSelectionTable(*m_table, static_cast<int>(voxels.size()));
    for (int row = 0; row < static_cast<int>(voxels.size()); ++row) {
        const VoxelPosition& v = voxels[static_cast<std::size_t>(row)];
        m_table->item(row, 0)->setText(QString::number(row));
        m_table->item(row, 1)->setText(QStringLiteral("< %1, %2, %3 >").arg(v[0]).arg(v[1]).arg(v[2]));
    }
}

}  // namespace tessaro
