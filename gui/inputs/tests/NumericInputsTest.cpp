/*
 * Tests the number, flag and vector inputs as a dialog uses them: each is placed in a grid, filled
 * from a SettingsMap, edited, checked and written back. Values are stored in base units and shown
 * in the chosen unit, so several tests trace one value through both forms. Limits act in two ways:
 * some inputs pull a value into range when it is read, others keep it and report it in check. The
 * tests also follow the mirror, the read-only twin that takes the field's place in Fixed mode.
 */
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleVecInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/IntInput.h"
#include "gui/inputs/LongUintInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/inputs/Vector3dInput.h"

#include "core/settings/SettingsMap.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>
#include <limits>

namespace tessaro {
namespace {

// A widget's place in the grid. The defaulted comparison covers all four numbers, so one EXPECT_EQ
// checks position and span together.
struct Cell
{
    int row, column, rowSpan, columnSpan;
    bool operator==(const Cell&) const = default;
};

// Inputs laid out on one page, as a dialog does it.
class NumericInputsTest : public ::testing::Test
{
protected:
    NumericInputsTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
    }

    template <typename Input>
    Input* place(Input* input)
    {
        // rowCount() is the first row below everything placed so far. An empty QGridLayout already
        // reports one row, so the first input lands in row 1.
        input->addToLayout(grid, grid->rowCount(), 0);
        return input;
    }

