#pragma once

#include "modules/statistics/panels/StatisticsPanel.h"

namespace tessaro {

// The fibre estimation module panel: fibre diameters, orientations and
// curvature, each with its settings dialog.
class FilomantGUI : public StatisticsPanel
{
    Q_OBJECT

public:
    explicit FilomantGUI(QWidget* parent = nullptr);
    ~FilomantGUI() override;
};

}  // namespace tessaro
