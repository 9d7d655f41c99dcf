/*
 * Checks the bare two-handle slider and three editors built around it, with integer boxes,
 * floating-point boxes and text edits. A handle, a field or a bound variable is changed, and the
 * tests then compare handles, fields and emitted signals, because these must agree. In the
 * floating-point editors the handles hold percentages of the range, so positions and values have
 * to be converted. A handle moved from code reports only when it pushes the other one, hence the
 * EmitSignals calls that stand in for a drag.
 */
#include "gui/widgets/EditDoubleRangeSlider.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/LineRangeSlider.h"
#include "gui/widgets/RangeSlider.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using Pair = std::pair<int, int>;

// Reads the two arguments of the latest emission. last() needs at least one, so the callers assert
// the count first.
Pair lastPair(const QSignalSpy& spy)
{
    const QList<QVariant>& args = spy.last();
    return {args.at(0).toInt(), args.at(1).toInt()};
}

struct HandleCase
{
    int lower, upper;  // before
    int handle;        // 1 lower, 2 upper
    int value;
    int expectLower, expectUpper;
    bool emits;
};

TEST(RangeSliderTest, HandleRuleKeepsTheGapAndReportsOnlyPushes)
{
    // The gap is 10 in a range of 0 to 100. Lower 95 would need upper 105, so the upper handle
    // stops at 100 and the lower one falls back to 90. Upper 25 over lower 20 leaves only 5, so
    // the lower one moves to 15.
    const HandleCase cases[] = {
        {0, 100, 1, 95, 90, 100, true},  // pushes the upper handle to the end
        {20, 100, 2, 5, 0, 10, true},    // pushes the lower handle to the start
        {20, 80, 1, 30, 30, 80, false},  // free move: left to the mouse handlers
        {20, 80, 2, 25, 15, 25, true},
        {20, 80, 3, 50, 20, 80, false},  // no such handle
    };
    for (const HandleCase& c : cases) {
        RangeSlider slider(10, 0, 100);
        slider.setValues(c.lower, c.upper);
        ASSERT_EQ(Pair(slider.lowerValue(), slider.upperValue()), Pair(c.lower, c.upper));
        // Attached after the start values are set, so that only the move under test is counted.
        // qOverload picks the signal with two ints.
        QSignalSpy spy(&slider, qOverload<int, int>(&RangeSlider::valueChanged));
        // For handle 3 the last branch sets the pair that the slider already has, which must
        // change nothing and stay silent.
        if (c.handle == 1)
            slider.setValueLow(c.value);
        else if (c.handle == 2)
            slider.setValueHigh(c.value);
        else
            slider.setValues(c.lower, c.upper);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Pair(slider.lowerValue(), slider.upperValue()), Pair(c.expectLower, c.expectUpper));
        ASSERT_EQ(spy.count(), c.emits ? 1 : 0);
        if (c.emits) {
            EXPECT_EQ(lastPair(spy), Pair(c.expectLower, c.expectUpper));
        }
    }
}

TEST(RangeSliderTest, RangeAndGapChangesKeepTheUpperValue)
{
    RangeSlider slider(5);
    EXPECT_EQ(Pair(slider.minimum(), slider.maximum()), Pair(0, 99));
    EXPECT_EQ(slider.upperValue(), 99);
    slider.setValues(40, 60);
    // The lower value 40 falls outside and is lifted to 50, while 60 lies inside and stays.
    slider.setRange(50, 70);
    EXPECT_EQ(Pair(slider.lowerValue(), slider.upperValue()), Pair(50, 60));
    QSignalSpy spy(&slider, qOverload<int, int>(&RangeSlider::valueChanged));
    // 50 + 15 passes the upper value 60, which is therefore pushed to 65 and reported.
    slider.setDelta(15);  // applies the gap to the lower handle at once
    EXPECT_EQ(Pair(slider.lowerValue(), slider.upperValue()), Pair(50, 65));
    ASSERT_EQ(spy.count(), 1);
    // Reports the present pair although nothing has moved since the last signal.
    slider.EmitSignals();
    EXPECT_EQ(lastPair(spy), Pair(50, 65));
}

class RangeSliderMouseTest : public ::testing::Test
{
protected:
    RangeSliderMouseTest()
        : slider(0, 0, 100)
    {
        // A fixed width and a shown widget give the handles real pixel positions for the mouse
        // events.
        slider.resize(300, slider.sizeHint().height());
        slider.show();
    }

