#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

class QGroupBox;

namespace tessaro {

class InputGroup;

// The y-axis quantity and the chord directions of a stored chord-length
// distribution; directions the run did not compute are disabled.
class ChordLengthWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit ChordLengthWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

    QGroupBox* faceGroup() const { return m_faceGroup; }
    QGroupBox* volumeGroup() const { return m_volumeGroup; }

private:
    InputGroup* m_group = nullptr;
    bool m_directionX = false;
    bool m_directionY = false;
    bool m_directionZ = false;
    bool m_faceDiagonals = false;
    bool m_volumeDiagonals = false;
    QGroupBox* m_faceGroup = nullptr;
    QGroupBox* m_volumeGroup = nullptr;
};

}  // namespace tessaro
