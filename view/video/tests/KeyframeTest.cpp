/*
 * Checks how a key-frame marker keeps a ruler dot and a plot line together. The dot's position is
 * the one source of the time: getTime() reads it back, and the line is laid again from it when the
 * dot reports a move, when setTime() is called or when the view box changes. Signals of the dot
 * come out again as signals of the marker, and a removal request runs the other way, from the
 * marker to both elements.
 */
#include "view/video/Keyframe.h"

#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The marker works on pointers to dot and line, so both are declared before it: they are built
// first and destroyed last.
struct Marker
{
    explicit Marker(int time, BoundingBox2d view = {0, 0, 100, 100})
        : dot(0.0)
        , line(Vector2d{}, Vector2d{})
        , keyframe(&dot, &line, time, view)
    {
    }
    View1D_Dot dot;
    View2D_Line line;
    Keyframe keyframe;
};

TEST(KeyframeTest, LineStandsAtTheDotsTimeAcrossTheView)
{
    Marker m(12, BoundingBox2d{0, -1, 50, 3});
    EXPECT_EQ(m.keyframe.getTime(), 12);
    EXPECT_TRUE(m.dot.snap);
    EXPECT_TRUE(m.line.shown);
    EXPECT_EQ(m.line.p1.x, 12.0);
    EXPECT_EQ(m.line.p2.x, 12.0);
    // The line overshoots the view box by 5000 at both ends: from -1 - 5000 = -5001 up to -1 + 3 +
    // 5000 = 5002.
    EXPECT_EQ(m.line.p1.y, -5001.0);
    EXPECT_EQ(m.line.p2.y, 5002.0);
    EXPECT_EQ(m.keyframe.content, nullptr);

    // The time is cut toward zero, not rounded down: 7.9 gives 7 and -2.5 gives -2.
    for (const auto& [position, time] : {std::pair{7.9, 7}, std::pair{-2.5, -2}}) {
        m.dot.position = position;
        EXPECT_EQ(m.keyframe.getTime(), time);
    }

    // A new view box re-spans the line at the present time.
    m.dot.position = 12.0;
    m.keyframe.viewChanged(BoundingBox2d{0, 10, 50, 20});
    EXPECT_EQ(m.line.p1.x, 12.0);
    EXPECT_EQ(m.line.p1.y, -4990.0);
    EXPECT_EQ(m.line.p2.x, 12.0);
    EXPECT_EQ(m.line.p2.y, 5030.0);
}

// The timeline hands its elements over hidden and coloured; the marker makes
// both opaque black, shows the line and lets the ruler snap the dot.
TEST(KeyframeTest, TakesOverTheLooksOfItsElements)
{
    View1D_Dot dot(0.0);
    dot.color = QColor(0, 255, 0, 100);
    dot.snap = false;
    View2D_Line line(Vector2d{}, Vector2d{});
    line.color = QColor(255, 0, 0, 100);
    line.shown = false;
    Keyframe keyframe(&dot, &line, 3, BoundingBox2d{0, 0, 10, 10});
    EXPECT_EQ(dot.color, QColor(0, 0, 0, 255));
    EXPECT_TRUE(dot.snap);
    EXPECT_EQ(line.color, QColor(0, 0, 0, 255));
    EXPECT_TRUE(line.shown);
    // A later colour reaches the dot only; the line keeps the black it got from the constructor.
    keyframe.setColor(QColor(10, 20, 30));
    EXPECT_EQ(dot.color, QColor(10, 20, 30));
    EXPECT_EQ(line.color, QColor(0, 0, 0, 255));
}

TEST(KeyframeTest, MovesAndRemovalAreRepublished)
{
    Marker m(12);
    QSignalSpy moved(&m.keyframe, &Keyframe::mainDotMoved);
    QSignalSpy dotMoved(&m.dot, &View1D_Dot::moved);
    m.dot.position = 13.0;  // where the ruler snaps a drag to 12.6
    // Position is a plain field, so writing it tells nobody; the line follows only once moved() is
    // emitted.
    emit m.dot.moved();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(m.line.p1.x, 13.0);
    EXPECT_EQ(m.line.p2.x, 13.0);

    m.keyframe.setTime(40);
    EXPECT_EQ(moved.count(), 2);
    // setTime() announces itself through mainDotMoved alone. The dot's own moved() stays at the
    // one emission made by hand above.
    EXPECT_EQ(dotMoved.count(), 1);
    EXPECT_EQ(m.keyframe.getTime(), 40);
    EXPECT_EQ(m.line.p1.x, 40.0);

    QSignalSpy clicked(&m.keyframe, &Keyframe::mainDotClicked);
    QSignalSpy rightClick(&m.keyframe, &Keyframe::rightClick);
    emit m.dot.clicked();
    emit m.dot.rightClick(QPoint(310, 420));
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(rightClick.count(), 1);
    EXPECT_EQ(rightClick.at(0).at(0).toPoint(), QPoint(310, 420));

    QStringList order;
    QObject::connect(&m.dot, &View1D_Dot::disposeMe, [&] { order << "dot"; });
    QObject::connect(&m.line, &View2D_Line::disposeMe, [&] { order << "line"; });
    // One removal request asks both elements to go, the dot before the line.
    emit m.keyframe.removeMe();
    EXPECT_EQ(order, (QStringList{"dot", "line"}));
}

}  // namespace
}  // namespace tessaro
