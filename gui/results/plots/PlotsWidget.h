#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

namespace tessaro {

// The plots of one plot group: one plot under its title, two in a vertical
// splitter, more stacked in one cell behind a combo box of their titles.
class PlotsWidget : public QWidget
{
    Q_OBJECT

public:
    PlotsWidget(std::vector<QWidget*> plots, QStringList titles);

    const std::vector<QWidget*>& plots() const { return m_plots; }

public slots:
    // An index outside the plots changes nothing.
    void showPlot(int index);

private:
    std::vector<QWidget*> m_plots;  // reparented into the layout, not owned here
};

}  // namespace tessaro
