/*
 * Builds the shared solver tab and adds two relaxation sliders, each limited to 0 to 1 and given
 * its own settings key.
 */
#include "modules/twophase/dialogs/DurozoZUVSolverTab.h"

#include "modules/twophase/dialogs/SFFTParallelDataInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"

namespace tessaro {

// Without parallel the base receives a null pointer in place of the parallelization input.
DurozoZUVSolverTab::DurozoZUVSolverTab(QWidget* parent, const QString& groupName, bool parallel, bool restart,
                                       bool files)
    : SolverTab(parent, groupName, nullptr, parallel ? new SFFTParallelDataInput : nullptr, restart, files, false,
                true, true, true, nullptr)
{
    // After every base member, so the layout puts them last.
    m_velocity = new SliderDoubleInput(&group(), QStringLiteral("Velocity relaxation"),
                                       QStringLiteral("RelaxationVelocity"), QString(), 0.0, 1.0);
    m_pressure = new SliderDoubleInput(&group(), QStringLiteral("Pressure relaxation"),
                                       QStringLiteral("RelaxationPressure"), QString(), 0.0, 1.0);
    // Comes last because both sliders must exist before the layout is made.
    buildLayout();
}

}  // namespace tessaro
