#pragma once

#include "core/results/ResultPage.h"
#include "gui/results/tabs/VisualisationTab.h"

class QSplitter;

namespace tessaro {

// A filter life-time experiment over time: pressure drop (or flow rate at
// constant pressure) and deposited dust, one graph each when it has points.
class FilterGraphTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FilterGraphTab(ResultPage page);

    // The tab's vertical splitter with its graphs; the tab keeps no
    // members of its own.
    QSplitter* splitter() const;
};

}  // namespace tessaro
