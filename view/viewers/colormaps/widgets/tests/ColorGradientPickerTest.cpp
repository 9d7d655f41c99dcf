#include "view/viewers/colormaps/widgets/ColorGradientPicker.h"
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"

#include "view/viewers/colormaps/ColorTransferFunction.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

std::vector<int> positions(const ColorInterpolationPicker& strip)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < strip.pointCount(); ++i)
        out.push_back(strip.point(i).position);
    return out;
}

// A strip of 480 pixels over 32 positions: 15 pixels a position, the
// columns set as a paint sets them.
struct Strip
{
    Strip()
    {
        picker.strip()->resize(480, 100);
        picker.strip()->updateColumns();
    }
    ColorInterpolationPicker& strip() { return *picker.strip(); }
    void press(int x) { QTest::mousePress(picker.strip(), Qt::LeftButton, {}, QPoint(x, 100 / 2 - 20)); }
    void pressBelowHandles(int x) { QTest::mousePress(picker.strip(), Qt::LeftButton, {}, QPoint(x, 90)); }
    void dragTo(int x) { QTest::mouseMove(picker.strip(), QPoint(x, 30)); }
    ColorGradientPicker picker;
};

TEST(ColorGradientPickerTest, NewEditorHasFourPointsAndItsControlsWaitForASelection)
{
    Strip s;
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 10, 21, 32}));
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 0, 255), QColor(0, 0, 255)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.strip().point(i).color, colours[i]) << i;
        EXPECT_EQ(s.strip().point(i).interpolationMode, i == 2 ? RgbInterpolation : HsvInterpolation) << i;
    }
    EXPECT_FALSE(s.picker.addButton()->isEnabled());
    EXPECT_FALSE(s.picker.positionBox()->isEnabled());
    EXPECT_FALSE(s.picker.colorButton()->isEnabled());
    EXPECT_TRUE(s.picker.distributeButton()->isEnabled());
}

TEST(ColorGradientPickerTest, DraggingStopsAtTheEndsAndAtOccupiedPositions)
{
    Strip s;
    // The first point is selected through its zone; no drag starts.
    s.press(2);
    EXPECT_EQ(s.strip().selectedIndex(), 0);
    s.dragTo(200);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 10, 21, 32}));
    QTest::mouseRelease(s.picker.strip(), Qt::LeftButton, {}, QPoint(200, 30));

    // The green handle (column 150) dragged left of the widget lands at 1.
    s.press(150);
    EXPECT_EQ(s.strip().selectedIndex(), 1);
    EXPECT_EQ(s.picker.addButton()->text(), "Delete Point");
    s.dragTo(-40);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 1, 21, 32}));
    EXPECT_EQ(s.picker.positionBox()->value(), 1);
    // Onto the magenta point's position: it stays where it was.
    s.dragTo(21 * 15 + 2);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 1, 21, 32}));
    // Past it: the two change places, the selection follows the dragged one.
    s.dragTo(25 * 15);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 21, 25, 32}));
    EXPECT_EQ(s.strip().selectedIndex(), 2);
    EXPECT_EQ(s.strip().point(2).color, QColor(0, 255, 0));
    // Beyond the right edge: Size - 1.
    s.dragTo(900);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 21, 31, 32}));
}

TEST(ColorGradientPickerTest, AddingIntoAGapAndDeletingAPoint)
{
    Strip s;
    s.strip().setPoints(ColorTransferFunction::preset(QStringLiteral("Default")).colors());
    s.strip().updateColumns();
    ASSERT_EQ(positions(s.strip()), (std::vector<int>{0, 26, 32}));
    const ColorPoint& left = s.strip().point(0);
    const QColor expected = left.colorAt(left.x + (left.next->x - left.x) / 2);
    // Between the handles of 0 and 26 (columns 0 and 390).
    s.pressBelowHandles(195);
    ASSERT_TRUE(s.strip().isGapSelected());
    EXPECT_EQ(s.picker.addButton()->text(), "Add Point");
    EXPECT_FALSE(s.picker.positionBox()->isEnabled());
    s.picker.addButton()->click();
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 13, 26, 32}));
    EXPECT_EQ(s.strip().point(1).color, expected);
    EXPECT_EQ(s.picker.addButton()->text(), "Delete Point");
    EXPECT_EQ(s.picker.positionBox()->value(), 13);
    // Deleting it again; the ends cannot be deleted.
    s.picker.addButton()->click();
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 26, 32}));
    EXPECT_FALSE(s.picker.addButton()->isEnabled());
    s.press(2);
    s.strip().AddDelete();
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 26, 32}));
}

