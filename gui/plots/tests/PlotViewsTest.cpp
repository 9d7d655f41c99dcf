/*
 * Drives the ruler View1D and the plane View2D with synthetic mouse and wheel events and checks
 * the resulting clicks, zooms, pans and dragged dots. Results are read from signals through
 * QSignalSpy and from the public view and position values. The helpers wheelForward and drag send
 * events straight to the widget, so no window has to be shown. Dots and lines live on the test's
 * stack and are registered by address; adding one twice or removing an absent one throws
 * std::logic_error.
 */
#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <stdexcept>

namespace tessaro {
namespace {

void wheelForward(QWidget* widget, QPointF at)
{
    // A delta of 120 is one wheel notch in Qt's eighths of a degree.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

void drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(widget, button, Qt::NoModifier, from);
    // A move event has no button of its own; the held one goes into the buttons state, from which
    // a widget can tell a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, button,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, button, Qt::NoModifier, to);
}

TEST(PlotViewsTest, RulerClicksAndZoomsAboutThePointer)
{
    View1D ruler(0, nullptr);
    ruler.resize(200, 30);
    EXPECT_EQ(ruler.minimumHeight(), 25);
    QSignalSpy clicked(&ruler, &View1D::clicked);
    QTest::mouseClick(&ruler, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_DOUBLE_EQ(clicked.at(0).at(0).toDouble(), 25.0);

    QSignalSpy changed(&ruler, &View1D::viewChanged);
    // One notch shrinks the extent from 100 to 90 and keeps the value 25 under the pointer: 25 -
    // 0.25 * 90 = 2.5.
    wheelForward(&ruler, QPointF(50, 15));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(ruler.view().x, 2.5);
    EXPECT_DOUBLE_EQ(ruler.view().y, 90.0);

    QSignalSpy right(&ruler, &View1D::rightClick);
    ruler.setView({0, 100});
    QTest::mouseClick(&ruler, Qt::RightButton, Qt::NoModifier, QPoint(100, 15));
    ASSERT_EQ(right.count(), 1);
    EXPECT_DOUBLE_EQ(right.at(0).at(0).toDouble(), 50.0);

    EXPECT_EQ(View1D::majorStep(0.5), 1.0);
    EXPECT_EQ(View1D::majorStep(250), 100.0);
    EXPECT_EQ(View1D::majorStep(1e-9), 1e-5);
    ruler.grab();
}

// The numbers of a ruler never overlap, however densely its ticks lie: the
// frame ruler of the timeline editor in a wide and in a narrow window, a
// long span and the vertical ruler.
TEST(PlotViewsTest, RulerNumbersDoNotOverlap)
{
    struct Case
    {
        int orientation;
        QSize size;
        Vector2d view;
        int majors;  // the major numbers, all shown; -1: at least two numbers
        bool minors;  // some minor numbers fit between them
    };
    // In the first case -12 over 64 reaches 52, so the majors run from -20 to 50, eight in number.
    const Case cases[] = {
        // Majors every 10 from -20 (the first tick lies left of the view).
        {0, QSize(1050, 25), {-12, 64}, 8, true},
        {0, QSize(150, 25), {-12, 64}, -1, false},
        {0, QSize(700, 25), {0, 1000}, 1, true},
        {0, QSize(700, 25), {-0.5, 1.25}, -1, true},
        {1, QSize(25, 400), {0, 100}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()) + " from " +
                     std::to_string(c.view.x) + " over " + std::to_string(c.view.y));
        View1D ruler(c.orientation, nullptr);
        ruler.resize(c.size);
        ruler.setView(c.view);
        const std::vector<View1D::ScaleLabel> labels = ruler.scaleLabels();
        // Compares each pair once, majors and minors alike, since a minor number could also run
        // into a major one.
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
                    << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
        const auto majors = std::count_if(labels.begin(), labels.end(), [](const auto& l) { return l.major; });
        if (c.majors < 0)
            EXPECT_GE(labels.size(), 2u);
        else
            EXPECT_EQ(majors, c.majors);
        EXPECT_EQ(std::any_of(labels.begin(), labels.end(), [](const auto& l) { return !l.major; }), c.minors);
        ruler.grab();
    }
}

TEST(PlotViewsTest, RulerDotsDragAndSnap)
{
    View1D ruler(0, nullptr);
    ruler.resize(200, 30);
    View1D_Dot dot(50);
    dot.snap = true;
    ruler.addDot(&dot);
    EXPECT_THROW(ruler.addDot(&dot), std::logic_error);

    QSignalSpy dotClicked(&dot, &View1D_Dot::clicked);
    QSignalSpy viewClicked(&ruler, &View1D::clicked);
    QSignalSpy moved(&dot, &View1D_Dot::moved);
    // The dot at 50 sits on pixel 100, so the press goes to it and the ruler must not report a
    // click. 3.5 + 0.5 gives 4.
    drag(&ruler, Qt::LeftButton, QPoint(100, 15), QPoint(7, 15));  // value 3.5
    EXPECT_EQ(dotClicked.count(), 1);
    EXPECT_EQ(viewClicked.count(), 0);
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(dot.position, 4.0);

    ruler.setView({-10, 100});
    // -6.4 lies a fifth of a pixel from the pointer, close enough to be grabbed. The move event
    // snaps the dot although the pointer stays in place.
    dot.position = -10 + 3.6;  // pixel 7 shows -6.5
    drag(&ruler, Qt::LeftButton, QPoint(7, 15), QPoint(7, 15));
    EXPECT_EQ(dot.position, -6.0);  // truncate(-6.5 + 0.5)

    QSignalSpy dotRight(&dot, &View1D_Dot::rightClick);
    // The dot at -6 belongs to pixel 8; a click on pixel 7 still hits it.
    QTest::mouseClick(&ruler, Qt::RightButton, Qt::NoModifier, QPoint(7, 15));
    EXPECT_EQ(dotRight.count(), 1);

    // disposeMe makes the view let go of the dot; the dot itself stays alive, and a second removal
    // throws.
    emit dot.disposeMe();
    EXPECT_TRUE(ruler.dots().empty());
    EXPECT_THROW(ruler.removeDot(&dot), std::logic_error);
}

TEST(PlotViewsTest, RemovingAllRulerDotsLeavesThemAliveAndDetached)
{
    View1D ruler(0, nullptr);
    View1D_Dot first(10), second(20);
    ruler.addDot(&first);
    ruler.addDot(&second);
    ruler.removeAllDots();
    EXPECT_TRUE(ruler.dots().empty());
    // No longer connected: a dispose of a removed dot must not reach the view.
    EXPECT_NO_THROW(emit first.disposeMe());
    EXPECT_EQ(first.position, 10.0);
    EXPECT_NO_THROW(ruler.addDot(&first));
    EXPECT_EQ(ruler.dots().size(), 1u);
    // The dots are declared after the ruler and die before it, so they are taken off it first.
    ruler.removeAllDots();
}

TEST(PlotViewsTest, PlaneDotsAreClampedAndRightDragsPan)
{
    View2D plane(nullptr);
    plane.resize(100, 100);
    View2D_Dot dot({5, 5});
    dot.clampX = true;
    dot.bounds = {0, 0, 10, 10};
    plane.addDot(&dot);
    EXPECT_THROW(plane.addDot(&dot), std::logic_error);
    View2D_Line line({0, 0}, {10, 10});
    plane.addLine(&line);
    EXPECT_THROW(plane.addLine(&line), std::logic_error);

    QSignalSpy moved(&dot, &View2D_Dot::moved);
    // Data y grows upwards, so (5, 5) lies at pixel (5, 95). The drag asks for x = 12, and clampX
    // with the bounds 0..10 holds it at 10.
    drag(&plane, Qt::LeftButton, QPoint(5, 95), QPoint(12, 95));
    EXPECT_EQ(dot.position.x, 10.0);
    EXPECT_NEAR(dot.position.y, 5.0, 1e-9);
    EXPECT_EQ(moved.count(), 3);  // dragged, clamped, end of the constraints

    QSignalSpy right(&plane, &View2D::rightClick);
    QSignalSpy changed(&plane, &View2D::viewChanged);
    // Ten pixels left and down move the origin by 1 on both axes. A right drag pans and must not
    // count as a right click.
    drag(&plane, Qt::RightButton, QPoint(50, 50), QPoint(40, 60));
    EXPECT_EQ(right.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(plane.view().x0, 1.0);
    EXPECT_DOUBLE_EQ(plane.view().y0, 1.0);

    plane.setView({0, 0, 100, 100});
    QTest::mouseClick(&plane, Qt::RightButton, Qt::NoModifier, QPoint(80, 20));
    ASSERT_EQ(right.count(), 1);
    const auto point = right.at(0).at(0).value<Vector2d>();
    EXPECT_DOUBLE_EQ(point.x, 80.0);
    EXPECT_DOUBLE_EQ(point.y, 80.0);

    // The pointer is in the middle, so the width shrinks from 100 to 90 with 5 cut off on both
    // sides.
    wheelForward(&plane, QPointF(50, 50));
    EXPECT_DOUBLE_EQ(plane.view().x0, 5.0);
    EXPECT_DOUBLE_EQ(plane.view().width, 90.0);
    plane.grab();

    emit line.disposeMe();
    EXPECT_THROW(plane.removeLine(&line), std::logic_error);
    plane.clear();
    EXPECT_THROW(plane.removeDot(&dot), std::logic_error);
}

TEST(PlotViewsTest, SnappingPlaneDotRoundsBothCoordinates)
{
    View2D plane(nullptr);
    plane.resize(100, 100);
    View2D_Dot dot({50, 50});
    dot.snap = true;
    plane.addDot(&dot);
    // Adding one half before the cut also absorbs tiny errors of the pixel conversion, so the
    // exact comparisons hold.
    drag(&plane, Qt::LeftButton, QPoint(50, 50), QPoint(33, 66));  // data (33, 34)
    EXPECT_EQ(dot.position.x, 33.0);
    EXPECT_EQ(dot.position.y, 34.0);
}

// Snapping adds one half and truncates toward zero: -3.4 goes to -2, not to
// the nearest or the lower whole number.
TEST(PlotViewsTest, SnapTruncatesAfterAddingOneHalf)
{
    View1D ruler(0, nullptr);
    ruler.resize(1000, 30);
    ruler.setView({-10, 100});  // pixel x shows x / 10 - 10
    View1D_Dot dot(0);
    dot.snap = true;
    ruler.addDot(&dot);
    // Pixel 66 shows -3.4, and -3.4 + 0.5 = -2.9 becomes -2.
    drag(&ruler, Qt::LeftButton, QPoint(100, 15), QPoint(66, 15));
    EXPECT_EQ(dot.position, -2.0);
    // The dot is now at -2, which is pixel 80, so the press must start there. 3.4 + 0.5 = 3.9
    // becomes 3.
    drag(&ruler, Qt::LeftButton, QPoint(80, 15), QPoint(134, 15));
    EXPECT_EQ(dot.position, 3.0);

    View2D plane(nullptr);
    plane.resize(100, 100);
    plane.setView({-5, -5, 10, 10});
    View2D_Dot planeDot({0, 0});
    planeDot.snap = true;
    plane.addDot(&planeDot);
    // One pixel is 0.1 here: column 16 gives -5 + 1.6 = -3.4, and 84 rows from the bottom give -5
    // + 8.4 = 3.4.
    drag(&plane, Qt::LeftButton, QPoint(50, 50), QPoint(16, 16));  // data (-3.4, 3.4)
    EXPECT_EQ(planeDot.position.x, -2.0);
    EXPECT_EQ(planeDot.position.y, 3.0);
}

}  // namespace
}  // namespace tessaro
