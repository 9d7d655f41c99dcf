/*
 * Drives the number boxes as a user or a linked variable would: a test changes the slider, the
 * edit, the variable or the box itself and checks that the other parts follow. Signal spies count
 * the reports, because a change travels between slider, edit and variable and must not be reported
 * again on its way back. Spies are therefore created after the setup whose signals should not
 * count. The slice test also goes through the TS singleton, whose structure the fixture drops
 * after each test.
 */
#include "gui/widgets/DirectionBox.h"
#include "gui/widgets/EditDoubleComboBox.h"
#include "gui/widgets/EditDoubleSliderBox.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "gui/widgets/LinkedEditDoubleSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "gui/widgets/VGEditSliderBox.h"
#include "gui/widgets/VoxelStatsComboBox.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

// gtest builds a new fixture for each test, so every test starts with an empty grid and can check
// fixed cell positions.
class SliderBoxesTest : public ::testing::Test
{
protected:
    SliderBoxesTest()
        : grid(new QGridLayout(&widget))
    {
    }
    // TS outlives the fixture, so a structure left in it would still be there when the next test
    // builds its boxes.
    void TearDown() override { TS::instance().deleteVG(); }

    // Must stay declared before grid: members are built in this order and the layout is
    // constructed on the widget. The widget then owns the layout, which is why grid is a plain
    // pointer without a delete.
    QWidget widget;
    QGridLayout* grid;
};

TEST_F(SliderBoxesTest, IntegerBoxKeepsSliderInStepAndReportsEachChangeOnce)
{
    // Declared before the box so that the box, destroyed first, does not outlive the variable it
    // is linked to.
    Var<int> slice("Slice", 7);
    EditSliderBox box("Slice", grid, 0, 0, true, &widget, &slice);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), box.label());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), box.spinBox());
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), box.slider());
    EXPECT_EQ(box.getValue(), 7);
    EXPECT_EQ(box.slider()->value(), 7);

    QSignalSpy reports(&box, &EditSliderBox::signalValueChanged);
    QSignalSpy variableChanges(&slice, qOverload<int>(&VarBase::changed));
    box.slider()->setValue(12);  // the user drags
    EXPECT_EQ(box.getValue(), 12);
    EXPECT_EQ(slice.value(), 12);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(variableChanges.count(), 1);

    slice.set(30);  // the variable leads; the echo stops at the equal value
    EXPECT_EQ(box.getValue(), 30);
    EXPECT_EQ(box.slider()->value(), 30);
    EXPECT_EQ(reports.count(), 2);
    EXPECT_EQ(variableChanges.count(), 2);

    // 30 lies within 1..50, so only the range changes, and that alone takes the count from 2 to 3.
    // The setValue(30) below meets an equal value and adds nothing.
    box.setRange(1, 50);  // unchanged value, still one report
    EXPECT_EQ(reports.count(), 3);
    EXPECT_EQ(box.slider()->maximum(), 50);
    box.setValue(30);
    EXPECT_EQ(reports.count(), 3);
}

