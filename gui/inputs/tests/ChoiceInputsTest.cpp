/*
 * Tests the inputs that offer one choice out of several, as a combo box or as radio buttons, with
 * or without further inputs attached to the options. The fixture supplies a page with a grid, a
 * group, two inputs to attach and a settings map. A test drives a choice through the map, an index
 * or a button, then looks at the stored text and at which attached input is hidden. The page is
 * never shown, so the tests ask isHidden; isVisible would be false for its child widgets in any
 * case.
 */
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/RadioInput.h"
#include "gui/inputs/RadioInputWithWidgets.h"

#include "core/settings/SettingsMap.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace tessaro {
namespace {

class ChoiceInputsTest : public ::testing::Test
{
protected:
    ChoiceInputsTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
        , length(new DoubleInput(&group, "Length", "Length", "", "", ""))
        , material(new ComboInput(&group, "Material", "Material", "Steel;Glass", ""))
    {
    }
    // Placing an input on the grid makes it a child of the page, which then deletes it. One
    // without a parent has no such owner and is deleted here.
    ~ChoiceInputsTest() override
    {
        // Inputs that no test placed on the page.
        if (!length->parentWidget())
            delete length;
        if (!material->parentWidget())
            delete material;
    }

    // Members are built in this order and destroyed in reverse: the grid needs the page and the
    // inputs need the group, and the page with its child widgets goes after the group.
    QWidget page;
    InputGroup group;
    QGridLayout* grid;
    DoubleInput* length;
    ComboInput* material;
    SettingsMap map;
};

TEST_F(ChoiceInputsTest, RadioInputStoresTheCheckedNumber)
{
    RadioInput* radio = new RadioInput(&group, "Direction", "Dir", "X;Y;Z", "tip");
    radio->addToLayout(grid, 3, 0);
    auto* inner = qobject_cast<QGridLayout*>(radio->layout());
    ASSERT_NE(inner, nullptr);
    // The buttons fill two columns row by row: number 1 lands at (0, 1) and number 2 at (1, 0).
    EXPECT_EQ(inner->itemAtPosition(1, 0)->widget(), radio->buttons->button(2));
    EXPECT_EQ(inner->itemAtPosition(0, 1)->widget(), radio->buttons->button(1));
    // No button is checked yet, so the number written is -1.
    radio->write(map);
    EXPECT_EQ(map.getString("Dir"), "-1");
    radio->read(map);  // no button -1: the check stays as it is
    EXPECT_EQ(radio->buttons->checkedId(), -1);
    SettingsMap empty;
    // A missing key checks the first button, unlike the stored -1 above, which changes nothing.
    radio->read(empty);
    EXPECT_EQ(radio->buttons->checkedId(), 0);
    map.put("Dir", 2);
    radio->read(map);
    // Written to the other map, so the 2 found there must come from the button and not from the
    // map just read.
    radio->write(empty);
    EXPECT_EQ(empty.getString("Dir"), "2");
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(radio), &row, &column, &rows, &columns);
    EXPECT_EQ(columns, 3);
}

TEST_F(ChoiceInputsTest, ComboOptionsShowOnlyThePickedInput)
{
    ComboBoxInputWithWidgets choice(&group, "Analyze", "AnalyzeMode", "Solid;Material;IDs",
                                    "Solid;ChosenMaterial;ChosenMaterialIDs", "", {nullptr, length, material});
    choice.addToLayout(grid, 0, 0);
    // Two rows, although the combo and two attached inputs would need three if stacked one below
    // the other.
    EXPECT_EQ(choice.rowCount(), 2);
    EXPECT_EQ(length->indent, 1);

    SettingsMap missing;
    // Without the key the first option is taken; it has no input attached, so both inputs are
    // hidden.
    choice.read(missing);
    EXPECT_EQ(choice.currentIndex(), 0);
    EXPECT_TRUE(length->isHidden());
    EXPECT_TRUE(material->isHidden());

    map.put("AnalyzeMode", "ChosenMaterial");
    choice.read(map);
    EXPECT_EQ(choice.currentIndex(), 1);
    EXPECT_FALSE(length->isHidden());
    EXPECT_TRUE(material->isHidden());
    // The index is 1 at this point, so the return to 0 shows that an unknown word resets the
    // choice and does not keep it.
    map.put("AnalyzeMode", "unknown");
    choice.read(map);
    EXPECT_EQ(choice.currentIndex(), 0);

    choice.combo->setCurrentIndex(2);  // as the user picks it
    EXPECT_TRUE(length->isHidden());
    EXPECT_FALSE(material->isHidden());
    choice.write(map);
    EXPECT_EQ(map.getString("AnalyzeMode"), "ChosenMaterialIDs");

    choice.setGUIMode(Hidden);
    EXPECT_TRUE(choice.combo->isHidden());
    EXPECT_TRUE(length->isHidden());
    EXPECT_TRUE(material->isHidden());
    // Leaving Hidden must not reveal everything: option 2 is still picked, so material comes back
    // while length stays hidden.
    choice.setGUIMode(Active);
    EXPECT_FALSE(choice.combo->isHidden());
    EXPECT_TRUE(length->isHidden());
    EXPECT_FALSE(material->isHidden());
    choice.setGUIMode(Fixed);
    EXPECT_FALSE(choice.combo->mirror->isHidden());
    EXPECT_FALSE(material->isHidden());  // the current option ends up Active
}

