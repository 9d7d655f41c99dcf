#pragma once

#include "modules/flow/widgets/SolverTab.h"

namespace tessaro {

class SliderDoubleInput;

// Options of the SIMPLE solver with FFT pressure correction in the two-phase
// dialogs: the explicit-jump tab's options plus the error bound, followed by
// the velocity and pressure relaxation factors (0 to 1).
class DurozoZUVSolverTab : public SolverTab
{
    Q_OBJECT

public:
    DurozoZUVSolverTab(QWidget* parent, const QString& groupName, bool parallel, bool restart, bool files);

    SliderDoubleInput* velocityRelaxation() const { return m_velocity; }
    SliderDoubleInput* pressureRelaxation() const { return m_pressure; }

private:
    SliderDoubleInput* m_velocity = nullptr;
    SliderDoubleInput* m_pressure = nullptr;
};

}  // namespace tessaro
