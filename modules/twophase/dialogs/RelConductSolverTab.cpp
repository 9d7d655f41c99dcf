/*
 * Sets up a solver page that has a parallel input but no restart, and lays it out once the title
 * is stored.
 */
#include "modules/twophase/dialogs/RelConductSolverTab.h"

#include "modules/twophase/dialogs/EJParallelDataInput.h"

namespace tessaro {

RelConductSolverTab::RelConductSolverTab(const QString& propertyTitle, QWidget* parent)
    : SolverTab(parent, QStringLiteral("SolverParameters"), nullptr, new EJParallelDataInput, false, true, false, false,
                false, true, nullptr)
    , m_title(propertyTitle)
{
    buildLayout();
}

}  // namespace tessaro
