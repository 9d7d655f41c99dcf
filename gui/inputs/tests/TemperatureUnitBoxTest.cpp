/*
 * Tests a temperature field with a unit box beside it. The value is kept in Celsius, stored in
 * kelvin and shown in the unit picked, so each test converts between the three. Typing and
 * setTemperature are held within the range, while a read may widen it. With the range switched
 * off, which has to happen before the input is placed, nothing is limited and the bound labels
 * stay out of the layout.
 */
#include "gui/inputs/TemperatureUnitBox.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Built from the code point, so the sign does not depend on the encoding of the source file.
const QString degree = QString(QChar(0x00B0));

class TemperatureUnitBoxTest : public ::testing::Test
{
protected:
    TemperatureUnitBoxTest()
        : group(nullptr)
        , box(new TemperatureUnitBox(&group, "Temperature"))
        , grid(new QGridLayout(&page))
    {
    }

    // The cast picks QLineEdit's own setText, so the text arrives in the shown unit as if typed.
    void type(const QString& text) { static_cast<QLineEdit*>(box)->setText(text); }

    QWidget page;
    // Must stay declared before box, which is given its address on construction.
    InputGroup group;
    TemperatureUnitBox* box;
    QGridLayout* grid;
};

TEST_F(TemperatureUnitBoxTest, ReadsKelvinAndShowsTheChosenUnit)
{
    box->addToLayout(grid, 0, 0);
    EXPECT_EQ(box->label->text(), "Temperature");
    EXPECT_EQ(box->unitBox->itemText(1), "[" + degree + "C]");
    EXPECT_EQ(box->unitBox->itemText(2), "[" + degree + "F]");

    SettingsMap map;
    map.put("Temperature", 293.15);
    // Unit indices follow the box: 0 is kelvin, 1 Celsius, 2 Fahrenheit.
    map.put("TemperatureUnit", 1);
    // The signal is overloaded, and qOverload selects the one that carries the unit's name.
    QSignalSpy unitNames(box, qOverload<const QString&>(&TemperatureUnitBox::temperatureUnitChanged));
    box->read(map);
    EXPECT_EQ(box->text(), "20");
    EXPECT_EQ(box->unitName(), degree + "C");
    ASSERT_GE(unitNames.count(), 1);
    EXPECT_EQ(unitNames.last().at(0).toString(), degree + "C");

    box->unitBox->setCurrentIndex(2);
    // The 20 degrees Celsius turn into 20 * 1.8 + 32 = 68, and the bounds 0 and 100 into 32 and
    // 212.
    EXPECT_EQ(box->text(), "68");
    EXPECT_EQ(unitNames.last().at(0).toString(), degree + "F");
    EXPECT_EQ(box->minLabel->text(), "32.00 <=");
    EXPECT_EQ(box->maxLabel->text(), "<= 212.00");

    SettingsMap out;
    box->write(out);
    // Whatever unit is shown, the stored number remains in kelvin; only the unit index changes.
    EXPECT_DOUBLE_EQ(out.getDouble("Temperature"), 293.15);
    EXPECT_EQ(out.getUnit("Temperature"), "K");
    EXPECT_EQ(out.getInt("TemperatureUnit"), 2);

    box->unitBox->setCurrentIndex(0);
    EXPECT_EQ(box->text(), "293.15");
    EXPECT_EQ(unitNames.last().at(0).toString(), "K");
    EXPECT_EQ(box->minLabel->text(), "273.15 <=");
}

