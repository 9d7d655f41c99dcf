#pragma once

#include "gui/inputs/DialogInput.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tessaro {

class DoubleWithUnitInput;
class InputGroup;

// The single-pass test at constant flow rate: test-dust concentration, the
// flow rate in l/min and the filter area in cm^2, with the mean velocity
// through the filter computed while the user types. Writes "Type"
// SinglePassConstFlow, "TestDustConcentration" (g/l), "PumpFlowRate" and
// "FilterArea" at the prefix of the holding group.
class SinglePassInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit SinglePassInput(InputGroup* group);
    ~SinglePassInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // m/s: l/min over cm^2 is 10/60 m/s.
    double meanVelocity() const;
    double testDustConcentration() const;  // g/l
    double flowRate() const;               // l/min, as typed
    double filterArea() const;             // cm^2, as typed

    DoubleWithUnitInput* testDustInput() const { return testDust; }
    QLineEdit* flowRateEdit() const { return flowEdit; }
    QLineEdit* areaEdit() const { return filterAreaEdit; }
    QLabel* velocityLabel() const { return velocity; }

public slots:
    void determineVelocity();

private:
    DoubleWithUnitInput* testDust = nullptr;
    QLineEdit* flowEdit = nullptr;
    QLineEdit* filterAreaEdit = nullptr;
    QLabel* velocity = nullptr;
};

}  // namespace tessaro
