#pragma once

#include "gui/inputs/DialogInput.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tessaro {

class DoubleWithUnitInput;
class InputGroup;

// The single-pass test at constant upstream pressure: test-dust
// concentration, fluid and outlet pressure (stored in Pa whatever unit is
// shown) and the filter area in cm^2, with the pressure drop computed while
// the user types. Writes "Type" SinglePassConstPressure and the values at the
// prefix of the holding group, the unit indices under "GUI".
class SinglePassConstPInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit SinglePassConstPInput(InputGroup* group);
    ~SinglePassConstPInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    double pressureDrop() const;  // Pa
    double fluidPressure() const;  // Pa
    double outletPressure() const;  // Pa
    double testDustConcentration() const;  // g/l
    double filterArea() const;  // cm^2, as typed

    DoubleWithUnitInput* testDustInput() const { return testDust; }
    DoubleWithUnitInput* fluidPressureInput() const { return fluid; }
    DoubleWithUnitInput* outletPressureInput() const { return outlet; }
    QLineEdit* areaEdit() const { return filterAreaEdit; }
    QLabel* pressureDropLabel() const { return drop; }

public slots:
    void determinePressureDrop();

private:
    DoubleWithUnitInput* testDust = nullptr;
    DoubleWithUnitInput* fluid = nullptr;
    DoubleWithUnitInput* outlet = nullptr;
    QLineEdit* filterAreaEdit = nullptr;
    QLabel* drop = nullptr;
};

}  // namespace tessaro
