/*
 * Builds a form from a graph's current settings and writes the edits back into that same graph,
 * whose private fields it reads and sets directly. Fonts, tick counts, logarithmic axes and typed
 * limits reach the graph only through apply(), which leaves the dialog open. The automatic-scaling
 * flags take the other path: they are written as soon as a box is toggled, and the limits shown in
 * the form are refreshed from the graph. Signals then report changed log scales and the applied
 * limits.
 */
#include "gui/plots/GraphWidgetSettingsDialog.h"

#include "gui/plots/GraphWidget.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tessaro {

namespace {

// The range is set before the value because setValue() clamps to the current range: with
// QSpinBox's default 0 to 99, a tick count of 500 would end up as 99. A font size of 30 in a 4 to
// 24 box shows as 24, and apply() then stores 24.
QSpinBox* spinBox(int min, int max, int value)
{
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

// Shows six significant digits, and apply() parses this text rather than the stored double:
// 1234567 appears as 1.23457e+06 and reads back as 1234570. The edit owns its validator.
QLineEdit* numberEdit(double value)
{
    auto* edit = new QLineEdit(QString::number(value, 'g', 6));
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

}  // namespace

GraphWidgetSettingsDialog::GraphWidgetSettingsDialog(GraphWidget* graph, bool autoScaleEditable)
    : QDialog(graph)
    , m_graph(graph)
    , m_autoX(graph->m_autoX)
    , m_autoY(graph->m_autoY)
{
    setWindowTitle(QStringLiteral("Edit Graph Settings"));
    setMinimumWidth(300);
    auto* grid = new QGridLayout(this);
    // The grid is already installed on the dialog, so adding a widget also gives it its parent.
    // The label is returned so that it can be greyed out together with its editor.
    auto addRow = [grid](int row, const char* text, QWidget* editor) {
        auto* label = new QLabel(QString::fromLatin1(text));
        grid->addWidget(label, row, 1);
        grid->addWidget(editor, row, 2);
        return label;
    };
    captionFontSize = spinBox(4, 24, graph->m_captionFont.pointSize());
    tickFontSize = spinBox(4, 24, graph->m_tickFont.pointSize());
    xTicks = spinBox(0, 1000, graph->m_xTickCount);
    yTicks = spinBox(0, 1000, graph->m_yTickCount);
    logX = new QCheckBox;
    logX->setChecked(graph->m_logX);
    logY = new QCheckBox;
    logY->setChecked(graph->m_logY);
    autoXBox = new QCheckBox;
    autoXBox->setChecked(graph->m_autoX);
    autoYBox = new QCheckBox;
    autoYBox->setChecked(graph->m_autoY);
    xMinEdit = numberEdit(graph->m_xMin);
    xMaxEdit = numberEdit(graph->m_xMax);
    yMinEdit = numberEdit(graph->m_yMin);
    yMaxEdit = numberEdit(graph->m_yMax);

    addRow(1, "Axes Labels Font Size", captionFontSize);
    addRow(2, "Tick Labels Font Size", tickFontSize);
    addRow(3, "X Ticks", xTicks);
    addRow(4, "Y Ticks", yTicks);
    addRow(5, "Use logarithmic scale on X-axis", logX);
    addRow(6, "Use logarithmic scale on Y-axis", logY);
    QLabel* autoXLabel = addRow(7, "Scale X-axis automatically", autoXBox);
    QLabel* autoYLabel = addRow(8, "Scale Y-axis automatically", autoYBox);
    m_xMinLabel = addRow(9, "Minimal X-Value", xMinEdit);
    m_xMaxLabel = addRow(10, "Maximal X-Value", xMaxEdit);
    m_yMinLabel = addRow(11, "Minimal Y-Value", yMinEdit);
    m_yMaxLabel = addRow(12, "Maximal Y-Value", yMaxEdit);

    auto* buttons = new QHBoxLayout;
    auto* applyButton = new QPushButton(QStringLiteral("Apply"));
    auto* quitButton = new QPushButton(QStringLiteral("Quit"));
    buttons->addWidget(applyButton);
    buttons->addWidget(quitButton);
    grid->addLayout(buttons, 13, 1, 1, 2);

    if (!autoScaleEditable) {
        // The element type is spelled out because labels and check boxes are different pointer
        // types, from which a plain braced list could not be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{autoXLabel, autoXBox, autoYLabel, autoYBox})
            w->setEnabled(false);
    }
    // Called by hand before the signals are connected, so that the limit fields start out enabled
    // or disabled to match the boxes. Neither call touches the boxes themselves, so those disabled
    // above stay disabled.
    useAutoScaleX();
    useAutoScaleY();

    connect(applyButton, &QPushButton::clicked, this, &GraphWidgetSettingsDialog::apply);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(autoXBox, &QCheckBox::stateChanged, this, &GraphWidgetSettingsDialog::useAutoScaleX);
    connect(autoYBox, &QCheckBox::stateChanged, this, &GraphWidgetSettingsDialog::useAutoScaleY);
}

// Keeps three things in step with the box: the dialog's flag, the graph's flag and the limit
// fields, which accept input only while scaling is manual. Switching to manual leaves the last
// automatic limits in the fields as a starting point.
void GraphWidgetSettingsDialog::useAutoScaleX()
{
    m_autoX = autoXBox->isChecked();
    m_graph->m_autoX = m_autoX;
    for (QWidget* w : std::initializer_list<QWidget*>{m_xMinLabel, m_xMaxLabel, xMinEdit, xMaxEdit})
        w->setEnabled(!m_autoX);
    if (m_autoX) {
        m_graph->updateAutoRanges();
        xMinEdit->setText(QString::number(m_graph->m_xMin, 'g', 6));
        xMaxEdit->setText(QString::number(m_graph->m_xMax, 'g', 6));
    }
}

void GraphWidgetSettingsDialog::useAutoScaleY()
{
    m_autoY = autoYBox->isChecked();
    m_graph->m_autoY = m_autoY;
    for (QWidget* w : std::initializer_list<QWidget*>{m_yMinLabel, m_yMaxLabel, yMinEdit, yMaxEdit})
        w->setEnabled(!m_autoY);
    if (m_autoY) {
        m_graph->updateAutoRanges();
        yMinEdit->setText(QString::number(m_graph->m_yMin, 'g', 6));
        yMaxEdit->setText(QString::number(m_graph->m_yMax, 'g', 6));
    }
}

void GraphWidgetSettingsDialog::apply()
{
    GraphWidget& g = *m_graph;
    g.m_captionFont.setPointSize(captionFontSize->value());
    g.m_tickFont.setPointSize(tickFontSize->value());
    g.m_xTickCount = xTicks->value();
    g.m_yTickCount = yTicks->value();
    // Comes after the new fonts and tick counts are stored, so the margins are not computed from
    // the old ones.
    g.computeMargins();

    // The comparison limits the signal to real changes. The graph's present limits go through
    // setRanges() again under the new scale, before any automatic update.
    if (logX->isChecked() != g.m_logX) {
        g.m_logX = logX->isChecked();
        g.setRanges(g.m_autoX, g.m_autoY, g.m_xMin, g.m_xMax, g.m_yMin, g.m_yMax);
        if (g.m_autoX)
            g.updateAutoRanges();
        emit logScaleXChanged(g.m_logX);
    }
    if (logY->isChecked() != g.m_logY) {
        g.m_logY = logY->isChecked();
        g.setRanges(g.m_autoX, g.m_autoY, g.m_xMin, g.m_xMax, g.m_yMin, g.m_yMax);
        if (g.m_autoY)
            g.updateAutoRanges();
        emit logScaleYChanged(g.m_logY);
    }

    // Text that is not a number, such as an empty field, gives 0.
    const double xMin = xMinEdit->text().toDouble();
    const double xMax = xMaxEdit->text().toDouble();
    const double yMin = yMinEdit->text().toDouble();
    const double yMax = yMaxEdit->text().toDouble();
    g.setRanges(m_autoX, m_autoY, xMin, xMax, yMin, yMax);
    g.update();
    // Sent on each apply with the numbers from the fields, even when an axis scales automatically.
    emit scaleChanged(xMin, xMax, yMin, yMax);
}

}  // namespace tessaro
