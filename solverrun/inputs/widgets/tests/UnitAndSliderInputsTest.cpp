/*
 * Covers two number inputs: one that shows a value in a selectable unit but stores it in the base
 * unit, and one that pairs an edit with a slider. The fixtures put a fresh input on a page, and
 * the tests then change text, unit or slider and compare the result with the settings map. The
 * unit tests rest on fixed factors, the slider tests on whole hundredths between 0 and 1.
 */
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"

#include "gui/inputs/Palettes.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class PressureInputTest : public ::testing::Test
{
protected:
    PressureInputTest()
        : group(nullptr)
        , input(new DoubleWithUnitInput(&group, "Pressure", "Pressure", "Pa", "the pressure", "positive"))
    {
        // Names and factors are paired by position, and a factor tells how many Pa one unit has.
        // The base unit Pa takes index 0, so bar is index 1, mBar 2 and psi 4.
        input->setUnits("bar;mBar;in H2O;psi", "100000;100;248.84;6894.757");
        input->addToLayout(new QGridLayout(&page), 0, 0);
    }

    QWidget page;
    InputGroup group;
    DoubleWithUnitInput* input;
};

TEST_F(PressureInputTest, WritesTheBaseUnitAndReadsTheChosenUnitBack)
{
    ASSERT_EQ(input->unitBox()->count(), 5);
    input->unitBox()->setCurrentIndex(1);
    input->setText("1");
    SettingsMap map;
    group.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("Pressure"), 100000.0);
    // The unit is stored as an index, not by name, so a reader needs the same units in the same
    // order.
    EXPECT_EQ(map.getInt("GUI:PressureUnit"), 1);

    QWidget otherPage;
    InputGroup otherGroup(nullptr);
    auto* other = new DoubleWithUnitInput(&otherGroup, "Pressure", "Pressure", "Pa", "", "");
    other->setUnits("bar;mBar;in H2O;psi", "100000;100;248.84;6894.757");
    other->addToLayout(new QGridLayout(&otherPage), 0, 0);
    otherGroup.read(map);
    EXPECT_EQ(other->unitBox()->currentIndex(), 1);
    // The stored 100000 Pa divided by the bar factor of 100000 gives 1 again.
    EXPECT_EQ(other->text(), "1");
}

TEST_F(PressureInputTest, SwitchingTheUnitConvertsTheShownNumberOnly)
{
    input->unitBox()->setCurrentIndex(1);
    input->setText("1");
    input->unitBox()->setCurrentIndex(2);
    // 1 bar is 100000 Pa, and divided by 100 that makes 1000 mBar. The base value stays as it was.
    EXPECT_EQ(input->text(), "1000");
    EXPECT_DOUBLE_EQ(input->getValue(), 100000.0);
    input->unitBox()->setCurrentIndex(4);
    // The text has six significant digits, here 14.5038.
    EXPECT_EQ(input->text(), QString::number(100000.0 / 6894.757, 'g', 6));
}

TEST_F(PressureInputTest, UnknownStoredUnitFallsBackToTheFirst)
{
    SettingsMap map;
    map.put("Pressure", 250.0);
    map.put("GUI:PressureUnit", 7);
    // Moves off index 0 first, so that the fallback from the stored 7, which is beyond the last
    // index 4, can be seen.
    input->unitBox()->setCurrentIndex(3);
    input->read(map);
    EXPECT_EQ(input->unitBox()->currentIndex(), 0);
    EXPECT_EQ(input->text(), "250");
}

TEST_F(PressureInputTest, SetValueSelectsTheFirstUnit)
{
    input->unitBox()->setCurrentIndex(1);
    // setValue takes base units. If bar stayed selected, the text 2500 would mean 250000000 Pa.
    input->setValue(2500.0);
    EXPECT_EQ(input->unitBox()->currentIndex(), 0);
    EXPECT_EQ(input->text(), "2500");
    EXPECT_DOUBLE_EQ(input->getValue(), 2500.0);
}

TEST_F(PressureInputTest, ChecksTheBaseValueWithItsWords)
{
    QString message;
    input->setText("3");
    EXPECT_TRUE(input->check(message));
    input->setText("-3");
    EXPECT_FALSE(input->check(message));
    EXPECT_TRUE(message.contains("Pressure"));
}

TEST(DoubleWithUnitInputTest, SingleUnitIsShownAsPlainLabel)
{
    QWidget page;
    auto* grid = new QGridLayout(&page);
    auto* input = new DoubleWithUnitInput("Time", "Time", "s", "", "");
    input->addToLayout(grid, 0, 0);
    // Column 2 holds the unit. The cast gives null for anything but a label, such as the selection
    // box that appears once a second unit exists.
    auto* shown = qobject_cast<QLabel*>(grid->itemAtPosition(0, 2)->widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "s");

    QWidget page2;
    auto* grid2 = new QGridLayout(&page2);
    auto* withMinutes = new DoubleWithUnitInput("Time", "Time", "s", "", "");
    withMinutes->setUnits("min", "60");
    withMinutes->addToLayout(grid2, 0, 0);
    EXPECT_EQ(grid2->itemAtPosition(0, 2)->widget(), withMinutes->unitBox());
    withMinutes->unitBox()->setCurrentIndex(1);
    withMinutes->setText("2");
    EXPECT_DOUBLE_EQ(withMinutes->getValue(), 120.0);
}

