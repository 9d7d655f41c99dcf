/*
 * Checks that the combo list, the visible widget, the reported key and the currentChanged signal
 * agree as entries are selected, hidden, repeated and added. The fixture starts with keys 10, 20
 * and 30 in a shown widget; the last test builds its own, unshown one to watch the first
 * additions. Spies are created just before the steps they count, because adding entries can emit
 * the signal as well.
 */
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class GuiComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The boxes need no delete: adding them to the layout makes the combo widget their parent,
        // and it destroys them with itself.
        for (int i = 0; i < 3; ++i)
            boxes[i] = new QGroupBox;
        combo.addGroupBox(10, "Ten", boxes[0]);
        combo.addGroupBox(20, "Twenty", boxes[1]);
        combo.addGroupBox(30, "Thirty", boxes[2]);
        // isVisible() is true only when all ancestors are shown too, so shown() depends on this
        // call.
        combo.show();
    }
    // Lists the texts the user can choose from, which leaves out hidden entries.
    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < combo.comboBox()->count(); ++i)
            texts << combo.comboBox()->itemText(i);
        return texts;
    }
    std::vector<bool> shown() const { return {boxes[0]->isVisible(), boxes[1]->isVisible(), boxes[2]->isVisible()}; }

    GuiComboBox combo;
    QGroupBox* boxes[3] = {};
};

TEST_F(GuiComboBoxTest, SelectingAKeyShowsOnlyItsGroupBox)
{
    EXPECT_EQ(boxes[1]->title(), "Twenty");
    EXPECT_EQ(items(), (QStringList{"Ten", "Twenty", "Thirty"}));
    QSignalSpy changed(&combo, &GuiComboBox::currentChanged);
    combo.selectKey(30);
    EXPECT_EQ(combo.getCurrentKey(), 30);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    ASSERT_EQ(changed.count(), 1);
    // takeFirst also empties the spy, so the count of 0 further down concerns the unknown key
    // alone.
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 30);
    // A key no entry carries changes nothing.
    combo.selectKey(99);
    EXPECT_EQ(combo.getCurrentKey(), 30);
    EXPECT_EQ(changed.count(), 0);
    // The user's choice in the list goes the same way.
    emit combo.comboBox()->activated(0);
    // Emitting activated runs the slot without moving the combo's index first, so the new key
    // shows that the slot sets the index itself.
    EXPECT_EQ(combo.getCurrentKey(), 10);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
}

TEST_F(GuiComboBoxTest, HiddenKeysLeaveTheListAndTheSelectionStays)
{
    combo.selectKey(30);
    // Removing the middle item moves Thirty from index 2 to 1; the selection has to follow the
    // key, not the index.
    combo.setKeyVisible(20, false);
    EXPECT_FALSE(combo.isKeyVisible(20));
    EXPECT_TRUE(combo.isKeyVisible(30));
    EXPECT_FALSE(combo.isKeyVisible(99));
    EXPECT_EQ(items(), (QStringList{"Ten", "Thirty"}));
    EXPECT_EQ(combo.getCurrentKey(), 30);
    combo.selectKey(20);
    EXPECT_EQ(combo.getCurrentKey(), 30) << "a hidden entry cannot be selected";
    combo.setKeyVisible(20, true);
    EXPECT_EQ(items(), (QStringList{"Ten", "Twenty", "Thirty"}));
    EXPECT_EQ(combo.getCurrentKey(), 30);
}

TEST_F(GuiComboBoxTest, SeveralEntriesOfOneKeyEndOnTheLast)
{
    auto* extra = new QGroupBox;
    // The second entry with key 10 is the fourth in all, hence combo index 3 below.
    combo.addEntry(10, "Ten again", extra);
    QSignalSpy changed(&combo, &GuiComboBox::currentChanged);
    combo.selectKey(10);
    EXPECT_EQ(combo.comboBox()->currentIndex(), 3);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_FALSE(boxes[0]->isVisible());
    // selectKey shows both entries in turn, and each showing emits the signal.
    EXPECT_EQ(changed.count(), 2) << "once per entry of the key";

    GuiComboBox empty;
    // With no entries the combo's index is -1, which is reported as key -1.
    EXPECT_EQ(empty.getCurrentKey(), -1);
}

// The combo box shows its first item by itself: the first entry is not
// selected, the second selects the entry that was current before it came.
// Hiding the shown entry selects nothing in its place.
TEST(GuiComboBoxAddHideTest, AddingAndHidingSelectOnlyWhatWasCurrentBefore)
{
    GuiComboBox combo;
    auto* one = new QGroupBox;
    auto* two = new QGroupBox;
    QSignalSpy changed(&combo, &GuiComboBox::currentChanged);
    combo.addEntry(1, "One", one);
    EXPECT_EQ(changed.count(), 0);
    combo.addEntry(2, "Two", two);
    ASSERT_EQ(changed.count(), 1);
    // The second addition rebuilds the list and selects key 1 again, and that is the one signal
    // counted.
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 1);
    // This combo is never shown, so isHidden() is used to read each widget's own state.
    EXPECT_FALSE(one->isHidden());
    EXPECT_TRUE(two->isHidden());

    combo.selectKey(2);
    // Drops the signal of the selection just made, so the next count covers the hiding alone.
    changed.clear();
    combo.setKeyVisible(2, false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(two->isHidden());
    EXPECT_TRUE(one->isHidden());
    EXPECT_EQ(combo.comboBox()->currentIndex(), 0);
    EXPECT_EQ(combo.getCurrentKey(), 1);
}

}  // namespace
}  // namespace tessaro
