#pragma once

#include "gui/inputs/InputGroup.h"

#include <QWidget>

namespace tessaro {

class ComputationDirectionBox;
class ExperimentBox;
class FlowBoundaryConditionBox;
class TangentialBoundaryConditionBox;

// The "Boundary Conditions" tab of the adaptive-tree solver dialog: flow
// directions, the condition in flow direction, the experiment and the
// tangential condition, in that order under the tab's key prefix. The
// experiment follows the boundary condition: a velocity inlet takes no
// pressure drop, and Navier-Stokes flow with periodic or symmetric
// conditions takes nothing else.
class RamixBoundaryTab : public QWidget
{
    Q_OBJECT

public:
    RamixBoundaryTab(QWidget* parent, const QString& prefix, bool navierStokes);
    ~RamixBoundaryTab() override;

    InputGroup& group() { return m_group; }
    ComputationDirectionBox* directions() const { return m_directions; }
    FlowBoundaryConditionBox* flowBoundary() const { return m_flowBoundary; }
    ExperimentBox* experiment() const { return m_experiment; }
    TangentialBoundaryConditionBox* tangentialBoundary() const { return m_tangential; }

private:
    InputGroup m_group;
    ComputationDirectionBox* m_directions;
    FlowBoundaryConditionBox* m_flowBoundary;
    ExperimentBox* m_experiment;
    TangentialBoundaryConditionBox* m_tangential;
};

}  // namespace tessaro
