#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class InputGroup;

// Axis order, phase and units of a stored relative-property curve. The
// property and the units it offers come from the command registered under
// the result's command name.
class RelativePropWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit RelativePropWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

private:
    QString m_commandName;
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
