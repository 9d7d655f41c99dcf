/*
 * Tests the combo box input, which stores the key word of the picked item or, when built without
 * key words, its index. Inputs are created through one helper that joins them to the group and
 * places them on the page. The tests then move values between combo and settings map, including
 * missing, unknown and out-of-range ones, and follow the label and the read-only mirror through
 * the modes.
 */
#include "gui/inputs/ComboInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Inputs on a page, as a dialog lays them out.
class ComboInputTest : public ::testing::Test
{
protected:
    ComboInputTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
    }

    // The number of strings selects the constructor: five include key words, four leave them out
    // and the index is stored.
    template <typename... Args>
    ComboInput* make(Args... args)
    {
        auto* input = new ComboInput(&group, args...);
        // The row count lies past the last row in use, so inputs made one after another do not
        // share a row. The page becomes the parent and deletes them.
        input->addToLayout(grid, grid->rowCount(), 0);
        return input;
    }

    // Comes first because the grid is built on it, and so it is destroyed last.
    QWidget page;
    InputGroup group;
    QGridLayout* grid;
};

TEST_F(ComboInputTest, KeyWordsAreWrittenAndMatchedExactly)
{
    ComboInput* combo = make("Mode", "Mode", "Pressure over Saturation;Saturation over Pressure", "0;1", "tip");
    EXPECT_TRUE(combo->useKeyWords);
    SettingsMap map;
    combo->setCurrentIndex(1);
    combo->write(map);
    EXPECT_EQ(map.getString("Mode"), "1");
    map.put("Mode", "0");
    combo->read(map);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->mirror->text(), "Pressure over Saturation");

    ComboInput* output = make("Output", "Output", "Pressure Drop;;Velocity", "Pressure Drop;Velocity", "");
    // The empty entry between the two semicolons is dropped, which keeps items and key words in
    // step.
    EXPECT_EQ(output->count(), 2);
    // Blanks are removed from the key words but not from a stored value, so "Pressure Drop" in a
    // map matches nothing and the current item stays.
    EXPECT_EQ(output->keyWords, QStringList({"PressureDrop", "Velocity"}));
    output->setCurrentIndex(1);
    map.put("Output", "Pressure Drop");
    output->read(map);
    EXPECT_EQ(output->currentIndex(), 1);  // the blank keeps it from matching
    map.put("Output", "PressureDrop");
    output->read(map);
    EXPECT_EQ(output->currentIndex(), 0);
    EXPECT_EQ(output->getCurrentKey(), "PressureDrop");

    output->setCurrentItemText("Velocity");
    EXPECT_EQ(output->currentIndex(), 1);
    output->setCurrentItemText("Pressure Drop");  // an item text, not a key word
    EXPECT_EQ(output->currentIndex(), 1);

    // New items replace the old ones with their key words, and the choice returns to the first
    // item even though index 1 was current.
    output->setItems("A;B;C", "a a;b;c");
    EXPECT_EQ(output->count(), 3);
    EXPECT_EQ(output->currentIndex(), 0);
    EXPECT_EQ(output->getCurrentKey(), "aa");
    EXPECT_EQ(group.members().size(), 2u);
}

TEST_F(ComboInputTest, WithoutKeyWordsTheIndexIsStored)
{
    ComboInput* combo = make("Solver", "SolverType", "SIMPLE;SIMPLEC", "tip");
    EXPECT_FALSE(combo->useKeyWords);
    EXPECT_EQ(combo->toolTip(), "tip");
    EXPECT_EQ(combo->label->toolTip(), "tip");
    EXPECT_EQ(combo->mirror->toolTip(), "tip");
    SettingsMap map;
    combo->setCurrentIndex(1);
    combo->write(map);
    EXPECT_EQ(map.getString("SolverType"), "1");
    EXPECT_EQ(combo->getCurrentKey(), "");

    // A negative index is ignored, from the map as well as from a direct call, so the second item
    // stays picked.
    map.put("SolverType", -1);
    combo->read(map);
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(-3);
    EXPECT_EQ(combo->currentIndex(), 1);

    SettingsMap missing;
    // A missing key is a different case from a negative one: it selects the first item.
    combo->read(missing);
    EXPECT_EQ(combo->currentIndex(), 0);

    // Index 5 is past the end of two items, so the combo ends up with no item at all and the
    // mirror is empty. Writing then stores -1, which a later read would ignore.
    map.put("SolverType", 5);
    combo->read(map);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->mirror->text(), "");
    combo->write(map);
    EXPECT_EQ(map.getString("SolverType"), "-1");
}

TEST_F(ComboInputTest, ModesAndVisibility)
{
    ComboInput* combo = make("Scheme", "Scheme", "Upwind;Power Law", "");
    combo->setCurrentIndex(1);
    EXPECT_TRUE(combo->mirror->isHidden());

    // In Fixed mode the mirror stands in for the combo and shows its text, while the label stays.
    combo->setGUIMode(Fixed);
    EXPECT_TRUE(combo->isHidden());
    EXPECT_FALSE(combo->mirror->isHidden());
    EXPECT_EQ(combo->mirror->text(), "Power Law");
    EXPECT_FALSE(combo->label->isHidden());

    combo->setGUIMode(Inactive);
    EXPECT_FALSE(combo->isHidden());
    EXPECT_TRUE(combo->mirror->isHidden());
    EXPECT_EQ(combo->label->palette().color(QPalette::Active, QPalette::WindowText), QColor(125, 125, 125));

    combo->setGUIMode(Hidden);
    EXPECT_TRUE(combo->isHidden());
    EXPECT_TRUE(combo->label->isHidden());
    EXPECT_TRUE(combo->mirror->isHidden());

    combo->setGUIMode(Active);
    EXPECT_FALSE(combo->isHidden());
    // Equality with a default palette shows that nothing of the grey from Inactive is left behind.
    EXPECT_EQ(combo->label->palette(), QPalette());

    // Showing, hiding and enabling carry the label along; a plain QComboBox would change only
    // itself.
    combo->hide();
    EXPECT_TRUE(combo->isHidden());
    EXPECT_TRUE(combo->label->isHidden());
    combo->show();
    EXPECT_FALSE(combo->label->isHidden());
    combo->setEnabled(false);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(combo->label->isEnabled());

    combo->setCaption("Other");
    EXPECT_EQ(combo->label->text(), "Other");
    combo->setLabelText("Third");
    EXPECT_EQ(combo->label->text(), "Third");
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(ComboInputTest, ColumnSpanDecidesTheEntryCells)
{
    ComboInput* wide = make("A", "A", "x;y", "");
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(wide), &row, &column, &rows, &columns);
    // The entry starts one column to the right of the column passed in: 0 gives 1 here, and 3
    // gives 4 below.
    EXPECT_EQ(column, 1);
    EXPECT_EQ(columns, 2);

    auto* narrow = new ComboInput(&group, "B", "B", "x;y", "");
    // The span is set before the input is placed, and the default of two columns becomes one.
    narrow->setColumnSpan(1);
    narrow->addToLayout(grid, 5, 3);
    grid->getItemPosition(grid->indexOf(narrow), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(columns, 1);
    // The mirror lies in the same column as the combo, so swapping one for the other moves
    // nothing.
    grid->getItemPosition(grid->indexOf(narrow->mirror), &row, &column, &rows, &columns);
    EXPECT_EQ(column, 4);
}

}  // namespace
}  // namespace tessaro
