/*
 * Checks GraphWidget through its public methods: ranges, ticks and their labels, the mapping from
 * data to pixels, colours, legend and size lock. Static helpers such as linearTicks are called
 * directly with numbers; the rest goes through small graphs that a test fills with curves or
 * ranges and then reads back. The widgets are not shown, so a test that depends on size or
 * painting calls resize() or grab() first. The tests share no state and can run in any order.
 */
#include "gui/plots/GraphWidget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Curve = GraphWidget::Curve;

// The widget has no parent, so the caller owns it and puts it into a unique_ptr. "adapted" chooses
// the built-in label format for x and y instead of a printf format.
GraphWidget* makeGraph()
{
    return new GraphWidget("x", "y", 8, 0, 10, "adapted", "adapted");
}

TEST(GraphWidgetTest, AutomaticRangesFollowTheCurves)
{
    std::unique_ptr<GraphWidget> graph(makeGraph());
    EXPECT_EQ(graph->xMin(), 0.0);
    EXPECT_EQ(graph->xMax(), 1.0);
    EXPECT_EQ(graph->yMax(), 1.0);
    EXPECT_EQ(graph->toolTip(), "Click a mouse button to get the graph-options.");
    EXPECT_EQ(graph->minimumWidth(), graph->marginLeft() + graph->marginRight() + 10);

    // Both points have x = 3, so the x range has no extent and is widened to 2.999..3.001; y
    // already spans 1..4 and stays.
    graph->addCurve({{3, 1}, {3, 4}});
    EXPECT_DOUBLE_EQ(graph->xMin(), 2.999);
    EXPECT_DOUBLE_EQ(graph->xMax(), 3.001);
    EXPECT_EQ(graph->yMin(), 1.0);
    EXPECT_EQ(graph->yMax(), 4.0);
    EXPECT_DOUBLE_EQ(graph->yAxisX(), 2.999);
    EXPECT_EQ(graph->xAxisY(), 1.0);

    // Bars reach half a step beyond their first and last points.
    CurveStyle bars;
    bars.mode = 1;
    // The first step is 2 and the last is 1, so the bars span 4 - 1 = 3 to 7 + 0.5 = 7.5. The
    // minimum is exactly 3, not 2.999: the widening for the first curve must not survive once the
    // joint range has an extent.
    graph->addStyledCurve({{4, 0}, {6, 2}, {7, 1}}, bars);
    EXPECT_EQ(graph->xMin(), 3.0);
    EXPECT_EQ(graph->xMax(), 7.5);
    EXPECT_EQ(GraphWidget::curveXRange({{4, 0}, {6, 2}, {7, 1}}, 1), std::make_pair(3.0, 7.5));
    EXPECT_EQ(GraphWidget::curveXRange({{5, 0}}, 1), std::make_pair(5.0, 5.0));
    EXPECT_EQ(GraphWidget::curveXRange({{4, 0}, {6, 2}, {1, 1}}, 0), std::make_pair(1.0, 6.0));

    graph->clearCurves();
    EXPECT_EQ(graph->curveCount(), 0);
    EXPECT_EQ(graph->xMax(), 7.5);  // clearing keeps the ranges
}

TEST(GraphWidgetTest, LogarithmicRangesStayPositive)
{
    std::unique_ptr<GraphWidget> graph(makeGraph());
    // A logarithm needs positive limits, so the data minimum 0 is replaced by 1e-13.
    graph->addCurve({{1, 0}, {2, 50}});
    graph->setLogScaleY(true, false);
    EXPECT_EQ(graph->yMin(), 1e-13);
    EXPECT_EQ(graph->yMax(), 50.0);

    // The fixed limits -3 and -5 have no logarithm either; both become 0.5, and the x axis line
    // follows to y = 0.5.
    graph->setRanges(false, false, -1, 10, -3, -5);
    EXPECT_EQ(graph->xMin(), -1.0);  // x is linear
    EXPECT_EQ(graph->yMin(), 0.5);
    EXPECT_EQ(graph->yMax(), 0.5);
    EXPECT_EQ(graph->xAxisY(), 0.5);
    EXPECT_EQ(graph->yAxisX(), -1.0);
    EXPECT_FALSE(graph->autoX());
}

TEST(GraphWidgetTest, AdaptedTickLabels)
{
    std::unique_ptr<GraphWidget> graph(makeGraph());
    // The magnitude picks the format: fewer decimals for larger numbers, an exponent for 12345 and
    // 0.0005. The sign plays no part, as 0.05 and -0.05 show.
    const struct
    {
        double value;
        const char* label;
    } cases[] = {{12345, "1.23e+04"}, {123.4, "123"}, {5.24, "5.2"}, {0.5, "0.50"}, {0.05, "0.050"},
                 {0.005, "0.0050"},   {0.0005, "5.00e-04"}, {0, "0.0"}, {-0.05, "-0.050"}};
    for (const auto& c : cases)
        EXPECT_EQ(graph->tickLabel(c.value, true), c.label) << c.value;
    GraphWidget fixed("x", "y", 8, 0, 10, "%.3f", "%g");
    EXPECT_EQ(fixed.tickLabel(2.5, true), "2.500");
    EXPECT_EQ(fixed.tickLabel(2.5, false), "2.5");
}

