#pragma once

#include "core/results/ResultPage.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

namespace tessaro {

class GraphWidget;

// The number of contacts over the contact area of an object analysis.
class AreaHistoVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit AreaHistoVTab(ResultPage page);

    // Null when the result holds no matching contact lists.
    GraphWidget* graph() const { return m_graph; }

private:
    GraphWidget* m_graph = nullptr;
};

}  // namespace tessaro