    // Asks the style where a handle at this value is drawn, so that the presses hit it whatever
    // the platform's look. The option describes one handle at a time, and its range and
    // orientation must match the slider's or the point would be off.
    QPoint handleCentre(int value) const
    {
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider.minimum();
        option.maximum = slider.maximum();
        option.sliderPosition = option.sliderValue = value;
        option.state |= QStyle::State_Horizontal;
        return slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center();
    }

    RangeSlider slider;
};

TEST_F(RangeSliderMouseTest, PressOnTheGrooveBetweenTheHandlesMovesNothing)
{
    slider.setValues(20, 80);
    QSignalSpy spy(&slider, qOverload<int, int>(&RangeSlider::valueChanged));
    // The values are 60 of 100 units apart on a slider 300 wide, so the midpoint lies clear of
    // both handles.
    const QPoint middle = (handleCentre(20) + handleCentre(80)) / 2;
    QTest::mousePress(&slider, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&slider, middle + QPoint(40, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, middle + QPoint(40, 0));
    EXPECT_EQ(Pair(slider.lowerValue(), slider.upperValue()), Pair(20, 80));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(RangeSliderMouseTest, OverlappingHandlesGiveTheLowerOneAndEveryMoveReports)
{
    slider.setValues(50, 50);
    QSignalSpy spy(&slider, qOverload<int, int>(&RangeSlider::valueChanged));
    const QPoint start = handleCentre(50);
    QTest::mousePress(&slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(&slider, start - QPoint(30, 0));
    ASSERT_GE(spy.count(), 1);
    // The exact value depends on the style's pixel layout, so only the direction is checked: below
    // 50 after the first move, and lower again after the second.
    const int lowered = slider.lowerValue();
    EXPECT_LT(lowered, 50);
    EXPECT_EQ(slider.upperValue(), 50);
    EXPECT_EQ(lastPair(spy), Pair(lowered, 50));
    QTest::mouseMove(&slider, start - QPoint(60, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, start - QPoint(60, 0));
    EXPECT_LT(slider.lowerValue(), lowered);
    EXPECT_EQ(lastPair(spy), Pair(slider.lowerValue(), 50));
    // The release must also end the pressed state, or the slider would still count as being
    // dragged.
    EXPECT_FALSE(slider.isSliderDown());
}

struct EditRangeSliderTest : ::testing::Test
{
    EditRangeSliderTest()
        : grid(new QGridLayout(&widget))
    {
        // The gap is 5; together with the range 0 to 100 and the start pair 10 and 50 it is the
        // basis of the numbers in the tests below.
        slider = new EditRangeSlider("Clip", grid, 0, 0, 5, true, &widget, true);
        slider->setRange(0, 100);
        slider->setValue(10, 50);
    }

    // The same pair is read from the number boxes here and from the handles below; the tests
    // compare both, since one could lag behind the other.
    Pair boxes() const { return {slider->lowValue(), slider->highValue()}; }
    Pair handles() const { return {slider->slider()->lowerValue(), slider->slider()->upperValue()}; }

    QWidget widget;
    QGridLayout* grid;
    EditRangeSlider* slider;
};

TEST_F(EditRangeSliderTest, PartsFillOneRowOfTheLayout)
{
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), slider->checkBox());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), slider->lowBox());
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), slider->slider());
    EXPECT_EQ(grid->itemAtPosition(0, 3)->widget(), slider->highBox());
    EXPECT_TRUE(slider->checkBox()->isChecked());
    EXPECT_EQ(boxes(), Pair(10, 50));
    EXPECT_EQ(handles(), Pair(10, 50));
}

TEST_F(EditRangeSliderTest, TypedLowValuePushesTheHighOneAndPageUpStepsByTen)
{
    QSpinBox* low = slider->lowBox();
    // Selecting first makes the digits replace the old value. 48 needs a high value of at least 48
    // + 5 = 53, so the 50 is pushed there once Return is pressed.
    low->selectAll();
    QTest::keyClicks(low, "48");
    QTest::keyClick(low, Qt::Key_Return);
    EXPECT_EQ(boxes(), Pair(48, 53));
    EXPECT_EQ(handles(), Pair(48, 53));

    // The spies start after the typed edit and count only the page step, which takes the high
    // value from 53 to 63.
    QSignalSpy lowSpy(slider, &EditRangeSlider::signalValueLowChanged);
    QSignalSpy highSpy(slider, &EditRangeSlider::signalValueHighChanged);
    QSignalSpy pairSpy(slider, &EditRangeSlider::signalValueChanged);
    QTest::keyClick(slider->highBox(), Qt::Key_PageUp);
    EXPECT_EQ(boxes(), Pair(48, 63));
    EXPECT_EQ(handles(), Pair(48, 63));
    ASSERT_EQ(pairSpy.count(), 1);
    EXPECT_EQ(lastPair(pairSpy), Pair(48, 63));
    // Both single-value signals fire once, although only the high value changed.
    ASSERT_EQ(lowSpy.count(), 1);
    ASSERT_EQ(highSpy.count(), 1);
    EXPECT_EQ(highSpy.last().at(0).toInt(), 63);
}

