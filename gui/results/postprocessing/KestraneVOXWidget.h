#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class InputGroup;

// Further evaluations of the stiffness of a voxel-solver run; all but the
// original-system analysis need all six load cases and stay grey otherwise.
class KestraneVOXWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit KestraneVOXWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;
    bool allLoadCases() const { return m_allLoadCases; }

private:
    InputGroup* m_group = nullptr;
    bool m_allLoadCases = false;
};

}  // namespace tessaro
