/*
 * Checks a row that shows a fluid's density and viscosity, either looked up in a temperature table
 * or typed by hand. A record goes in, then temperature, unit or presence flags change, and the
 * labels, edits and range text must follow. The record's state decides the display: table fluids
 * use labels and a range, manual ones use edits, and typing into a table fluid turns it into a
 * manual one. Written settings keep the density in kg/m^3, whatever unit the row shows.
 */
#include "modules/materialdb/widgets/FluidTypeInput.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Water over 0 to 100 degrees C: density and dynamic viscosity.
FluidProperties water()
{
    FluidProperties f;
    f.setState(PropertyState::TempRange);
    // Each table row is a temperature followed by density and viscosity. The uneven steps in the
    // values let a wrong choice of interval show up in the interpolated results.
    f.setTable({{0.0, {999.8, 1.79e-3}}, {50.0, {988.0, 0.547e-3}}, {100.0, {958.4, 0.282e-3}}});
    return f;
}

// No fluid is set here, so each test supplies its own record. The page is shown so that
// isVisible() reports the row's own decisions, and the group precedes the row so that it outlives
// it.
class FluidTypeInputTest : public ::testing::Test
{
protected:
    FluidTypeInputTest() : group(nullptr), row(&group, QStringLiteral("Material00:FluidProperties"))
    {
        row.addToLayout(new QGridLayout(&page), 0, 0);
        page.show();
    }

    QString label(int i) const { return row.valueLabel(i)->text(); }

    QWidget page;
    InputGroup group;
    FluidTypeInput row;
};

TEST_F(FluidTypeInputTest, ShowsTheTableInterpolatedAndOutOfRangeInRed)
{
    row.setFluidProperties(water());
    // At 20 the density is 999.8 + 0.4 * (988.0 - 999.8) = 995.08; at 75 it is the mean of 988.0
    // and 958.4, which is 973.2. The case at 75 follows the one at 120 on purpose of order: the
    // red style and the hidden second label must be undone again.
    const struct {
        double t;
        PropertyState state;
        const char* density;
        const char* viscosity;
        const char* style;
    } cases[] = {
        {20.0, PropertyState::TempRange, "995.08", "0.0012928", "black"},  // 0.4 of the way from 0 to 50
        {50.0, PropertyState::TempRange, "988", "0.000547", "black"},
        {120.0, PropertyState::OutOfRange, "out of range", nullptr, "red"},
        {75.0, PropertyState::TempRange, "973.2", "0.0004145", "black"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        row.setTemperature(c.t);
        EXPECT_EQ(row.currentFluidProperties().state(), c.state);
        EXPECT_EQ(label(0), QString::fromLatin1(c.density));
        // Out of range, the first label carries the message and the second is hidden, which the
        // null viscosity stands for.
        EXPECT_EQ(row.valueLabel(1)->isVisible(), c.viscosity != nullptr);
        if (c.viscosity) {
            EXPECT_EQ(label(1), QString::fromLatin1(c.viscosity));
        }
        EXPECT_FALSE(row.valueEdit(0)->isVisible());
        EXPECT_EQ(row.rangeLabel()->text(), QStringLiteral("0 , 100"));
        EXPECT_TRUE(row.rangeLabel()->styleSheet().contains(QString::fromLatin1(c.style)));
    }
}

TEST_F(FluidTypeInputTest, TheRangeFollowsTheTemperatureUnit)
{
    row.setFluidProperties(water());
    const struct {
        QString unit;
        const char* range;
    } cases[] = {
        {QStringLiteral("K"), "273.15 , 373.15"},
        {unitMarkupToText(QStringLiteral("%degF")), "32 , 212"},
        {unitMarkupToText(QStringLiteral("%degC")), "0 , 100"},
    };
    for (const auto& c : cases) {
        // The limits are converted from the stored 0 and 100: 100 becomes 373.15 in K and 100 *
        // 1.8 + 32 = 212 in Fahrenheit. Celsius comes last, so the row also has to find its way
        // back, and the single-row check below relies on that unit.
        row.setTemperatureUnit(c.unit);
        EXPECT_EQ(row.rangeLabel()->text(), QString::fromLatin1(c.range)) << c.unit.toStdString();
    }
    // One row: both limits print the same.
    FluidProperties one;
    one.setState(PropertyState::TempRange);
    one.setTable({{20.0, {998.2, 1e-3}}});
    row.setFluidProperties(one);
    EXPECT_EQ(row.rangeLabel()->text(), QStringLiteral("20"));
}

TEST_F(FluidTypeInputTest, AManualFluidIsTypedInTheDensityUnitAndStoredInKilogramsPerCubicMetre)
{
    FluidProperties manual;
    manual.setValues(998.2, 1.002e-3);
    row.setFluidProperties(manual);
    // The factor turns kg/m^3 into the shown unit: 998.2 * 0.001 = 0.9982. On the way back 0.9971
    // is divided by it and stored as 997.1.
    row.setUnit(QStringLiteral("g/cm^3"), 0.001);
    EXPECT_TRUE(row.valueEdit(0)->isVisible());
    EXPECT_EQ(row.valueEdit(0)->text(), QStringLiteral("0.9982"));
    EXPECT_EQ(row.rangeLabel()->text(), QStringLiteral("-"));

    QSignalSpy typed(&row, &FluidTypeInput::manualFlChanged);
    row.valueEdit(0)->setText(QStringLiteral("0.9971"));
    // Changing the text is enough to announce the value; no editingFinished is needed here.
    EXPECT_EQ(typed.count(), 1);
    SettingsMap map;
    row.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Material00:FluidProperties:Density")), 997.1);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Material00:FluidProperties:Viscosity")), 1.002e-3);

    // Read back into a row of its own, shown in kg/m^3.
    FluidTypeInput other(nullptr, QStringLiteral("Material00:FluidProperties"));
    other.read(map);
    EXPECT_EQ(other.valueEdit(0)->text(), QStringLiteral("997.1"));
    EXPECT_DOUBLE_EQ(other.currentFluidProperties().density(), 997.1);
}