TEST_F(EditRangeSliderTest, KeysAndWheelStepTheBoxAndReportAtOnce)
{
    struct Step
    {
        bool wheel;
        int keyOrTurn;
        int expectHigh;
    };
    // The steps build on one another, starting at 50: 51, 50, 40, then 41 and 40 for one wheel
    // notch of 120 up and one down.
    const Step steps[] = {{false, Qt::Key_Up, 51}, {false, Qt::Key_Down, 50}, {false, Qt::Key_PageDown, 40},
                          {true, 120, 41},         {true, -120, 40}};
    for (const Step& step : steps) {
        // A new spy for each step keeps the expected count at one.
        QSignalSpy pairSpy(slider, &EditRangeSlider::signalValueChanged);
        QSpinBox* high = slider->highBox();
        if (step.wheel) {
            const QPointF at(high->width() / 2.0, high->height() / 2.0);
            QWheelEvent wheel(at, high->mapToGlobal(at), QPoint(), QPoint(0, step.keyOrTurn), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // The accepted flag shows that the box itself used the turn; an ignored wheel event
            // would be passed on to its parent.
            EXPECT_TRUE(QCoreApplication::sendEvent(high, &wheel) && wheel.isAccepted());
        } else {
            QTest::keyClick(high, static_cast<Qt::Key>(step.keyOrTurn));
        }
        EXPECT_EQ(boxes(), Pair(10, step.expectHigh)) << step.keyOrTurn;
        EXPECT_EQ(handles(), Pair(10, step.expectHigh));
        ASSERT_EQ(pairSpy.count(), 1) << step.keyOrTurn;
    }
    // A click applies the box's rule and reports without a step.
    QSignalSpy pairSpy(slider, &EditRangeSlider::signalValueChanged);
    QTest::mouseClick(slider->lowBox(), Qt::LeftButton);
    EXPECT_EQ(boxes(), Pair(10, 40));
    EXPECT_EQ(pairSpy.count(), 2);  // press and release
}

TEST_F(EditRangeSliderTest, HighValueBelowTheGapPushesTheLowOneToTheMinimum)
{
    // A high value of 3 would need a low one of -2. The low value stops at 0 instead, and the high
    // one is raised to 0 + 5.
    QSpinBox* high = slider->highBox();
    high->selectAll();
    QTest::keyClicks(high, "3");
    QTest::keyClick(high, Qt::Key_Return);
    EXPECT_EQ(boxes(), Pair(0, 5));
    EXPECT_EQ(handles(), Pair(0, 5));

    // From code the low value leads and the high one keeps inside the range.
    slider->setValue(2, 3);
    EXPECT_EQ(boxes(), Pair(2, 7));
    // 99 + 5 would be 104, so the high value stops at 100 and the low one gives way to 95; for 2
    // and 3 above there was room, and the high value went to 7.
    slider->setValue(99, 100);
    EXPECT_EQ(boxes(), Pair(95, 100));
    EXPECT_EQ(handles(), Pair(95, 100));
}

TEST_F(EditRangeSliderTest, SwitchedOffRangeIgnoresValuesAndDisablesItsFields)
{
    // Attached before the box is unticked, so the count of 0 covers the switch-off as well as the
    // ignored values.
    QSignalSpy pairSpy(slider, &EditRangeSlider::signalValueChanged);
    slider->checkBox()->setChecked(false);
    EXPECT_FALSE(slider->lowBox()->isEnabled());
    EXPECT_FALSE(slider->slider()->isEnabled());
    slider->setValue(20, 30);
    EXPECT_EQ(boxes(), Pair(10, 50));
    EXPECT_EQ(pairSpy.count(), 0);
    // setUse has to tick the box as well as enable the fields, so that both show the same state.
    slider->setUse(true);
    EXPECT_TRUE(slider->checkBox()->isChecked());
    EXPECT_TRUE(slider->highBox()->isEnabled());
}

TEST_F(EditRangeSliderTest, SliderMovesReachTheBoxesAndListeners)
{
    QSignalSpy pairSpy(slider, &EditRangeSlider::signalValueChanged);
    // 12 is less than 5 above the low value 10, so that one is pushed down to 12 - 5 = 7.
    slider->slider()->setValueHigh(12);  // pushes, so the slider reports
    EXPECT_EQ(boxes(), Pair(7, 12));
    ASSERT_EQ(pairSpy.count(), 1);
    EXPECT_EQ(lastPair(pairSpy), Pair(7, 12));
}

TEST(EditDoubleRangeSliderTest, GapFollowsTheRangeAndBoundVariablesChangeOncePerEdit)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    // Both variables are declared before the editor that gets their addresses, so they outlive it.
    Var<double> low("Low", 0.0);
    Var<double> high("High", 0.0);
    EditDoubleRangeSlider range("Window", grid, 0, 0, 1.0, true, false, nullptr, &low, &high);
    range.setRange(0, 50);
    EXPECT_EQ(range.slider()->delta(), 2);  // 1 of 50 is 2 percent
    range.setValues(10, 40);
    EXPECT_DOUBLE_EQ(low.value(), 10);
    EXPECT_DOUBLE_EQ(high.value(), 40);
    // In a range of 0 to 50 the value 10 stands at 20 percent and 40 at 80 percent.
    EXPECT_EQ(range.slider()->lowerValue(), 20);
    EXPECT_EQ(range.slider()->upperValue(), 80);

    QSignalSpy lowChanges(&low, qOverload<double>(&VarBase::changed));
    QSignalSpy highChanges(&high, qOverload<double>(&VarBase::changed));
    range.slider()->setValueHigh(60);
    range.slider()->EmitSignals();  // what a drag reports
    // Position 60 is 60 percent of 50, which gives 30.
    EXPECT_DOUBLE_EQ(range.highValue(), 30);
    EXPECT_DOUBLE_EQ(high.value(), 30);
    EXPECT_EQ(highChanges.count(), 1);
    // The slider reports a pair, yet the value that stayed the same must not announce a change.
    EXPECT_EQ(lowChanges.count(), 0);

    high.set(45.0);  // the variable leads: box and handle follow, nothing echoes
    EXPECT_DOUBLE_EQ(range.highValue(), 45);
    EXPECT_EQ(range.slider()->upperValue(), 90);
    // One change comes from the drag and one from set; the editor's own update adds none.
    EXPECT_EQ(highChanges.count(), 2);
}

