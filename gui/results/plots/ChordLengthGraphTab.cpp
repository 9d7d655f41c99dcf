/*
 * Turns the lists of a chord-length result into three sets of 13 curves and draws one set at a
 * time for the checked directions. buildLayout() reads the data and the maxima, then creates the
 * controls and the graph, and connects the signals last. From then on the curves stay fixed:
 * updateCurves() picks from them by the button states, and unitSelectionChanged() also sets
 * captions and axis ranges.
 */
#include "gui/results/plots/ChordLengthGraphTab.h"

#include "core/text/TextFormat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tessaro {

// The position is the index used for curves, boxes and grid places, with 0 to 2, 3 to 8 and 9 to
// 12 as the three groups. The names are also the ends of the result keys, as in
// "ChordLengths+X+Y", so a changed name no longer finds its lists.
const std::array<const char*, ChordLengthGraphTab::kDirections> ChordLengthGraphTab::directionNames = {
    "X", "Y", "Z", "+X+Y", "+X+Z", "+Y+Z", "-X+Y", "-X+Z", "-Y+Z", "+X+Y+Z", "+X+Y-Z", "+X-Y+Z", "-X+Y+Z"};

namespace {

// Row and column of each direction's box in its group's grid.
constexpr int kRow[ChordLengthGraphTab::kDirections] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3};
// Only the face diagonals use a second column: "-X+Y", index 6, sits in row 0 beside "+X+Y", index
// 3.
constexpr int kColumn[ChordLengthGraphTab::kDirections] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0};

QString normalizedCaption()
{
    return unitMarkupToText(QStringLiteral("d(Number per m)/d(Length) [1/m%pow2]"));
}

}  // namespace

ChordLengthGraphTab::ChordLengthGraphTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    m_pageTabs = new QTabWidget;
    // Has to exist before buildLayout(), which adds its page to it.
    grid->addWidget(m_pageTabs, 2, 1);
    buildLayout(resultMap);
}

// Runs once, from the constructor: points are appended to the curve arrays without clearing them,
// so a second call would double them.
void ChordLengthGraphTab::buildLayout(SettingsMap& result)
{
    m_maxNormalized = m_maxCumulative = m_maxNumber = 0.0;
    for (int d = 0; d < kDirections; ++d) {
        const QString name = QLatin1String(directionNames[std::size_t(d)]);
        const std::vector<double> length = result.getDoubleVector(QStringLiteral("ChordLengths") + name);
        const std::vector<double> normalized =
            result.getDoubleVector(QStringLiteral("NormalizedChordLengthDistribution") + name);
        const std::vector<double> cumulative = result.getDoubleVector(QStringLiteral("CumulativeChordsPerM") + name);
        const std::vector<double> number = result.getDoubleVector(QStringLiteral("ChordLengthDistribution") + name);
        // The class with index 0 is not used; shorter lists end the classes.
        const std::size_t n =
            std::min({normalized.size(), length.size(), cumulative.size(), number.size()});
        // List lengths 5, 5, 4 and 5 give n = 4 and the classes 1 to 3. One empty list gives n = 0
        // and leaves all three curves of the direction empty.
        for (std::size_t g = 1; g < n; ++g) {
            m_maxNormalized = std::max(m_maxNormalized, normalized[g]);
            m_maxCumulative = std::max(m_maxCumulative, cumulative[g]);
            m_maxNumber = std::max(m_maxNumber, number[g]);
            m_normalizedCurves[std::size_t(d)].push_back({length[g], normalized[g]});
            m_cumulativeCurves[std::size_t(d)].push_back({length[g], cumulative[g]});
            m_numberCurves[std::size_t(d)].push_back({length[g], number[g]});
        }
    }

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* units = new QGroupBox(QStringLiteral("Unit selection"));
    auto* unitBox = new QVBoxLayout(units);
    m_cumulativeButton = new QRadioButton(QStringLiteral("Cumulative number of chords per meter (distribution)"));
    m_normalizedButton = new QRadioButton(QStringLiteral("Normalized (density)"));
    m_numberButton = new QRadioButton(QStringLiteral("Number of chords (density)"));
    m_cumulativeButton->setChecked(true);
    unitBox->addWidget(m_cumulativeButton);
    unitBox->addWidget(m_normalizedButton);
    unitBox->addWidget(m_numberButton);
    grid->addWidget(units, 0, 0);

    const struct
    {
        const char* title;
        int first;
        int last;
        // Lets one loop wire the buttons of every group. The index ranges here and those inside
        // the three setters have to stay the same.
        void (ChordLengthGraphTab::*slot)(int);
    } groups[] = {{"Main directions", 0, 2, &ChordLengthGraphTab::setMainDirsChecked},
                  {"Face diagonals", 3, 8, &ChordLengthGraphTab::setFaceDirsChecked},
                  {"Volume diagonals", 9, 12, &ChordLengthGraphTab::setVolDirsChecked}};
    int column = 1;
    for (const auto& group : groups) {
        auto* box = new QGroupBox(QLatin1String(group.title));
        auto* row = new QHBoxLayout(box);
        auto* boxes = new QGridLayout;
        for (int d = group.first; d <= group.last; ++d) {
            auto* check = new QCheckBox(QLatin1String(directionNames[std::size_t(d)]));
            // One curve is enough to test, since the three of a direction are filled together.
            const bool present = !m_normalizedCurves[std::size_t(d)].empty();
            check->setEnabled(present);
            check->setChecked(present);
            boxes->addWidget(check, kRow[d], kColumn[d]);
            m_directionBoxes[std::size_t(d)] = check;
        }
        row->addLayout(boxes);
        auto* buttons = new QVBoxLayout;
        auto* all = new QPushButton(QStringLiteral("All"));
        auto* none = new QPushButton(QStringLiteral("None"));
        buttons->addWidget(all);
        buttons->addWidget(none);
        row->addLayout(buttons);
        // The lambdas outlive the local groups array, so they capture a copy of the pointer.
        const auto slot = group.slot;
        connect(all, &QPushButton::clicked, this, [this, slot] { (this->*slot)(1); });
        connect(none, &QPushButton::clicked, this, [this, slot] { (this->*slot)(0); });
        // Column 0 holds the unit selection, so the groups take columns 1 to 3 and the graph below
        // spans four.
        grid->addWidget(box, 0, column++);
    }

    m_graph = new GraphWidget(QStringLiteral("Chord length [m]"), normalizedCaption(), 12, 5, 10,
                              QStringLiteral("adapted"), QStringLiteral("adapted"));
    // This curve lasts only until unitSelectionChanged() below puts the checked directions in its
    // place.
    m_graph->addCurve(m_normalizedCurves[0]);
    grid->addWidget(m_graph, 1, 0, 1, 4);
    grid->setRowStretch(1, 1);
    m_pageTabs->addTab(page, QStringLiteral("Chord Length Distributions"));

    // Connected only now, because the setChecked() calls above would otherwise reach
    // updateCurves() while m_graph is still null. A change of form fires toggled for the button
    // going off and for the one going on, so the slot runs twice.
    for (QRadioButton* button : {m_normalizedButton, m_cumulativeButton, m_numberButton})
        connect(button, &QRadioButton::toggled, this, &ChordLengthGraphTab::unitSelectionChanged);
    for (QCheckBox* check : m_directionBoxes)
        connect(check, &QCheckBox::stateChanged, this, &ChordLengthGraphTab::directionSelectionChanged);

    // No signal has fired yet, so the first curves, captions and ranges are set directly.
    unitSelectionChanged();
    updateCurves();
    m_graph->update();
}

