#pragma once

#include "core/results/ResultPage.h"
#include "gui/results/tabs/VisualisationTab.h"

namespace tessaro {

class GraphWidget;

// Fractional filter efficiency over the particle diameter, sorted by
// diameter, on a logarithmic diameter axis.
class FilterEffGraphTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FilterEffGraphTab(ResultPage page);

    // The tab's one graph; the tab keeps no members of its own.
    GraphWidget* graph() const;
};

}  // namespace tessaro
