#pragma once

#include "modules/flow/widgets/SolverTab.h"

namespace tessaro {

// Options of the explicit-jump Stokes solver in the two-phase dialogs:
// tolerance and residual (no error bound, no lateral choice), the stop
// relative to the fully saturated case, iteration and run-time limits.
class RUZeroriTab : public SolverTab
{
    Q_OBJECT

public:
    RUZeroriTab(QWidget* parent, const QString& groupName, bool parallel, bool restart, bool files);
};

}  // namespace tessaro
