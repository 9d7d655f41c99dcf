/*
 * Adds the inputs of one particular solver to the common solver tab and narrows the
 * parallelisation modes it offers. The base constructor fills the group with the shared inputs
 * first, then this constructor appends its own and calls buildLayout() once the group is complete.
 * After that the refinement combo drives the visibility of the two manual parameters, through its
 * signal and again after a read.
 */
#include "modules/flow/widgets/RamixSolverTab.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/IntInput.h"

namespace tessaro {

RamixParallelDataInput::RamixParallelDataInput()
    : ParallelDataInput(keys::Parallelization)
{
    // Modes not listed here keep the setting of the base class.
    for (int mode : {LOCAL_MPI, DISTRIBUTED, CLUSTER, REMOTE_MPI})
        setModeAllowed(mode, false);
}

// The base gets no extra input, the error bound switched on and the residual switched off. Without
// the parallel flag it gets a null parallel input, which also drops the heading, since that needs
// both a parallel input and a restart.
RamixSolverTab::RamixSolverTab(QWidget* parent, const QString& prefix, bool parallel, bool restart, bool files,
                               bool lateralChoice, bool relativeStopping, ResultFileNameInput* resultName)
    : SolverTab(parent, prefix, nullptr, parallel ? new RamixParallelDataInput : nullptr, restart, files,
                lateralChoice, relativeStopping, true, false, resultName)
{
    InputGroup* g = &group();
    // The factory picks the input's class from the type word "double", hence the cast; a result of
    // another class would leave m_relaxation null.
    m_relaxation = dynamic_cast<DoubleInput*>(createDialogInput(
        g, QStringLiteral("Relaxation"), keys::Relaxation, QStringLiteral("double"), QString(),
        QStringLiteral("Relaxation value for velocity and pressure. The value must be greater than zero and should "
                       "not be greater than two.\nIf the relaxation is value is smaller that one, then the simulation "
                       "is more stable.\nIf the relaxation value is greater than one, then the simulation is sped "
                       "up."),
        QStringLiteral("positive")));
    m_optimization = new ComboInput(g, QStringLiteral("Optimize for"), keys::Optimization, QStringLiteral("Memory;Speed"),
                                    QStringLiteral("Memory;Speed"),
                                    QStringLiteral("Memory: Very memory conserving but needs 40% more runtime\nSpeed: "
                                                   "Very fast but needs 50% more memory."));
    m_gridType = new ComboInput(
        g, QStringLiteral("Grid Type"), keys::GridType, QStringLiteral("Ramix-Tree;Regular Grid"),
        QStringLiteral("Ramix-Tree;RegularGrid"),
        QStringLiteral("Ramix-Tree: Use Adaptive tree structure with low runtime and memory requirements\nRegular "
                       "Grid: Use a regular grid with high runtime and memory requirements"));
    // The two lists match by position, and refinementChanged() relies on that order: Manual is the
    // third entry, index 2. Moving an entry means changing the test there.
    m_refinement = new ComboInput(
        g, QStringLiteral("Grid Refinement"), keys::Refinement, QStringLiteral("Enabled;Disabled;Manual"),
        QStringLiteral("ENABLED;DISABLED;MANUAL"),
        QStringLiteral("The solver uses the gradient of velocity and pressure fields to refine the computational "
                       "grid. New cells are introduced where a higher accuracy is needed.\n\nEnabled: This is the "
                       "default option. Refinement is always done and the solver chooses all parameters "
                       "automatically.\n\nDisabled: Grid refinement is disabled.\n\nManual: The user can specify all "
                       "parameters for grid refinement."));
    m_threshold = new DoubleInput(
        g, QStringLiteral("Threshold for Grid Refinement"), keys::Threshold, QString(),
        QStringLiteral("Threshold for velocity based grid refinement. Value must be between 0.0 and 1.0.\nRefinement "
                       "is done at regions with high velocity gradient. Accuracy of the grid\nis improved where it is "
                       "needed. Split cells where the current velocity gradient\nis greater than the threshold times "
                       "the maximal velocity gradient."),
        QStringLiteral("positive"));
    m_refinements = new IntInput(
        g, QStringLiteral("Number of Grid Refinements"), keys::NumberOfRefinements, QString(),
        QStringLiteral("Number of velocity based grid refinements. Value should be between 0 and 10.\nVelocity based "
                       "grid refinements may increase the number of iterations, runtime\nand memory requirements. The "
                       "parameter can be zero in most of the cases."),
        QStringLiteral("non-negative"));
    connect(m_refinement, &QComboBox::currentIndexChanged, this, &RamixSolverTab::refinementChanged);
    // Has to follow the last input added, because the layout places the group's inputs and puts
    // its stretch row after the group's row count.
    buildLayout();
    // The combo signals changes only, so the initial visibility is set by hand.
    refinementChanged();
}

RamixSolverTab::~RamixSolverTab() = default;

RamixParallelDataInput* RamixSolverTab::ramixParallelInput() const
{
    // The downcast holds because the constructor passes the base either a RamixParallelDataInput
    // or null, and a null pointer stays null through the cast.
    return static_cast<RamixParallelDataInput*>(parallelInput());
}

void RamixSolverTab::read(SettingsMap& map)
{
    SolverTab::read(map);
    // If the loaded choice equals the current one, the combo emits no signal; this call brings the
    // visibility in line in that case too.
    refinementChanged();
}

void RamixSolverTab::refinementChanged()
{
    // Index 2 gives Active. Enabled (0), Disabled (1) and an empty selection (-1) give Hidden.
    const Mode mode = m_refinement->currentIndex() == 2 ? Active : Hidden;
    m_threshold->setGUIMode(mode);
    m_refinements->setGUIMode(mode);
}

}  // namespace tessaro
