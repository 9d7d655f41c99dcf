#pragma once

#include "modules/flow/widgets/SolverTab.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

namespace tessaro {

class ComboInput;
class DoubleInput;
class IntInput;

// The parallelisation modes the adaptive-tree solver runs: local sequential,
// local threaded and remote threaded; no MPI, distributed or cluster mode.
class RamixParallelDataInput : public ParallelDataInput
{
    Q_OBJECT

public:
    // Joins no group: the solver tab places it.
    RamixParallelDataInput();
};

// The solver tab of the adaptive-tree flow solver: the common core with the
// error bound (no residual), plus relaxation, optimisation, grid type and
// grid refinement. Threshold and number of refinements are shown only for
// the manual refinement, but always written and checked.
class RamixSolverTab : public SolverTab
{
    Q_OBJECT

public:
    RamixSolverTab(QWidget* parent, const QString& prefix, bool parallel, bool restart, bool files,
                   bool lateralChoice, bool relativeStopping, ResultFileNameInput* resultName);
    ~RamixSolverTab() override;

    void read(SettingsMap& map) override;

    // Null without the parallel flag.
    RamixParallelDataInput* ramixParallelInput() const;
    DoubleInput* relaxationInput() const { return m_relaxation; }
    ComboInput* optimizationInput() const { return m_optimization; }
    ComboInput* gridTypeInput() const { return m_gridType; }
    ComboInput* refinementInput() const { return m_refinement; }
    DoubleInput* thresholdInput() const { return m_threshold; }
    IntInput* refinementsInput() const { return m_refinements; }

public slots:
    void refinementChanged();

private:
    DoubleInput* m_relaxation = nullptr;
    ComboInput* m_optimization = nullptr;
    ComboInput* m_gridType = nullptr;
    ComboInput* m_refinement = nullptr;
    DoubleInput* m_threshold = nullptr;
    IntInput* m_refinements = nullptr;
};

}  // namespace tessaro
