#pragma once

#include "core/results/ResultPage.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

namespace tessaro {

class GraphWidget;

// Simulated (pressure drop, velocity) pairs of a Forchheimer analysis and
// the fitted law dp = c1 v + c2 v^2 from zero to this result's velocity.
class ForchheimerTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit ForchheimerTab(ResultPage page);

    // Null when the point lists differ in length; the tab keeps no members
    // of its own.
    GraphWidget* graph() const;
};

}  // namespace tessaro