TEST(GraphWidgetTest, TicksAreNiceNumbers)
{
    EXPECT_EQ(GraphWidget::niceNumber(7, false), 10.0);
    EXPECT_EQ(GraphWidget::niceNumber(1, false), 2.0);
    EXPECT_EQ(GraphWidget::niceNumber(2.5, true), 2.0);
    EXPECT_DOUBLE_EQ(GraphWidget::niceNumber(0.06, true), 0.05);
    // A step of 2 gives 0, 2, 4, 6; the next tick 8 would lie beyond 7. With false the range is
    // divided evenly: three ticks on 0..1 are 0.5 apart, and a count of 1 still gives both ends.
    EXPECT_EQ(GraphWidget::linearTicks(0, 7, 5, true), (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(GraphWidget::linearTicks(0, 1, 3, false), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(GraphWidget::linearTicks(2, 4, 1, false), (std::vector<double>{2, 4}));

    EXPECT_EQ(GraphWidget::logTicks(2, 500, 0, true), (std::vector<double>{2, 10, 100, 500}));
    EXPECT_EQ(GraphWidget::logTicks(0.5, 20, 0, true), (std::vector<double>{0.5, 20}));
    EXPECT_EQ(GraphWidget::logTicks(0.002, 0.5, 0, true), (std::vector<double>{0.002, 0.1, 1, 0.5}));
    const std::vector<double> three = GraphWidget::logTicks(1, 100, 3, false);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three[1], 10.0);

    std::unique_ptr<GraphWidget> graph(makeGraph());
    graph->resize(400, 300);
    graph->setXTickCount(1);
    graph->setYTicks({0.25, 0.75});
    std::vector<double> x, y;
    graph->computeTicks(x, y);
    EXPECT_EQ(x, (std::vector<double>{0, 1}));
    EXPECT_EQ(y, (std::vector<double>{0.25, 0.75}));
    // Setting a count drops the explicit tick list, and computeTicks replaces the old content of y
    // rather than appending to it.
    graph->setYTickCount(3);
    graph->computeTicks(x, y);
    EXPECT_EQ(y, (std::vector<double>{0, 0.5, 1}));
}

TEST(GraphWidgetTest, DegenerateRangesAndEmptyCurves)
{
    // A fixed range without extent, or reversed, gets ticks at its ends.
    EXPECT_EQ(GraphWidget::linearTicks(3, 3, 5, true), (std::vector<double>{3, 3}));
    EXPECT_EQ(GraphWidget::linearTicks(4, 1, 5, true), (std::vector<double>{4, 1}));
    std::unique_ptr<GraphWidget> graph(makeGraph());
    graph->resize(400, 300);
    graph->setRanges(false, false, 2, 2, 5, 5);
    std::vector<double> x, y;
    graph->computeTicks(x, y);
    EXPECT_EQ(x, (std::vector<double>{2, 2}));
    EXPECT_EQ(y, (std::vector<double>{5, 5}));

    // Curves without points count as none: the automatic axes are 0..1.
    std::unique_ptr<GraphWidget> empty(makeGraph());
    // Clearing keeps the range 5..6, so an old range is left behind that the two empty curves must
    // replace by 0..1.
    empty->addCurve({{5, 5}, {6, 8}});
    empty->clearCurves();
    empty->addCurve({});
    empty->addCurve({});
    EXPECT_EQ(empty->xMin(), 0.0);
    EXPECT_EQ(empty->xMax(), 1.0);
    EXPECT_EQ(empty->yMin(), 0.0);
    EXPECT_EQ(empty->yMax(), 1.0);
    EXPECT_EQ(empty->yAxisX(), 0.0);
}

TEST(GraphWidgetTest, LabelFormatsTakeExactlyOneFloatingPointValue)
{
    // Several rejected formats would make asprintf read an argument that is missing or has another
    // type: %s wants a pointer, %*f an extra int, %Lf a long double. %% is plain text and takes no
    // value.
    const struct
    {
        const char* format;
        bool used;
    } cases[] = {{"%.3f", true},  {"%g", true},     {"%8.2e s", true}, {"%-+#010.4lf", true}, {"100%% %G", true},
                 {"%s", false},   {"%d", false},    {"%n", false},     {"%f %f", false},      {"no value", false},
                 {"%*f", false},  {"%Lf", false},   {"%", false},      {"%%", false},         {"%.2f%s", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GraphWidget::isSingleDoubleFormat(c.format), c.used) << c.format;
        GraphWidget graph("x", "y", 8, 0, 10, c.format, "adapted");
        // The y label uses the adapted format, so it shows what a rejected x format must fall back
        // to. asprintf is called for accepted formats only, as %s with a double would be undefined
        // behaviour.
        const QString adapted = graph.tickLabel(12345, false);
        const QString expected = c.used ? QString::asprintf(c.format, 12345.0) : adapted;
        EXPECT_EQ(graph.tickLabel(12345, true), expected) << c.format;
    }
}

TEST(GraphWidgetTest, DataMapsToThePlotArea)
{
    std::unique_ptr<GraphWidget> graph(makeGraph());
    graph->resize(400, 300);
    const int left = graph->marginLeft(), right = graph->marginRight();
    const int top = graph->marginTop(), bottom = graph->marginBottom();
    EXPECT_EQ(graph->toPixel(0, 0), QPoint(left, 300 - bottom));
    EXPECT_EQ(graph->toPixel(1, 1), QPoint(400 - right, top));

    graph->setLogScaleX(true, false);
    graph->setRanges(false, true, 1, 100, 0, 1);
    // On a log axis from 1 to 100 the value 10 is halfway: log10(10) / log10(100) = 0.5. -3 has no
    // logarithm and lands on the left edge.
    EXPECT_EQ(graph->toPixel(10, 0).x(), static_cast<int>(std::lround(left + 0.5 * (400 - left - graph->marginRight()))));
    EXPECT_EQ(graph->toPixel(-3, 0).x(), graph->marginLeft());
}

TEST(GraphWidgetTest, StylesColoursAndLegend)
{
    CurveStyle style;
    // A default colour stands for an automatic choice by index; an explicit one such as (1, 2, 3)
    // passes unchanged. With a colour table the index picks the entry, and index 1, past a table
    // of one, gives black.
    EXPECT_EQ(GraphWidget::automaticColor(style.lineColor, style, 1), QColor(255, 0, 0));
    EXPECT_EQ(GraphWidget::automaticColor(style.lineColor, style, 46 + 3), QColor(0, 0, 255));
    EXPECT_EQ(GraphWidget::automaticColor(QColor(1, 2, 3), style, 1), QColor(1, 2, 3));
    style.useColorTable = true;
    style.colorTable = {{10, 20, 30}};
    EXPECT_EQ(GraphWidget::automaticColor(style.markerColor, style, 0), QColor(10, 20, 30));
    EXPECT_EQ(GraphWidget::automaticColor(style.markerColor, style, 1), QColor(0, 0, 0));

    std::unique_ptr<GraphWidget> graph(makeGraph());
    graph->resize(300, 200);
    graph->addCurve({{0, 0}, {1, 1}});
    // legendDrawn() reports on the last painting, so a change shows after a new grab().
    graph->grab();
    EXPECT_FALSE(graph->legendDrawn());
    CurveStyle bars;
    bars.mode = 1;
    graph->addStyledCurve({{0.5, 2}}, bars);
    graph->setCurveName(1, "Single bar");
    graph->setCurveName(7, "ignored");
    graph->setCurveLine(1, Qt::green, false);
    graph->setCurveMarkers(1, false, Qt::blue, 5);
    EXPECT_EQ(graph->curveStyle(1).name, "Single bar");
    EXPECT_EQ(graph->curveStyle(1).lineColor, QColor(Qt::green));
    EXPECT_EQ(graph->curveStyle(1).markerSize, 5);
    graph->grab();
    EXPECT_TRUE(graph->legendDrawn());
    graph->setLegendVisible(false);
    graph->grab();
    EXPECT_FALSE(graph->legendDrawn());
    graph->curve(0).push_back({2, 3});
    EXPECT_EQ(graph->curve(0).size(), 3u);
}

TEST(GraphWidgetTest, SizeLockKeepsThePlotAreaRatio)
{
    std::unique_ptr<GraphWidget> graph(makeGraph());
    graph->setAspectRatio(true, 0, 0.5);
    const int plotWidth = 400 - graph->marginLeft() - graph->marginRight();
    EXPECT_EQ(graph->minimumHeight(),
              std::max(static_cast<int>(5 + graph->marginTop() + graph->marginBottom()),
                       graph->marginTop() + graph->marginBottom()));
    graph->resize(400, 400);
    // A hidden widget receives its pending resize event in grab() at the latest, so the locked
    // height is read after it.
    graph->grab();
    EXPECT_EQ(graph->height(), static_cast<int>(plotWidth * 0.5 + graph->marginTop() + graph->marginBottom()));

    QSignalSpy range(graph.get(), &GraphWidget::editChangedRange);
    graph->slot_scaleRangeChanged(1, 2, 3, 4);
    ASSERT_EQ(range.count(), 1);
    EXPECT_EQ(range.at(0).at(3).toDouble(), 4.0);
}

}  // namespace
}  // namespace tessaro
