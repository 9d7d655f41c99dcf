#include "view/viewers/colormaps/widgets/GraphEdit.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using Curve = std::vector<std::pair<int, double>>;

Curve curveOf(const GraphEdit_I& graph)
{
    Curve out;
    for (std::size_t i = 0; i < graph.pointCount(); ++i)
        out.emplace_back(graph.point(i).position, graph.point(i).value);
    return out;
}

// A curve of 480 x 100 pixels over 32 positions: 15 pixels a position.
struct Editor
{
    Editor() { editor.graph()->resize(480, 100); }
    GraphEdit_I& graph() { return *editor.graph(); }
    QPoint at(int position, double value)
    {
        return QPoint(int(graph().columnOf(position)), int(graph().rowOf(value)));
    }
    void press(QPoint p) { QTest::mousePress(editor.graph(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(editor.graph(), p); }
    GraphEdit editor;
};

TEST(GraphEditTest, NewEditorHasFourPointsOverARisingHistogram)
{
    Editor e;
    EXPECT_EQ(curveOf(e.graph()), (Curve{{0, 0.1}, {8, 0.9}, {24, 0.1}, {32, 0.6}}));
    ASSERT_EQ(e.graph().histogram().size(), 32u);
    EXPECT_FLOAT_EQ(e.graph().histogram()[8], 0.25f);
    EXPECT_FALSE(e.editor.addButton()->isEnabled());
    EXPECT_FALSE(e.editor.positionBox()->isEnabled());
    EXPECT_FALSE(e.editor.transparencyBox()->isEnabled());
}

TEST(GraphEditTest, AGapTakesANewPointHalfWayInPositionAndHeight)
{
    Editor e;
    // The middle half of 8..24 is columns 180..300; row 95 is clear of the squares.
    e.press(QPoint(240, 95));
    ASSERT_TRUE(e.graph().isGapSelected());
    EXPECT_EQ(e.editor.addButton()->text(), "Add Point");
    EXPECT_TRUE(e.editor.addButton()->isEnabled());
    e.editor.addButton()->click();
    EXPECT_EQ(curveOf(e.graph()), (Curve{{0, 0.1}, {8, 0.9}, {16, 0.5}, {24, 0.1}, {32, 0.6}}));
    EXPECT_EQ(e.graph().selectedIndex(), 2);
    EXPECT_EQ(e.editor.addButton()->text(), "Delete Point");
    EXPECT_EQ(e.editor.positionBox()->value(), 16);
    EXPECT_DOUBLE_EQ(e.editor.transparencyBox()->value(), 0.5);
    // Deleted again; the ends stay.
    e.editor.addButton()->click();
    EXPECT_EQ(curveOf(e.graph()).size(), 4u);
    EXPECT_FALSE(e.editor.addButton()->isEnabled());
    e.press(e.at(0, 0.1));
    e.graph().AddDelete();
    EXPECT_EQ(curveOf(e.graph()).size(), 4u);
}

TEST(GraphEditTest, NeighbouringPositionsHaveNoGapAndKeepTheSelection)
{
    Editor e;
    e.graph().setPoints({{0, 0.1, nullptr, nullptr}, {15, 0.5, nullptr, nullptr}, {16, 0.5, nullptr, nullptr},
                         {32, 0.6, nullptr, nullptr}});
    e.press(QPoint(5, 95));
    ASSERT_EQ(e.graph().selectedIndex(), 0);
    // Columns 225 and 240: their zones end at 228.75 and begin at 236.25.
    e.press(QPoint(232, 95));
    EXPECT_EQ(e.graph().selectedIndex(), 0);
    EXPECT_FALSE(e.graph().isGapSelected());
}

TEST(GraphEditTest, DraggingReordersAtOnceAndRefusesTakenPositions)
{
    Editor e;
    e.press(e.at(8, 0.9));
    ASSERT_EQ(e.graph().selectedIndex(), 1);
    // Onto position 24, which another point holds: nothing moves, not even the height.
    e.move(QPoint(360, 60));
    EXPECT_EQ(curveOf(e.graph()), (Curve{{0, 0.1}, {8, 0.9}, {24, 0.1}, {32, 0.6}}));
    // Past it to 28: the points change places and the selection follows.
    const int m = GraphEdit_I::margin();
    e.move(QPoint(420, m + 30));
    const Curve moved = curveOf(e.graph());
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[1], std::make_pair(24, 0.1));
    EXPECT_EQ(moved[2].first, 28);
    EXPECT_NEAR(moved[2].second, 1.0 - 30.0 / (100.0 - 2 * m), 1e-12);
    EXPECT_EQ(e.graph().selectedIndex(), 2);
    EXPECT_EQ(e.editor.positionBox()->value(), 28);
    QTest::mouseRelease(e.editor.graph(), Qt::LeftButton, {}, QPoint(420, 50));

    // The first point keeps its position and takes the new height, clamped.
    e.press(e.at(0, 0.1));
    e.move(QPoint(60, -40));
    EXPECT_EQ(e.graph().point(0).position, 0);
    EXPECT_DOUBLE_EQ(e.graph().point(0).value, 1.0);
}

TEST(GraphEditTest, TypedValuesFollowTheRulesOfTheEnds)
{
    Editor e;
    e.press(e.at(0, 0.1));
    e.editor.transparencyBox()->setValue(0.3);
    EXPECT_NEAR(e.graph().point(0).value, 0.3, 1e-12);
    // A position typed for the first point snaps back to 0.
    e.editor.positionBox()->setValue(5);
    EXPECT_EQ(e.editor.positionBox()->value(), 0);
    EXPECT_EQ(e.graph().point(0).position, 0);
    // An inner point moves and re-orders.
    e.press(e.at(8, 0.9));
    e.editor.positionBox()->setValue(30);
    const Curve expected{{0, 0.3}, {24, 0.1}, {30, 0.9}, {32, 0.6}};
    const Curve got = curveOf(e.graph());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-12) << i;
    }
}

