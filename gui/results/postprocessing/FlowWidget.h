#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

#include <array>

namespace tessaro {

class DoubleInput;
class InputGroup;

// A media thickness per flow direction for a stored flow result; the
// directions the run did not compute, or where no flow was possible, stay
// grey.
class FlowWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit FlowWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

    DoubleInput* thicknessInput(int axis) const { return m_thickness[std::size_t(axis)]; }

private:
    InputGroup* m_group = nullptr;
    std::array<bool, 3> m_directionEnabled{};
    std::array<bool, 3> m_flowPossible{};
    std::array<DoubleInput*, 3> m_thickness{};
};

}  // namespace tessaro
