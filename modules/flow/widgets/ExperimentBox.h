#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGroupBox>

class QRadioButton;

namespace tessaro {

class DoubleWithUnitInput;

// What a flow experiment prescribes: a pressure drop (Pa), a mean velocity
// (m/s) or a flow rate (l/min) on a flow area (cm^2). "ExperimentIO" names the
// kind; all four values are written in their base units, each with the index
// of its shown unit under "GUI".
class ExperimentBox : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    explicit ExperimentBox(QWidget* parent);
    ~ExperimentBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Checks the button whose word equals kind (none when no word matches);
    // the inputs of the checked kind become active, the others inactive.
    void setExperiment(const QString& kind);

    QRadioButton* pressureDropButton() const { return m_pressureDrop; }
    QRadioButton* meanVelocityButton() const { return m_meanVelocity; }
    QRadioButton* flowRateButton() const { return m_flowRate; }
    DoubleWithUnitInput* pressureInput() const { return m_pressure; }
    DoubleWithUnitInput* velocityInput() const { return m_velocity; }
    DoubleWithUnitInput* flowRateInput() const { return m_rate; }
    DoubleWithUnitInput* flowAreaInput() const { return m_area; }

public slots:
    // A velocity inlet needs a prescribed velocity or flow rate.
    void disablePressureDrop(bool disable);
    // Navier-Stokes flow with periodic or symmetric conditions is driven by
    // the pressure drop only.
    void disableMeanVelocity(bool disable);

private:
    InputGroup m_inputs;
    QRadioButton* m_pressureDrop = nullptr;
    QRadioButton* m_meanVelocity = nullptr;
    QRadioButton* m_flowRate = nullptr;
    DoubleWithUnitInput* m_pressure = nullptr;
    DoubleWithUnitInput* m_velocity = nullptr;
    DoubleWithUnitInput* m_rate = nullptr;
    DoubleWithUnitInput* m_area = nullptr;
};

}  // namespace tessaro
