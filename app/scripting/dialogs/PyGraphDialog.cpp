/*
 * Shows a script's graphs in a modal window: buildWidgets sets up a scroll area around an empty
 * vertical layout, and run fills that layout and then blocks in exec until the window is closed.
 * The layout is shared state that is not cleared between runs, and run uses it without a null
 * check, so buildWidgets must have run first.
 */
#include "app/scripting/dialogs/PyGraphDialog.h"

#include "app/scripting/PyGraph.h"
#include "gui/plots/GraphWidget.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaro {

PyGraphDialog::PyGraphDialog(QWidget* parent)
    : TSDialog(parent, Qt::WindowFlags(), true, false)
{
    // Called in this constructor's body, where virtual calls already reach this class's overrides;
    // during the base constructor they would not.
    createButtons();
    setWindowTitle(QStringLiteral("Python graph output"));
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
    setCancelButtonVisible(false);
}

PyGraphDialog::~PyGraphDialog() = default;

QLayout* PyGraphDialog::buildWidgets()
{
    m_graphLayout = new QVBoxLayout;
    auto* inner = new QWidget(this);
    // The layout goes onto inner before setWidget, as QScrollArea requires. Labels and charts that
    // run adds later become children of inner through it.
    inner->setLayout(m_graphLayout);
    auto* scroll = new QScrollArea(this);
    scroll->setMinimumSize(550, 350);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* layout = new QVBoxLayout;
    layout->addWidget(scroll);
    return layout;
}

void PyGraphDialog::clickedOk()
{
    accept();
}

void PyGraphDialog::run(const std::vector<std::shared_ptr<PyGraph>>& graphs)
{
    for (const std::shared_ptr<PyGraph>& graph : graphs) {
        if (!graph->title().isEmpty()) {
            auto* label = new QLabel(graph->title());
            QFont font = label->font();
            font.setPointSize(16);
            font.setWeight(QFont::Bold);
            label->setFont(font);
            m_graphLayout->addWidget(label);
        }
        auto* widget = new GraphWidget(graph->xCaption(), graph->yCaption(), 10, 10, 10, QStringLiteral("adapted"),
                                       QStringLiteral("adapted"));
        widget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        widget->setMinimumSize(500, 300);
        // The points are copied into a new widget, so later data does not change charts already
        // shown. The widget starts without curves, so index i names the curve just added; legends
        // must hold an entry for each curve, empty for none.
        const auto& curves = graph->curves();
        for (std::size_t i = 0; i < curves.size(); ++i) {
            GraphWidget::Curve points;
            points.reserve(curves[i].size());
            for (const auto& [x, y] : curves[i])
                points.push_back({x, y});
            widget->addCurve(points);
            if (!graph->legends()[i].isEmpty())
                widget->setCurveName(static_cast<int>(i), graph->legends()[i]);
        }
        m_graphLayout->addWidget(widget);
    }
    exec();
}

}  // namespace tessaro
