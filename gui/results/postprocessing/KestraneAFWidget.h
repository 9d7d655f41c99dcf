#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class InputGroup;

// Further evaluations of the stiffness of an analytic-approximation run:
// the direction-dependent stiffness and its angle resolution.
class KestraneAFWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit KestraneAFWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
