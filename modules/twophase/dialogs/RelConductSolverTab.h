#pragma once

#include "modules/flow/widgets/SolverTab.h"

namespace tessaro {

// The solver page of the relative conductivity and diffusivity, under
// "SolverParameters": parallelisation, tolerance and residual, the iteration
// and run-time limits and the solver-file options; no restart and no stop
// relative to the saturated case.
class RelConductSolverTab : public SolverTab
{
    Q_OBJECT

public:
    explicit RelConductSolverTab(const QString& propertyTitle, QWidget* parent = nullptr);

    const QString& propertyTitle() const { return m_title; }

private:
    QString m_title;
};

}  // namespace tessaro