// A range grown under unchanged values (the histogram's "Set" back to a
// larger maximum) moves the handles to the values' new percentages, so a
// drag of one handle keeps the other value.
TEST(EditDoubleRangeSliderTest, HandlesFollowTheValuesWhenTheRangeGrows)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    EditDoubleRangeSlider range("Voxel Number", grid, 0, 0, 0.0, true, true);
    range.setRange(0, 500);
    range.setValues(100, 500);
    ASSERT_EQ(range.slider()->upperValue(), 100);

    // The values stay, so the handles must move: 100 of 1000 is 10 percent and 500 is 50. An upper
    // handle left at 100 would turn the high value into 1000 at the next drag.
    range.setRange(0, 1000);
    EXPECT_DOUBLE_EQ(range.lowValue(), 100);
    EXPECT_DOUBLE_EQ(range.highValue(), 500);
    EXPECT_EQ(range.slider()->lowerValue(), 10);
    EXPECT_EQ(range.slider()->upperValue(), 50);

    range.slider()->setValueLow(20);
    range.slider()->EmitSignals();  // what a drag reports
    EXPECT_DOUBLE_EQ(range.lowValue(), 200);
    EXPECT_DOUBLE_EQ(range.highValue(), 500);
}

TEST(EditDoubleRangeSliderTest, EmptyRangeGivesTheMinimumNotNaN)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    EditDoubleRangeSlider range("Window", grid, 0, 0, 1.0, false, false);
    // Built with both flags off, the row has nothing before the low box, which therefore takes the
    // first column.
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), range.lowBox());
    range.setRange(2, 2);
    // With a span of 0 both positions stand for the minimum, 2; taking a value's percentage of
    // such a range would be 0 / 0.
    range.slider()->setValues(30, 70);
    range.slider()->EmitSignals();
    EXPECT_DOUBLE_EQ(range.lowValue(), 2);
    EXPECT_DOUBLE_EQ(range.highValue(), 2);
}

