#pragma once

#include "core/results/ResultPage.h"

#include <QWidget>

class QSplitter;

namespace tessaro {

// A filter life-time experiment over time: pressure drop (or flow rate at
// constant pressure) and deposited dust, one graph each when it has points.
class FilterGraphTab : public QWidget
{
    Q_OBJECT

public:
    explicit FilterGraphTab(ResultPage page);

    QSplitter* splitter() const { return m_splitter; }

private:
    ResultPage m_page;
    QSplitter* m_splitter = nullptr;
};

}  // namespace tessaro