TEST_F(TemperatureUnitBoxTest, RangeClampsTypingAndWidensOnRead)
{
    box->addToLayout(grid, 0, 0);
    box->unitBox->setCurrentIndex(1);
    QSignalSpy values(box, qOverload<double>(&TemperatureUnitBox::temperatureChanged));
    type("150");
    // The entry above the range is replaced by the bound in the field too, not just in the value.
    EXPECT_EQ(box->text(), "100");
    EXPECT_DOUBLE_EQ(box->value, 100.0);
    ASSERT_GE(values.count(), 1);
    EXPECT_DOUBLE_EQ(values.last().at(0).toDouble(), 100.0);
    type("-5");
    EXPECT_EQ(box->text(), "0");

    box->unitBox->setCurrentIndex(2);  // typed Fahrenheit back to Celsius
    type("50");
    // (50 - 32) / 1.8 = 10, so the value stays in Celsius while Fahrenheit is shown.
    EXPECT_DOUBLE_EQ(box->value, 10.0);

    SettingsMap map;
    map.put("Temperature", 500.0);
    map.put("TemperatureUnit", 1);
    box->read(map);
    // 500 K is 226.85 degrees Celsius, above the maximum of 100. Reading raises the maximum
    // instead of changing a stored temperature.
    EXPECT_NEAR(box->maximum, 226.85, 1e-9);
    EXPECT_EQ(box->text(), "226.85");
    EXPECT_EQ(box->maxLabel->text(), "<= 226.85");

    box->setRange(10, 20);
    box->setTemperature(30);
    EXPECT_DOUBLE_EQ(box->value, 20.0);
    EXPECT_EQ(box->text(), "20");
}

TEST_F(TemperatureUnitBoxTest, AClampedEntryReportsTheBoundOnce)
{
    // 80.1 shows as 353.25 K, which reads back a rounding step above 80.1.
    box->setRange(0.0, 80.1);
    box->unitBox->setCurrentIndex(0);
    QSignalSpy values(box, qOverload<double>(&TemperatureUnitBox::temperatureChanged));
    // 400 K is 126.85 degrees Celsius and thus above 80.1. Writing the bound into the field
    // changes its text again, which must not send a second signal.
    type("400");
    EXPECT_EQ(box->text(), "353.25");
    EXPECT_DOUBLE_EQ(box->value, 80.1);
    ASSERT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(values.last().at(0).toDouble(), 80.1);
}

TEST_F(TemperatureUnitBoxTest, WithoutRangeNothingIsClampedOrPlaced)
{
    // Set before addToLayout, which decides then whether the bound labels get a place.
    box->showRange = false;
    box->addToLayout(grid, 2, 1);
    EXPECT_EQ(grid->indexOf(box->minLabel), -1);
    EXPECT_EQ(grid->indexOf(box->maxLabel), -1);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 2);
    // Counted from start column 1, the field lies at 1 + 2 and the unit box at 1 + 4, although no
    // bound labels are placed.
    EXPECT_EQ(column, 3);
    grid->getItemPosition(grid->indexOf(box->unitBox), &row, &column, &rows, &columns);
    EXPECT_EQ(column, 5);

    box->unitBox->setCurrentIndex(1);
    type("150");
    EXPECT_EQ(box->text(), "150");
    EXPECT_DOUBLE_EQ(box->value, 150.0);
    box->setTemperature(-40);
    EXPECT_DOUBLE_EQ(box->value, -40.0);

    box->hide();
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(box->unitBox->isHidden());
    box->show();
    EXPECT_FALSE(box->isHidden());
    EXPECT_FALSE(box->label->isHidden());
    // show() has to pass over the bound labels, as they have no place in the grid.
    EXPECT_TRUE(box->minLabel->isHidden());

    QString message = "kept";
    EXPECT_TRUE(box->check(message));
    EXPECT_EQ(message, "kept");
}

TEST_F(TemperatureUnitBoxTest, AnUnknownUnitIndexKeepsTheCurrentUnit)
{
    box->addToLayout(grid, 0, 0);
    box->unitBox->setCurrentIndex(1);
    SettingsMap map;
    map.put("Temperature", 300.0);
    map.put("TemperatureUnit", 7);
    box->read(map);
    // Index 7 matches no unit, so Celsius stays, but the temperature is still taken: 300 - 273.15
    // = 26.85.
    EXPECT_EQ(box->unitBox->currentIndex(), 1);
    EXPECT_EQ(box->text(), "26.85");
}

}  // namespace
}  // namespace tessaro