    Cell cellOf(QWidget* widget)
    {
        Cell cell{};
        // Works only for a widget that sits directly in the grid; indexOf does not look into
        // nested layouts, for which cellOfWrapped is there.
        grid->getItemPosition(grid->indexOf(widget), &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        return cell;
    }

    // The cell of the indentation layout that wraps the widget.
    Cell cellOfWrapped(QWidget* widget)
    {
        // Starting at -1 keeps "not found" apart from a real cell 0, 0.
        Cell cell{-1, -1, 0, 0};
        for (int i = 0; i < grid->count(); ++i) {
            // layout() is null for grid items that hold a plain widget, hence the test before the
            // search.
            QLayout* wrapper = grid->itemAt(i)->layout();
            if (wrapper && wrapper->indexOf(widget) >= 0)
                grid->getItemPosition(i, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        }
        return cell;
    }

    // Declared before grid, whose constructor needs it as parent.
    QWidget page;
    InputGroup group;
    QGridLayout* grid;
    SettingsMap map;
};

TEST_F(NumericInputsTest, IntInputStoresWholeNumbersAndChecksUnderItsLabel)
{
    auto* input = place(new IntInput(&group, "Time", "T", "s", "", "max10"));
    // IntInput joins name and unit without a blank and uses the same text in its message, whereas
    // UintInput below shows "Count [s]".
    EXPECT_EQ(input->label->text(), "Time[s]");
    map.put("T", 12);
    input->read(map);
    // The 12 stays although the limit is 10: this input does not clamp, it leaves the complaint to
    // check.
    EXPECT_EQ(input->text(), "12");
    QString message;
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Time[s]' must be <= 10");

    // The spy starts after the read, so the single signal counted is the one from setValue.
    QSignalSpy changed(input, &IntInput::valueChanged);
    input->setValue(7);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 7);
    input->write(map);
    EXPECT_EQ(map.getString("T"), "7");

    input->setGUIMode(Fixed);
    EXPECT_EQ(input->mirror->text(), "7");
    EXPECT_FALSE(input->mirror->isHidden());
    EXPECT_TRUE(input->isHidden());
    // Field and mirror share one cell, so the page does not shift when one replaces the other.
    EXPECT_EQ(cellOf(input->mirror), cellOf(input));
    EXPECT_EQ(cellOf(input).column, 1);
    EXPECT_EQ(cellOf(input).columnSpan, 2);
}

TEST_F(NumericInputsTest, UintInputRangeComesFromItsCheckText)
{
    auto* bounded = place(new UintInput(&group, "Count", "N", "s", "", "min1;max10"));
    EXPECT_EQ(bounded->label->text(), "Count [s]");
    map.put("N", 50);
    bounded->read(map);
    // Here the limit works at once: 50 is cut to 10 on reading, check has nothing to report, and
    // writing stores 10 over the old 50.
    EXPECT_EQ(bounded->value(), 10);
    EXPECT_EQ(bounded->mirror->text(), "10");
    bounded->write(map);
    EXPECT_EQ(map.getString("N"), "10");
    QString message;
    EXPECT_TRUE(bounded->check(message));

    // Blanks and capitals in the check text do not matter. Positive means a minimum of 1, and
    // without an upper limit the maximum is that of a 32-bit int.
    auto* positive = place(new UintInput("Parts", "P", "", "", " Positive "));
    EXPECT_EQ(positive->minimum(), 1);
    EXPECT_EQ(positive->maximum(), 2147483647);
    positive->setLabel("Renamed");
    EXPECT_EQ(positive->label->text(), "Renamed");

    bounded->setValue(4);
    bounded->setGUIMode(Fixed);
    EXPECT_EQ(bounded->mirror->text(), "4");
    EXPECT_TRUE(bounded->isHidden());
    // Passing false hides the input altogether, its mirror included, even though the mode before
    // was Fixed.
    bounded->toggleActiveHidden(false);
    EXPECT_TRUE(bounded->label->isHidden());
    EXPECT_TRUE(bounded->mirror->isHidden());
    bounded->show();
    EXPECT_FALSE(bounded->isHidden());
}

TEST_F(NumericInputsTest, LongUintInputKeepsCountsUpTo2To53)
{
    auto* input = place(new LongUintInput(&group, "Seeds", "S", "", "", ""));
    // Up to this value a double holds every whole number, so the count has to return digit for
    // digit.
    const std::uint64_t big = 9007199254740992ull;  // 2^53
    map.put("S", static_cast<unsigned long long>(big));
    input->read(map);
    EXPECT_EQ(input->mirror->text(), "9007199254740992");
    SettingsMap out;
    input->write(out);
    EXPECT_EQ(out.getString("S"), "9007199254740992");

    input->setValue(123456789);
    EXPECT_EQ(input->mirror->text(), "123456789");
    input->setGUIMode(Fixed);
    // Only Fixed mode shortens the mirror, to six significant digits: 123456789 becomes
    // 1.23457e+08. Before the switch it showed all digits.
    EXPECT_EQ(input->mirror->text(), "1.23457e+08");

    // The nearest double is 2^64, one more than this value, yet the written text must give the
    // exact count.
    input->setValue(std::numeric_limits<std::uint64_t>::max());
    input->write(out);
    EXPECT_EQ(out.getString("S"), "18446744073709551615");

    // Limits may use an exponent: 1e3 is 1000. The stored 2 is raised to the minimum of 5.
    auto* bounded = place(new LongUintInput("B", "B", "", "", "min5;max1e3"));
    map.put("B", 2);
    bounded->read(map);
    EXPECT_EQ(bounded->getValue(), 5u);
    EXPECT_EQ(bounded->maximum(), 1000.0);
}

// The count inputs offer their mode and label hiding as slots, so a dialog
// can connect them or call them by name.
TEST_F(NumericInputsTest, CountInputsSwitchModeAndLabelThroughSlots)
{
    auto* count = place(new UintInput(&group, "Count", "N", "", "", ""));
    auto* seeds = place(new LongUintInput(&group, "Seeds", "S", "", "", ""));
    // Each pair holds the same object twice: as the QWidget that invokeMethod needs and as the
    // SingleFieldInput that gives access to mirror and label.
    const std::vector<std::pair<QWidget*, SingleFieldInput*>> inputs{{count, count}, {seeds, seeds}};
    for (const auto& [widget, input] : inputs) {
        SCOPED_TRACE(widget->metaObject()->className());
        // The slot is looked up by name and argument type at run time, so a renamed or undeclared
        // slot still compiles and shows up only as false here.
        ASSERT_TRUE(QMetaObject::invokeMethod(widget, "setGUIMode", Q_ARG(Mode, Fixed)));
        EXPECT_TRUE(widget->isHidden());
        EXPECT_FALSE(input->mirror->isHidden());
        ASSERT_TRUE(QMetaObject::invokeMethod(widget, "hideLabel"));
        EXPECT_TRUE(input->label->isHidden());
    }
}

TEST_F(NumericInputsTest, BoolInputMirrorShowsTheState)
{
    auto* input = new BoolInput(&group, "Periodic", "Periodic", "tip");
    input->addToLayout(grid, 0, 0);
    // The map is empty, so a missing key reads as unchecked.
    input->read(map);
    EXPECT_FALSE(input->isChecked());
    input->write(map);
    EXPECT_EQ(map.getString("Periodic"), "false");
    // Dark red marks the off state and dark green the on state, so the mirror can be read by
    // colour as well.
    EXPECT_EQ(input->mirror->palette().color(QPalette::Active, QPalette::Shadow), QColor(Qt::darkRed));

    map.put("Periodic", true);
    input->read(map);
    EXPECT_TRUE(input->isChecked());
    input->setGUIMode(Fixed);
    EXPECT_TRUE(input->isHidden());
    EXPECT_FALSE(input->mirror->isHidden());
    EXPECT_TRUE(input->mirror->isChecked());
    EXPECT_FALSE(input->mirror->isEnabled());
    EXPECT_EQ(input->mirror->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::darkGreen));

