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

    QSplitter* splitter() const { return m_splitter; }

private:
    QSplitter* m_splitter = nullptr;
};

}  // namespace tessaro
