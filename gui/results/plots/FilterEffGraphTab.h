#pragma once

#include "core/results/ResultPage.h"

#include <QWidget>

namespace tessaro {

class GraphWidget;

// Fractional filter efficiency over the particle diameter, sorted by
// diameter, on a logarithmic diameter axis.
class FilterEffGraphTab : public QWidget
{
    Q_OBJECT

public:
    explicit FilterEffGraphTab(ResultPage page);

    GraphWidget* graph() const { return m_graph; }

private:
    ResultPage m_page;
    GraphWidget* m_graph = nullptr;
};

}  // namespace tessaro