TEST(DoubleWithUnitInputTest, HiddenModeHidesEveryPart)
{
    QWidget page;
    auto* input = new DoubleWithUnitInput("Pressure", "P", "Pa", "", "");
    input->addUnit("bar", 1e5);
    input->addToLayout(new QGridLayout(&page), 0, 0);
    // The page must be shown, or the parts would count as invisible in every mode.
    page.show();
    input->setGUIMode(Hidden);
    EXPECT_FALSE(input->isVisible());
    EXPECT_FALSE(input->unitBox()->isVisible());
    EXPECT_FALSE(input->labelWidget()->isVisible());
    input->toggleActiveInactive(true);
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->unitBox()->isVisible());
}

// Only the inactive mode greys the input; the edit takes the fixed look then.
TEST(DoubleWithUnitInputTest, InactiveModeGreysLabelAndEdit)
{
    QWidget page;
    auto* input = new DoubleWithUnitInput("Pressure", "P", "Pa", "", "");
    input->addUnit("bar", 1e5);
    input->addToLayout(new QGridLayout(&page), 0, 0);
    // Fixed comes right after Inactive, so the grey look has to be taken back and not merely left
    // unset.
    for (Mode mode : {Inactive, Fixed, Active}) {
        input->setGUIMode(mode);
        const Mode look = mode == Inactive ? Inactive : Active;
        EXPECT_EQ(input->palette(), makeFixedPalette(look)) << mode;
        EXPECT_EQ(input->labelWidget()->palette(), makeInactivePalette(look)) << mode;
        EXPECT_EQ(input->unitBox()->palette(), makeInactivePalette(look)) << mode;
    }
}

class RelaxationInputTest : public ::testing::Test
{
protected:
    RelaxationInputTest()
        : group(nullptr)
        , input(new SliderDoubleInput(&group, "Velocity Relaxation", "RelaxationVelocity", "", 0.0, 1.0))
    {
        input->addToLayout(new QGridLayout(&page), 0, 0);
    }

    QWidget page;
    InputGroup group;
    SliderDoubleInput* input;
};

TEST_F(RelaxationInputTest, EditAndSliderFollowEachOther)
{
    EXPECT_EQ(input->slider()->minimum(), 0);
    EXPECT_EQ(input->slider()->maximum(), 100);
    input->setText("0.555");
    // setText does not send editingFinished, so the test sends it by hand to make the slider
    // follow.
    emit input->editingFinished();
    // 0.555 is 55.5 hundredths, which is cut to 55 and not rounded up to 56.
    EXPECT_EQ(input->slider()->value(), 55);
    input->slider()->setValue(80);
    EXPECT_EQ(input->text(), "0.8");

    SettingsMap map;
    map.put("RelaxationVelocity", 0.25);
    input->read(map);
    EXPECT_EQ(input->text(), "0.25");
    EXPECT_EQ(input->slider()->value(), 25);
}

TEST_F(RelaxationInputTest, OutOfRangeTextFailsTheCheckAndWritesTheSlider)
{
    input->slider()->setValue(40);
    QString message;
    EXPECT_TRUE(input->check(message));
    // The slider still stands at 40 here, which is why the write below gives 0.4 in place of the
    // rejected 1.5.
    input->setText("1.5");
    EXPECT_FALSE(input->check(message));
    EXPECT_EQ(message, "Velocity Relaxation is not in range ( 0, 1 ).");
    SettingsMap map;
    input->write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("RelaxationVelocity"), 0.4);
    // A text in range wins over the slider, even though no editingFinished was sent.
    input->setText("0.7");
    input->write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("RelaxationVelocity"), 0.7);
}

// A small stored factor is shown in exponent form; it is still in range and
// must be kept, not replaced by the slider's hundredths.
TEST_F(RelaxationInputTest, StoredValueShownWithAnExponentPassesAndIsWrittenBack)
{
    SettingsMap map;
    map.put("RelaxationVelocity", 5e-05);
    input->read(map);
    // Stops here if the text has no exponent, as the rest would then prove nothing.
    ASSERT_EQ(input->text(), "5e-05");
    QString message;
    EXPECT_TRUE(input->check(message)) << message.toStdString();
    // A separate map makes sure the value was written now and is not the one put in above.
    SettingsMap written;
    input->write(written);
    EXPECT_DOUBLE_EQ(written.getDouble("RelaxationVelocity"), 5e-05);
}

TEST(SliderDoubleInputTest, FreesItsPartsWhenNeverLaidOut)
{
    // Run under the sanitizers this shows neither a leak nor a double free.
    auto* input = new SliderDoubleInput(nullptr, "Pressure Relaxation", "RelaxationPressure", "", 0.0, 1.0);
    input->setText("0.5");
    input->setSlider();
    EXPECT_EQ(input->slider()->value(), 50);
    // The input has no parent and was never put in a layout, so the test has to delete it.
    delete input;
}

}  // namespace
}  // namespace tessaro
