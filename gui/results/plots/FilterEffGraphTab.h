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

    GraphWidget* graph() const { return m_graph; }

private:
    GraphWidget* m_graph = nullptr;
};

}  // namespace tessaro