// Squeezed to the grid's minimum both edits still show their whole numbers.
TEST(LineRangeSliderTest, EditsAreWideEnoughForTheirNumbersInASqueezedRow)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    LineRangeSlider range("Values", grid, 0, 0, 0.0, true);
    // The low end reads "-1.50000e-100", a negative number with a three-digit exponent and so the
    // widest kind of text for these edits.
    range.setRange(-1.5e-100, 10);
    widget.resize(widget.minimumSizeHint());
    widget.show();
    for (QLineEdit* edit : {static_cast<QLineEdit*>(range.lowEdit()), static_cast<QLineEdit*>(range.highEdit())}) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        // initFrom fills only the general fields, so the frame width is set by hand; the style
        // needs it to work out the contents rectangle.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The whole text must fit into what is left of the contents after 2 pixels are taken off
        // at either side.
        EXPECT_GE(contents.width() - 2 * 2, edit->fontMetrics().horizontalAdvance(edit->text()))
            << edit->text().toStdString();
    }
}

TEST(LineRangeSliderTest, RangeShowsBothEndsWithTheUpperHandleJustInside)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    LineRangeSlider range("Values", grid, 0, 0, 0.0, true);
    QSignalSpy pairSpy(&range, &LineRangeSlider::signalValueChanged);
    range.setRange(0, 10);
    EXPECT_EQ(range.lowEdit()->text(), "0.00000e+00");
    EXPECT_EQ(range.highEdit()->text(), "1.00000e+01");
    // The editor stretches the span by the factor 1.0001, so 10 / 10.001 is 99.99 percent and is
    // cut to 99. In the same way 2.5 gives 24.9975 and ends at 24 below.
    EXPECT_EQ(range.slider()->upperValue(), 99);
    ASSERT_GE(pairSpy.count(), 1);
    // The signal carries the exact end of the range, 10, although the handle stands at 99.
    EXPECT_DOUBLE_EQ(pairSpy.last().at(1).toDouble(), 10);

    range.highEdit()->setText("2.5");
    // Emitted by hand, because setText does not send editingFinished.
    emit range.highEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(range.highValue(), 2.5);
    EXPECT_EQ(range.slider()->upperValue(), 24);
    range.lowEdit()->setText("no number");
    emit range.lowEdit()->editingFinished();
    // The low value was 0 before the unreadable text and must still be 0 after it.
    EXPECT_DOUBLE_EQ(range.lowValue(), 0);
}

// The contour view sets its two values to a new field's extremes and then
// gives the slider that range: the handles must stand at the values' new
// percentages, or the first drag of one handle moves the other value too.
TEST(LineRangeSliderTest, HandlesFollowBoundValuesSetBeforeTheirRange)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    Var<double> low("Low", 0.0);
    Var<double> high("High", 0.0);
    LineRangeSlider range("Clip", grid, 0, 0, 0.0, true, nullptr, &low, &high);
    range.setRange(0.0, 10.0);
    ASSERT_EQ(range.slider()->upperValue(), 99);

    // The next field spans 0 to 5.
    high.set(5.0);
    // On the old range of 0 to 10 the value 5 belongs to position 49. The new range does not
    // change the value, but it has to move the handle to 99.
    range.setRange(0.0, 5.0);
    EXPECT_EQ(range.slider()->lowerValue(), 0);
    EXPECT_EQ(range.slider()->upperValue(), 99);

    range.slider()->setValueLow(20);
    range.slider()->EmitSignals(); // what a drag reports
    // Position 20 gives 0.2 * 5.0005 = 1.0001. The high variable moves too, from 5 to 4.950495,
    // since the slider reports both positions; with its handle left at 49 it would drop to about
    // 2.45.
    EXPECT_NEAR(low.value(), 0.2 * 1.0001 * 5.0, 1e-12);
    EXPECT_NEAR(high.value(), 0.99 * 1.0001 * 5.0, 1e-12);
}

TEST(LineRangeSliderTest, EmptyRangeGivesItsMinimumAndSwitchingOffDisables)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    LineRangeSlider range("Values", grid, 0, 0, 0.0, true, nullptr, nullptr, nullptr, true);
    range.setRange(0, 0);
    // In a range of 0 to 0 both positions must read as the minimum.
    range.slider()->setValues(40, 60);
    range.slider()->EmitSignals();
    // An equality check fails for NaN too, since NaN equals nothing.
    EXPECT_EQ(range.lowValue(), 0.0);
    EXPECT_EQ(range.highValue(), 0.0);
    EXPECT_EQ(range.highEdit()->text(), "0.00000e+00");

    range.checkBox()->setChecked(false);
    EXPECT_FALSE(range.lowEdit()->isEnabled());
    EXPECT_FALSE(range.slider()->isEnabled());
}

}  // namespace
}  // namespace tessaro