    input->toggleFixedActive(false);
    EXPECT_FALSE(input->isHidden());
    EXPECT_TRUE(input->mirror->isHidden());
    input->setGUIMode(Hidden);
    EXPECT_TRUE(input->isHidden());
    EXPECT_TRUE(input->mirror->isHidden());
    // The field sits inside a nested layout for its indentation, so its cell is that of the
    // wrapper, which spans all three columns.
    EXPECT_EQ(cellOfWrapped(input), (Cell{0, 0, 1, 3}));
    EXPECT_EQ(cellOfWrapped(input->mirror), (Cell{0, 0, 1, 3}));
}

TEST_F(NumericInputsTest, DoubleVecInputListsValuesInItsUnit)
{
    auto* input = place(new DoubleVecInput(&group, "Radii", "R", "mm", "", "positive"));
    // The factor leads from stored to shown values: 0.001 m times 1000 is 1 mm.
    input->setUnit("mm", 1000.0);
    map.put("R", "0.001,0.002");
    input->read(map);
    EXPECT_EQ(input->text(), "1, 2");
    EXPECT_EQ(input->label->text(), "Radii [mm]");

    std::vector<double> signalled;
    QObject::connect(input, &DoubleVecInput::valuesChanged, [&](const std::vector<double>& v) { signalled = v; });
    // The cast reaches QLineEdit's own setText, which takes the text as a user would type it. The
    // empty part between the commas is skipped, so 1 and 2 mm are signalled as 0.001 and 0.002.
    static_cast<QLineEdit*>(input)->setText("1,,2");
    ASSERT_EQ(signalled.size(), 2u);
    EXPECT_DOUBLE_EQ(signalled[1], 0.002);
    input->write(map);
    EXPECT_EQ(map.getString("R"), "0.001,0.002");

    static_cast<QLineEdit*>(input)->setText("3, -1");
    QString message;
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Radii [mm]' must be positive.");

    // The new unit rewrites the text from the values, even those that failed the check: 3 and -1
    // mm become 0.003 and -0.001 m.
    input->setUnit("m", 1.0);
    EXPECT_EQ(input->text(), "0.003, -0.001");

    static_cast<QLineEdit*>(input)->setText("");
    // An empty list passes "positive", as it has no value that could break the rule. It is stored
    // as NONE and reads back as an empty field.
    EXPECT_TRUE(input->check(message));
    input->write(map);
    EXPECT_EQ(map.getString("R"), "NONE");
    input->read(map);
    EXPECT_EQ(input->text(), "");
}

TEST_F(NumericInputsTest, Vector3dInputUsesOneColumnPerComponent)
{
    auto* input = new Vector3dInput(&group, "Origin", "O", "mm", "", "non-negative");
    input->addToLayout(grid, 2, 1);
    input->setUnit("mm", 1000.0);
    // Placed at column 1, the components take columns 2 to 4. The input itself is the x field, and
    // each mirror shares the cell of its component.
    EXPECT_EQ(cellOf(input), (Cell{2, 2, 1, 1}));
    EXPECT_EQ(cellOf(input->yEdit), (Cell{2, 3, 1, 1}));
    EXPECT_EQ(cellOf(input->zEdit), (Cell{2, 4, 1, 1}));
    EXPECT_EQ(cellOf(input->mirrors[2]), (Cell{2, 4, 1, 1}));

    map.put("O", Vec3<double>(0.001, 0.002, 0.003));
    input->read(map);
    EXPECT_EQ(input->zEdit->text(), "3");
    input->zEdit->setText("-4");
    QString message;
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Origin [mm]' must be non-negative.");
    input->zEdit->setText("4");
    input->write(map);
    EXPECT_EQ(map.getVec3("O"), Vec3<double>(0.001, 0.002, 0.004));

    // Every mode other than Fixed must keep all three mirrors hidden.
    for (Mode mode : {Active, Inactive, Hidden})
        for (FixedEdit* mirror : input->mirrors) {
            input->setGUIMode(mode);
            EXPECT_TRUE(mirror->isHidden()) << mode;
        }
    input->setGUIMode(Fixed);
    EXPECT_FALSE(input->mirrors[1]->isHidden());
    EXPECT_EQ(input->mirrors[1]->text(), "2");
    EXPECT_TRUE(input->yEdit->isHidden());
    input->setGUIMode(Hidden);
    EXPECT_TRUE(input->label->isHidden());
    EXPECT_TRUE(input->isHidden());
    // After Hidden, show() brings back the edit fields but not the mirrors, which belong to Fixed
    // mode.
    input->show();
    EXPECT_FALSE(input->zEdit->isHidden());
    EXPECT_TRUE(input->mirrors[2]->isHidden());
}

}  // namespace
}  // namespace tessaro