TEST_F(SliderBoxesTest, LinkedBoxesMoveTheOtherBeyondTheGapWithOneReport)
{
    struct Case
    {
        int gap, first, second;
        bool setFirst;
        int value;
        int expectFirst, expectSecond;
    };
    // In the first row the first box goes to 25; with a gap of 1 the second must be at least 26,
    // so it moves up from 20. In the second row the second box goes to 5 and pushes the first down
    // to 5 - 1 = 4.
    const Case cases[] = {
        {1, 10, 20, true, 25, 25, 26},
        {1, 10, 20, false, 5, 4, 5},
        {1, 10, 20, true, 15, 15, 20},  // values that do not meet stay apart as they are
        {0, 10, 20, true, 20, 20, 20},  // with no gap equal values are allowed
        {0, 10, 20, true, 30, 30, 30},
    };
    for (const Case& c : cases) {
        // A host per case keeps cell (0, 0) free of the boxes of earlier cases.
        QWidget host;
        auto* layout = new QGridLayout(&host);
        LinkedEditSliderBox linked("Front", "Back", layout, 0, 0, true, &host, c.gap, false);
        linked.first()->setValue(c.first);
        linked.second()->setValue(c.second);
        QSignalSpy spy(&linked, &LinkedEditSliderBox::signalValueChanged);
        (c.setFirst ? linked.first() : linked.second())->setValue(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(linked.first()->getValue(), c.expectFirst);
        EXPECT_EQ(linked.second()->getValue(), c.expectSecond);
        // Stops here when nothing was reported, since last() on an empty spy is not allowed.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.last().at(0).toInt(), c.expectFirst);
        EXPECT_EQ(spy.last().at(1).toInt(), c.expectSecond);
        // The second box stands on top unless the first is asked for there.
        EXPECT_EQ(layout->itemAtPosition(0, 0)->widget(), linked.second()->label());
    }
}

TEST_F(SliderBoxesTest, LinkedDoubleBoxesKeepTheirOrder)
{
    LinkedEditDoubleSliderBox linked("Min", "Max", grid, 0, 0, false, &widget);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), linked.second()->label());
    linked.second()->setValue(5.0);
    QSignalSpy spy(&linked, &LinkedEditDoubleSliderBox::signalValueChanged);
    // No gap applies here: 7.5 passes the 5.0 of the second box, which follows to exactly 7.5.
    // Below, 2.0 in the second box pulls the first down to 2.0 in the same way.
    linked.first()->setValue(7.5);
    EXPECT_DOUBLE_EQ(linked.second()->value(), 7.5);
    ASSERT_EQ(spy.count(), 1);
    linked.second()->setValue(2.0);
    EXPECT_DOUBLE_EQ(linked.first()->value(), 2.0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(SliderBoxesTest, FloatingPointBoxesMapTheSliderOntoTheRange)
{
    Var<double> level("Level", 0.0);
    LineDoubleSliderBox line("Level", grid, 0, 0, true, true, &widget, 2, &level);
    EXPECT_EQ(line.edit()->text(), "0.00000e+00");
    EXPECT_EQ(grid->itemAtPosition(0, 3)->widget(), line.slider());
    line.setRange(0, 10);
    QSignalSpy spy(&line, &LineDoubleSliderBox::signalValueChanged);
    // The slider counts hundredths of the range: 50 in 0..10 means 0 + 0.50 * 10 = 5. The spin box
    // variant below maps alike, 25 in 0..2 to 0.5, and 1.5 back to 75.
    line.slider()->setValue(50);
    EXPECT_DOUBLE_EQ(line.value(), 5);
    EXPECT_EQ(line.edit()->text(), "5.00000e+00");
    EXPECT_DOUBLE_EQ(level.value(), 5);
    EXPECT_EQ(spy.count(), 1);
    line.setValue(5);
    // NaN differs from every value, itself included, so a check for an equal value would not stop
    // it. It and infinity must leave both the value 5 and the report count untouched.
    line.setValue(std::numeric_limits<double>::quiet_NaN());
    line.setValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(line.value(), 5);

    EditDoubleSliderBox spin("Factor", grid, 1, 0, true, &widget);
    spin.setRange(0, 2);
    spin.slider()->setValue(25);
    EXPECT_DOUBLE_EQ(spin.value(), 0.5);
    spin.setValue(1.5);
    EXPECT_EQ(spin.slider()->value(), 75);

    // A constant range: the slider stands at 0 and means the one value.
    spin.setRange(3, 3);
    // Created after setRange, which sends a report of its own.
    QSignalSpy constant(&spin, &EditDoubleSliderBox::signalValueChanged);
    spin.slider()->setValue(60);
    ASSERT_EQ(constant.count(), 1);
    EXPECT_DOUBLE_EQ(constant.last().at(0).toDouble(), 3);
    line.setRange(3, 3);
    line.slider()->setValue(40);
    EXPECT_DOUBLE_EQ(line.value(), 3);
    // Placing a value within 3..3 by division would be 0 / 0; no NaN may reach the linked variable
    // that way.
    EXPECT_FALSE(std::isnan(level.value()));
}

TEST_F(SliderBoxesTest, FinishedEditsAndNewRangesAreReportedOnce)
{
    LineDoubleSliderBox line("Level", grid, 0, 0, true, true, &widget, 1);
    line.setRange(0, 10);
    QSignalSpy lineReports(&line, &LineDoubleSliderBox::signalValueChanged);
    // 7.49 in 0..10 is 74.9 hundredths and the slider shows 74, cut and not rounded. Text that is
    // no number counts as 0 and is still reported.
    const struct
    {
        const char* text;
        double value;
        int slider;
    } typed[] = {{"2.5", 2.5, 25}, {"7.49e+00", 7.49, 74}, {"abc", 0.0, 0}};
    for (const auto& t : typed) {
        line.edit()->setText(t.text);
        // setText does not emit editingFinished, so the test sends the signal that Enter or
        // leaving the field would.
        emit line.edit()->editingFinished();
        EXPECT_DOUBLE_EQ(line.value(), t.value) << t.text;
        EXPECT_EQ(line.slider()->value(), t.slider) << t.text;
        EXPECT_DOUBLE_EQ(lineReports.last().at(0).toDouble(), t.value) << t.text;
    }
    // Each edit also moves the slider, but that move must not add a second report.
    EXPECT_EQ(lineReports.count(), 3);
    // The label keeps its state; edit and slider follow.
    line.setDisabled(true);
    EXPECT_TRUE(line.label()->isEnabled());
    EXPECT_FALSE(line.edit()->isEnabled());
    EXPECT_FALSE(line.slider()->isEnabled());

    EditDoubleSliderBox spin("Factor", grid, 1, 0, true, &widget);
    spin.setRange(0, 4);
    spin.setValue(1);
    QSignalSpy spinReports(&spin, &EditDoubleSliderBox::signalValueChanged);
    // The slider's 25 comes from the old range, where 1 is a quarter of 0..4. It is not
    // recomputed; 1 in 0..2 would be 50.
    spin.setRange(0, 2);  // the value stays, the report still comes, the slider stays
    ASSERT_EQ(spinReports.count(), 1);
    EXPECT_DOUBLE_EQ(spinReports.last().at(0).toDouble(), 1);
    EXPECT_EQ(spin.slider()->value(), 25);
}

TEST_F(SliderBoxesTest, LineEditUndoesTextItsValidatorRefuses)
{
    LineDoubleSliderBox line("Level", grid, 0, 0, false, false, &widget);
    line.setRange(0, 10);
    // The widget is not shown and cannot take real focus, so the events are sent by hand in the
    // order of a user's edit: enter, change the text, leave. 20 lies outside 0..10, and on leaving
    // the earlier text returns.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(line.edit(), &in);
    line.edit()->setText("20");
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(line.edit(), &out);
    EXPECT_EQ(line.edit()->text(), "0.00000e+00");
}

// Squeezed to the grid's minimum the edit must still show the whole number,
// not ".00000e+00".
TEST_F(SliderBoxesTest, LineEditIsWideEnoughForItsNumberInASqueezedRow)
{
    LineDoubleSliderBox line("Lower Value", grid, 0, 0, true, false, &widget);
    line.setRange(-1e300, 1e300);
    // A minus sign and a three-digit exponent make this text longer than the zero checked beside
    // it.
    line.setValue(-1.5e-100);
    widget.resize(widget.minimumSizeHint());
    // Showing the widget activates its layout; before that the edit does not have its squeezed
    // width.
    widget.show();
    QLineEdit* edit = line.edit();
    // The list is built once before the loop, so edit->text() still holds the number set above
    // when the first pass overwrites the edit.
    for (const QString& text : {QStringLiteral("0.00000e+00"), edit->text()}) {
        edit->setText(text);
        edit->setCursorPosition(0);
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The style's contents rectangle excludes the frame; two more pixels come off on each side
        // before the text has to fit.
        EXPECT_GE(contents.width() - 2 * 2, edit->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
}

TEST_F(SliderBoxesTest, SliceSliderFollowsTheStructureAlongItsAxis)
{
    // Built before any structure exists, so its range has to arrive through TS when the structure
    // is set.
    VGEditSliderBox slice("Slice", grid, 0, 0, true, &widget);
    auto vg = std::make_unique<VG>();
    vg->resize(100, 80, 60);
    TS::instance().setVG(std::move(vg), 1e-6);
    EXPECT_EQ(slice.spinBox()->maximum(), 100);
    // Axis 1 has 80 cells, so the slices run from 1 to 80, both ends included.
    slice.dimChanged(1);
    EXPECT_EQ(slice.spinBox()->minimum(), 1);
    EXPECT_EQ(slice.spinBox()->maximum(), 80);
    EXPECT_EQ(slice.slider()->maximum(), 80);
    EXPECT_TRUE(slice.spinBox()->isEnabled());

    TS::instance().deleteVG();
    EXPECT_FALSE(slice.spinBox()->isEnabled());
    EXPECT_FALSE(slice.slider()->isEnabled());
    // Without a structure the range shrinks to a single slice.
    EXPECT_EQ(slice.spinBox()->maximum(), 1);
    slice.dimChanged(2);  // without a structure the axis stays
    EXPECT_EQ(slice.axis(), 1);
}

TEST_F(SliderBoxesTest, TimeBoxKeepsSecondsAcrossUnits)
{
    EditDoubleComboBox time("Time", 0, grid, 0, 0, &widget);
    QSignalSpy spy(&time, &EditDoubleComboBox::signalValueChanged);
    // The first unit is a thousandth of a second: 500 is reported as 0.5.
    time.spinBox()->setValue(500);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.last().at(0).toDouble(), 0.5);
    // Changing the unit rewrites the shown number, not the value, so no report may follow.
    time.unitBox()->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(time.spinBox()->value(), 0.5);
    EXPECT_DOUBLE_EQ(time.value(), 0.5);
    EXPECT_EQ(spy.count(), 1);

    // With 1 as second argument the unit box stays empty and the number is taken as it is.
    EditDoubleComboBox unitless("Value", 1, grid, 1, 0, &widget);
    EXPECT_EQ(unitless.unitBox()->count(), 0);
    unitless.spinBox()->setValue(7);
    EXPECT_DOUBLE_EQ(unitless.value(), 7);
}

TEST_F(SliderBoxesTest, ChoiceBoxesOfferTheirItems)
{
    // The argument is the index of the starting item, counted from 0.
    DirectionBox direction(4);
    ASSERT_EQ(direction.count(), 6);
    EXPECT_EQ(direction.currentText(), "Y-");
    EXPECT_EQ(direction.itemText(2), "Z+");

    int refreshes = 0;
    // Set before the box is built, so the single refresh counted below also shows that
    // construction triggers none.
    VoxelStatsComboBox::setStatusRefresh([&] { ++refreshes; });
    VoxelStatsComboBox stats("VoxelStats");
    EXPECT_EQ(stats.currentText(), "Volume %");
    stats.setCurrentIndex(1);
    EXPECT_EQ(stats.currentText(), "Voxel #");
    EXPECT_EQ(refreshes, 1);
    // The callback is static and holds a reference to the local refreshes, so it must be cleared
    // before this test returns.
    VoxelStatsComboBox::setStatusRefresh({});
}

}  // namespace
}  // namespace tessaro