TEST_F(ChoiceInputsTest, ComboPickIsReportedOnceFromTheSlotAndOnceAtTheEnd)
{
    ComboBoxInputWithWidgets choice(&group, "Mode", "", "A;B", "", {length, nullptr});
    choice.addToLayout(grid, 0, 0);
    QSignalSpy selected(&choice, &MultiOptionInput::itemSelected);
    choice.setCurrentIndex(1);
    // The index moves from 0 to 1, so the combo's slot reports once and the call reports again at
    // its end.
    EXPECT_EQ(selected.count(), 2);
    choice.setCurrentIndex(1);
    // The same index again changes nothing in the combo, which leaves just the report at the end:
    // 2 + 1 = 3.
    EXPECT_EQ(selected.count(), 3);
    EXPECT_EQ(selected.last().at(0).toInt(), 1);

    // An empty key neither reads nor writes.
    choice.write(map);
    EXPECT_TRUE(map.keys(false).isEmpty());
    // With no key words given, the option numbers serve as key words.
    EXPECT_EQ(choice.keyWords, (std::vector<QString>{"0", "1"}));
}

TEST_F(ChoiceInputsTest, DisabledComboOptionsCannotBePicked)
{
    ComboBoxInputWithWidgets choice(&group, "Mode", "M", "A;B;C", "", {nullptr, nullptr, nullptr});
    // The items of a plain QComboBox live in a QStandardItemModel, which allows flags to be set
    // per item.
    auto* model = qobject_cast<QStandardItemModel*>(choice.combo->model());
    ASSERT_NE(model, nullptr);
    choice.setOptionEnabled(1, false);
    EXPECT_FALSE(model->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(model->item(1)->flags() & Qt::ItemIsSelectable);
    // Besides losing both flags, a disabled item carries a value under this role; enabling has to
    // clear it again.
    EXPECT_TRUE(model->item(1)->data(Qt::UserRole + 1).isValid());
    choice.setOptionEnabled(1, true);
    EXPECT_EQ(model->item(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(model->item(1)->data(Qt::UserRole + 1).isValid());
}

TEST_F(ChoiceInputsTest, RadioOptionsSitBelowTheirButtons)
{
    auto* third = new DoubleInput(&group, "Third", "Third", "", "", "");
    RadioInputWithWidgets choice(&group, "Model", "Model", "One;Two;Three", "one;two;three", "tip",
                                 {length, nullptr, third});
    // One row for the title, three for the buttons and two for the attached inputs; the option
    // without an input adds none.
    EXPECT_EQ(choice.rowCount(), 6);
    choice.addToLayout(grid, 0, 0);
    EXPECT_EQ(choice.indent, 0);
    EXPECT_EQ(length->indent, 2);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(third), &row, &column, &rows, &columns);
    // Counting down from the title in row 0: button 0, length, button 1, button 2, third, which
    // gives row 5.
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 1);
    // The title spans the three columns; each button sits in its own cell.
    auto cellOf = [&](QWidget* w) {
        // Title and buttons sit in small layouts of their own, so the grid does not find them
        // directly and the search goes one level down. A hit leaves its position in the captured
        // variables.
        for (int i = 0; i < grid->count(); ++i) {
            QLayout* cell = grid->itemAt(i)->layout();
            if (cell && cell->indexOf(w) >= 0) {
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(cellOf(choice.title));
    EXPECT_EQ(std::tuple(row, column, rows, columns), std::tuple(0, 0, 1, 3));
    ASSERT_TRUE(cellOf(choice.buttons->button(2)));
    EXPECT_EQ(std::tuple(row, column, rows, columns), std::tuple(4, 0, 1, 1));

    // Nothing is picked at first and write leaves the key out, whereas the plain RadioInput stores
    // -1.
    EXPECT_EQ(choice.currentIndex(), -1);
    choice.write(map);
    EXPECT_FALSE(map.contains("Model"));

    QSignalSpy selected(&choice, &MultiOptionInput::itemSelected);
    choice.buttons->button(2)->click();
    // A click is reported once, not twice as with setCurrentIndex on the combo variant.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(length->isHidden());
    EXPECT_FALSE(third->isHidden());
    choice.write(map);
    EXPECT_EQ(map.getString("Model"), "three");

    map.put("Model", "one");
    choice.read(map);
    EXPECT_EQ(choice.currentIndex(), 0);
    EXPECT_FALSE(length->isHidden());
    EXPECT_TRUE(third->isHidden());

    // Inactive disables the buttons but keeps the picked option's input in view; Hidden takes both
    // away.
    choice.setGUIMode(Inactive);
    EXPECT_FALSE(choice.buttons->button(0)->isEnabled());
    EXPECT_FALSE(length->isHidden());
    choice.setGUIMode(Hidden);
    EXPECT_TRUE(choice.buttons->button(1)->isHidden());
    EXPECT_TRUE(length->isHidden());
    choice.setGUIMode(Active);
    EXPECT_TRUE(choice.buttons->button(1)->isEnabled());
    EXPECT_FALSE(choice.buttons->button(1)->isHidden());

    choice.setOptionVisible(2, false);
    EXPECT_TRUE(choice.buttons->button(2)->isHidden());
    choice.setOptionEnabled(0, false);
    EXPECT_FALSE(choice.buttons->button(0)->isEnabled());
}

}  // namespace
}  // namespace tessaro