// A typed transparency is stored as typed (to double rounding; a float row
// in between rounded it by 1e-8), for an end point and for an inner one that
// moves, whatever margin the last paint left: it reaches the colour-map keys.
TEST(GraphEditTest, TypedTransparenciesAreKeptAsTyped)
{
    for (const bool painted : {false, true}) {
        Editor e;
        if (painted)
            e.editor.graph()->grab();
        for (const double typed : {0.37, 0.3, 0.83, 0.05}) {
            e.press(e.at(0, e.graph().point(0).value));
            e.editor.transparencyBox()->setValue(typed);
            EXPECT_NEAR(e.graph().point(0).value, typed, 1e-12) << "first point, " << typed;
            e.press(e.at(8, e.graph().point(1).value));
            ASSERT_EQ(e.graph().selectedIndex(), 1);
            e.editor.transparencyBox()->setValue(typed);
            EXPECT_NEAR(e.graph().point(1).value, typed, 1e-12) << "inner point, " << typed;
            e.editor.positionBox()->setValue(12);
            EXPECT_EQ(e.graph().point(1).position, 12);
            EXPECT_NEAR(e.graph().point(1).value, typed, 1e-12) << "inner point moved, " << typed;
            e.editor.positionBox()->setValue(8);
        }
    }
}

// The hover band is drawn while the pointer is over the widget's rows only:
// one row below the last (as the leave repaint often finds it) or above the
// first draws the curve as with the pointer far away.
TEST(GraphEditTest, HoverBandOnlyWhileThePointerIsOverTheRows)
{
    Editor e;
    e.editor.show();
    const int h = e.graph().height();
    const auto renderWithPointerAt = [&e](int y) {
        QCursor::setPos(e.graph().mapToGlobal(QPoint(100, y)));
        return e.graph().grab().toImage();
    };
    // The first paint sets the shared margin to the font's ascent.
    renderWithPointerAt(h + 40);
    const QImage away = renderWithPointerAt(h + 40);
    const std::pair<int, bool> cases[] = {{h / 2, true}, {h - 1, true}, {0, true}, {h, false}, {-1, false}};
    for (const auto& [row, shown] : cases)
        EXPECT_EQ(renderWithPointerAt(row) != away, shown) << "pointer row " << row << " of " << h;
}