void ChordLengthGraphTab::updateCurves()
{
    const auto* curves = m_normalizedButton->isChecked()   ? &m_normalizedCurves
                         : m_cumulativeButton->isChecked() ? &m_cumulativeCurves
                                                           : &m_numberCurves;
    const bool cumulative = curves == &m_cumulativeCurves;
    CurveStyle style;
    style.markerSize = 3;
    style.showLine = true;
    // Has to agree with the mode that unitSelectionChanged() hands to curveXRange(), so that the x
    // range fits the way the curves are drawn.
    style.mode = cumulative ? 0 : 1;
    style.showMarkers = cumulative;
    m_graph->setDefaultCurveStyle(style);
    m_graph->clearCurves();
    for (int d = 0; d < kDirections; ++d) {
        if (!m_directionBoxes[std::size_t(d)]->isChecked())
            continue;
        m_graph->addCurve((*curves)[std::size_t(d)]);
        // Unchecked directions leave no gap, so the graph's index differs from d: with just "Y"
        // and "+X+Y" checked, directions 1 and 3 become curves 0 and 1. The curve just added is
        // the last one.
        m_graph->setCurveName(m_graph->curveCount() - 1, QLatin1String(directionNames[std::size_t(d)]));
    }
    m_graph->update();
}

void ChordLengthGraphTab::unitSelectionChanged()
{
    updateCurves();
    // The number form is the default; the two branches below replace it.
    const std::array<GraphWidget::Curve, kDirections>* curves = &m_numberCurves;
    QString yCaption = QStringLiteral("Number of chords");
    double yMax = m_maxNumber;
    int mode = 1;
    if (m_normalizedButton->isChecked()) {
        curves = &m_normalizedCurves;
        yCaption = normalizedCaption();
        yMax = m_maxNormalized;
    } else if (m_cumulativeButton->isChecked()) {
        curves = &m_cumulativeCurves;
        yCaption = QStringLiteral("Cumulative number of chords per meter [1/m]");
        yMax = m_maxCumulative;
        mode = 0;
    }
    m_graph->setAxisCaptions(true, QStringLiteral("Chord length [m]"), yCaption);
    // The limits start inverted, so the first curve replaces both. If xMin is still above xMax
    // afterwards, no direction had points.
    double xMin = std::numeric_limits<double>::max();
    double xMax = -std::numeric_limits<double>::max();
    // Goes over the unchecked directions too, as the y maximum does, so the axes stay put while
    // directions are switched on and off.
    for (const GraphWidget::Curve& curve : *curves) {
        if (curve.empty())
            continue;
        const auto [lo, hi] = GraphWidget::curveXRange(curve, mode);
        xMin = std::min(xMin, lo);
        xMax = std::max(xMax, hi);
    }
    // Without any chord list the x range stays where it was.
    if (xMin <= xMax)
        m_graph->setRanges(false, false, xMin, xMax, 0.0, yMax);
    m_graph->update();
}

// The axis ranges already cover every direction, so only the curves are redrawn.
void ChordLengthGraphTab::directionSelectionChanged()
{
    updateCurves();
}

// Both ends are included. Each box that changes state fires its own signal, so one press can
// redraw up to six times for the face diagonals.
void ChordLengthGraphTab::setChecked(int first, int last, int checked)
{
    for (int d = first; d <= last; ++d)
        m_directionBoxes[std::size_t(d)]->setChecked(checked != 0);
}

void ChordLengthGraphTab::setMainDirsChecked(int checked)
{
    setChecked(0, 2, checked);
}

void ChordLengthGraphTab::setFaceDirsChecked(int checked)
{
    setChecked(3, 8, checked);
}

void ChordLengthGraphTab::setVolDirsChecked(int checked)
{
    setChecked(9, 12, checked);
}

}  // namespace tessaro
