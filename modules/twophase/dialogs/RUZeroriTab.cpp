/*
 * Passes a fixed choice of SolverTab options to the base class and builds the layout; without
 * parallel, the parallel input is null.
 */
#include "modules/twophase/dialogs/RUZeroriTab.h"

#include "modules/twophase/dialogs/EJParallelDataInput.h"

namespace tessaro {

RUZeroriTab::RUZeroriTab(QWidget* parent, const QString& groupName, bool parallel, bool restart, bool files)
    : SolverTab(parent, groupName, nullptr, parallel ? new EJParallelDataInput : nullptr, restart, files, false, true,
                false, true, nullptr)
{
    buildLayout();
}

}  // namespace tessaro
