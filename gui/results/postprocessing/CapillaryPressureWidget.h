#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class InputGroup;

// Axis order, phase and units of a stored capillary-pressure curve.
class CapillaryPressureWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit CapillaryPressureWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
