/*
 * Chooses a layout in the constructor from the number of plots, and none is built when there are
 * no plots. Only with more than two does showPlot later switch between them. The combo box index
 * is used directly as the index into m_plots, so both must keep the same order.
 */
#include "gui/results/plots/PlotsWidget.h"

#include "core/TSUtilityLib/Logger.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>

namespace tessaro {

namespace {

// Row 1 gets the spare height, so the title stays at its natural size.
QWidget* titledPlot(QWidget* plot, const QString& title)
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(title), 0, 0);
    grid->addWidget(plot, 1, 0);
    grid->setRowStretch(1, 1);
    return box;
}

}  // namespace

PlotsWidget::PlotsWidget(std::vector<QWidget*> plots, QStringList titles)
    : m_plots(std::move(plots))
{
    auto* grid = new QGridLayout(this);
    const std::size_t k = m_plots.size();
    // Missing titles read as empty text, so a short title list is allowed.
    auto title = [&titles](std::size_t i) { return i < static_cast<std::size_t>(titles.size()) ? titles[int(i)] : QString(); };
    if (k == 1) {
        grid->addWidget(new QLabel(title(0)), 0, 0);
        grid->addWidget(m_plots[0], 1, 0);
        grid->setRowStretch(1, 1);
    } else if (k == 2) {
        auto* splitter = new QSplitter(Qt::Vertical);
        splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        splitter->addWidget(titledPlot(m_plots[0], title(0)));
        splitter->addWidget(titledPlot(m_plots[1], title(1)));
        grid->addWidget(splitter, 0, 0);
    } else if (k > 2) {
        auto* choice = new QComboBox;
        for (std::size_t i = 0; i < k; ++i)
            choice->addItem(title(i));
        grid->addWidget(choice, 0, 0);
        for (QWidget* plot : m_plots)
            grid->addWidget(plot, 1, 0);
        choice->setCurrentIndex(0);
        // Called directly because the combo box is connected only afterwards; without it the
        // stacked plots would overlap.
        showPlot(0);
        connect(choice, &QComboBox::currentIndexChanged, this, &PlotsWidget::showPlot);
    }
}

void PlotsWidget::showPlot(int index)
{
    logDebug("show plots...\n");
    if (index < 0 || static_cast<std::size_t>(index) >= m_plots.size())
        return;
    for (QWidget* plot : m_plots)
        plot->hide();
    m_plots[static_cast<std::size_t>(index)]->show();
}

}  // namespace tessaro
