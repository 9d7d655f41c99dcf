#pragma once

#include "gui/inputs/DialogInput.h"

#include <QWidget>

namespace tessaro {

class BoolInput;
class DoubleInput;
class DoubleWithUnitInput;
class InputGroup;

// The criteria that end a life-time experiment. Every criterion is kept under
// "GUI"; the time limit and the criterion that fits the experiment type (the
// pressure-drop increase at constant flow and in the multi pass, the flow-rate
// decay at constant pressure) are written once more for the command.
class FilterExpStopInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit FilterExpStopInput(InputGroup* group);
    ~FilterExpStopInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // The values are checked whether or not their switch is on.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // 0 single pass constant flow, 1 single pass constant pressure, 2 multi pass.
    int experimentType() const { return expType; }

    BoolInput* maxPressureDropIncreaseSwitch() const { return useMaxPressureDropIncrease; }
    BoolInput* maxFlowRateDecaySwitch() const { return useMaxFlowRateDecay; }
    BoolInput* maxTimeSwitch() const { return useMaxTime; }
    BoolInput* inflowFilledBox() const { return inflowFilled; }
    BoolInput* reservoirEmptyBox() const { return reservoirEmpty; }
    DoubleInput* maxFlowRateDecayInput() const { return maxFlowRateDecay; }
    DoubleWithUnitInput* maxPressureDropIncreaseInput() const { return maxPressureDropIncrease; }
    DoubleWithUnitInput* maxTimeInput() const { return maxTime; }

public slots:
    // "SinglePassConstFlow", "SinglePassConstPressure" or "MultiPass"; any
    // other text keeps the type.
    void setExpType(const QString& name);
    void updateInputs();

private:
    void writeChosen(SettingsMap& map);
    void readChosen(SettingsMap& map);

    int expType = 0;
    BoolInput* useMaxPressureDropIncrease = nullptr;
    BoolInput* useMaxFlowRateDecay = nullptr;
    BoolInput* useMaxTime = nullptr;
    BoolInput* inflowFilled = nullptr;
    BoolInput* reservoirEmpty = nullptr;
    DoubleInput* maxFlowRateDecay = nullptr;
    DoubleWithUnitInput* maxPressureDropIncrease = nullptr;
    DoubleWithUnitInput* maxTime = nullptr;
    InputGroup* guiGroup = nullptr;
};

}  // namespace tessaro
