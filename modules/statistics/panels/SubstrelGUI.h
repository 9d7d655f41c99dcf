#pragma once

#include "modules/statistics/panels/StatisticsPanel.h"

namespace tessaro {

// The statistics module panel: structure information, connected
// components, 1D and 2D statistics, object analysis, object orientation and
// the skeletonizer, each run or recorded from its entry.
class SubstrelGUI : public StatisticsPanel
{
    Q_OBJECT

public:
    explicit SubstrelGUI(QWidget* parent = nullptr);
    ~SubstrelGUI() override;
};

}  // namespace tessaro
