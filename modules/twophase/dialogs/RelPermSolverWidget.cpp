/*
 * Wraps a StokesSolverBox in a page; the group has no block name, so the solver keys are written
 * at the caller's current level.
 */
#include "modules/twophase/dialogs/RelPermSolverWidget.h"

#include "modules/twophase/dialogs/StokesSolverBox.h"

#include <QGridLayout>

namespace tessaro {

RelPermSolverWidget::RelPermSolverWidget(QWidget* parent)
    : QWidget(parent)
    , m_group(this)
{
    auto* grid = new QGridLayout(this);
    m_group.add(new StokesSolverBox(this));
    m_group.addToLayout(grid, 0, 0);
}

void RelPermSolverWidget::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

}  // namespace tessaro
