/*
 * Builds the boundary tab from four boxes held in one input group and wires the radio buttons of
 * the flow boundary condition to the experiment box, so that signals keep the two in step.
 */
#include "modules/flow/widgets/RamixBoundaryTab.h"

#include "modules/flow/widgets/ComputationDirectionBox.h"
#include "modules/flow/widgets/ExperimentBox.h"
#include "modules/flow/widgets/FlowBoundaryConditionBox.h"
#include "modules/flow/widgets/TangentialBoundaryConditionBox.h"

#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

RamixBoundaryTab::RamixBoundaryTab(QWidget* parent, const QString& prefix, bool navierStokes)
    : QWidget(parent)
    , m_group(this, prefix)
    , m_directions(new ComputationDirectionBox(nullptr))
    , m_flowBoundary(new FlowBoundaryConditionBox(nullptr, navierStokes))
    , m_experiment(new ExperimentBox(nullptr))
    , m_tangential(new TangentialBoundaryConditionBox(nullptr))
{
    m_group.add(m_directions);
    m_group.add(m_flowBoundary);
    m_group.add(m_experiment);
    m_group.add(m_tangential);

    // The signal carries the new state: choosing the inlet passes true to the slot, leaving it
    // passes false.
    connect(m_flowBoundary->velocityInletButton(), &QRadioButton::toggled, m_experiment,
            &ExperimentBox::disablePressureDrop);
    if (navierStokes) {
        connect(m_flowBoundary->periodicButton(), &QRadioButton::toggled, m_experiment,
                &ExperimentBox::disableMeanVelocity);
        connect(m_flowBoundary->symmetricButton(), &QRadioButton::toggled, m_experiment,
                &ExperimentBox::disableMeanVelocity);
    }

    // The boxes were created without a parent. A widget added to a layout installed on the tab is
    // reparented to the tab, which then owns it.
    auto* grid = new QGridLayout(this);
    m_group.addToLayout(grid, 0, 0);
    // Rows count from 0, so this is the first row below the group; it takes the spare height.
    grid->setRowStretch(m_group.rowCount(), 1);
}

RamixBoundaryTab::~RamixBoundaryTab() = default;

}  // namespace tessaro
