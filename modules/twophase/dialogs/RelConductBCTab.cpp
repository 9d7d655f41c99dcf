/*
 * Puts the direction box and the conduction boundary box, which receives fluxName, into one group
 * that does all reading, writing and checking.
 */
#include "modules/twophase/dialogs/RelConductBCTab.h"

#include "modules/flow/widgets/ComputationDirectionBox.h"
#include "modules/twophase/dialogs/ConductionBCBox.h"

#include <QGridLayout>

namespace tessaro {

RelConductBCTab::RelConductBCTab(const QString& fluxName, QWidget* parent)
    : QWidget(parent)
    , m_group(this, QStringLiteral("SolverParameters"))
{
    auto* grid = new QGridLayout(this);
    m_group.add(new ComputationDirectionBox(this));
    m_group.add(new ConductionBCBox(fluxName, this));
    m_group.addToLayout(grid, 0, 0);
    // The row after the last input takes the spare height, which keeps both boxes at the top.
    grid->setRowStretch(m_group.rowCount(), 1);
}

void RelConductBCTab::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

}  // namespace tessaro
