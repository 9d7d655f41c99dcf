/*
 * Shows the computation direction box on a page of its own and leaves its settings to a group
 * bound to one block.
 */
#include "modules/twophase/dialogs/RelPermBCWidget.h"

#include "modules/flow/widgets/ComputationDirectionBox.h"

#include <QGridLayout>

namespace tessaro {

RelPermBCWidget::RelPermBCWidget(QWidget* parent)
    : QWidget(parent)
    , m_group(this, QStringLiteral("SolverParameters"))
{
    auto* grid = new QGridLayout(this);
    auto* directions = new ComputationDirectionBox(this);
    m_group.add(directions);
    m_group.addToLayout(grid, 0, 0);
    // Row 1 lies below the single box and absorbs the spare height.
    grid->setRowStretch(1, 1);
}

void RelPermBCWidget::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

}  // namespace tessaro