// The selected point's label: only position / Max is taken in single
// precision. Over -10 .. -9.98 point 8 of 32 stands for -9.995, "-10" to three
// digits; a label summed in single precision read "-9.99".
TEST(GraphEditTest, SelectedPointLabelSumsInDoublePrecision)
{
    const auto labelRows = [](double from, double to) {
        Editor e;
        e.editor.show();
        QCursor::setPos(e.graph().mapToGlobal(QPoint(100, 400)));
        e.graph().from = from;
        e.graph().to = to;
        e.press(e.at(8, 0.9));
        // The first paint sets the shared margin; the rows above it hold the label only.
        e.graph().grab();
        const QImage image = e.graph().grab().toImage();
        return image.copy(0, 0, image.width(), GraphEdit_I::margin());
    };
    EXPECT_EQ(labelRows(-10.0, -9.98), labelRows(-12.0, -4.0));
    EXPECT_NE(labelRows(-10.0, -9.98), labelRows(-10.0, -9.96));
}

// Near either edge the end label gives way to the cursor label, which stays
// centred inside the widget: the outermost columns of the label rows hold no
// text then.
TEST(GraphEditTest, EndLabelsGiveWayToTheCursorLabelAtTheEdges)
{
    Editor e;
    e.editor.show();
    const int w = e.graph().width(), h = e.graph().height();
    const auto textInOuterColumns = [&e, w, h](int pointerX, bool rightEdge) {
        QCursor::setPos(e.graph().mapToGlobal(QPoint(pointerX, h / 2)));
        e.graph().grab();  // sets the shared margin
        const QImage image = e.graph().grab().toImage();
        const int top = h - 2 - GraphEdit_I::margin();
        for (int y = std::max(0, top); y < h; ++y)
            for (int i = 0; i < 4; ++i) {
                const int x = rightEdge ? w - 1 - i : i;
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
            }
        return false;
    };
    // Away from the edges the end labels are drawn against the edges.
    EXPECT_TRUE(textInOuterColumns(w / 2 + 7, true));
    EXPECT_TRUE(textInOuterColumns(w / 2 + 7, false));
    EXPECT_FALSE(textInOuterColumns(w - 2, true));
    EXPECT_FALSE(textInOuterColumns(1, false));
}

TEST(GraphEditTest, NewSizeTrimsTheCurveAndResetIgnoresIt)
{
    Editor e;
    QSignalSpy force(&e.editor, &GraphEdit::ForceSelectionUpdate);
    e.editor.SetDiscreteSize(16);
    EXPECT_EQ(force.count(), 1);
    EXPECT_EQ(e.editor.positionBox()->maximum(), 16);
    // The points change only when the histogram arrives.
    EXPECT_EQ(curveOf(e.graph()).size(), 4u);
    std::vector<float> histogram(16, 0.5f);
    e.editor.SetHistogram(histogram, 16, 1.0, 3.0);
    EXPECT_EQ(curveOf(e.graph()), (Curve{{0, 0.1}, {8, 0.9}, {16, 0.6}}));
    EXPECT_EQ(e.graph().histogram(), histogram);
    EXPECT_DOUBLE_EQ(e.graph().from, 1.0);

    QSignalSpy sent(&e.editor, &GraphEdit::SendPositions);
    e.editor.RequestPositions();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).value<std::vector<int>>(), (std::vector<int>{0, 8, 16}));

    e.press(e.at(16, 0.6));
    e.editor.ResetToDefaults();
    EXPECT_EQ(curveOf(e.graph()), (Curve{{0, 0.8}, {32, 0.8}}));
    EXPECT_EQ(e.graph().selectedIndex(), -1);
    e.editor.graph()->grab();
}

}  // namespace
}  // namespace tessaro
