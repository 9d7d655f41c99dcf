/*
 * Tests the input for a single number, which shows the value in a display unit and exchanges it
 * with the settings map in the base unit. The fixture places one input with a caption, a unit and
 * two checks on a page. Text is typed into the field, and the tests compare the signal, the map,
 * the messages and the state of label, field and mirror. A last test uses an input without group
 * or page.
 */
#include "gui/inputs/DoubleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Built from its code point, so the source needs no character outside ASCII.
const QString micro = QString(QChar(0x00B5));

// One input laid out on a page, as a dialog does it.
class DoubleInputTest : public ::testing::Test
{
protected:
    DoubleInputTest()
        : group(nullptr)
        , input(new DoubleInput(&group, "Length", "Len", "mm", "the length", "positive;max0.1"))
    {
        auto* grid = new QGridLayout(&page);
        // From here on the input is a child of the page, which deletes it; the fixture must not.
        input->addToLayout(grid, 0, 0);
        // The field shows the base value times this factor, so 0.002 appears as 2.
        input->setUnit("mm", 1000.0);
    }

    // The cast selects the setText of QLineEdit, even if DoubleInput declares one of its own. The
    // text is in the display unit.
    void type(const QString& text) { static_cast<QLineEdit*>(input)->setText(text); }

    QWidget page;
    InputGroup group;
    DoubleInput* input;
};

TEST_F(DoubleInputTest, ShowsTheMapValueInItsUnitAndWritesTheBaseUnit)
{
    EXPECT_EQ(group.members().size(), 1u);
    EXPECT_EQ(input->label->text(), "Length [mm]");
    EXPECT_EQ(input->label->textFormat(), Qt::RichText);

    SettingsMap map;
    map.put("Len", 0.002);
    input->read(map);
    EXPECT_EQ(input->text(), "2");
    EXPECT_EQ(input->mirror->text(), "2");

    QSignalSpy changed(input, &DoubleInput::valueChanged);
    type("5");
    ASSERT_EQ(changed.count(), 1);
    // 5 divided by the factor 1000 gives 0.005: the signal carries the base value, not the typed
    // one.
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 0.005);
    input->write(map);
    EXPECT_EQ(map.getString("Len"), "0.005");

    // Changing the unit keeps the value and rewrites the text: 0.005 times 1e6 is 5000.
    input->setUnit(micro + "m", 1e6);
    EXPECT_EQ(input->text(), "5000");
    EXPECT_EQ(input->label->text(), "Length [" + micro + "m]");
    // The unit passed here is recorded beside the key; the number is the same as without it.
    input->write(map, "m");
    EXPECT_EQ(map.getString("Len"), "0.005");
    EXPECT_EQ(map.getUnit("Len"), "m");

    input->setUnit("m", 1.0);
    input->setValue(1234567);
    // The text has six significant digits, so a longer number is shown rounded.
    EXPECT_EQ(input->text(), "1.23457e+06");

    SettingsMap empty;
    // A missing key clears the field to 0 and does not keep the old number.
    input->read(empty);
    EXPECT_EQ(input->text(), "0");
}

TEST_F(DoubleInputTest, ChecksTheBaseValueNamingTheCaption)
{
    QString message;
    type("50");  // 0.05 m
    EXPECT_TRUE(input->check(message));
    // 150 mm is 0.15 in the base unit and exceeds max0.1, although the limit would also reject the
    // plain number.
    type("150");
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Length' must be <= 0.1");
    type("-1");
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Length' must be positive.");

    // setCaption changes the visible text alone and messages keep the old name, while setLabel
    // changes the name in them as well.
    input->setCaption("Shown otherwise");
    EXPECT_EQ(input->label->text(), "Shown otherwise [mm]");
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Length' must be positive.");
    input->setLabel("Width");
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "'Width' must be positive.");
}

TEST_F(DoubleInputTest, ModesSwitchLabelFieldAndMirror)
{
    type("3");
    EXPECT_TRUE(input->mirror->isHidden());

    input->setGUIMode(Fixed);
    EXPECT_FALSE(input->mirror->isHidden());
    EXPECT_EQ(input->mirror->text(), "3");
    EXPECT_TRUE(input->isHidden());
    EXPECT_FALSE(input->label->isHidden());

    // With true a toggle slot selects the first mode in its name, with false the second: Active
    // here, Inactive and Hidden further down.
    input->toggleActiveFixed(true);
    EXPECT_TRUE(input->mirror->isHidden());
    EXPECT_FALSE(input->isHidden());

    input->toggleActiveInactive(false);
    EXPECT_EQ(input->label->palette().color(QPalette::Active, QPalette::WindowText), QColor(125, 125, 125));
    EXPECT_EQ(input->palette().color(QPalette::Active, QPalette::Base), QColor(210, 210, 210));
    input->setGUIMode(Active);
    EXPECT_EQ(input->label->palette(), makeInactivePalette(Active));
    EXPECT_EQ(input->palette().color(QPalette::Active, QPalette::Base), QPalette().color(QPalette::Base));

    input->toggleFixedHidden(false);
    EXPECT_TRUE(input->isHidden());
    EXPECT_TRUE(input->label->isHidden());
    EXPECT_TRUE(input->mirror->isHidden());
}

TEST_F(DoubleInputTest, ShowHideAndEnableActOnLabelAndField)
{
    input->hide();
    EXPECT_TRUE(input->isHidden());
    EXPECT_TRUE(input->label->isHidden());
    input->show();
    EXPECT_FALSE(input->isHidden());
    EXPECT_FALSE(input->label->isHidden());
    // show() brings back label and field but not the mirror, which belongs to Fixed mode.
    EXPECT_TRUE(input->mirror->isHidden());

    input->setEnabled(false);
    EXPECT_FALSE(input->isEnabled());
    EXPECT_FALSE(input->label->isEnabled());
    input->setDisabled(false);
    EXPECT_TRUE(input->isEnabled());
    EXPECT_TRUE(input->label->isEnabled());

    input->hideLabel();
    EXPECT_TRUE(input->label->isHidden());
    EXPECT_FALSE(input->isHidden());
}

TEST(DoubleInputStandaloneTest, ShowingAnInputNotYetLaidOutOpensNoWindow)
{
    // Without a parent, a widget that is really shown becomes a window of its own, so none of the
    // three parts may be visible yet.
    DoubleInput input("Free", "Free", "", "", "");
    EXPECT_EQ(input.label->text(), "Free");
    input.hide();
    input.show();
    input.setGUIMode(Fixed);
    EXPECT_FALSE(input.isVisible());
    EXPECT_FALSE(input.label->isVisible());
    EXPECT_FALSE(input.mirror->isVisible());

    // Once placed on a page that is shown, the shown parts appear with it.
    input.setGUIMode(Active);
    QWidget page;
    auto* grid = new QGridLayout(&page);
    input.addToLayout(grid, 0, 0);
    page.show();
    EXPECT_TRUE(input.isVisible());
    EXPECT_TRUE(input.label->isVisible());
    EXPECT_FALSE(input.mirror->isVisible());
    // The page was declared after the input and is destroyed first, together with its children.
    // The input lives on the stack, so it has to be detached before that.
    grid->removeWidget(&input);
    input.setParent(nullptr);
}

}  // namespace
}  // namespace tessaro