TEST(ColorGradientPickerTest, NeighbouringPositionsHaveNoGap)
{
    Strip s;
    s.strip().setPositions({0, 25, 26, 32});
    s.strip().updateColumns();
    QSignalSpy gaps(s.picker.strip(), &ColorInterpolationPicker::gapSelected);
    QSignalSpy dots(s.picker.strip(), &ColorInterpolationPicker::dotSelected);
    // Columns 375 and 390: each zone reaches half way, 7 pixels; the click at
    // 382 is in neither zone and there is no gap.
    s.pressBelowHandles(382);
    EXPECT_EQ(gaps.count(), 0);
    EXPECT_EQ(dots.count(), 0);
    EXPECT_EQ(s.strip().selectedIndex(), -1);
}

TEST(ColorGradientPickerTest, DistributeResizeAndTypedPositions)
{
    Strip s;
    s.strip().setPositions({0, 3, 4, 32});
    s.picker.distributeButton()->click();
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 10, 21, 32}));

    // Fewer positions remove the inner points at or beyond the new size.
    QSignalSpy count(&s.picker, &ColorGradientPicker::SetDiscreteColorCount);
    s.picker.setdiscretecolorcount(16);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 10, 16}));
    ASSERT_EQ(count.count(), 1);
    EXPECT_EQ(count.at(0).at(0).toInt(), 16);

    // A position typed for the first point puts its own back.
    s.picker.setdiscretecolorcount(32);
    s.strip().updateColumns();
    s.press(2);
    s.picker.positionBox()->setValue(7);
    EXPECT_EQ(s.picker.positionBox()->value(), 0);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 10, 32}));
    // For an inner point it moves the point, limited to the inner positions.
    s.press(150);
    s.picker.positionBox()->setValue(200);
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 31, 32}));
    // The positions of the ends are taken: the inner point stays.
    for (const int held : {32, 0}) {
        s.picker.positionBox()->setValue(held);
        EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 31, 32})) << held;
    }
}

TEST(ColorGradientPickerTest, TransparencyPositionsAndResetAndColourSpace)
{
    Strip s;
    s.strip().setPoints(ColorTransferFunction::preset(QStringLiteral("Default")).colors());
    s.picker.SetPositions({0, 4, 8, 20, 32});
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 4, 8, 20, 32}));
    EXPECT_EQ(s.strip().point(4).next, nullptr);
    EXPECT_EQ(s.strip().point(3).next, &s.strip().point(4));

    s.picker.colorSpaceBox()->setCurrentText(QStringLiteral("LAB"));
    for (std::size_t i = 0; i < s.strip().pointCount(); ++i)
        EXPECT_EQ(s.strip().point(i).interpolationMode, LabInterpolation) << i;

    s.picker.resetButton()->click();
    ASSERT_EQ(positions(s.strip()), (std::vector<int>{0, 32}));
    EXPECT_EQ(s.strip().point(0).color, QColor(0, 0, 255));
    EXPECT_EQ(s.strip().point(1).color, QColor(255, 0, 0));
    EXPECT_EQ(s.strip().point(0).interpolationMode, HsvInterpolation);
    // The combo box is left as it was.
    EXPECT_EQ(s.picker.colorSpaceBox()->currentText(), "LAB");

    // The reset state is the same on a shorter axis.
    s.strip().SetDiscreteSize(16);
    s.picker.resetButton()->click();
    EXPECT_EQ(positions(s.strip()), (std::vector<int>{0, 32}));
}

TEST(ColorGradientPickerTest, PaintingAfterTheListShrankClearsTheSelection)
{
    Strip s;
    s.press(150 + 200);  // the zone of the magenta point (column 315)
    s.press(315);
    ASSERT_EQ(s.strip().selectedIndex(), 2);
    s.picker.resetButton()->click();
    s.picker.strip()->grab();
    EXPECT_EQ(s.strip().selectedIndex(), -1);
}

}  // namespace
}  // namespace tessaro