TEST_F(FluidTypeInputTest, TypingIntoADataBaseFluidMakesItManual)
{
    row.setFluidProperties(water());
    // Edit 1 belongs to the viscosity, as label 1 does. The row starts from a table fluid, so the
    // state must change along with the value.
    row.valueEdit(1)->setText(QStringLiteral("0.002"));
    FluidProperties f = row.currentFluidProperties();
    EXPECT_EQ(f.state(), PropertyState::Manual);
    EXPECT_DOUBLE_EQ(f.viscosity(), 0.002);
}

TEST_F(FluidTypeInputTest, AbsentIdsLookInactiveOrAreHidden)
{
    row.setFluidProperties(water());
    row.setPresent(false);
    EXPECT_TRUE(row.valueLabel(0)->isVisible());
    // An absent row that is not hidden differs from an ordinary label only in its palette, so a
    // fresh QLabel serves as the reference.
    EXPECT_NE(row.valueLabel(0)->palette(), QLabel().palette());
    row.setHideAbsent(true);
    EXPECT_FALSE(row.valueLabel(0)->isVisible());
    EXPECT_FALSE(row.rangeLabel()->isVisible());
    // Hiding is still switched on here; being present is enough to bring the row back with its
    // normal palette.
    row.setPresent(true);
    EXPECT_TRUE(row.valueLabel(0)->isVisible());
    EXPECT_EQ(row.valueLabel(0)->palette(), QLabel().palette());
}

TEST_F(FluidTypeInputTest, NotDefinedAndFixedRecords)
{
    FluidProperties none;
    none.setState(PropertyState::NotDefined);
    row.setFluidProperties(none);
    EXPECT_EQ(label(0), QStringLiteral("not defined"));
    EXPECT_FALSE(row.valueLabel(1)->isVisible());
    EXPECT_EQ(row.rangeLabel()->text(), QStringLiteral("-"));

    FluidProperties fixed;
    fixed.setState(PropertyState::FixedTemp);
    fixed.setTable({{20.0, {1260.0, 1.41}}});
    row.setFluidProperties(fixed);
    // 300 lies far from the table's single temperature of 20, but a fixed record ignores the
    // temperature and shows its values without a range.
    row.setTemperature(300.0);
    EXPECT_EQ(label(0), QStringLiteral("1260"));
    EXPECT_EQ(label(1), QStringLiteral("1.41"));
    EXPECT_EQ(row.rangeLabel()->text(), QStringLiteral("-"));
}

}  // namespace
}  // namespace tessaro
