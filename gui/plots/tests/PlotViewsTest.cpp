#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro {
namespace {

void wheelForward(QWidget* widget, QPointF at)
{
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

void drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(widget, button, Qt::NoModifier, from);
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
    drag(&ruler, Qt::LeftButton, QPoint(100, 15), QPoint(7, 15));  // value 3.5
    EXPECT_EQ(dotClicked.count(), 1);
    EXPECT_EQ(viewClicked.count(), 0);
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(dot.position, 4.0);

    ruler.setView({-10, 100});
    dot.position = -10 + 3.6;  // pixel 7 shows -6.5
    drag(&ruler, Qt::LeftButton, QPoint(7, 15), QPoint(7, 15));
    EXPECT_EQ(dot.position, -6.0);  // truncate(-6.5 + 0.5)

    QSignalSpy dotRight(&dot, &View1D_Dot::rightClick);
    QTest::mouseClick(&ruler, Qt::RightButton, Qt::NoModifier, QPoint(7, 15));
    EXPECT_EQ(dotRight.count(), 1);

    emit dot.disposeMe();
    EXPECT_TRUE(ruler.dots().empty());
    EXPECT_THROW(ruler.removeDot(&dot), std::logic_error);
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
    drag(&plane, Qt::LeftButton, QPoint(5, 95), QPoint(12, 95));
    EXPECT_EQ(dot.position.x, 10.0);
    EXPECT_NEAR(dot.position.y, 5.0, 1e-9);
    EXPECT_EQ(moved.count(), 3);  // dragged, clamped, end of the constraints

    QSignalSpy right(&plane, &View2D::rightClick);
    QSignalSpy changed(&plane, &View2D::viewChanged);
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
    drag(&plane, Qt::LeftButton, QPoint(50, 50), QPoint(33, 66));  // data (33, 34)
    EXPECT_EQ(dot.position.x, 33.0);
    EXPECT_EQ(dot.position.y, 34.0);
}

}  // namespace
}  // namespace tessaro
