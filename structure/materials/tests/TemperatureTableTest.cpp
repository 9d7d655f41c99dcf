/*
 * Pins down how a temperature-dependent property picks its value from rows of (temperature, value)
 * and how its state changes along the way. Apart from the default record, the cases mostly start
 * from make(), which stores state, temperature and rows as given, and then call value() or a
 * setter. The look-up itself can change the state, so the look-up tests read value() first and
 * state() second. Setters go further and judge the state anew against the span of the rows. Both a
 * scalar and a three-component value type are covered.
 */
#include "structure/materials/TemperatureTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace tessaro {
namespace {

using Triple = std::array<double, 3>;
using Table1 = TemperatureTable<double>;
using Table3 = TemperatureTable<Triple>;

// NaN compares false with every number, so a range check has to be written to reject it: the
// look-up is expected to end in OutOfRange, not to treat it as inside.
const double nan = std::numeric_limits<double>::quiet_NaN();

// A table record in the given state at the given temperature, set up without
// the range rule, as a reader leaves it.
template <typename T>
T make(PropertyState state, double temperature, typename T::Table rows)
{
    T t;
    t.assign(state, temperature, std::move(rows));
    return t;
}

TEST(TemperatureTableTest, DefaultHoldsOneZeroRowAtTwentyDegrees)
{
    Table3 t;
    EXPECT_EQ(t.state(), PropertyState::Manual);
    EXPECT_EQ(t.temperature(), 20.0);
    // The extra parentheses stop the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(t.function().getTable(), (Table3::Table{{20.0, {0.0, 0.0, 0.0}}}));
    EXPECT_EQ(t.minTemperature(), 20.0);
    EXPECT_EQ(t.maxTemperature(), 20.0);
}

TEST(TemperatureTableTest, LooksUpTableAtCurrentTemperature)
{
    const Table3::Table rows{{10.0, {1.0, 1.0, 1.0}}, {30.0, {3.0, 5.0, 7.0}}};
    struct Case {
        double temperature;
        Triple expected;
        PropertyState after;
    };
    // Linear between the rows: (1,1,1) + (t - 10) / 20 * (2,4,6).
    const Case cases[] = {
        {20.0, {2.0, 3.0, 4.0}, PropertyState::TempRange},
        {10.0, {1.0, 1.0, 1.0}, PropertyState::TempRange},
        {30.0, {3.0, 5.0, 7.0}, PropertyState::TempRange},
        {25.0, {2.5, 4.0, 5.5}, PropertyState::TempRange},
        {35.0, {0.0, 0.0, 0.0}, PropertyState::OutOfRange},
        {std::nextafter(10.0, 0.0), {0.0, 0.0, 0.0}, PropertyState::OutOfRange},
        {nan, {0.0, 0.0, 0.0}, PropertyState::OutOfRange},
    };
    for (const Case& c : cases) {
        // A fresh record per case, because a failed look-up leaves OutOfRange behind and would
        // spoil the next case.
        Table3 t = make<Table3>(PropertyState::TempRange, c.temperature, rows);
        // The look-up must stay silent, out of range included. Each capture has to be closed by
        // GetCapturedStderr before the next one starts.
        testing::internal::CaptureStderr();
        // Exact comparison works because the fractions are exact in binary: at 25 the factor 15 /
        // 20 = 0.75 gives 2.5, 4 and 5.5.
        EXPECT_EQ(t.value(), c.expected) << "t = " << c.temperature;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "t = " << c.temperature;
        EXPECT_EQ(t.state(), c.after) << "t = " << c.temperature;
    }
}

TEST(TemperatureTableTest, StatesDecideWhatTheLookUpReads)
{
    const Table1::Table rows{{0.0, 1.0}, {100.0, 2.0}};
    struct Case {
        PropertyState state;
        double temperature;
        Table1::Table rows;
        double expected;
        PropertyState after;
    };
    // TempRange interpolates, so 50 between 0 and 100 gives 1.5. It is also the one state here
    // that reading changes: to OutOfRange off the span, to NotDefined without rows. An OutOfRange
    // record stays at zero although 50 lies within its rows, since reading does not judge it anew.
    const Case cases[] = {
        // The first row, whatever the temperature.
        {PropertyState::Manual, 150.0, {{20.0, 900.0}}, 900.0, PropertyState::Manual},
        {PropertyState::FixedTemp, 50.0, rows, 1.0, PropertyState::FixedTemp},
        {PropertyState::NotDefined, 50.0, rows, 0.0, PropertyState::NotDefined},
        {PropertyState::OutOfRange, 50.0, rows, 0.0, PropertyState::OutOfRange},
        {PropertyState::TempRange, 50.0, rows, 1.5, PropertyState::TempRange},
        // A single row is the value at its own temperature only.
        {PropertyState::TempRange, 40.0, {{40.0, 7.0}}, 7.0, PropertyState::TempRange},
        {PropertyState::TempRange, 41.0, {{40.0, 7.0}}, 0.0, PropertyState::OutOfRange},
        {PropertyState::TempRange, 20.0, {}, 0.0, PropertyState::NotDefined},
    };
    for (const Case& c : cases) {
        Table1 t = make<Table1>(c.state, c.temperature, c.rows);
        EXPECT_EQ(t.value(), c.expected) << "state " << int(c.state);
        EXPECT_EQ(t.state(), c.after) << "state " << int(c.state);
    }
}

TEST(TemperatureTableTest, StateFollowsTemperatureAcrossTableSpan)
{
    Table3 t = make<Table3>(PropertyState::TempRange, 20.0, {{10.0, {1.0, 1.0, 1.0}}, {30.0, {3.0, 5.0, 7.0}}});
    // Setting the temperature moves the state both ways: 35 is past the last row at 30, 25 is back
    // inside and gives 1 + 0.75 * 2 = 2.5, and 30 itself still counts as inside.
    t.setTemperature(35.0);
    EXPECT_EQ(t.state(), PropertyState::OutOfRange);
    EXPECT_EQ(t.value()[0], 0.0);
    t.setTemperature(25.0);
    EXPECT_EQ(t.state(), PropertyState::TempRange);
    EXPECT_EQ(t.value()[0], 2.5);
    t.setTemperature(30.0);
    EXPECT_EQ(t.state(), PropertyState::TempRange);

    // Manual and FixedTemp records ignore the temperature.
    for (PropertyState s : {PropertyState::Manual, PropertyState::FixedTemp}) {
        Table1 fixed = make<Table1>(s, 20.0, {{20.0, 5.0}});
        fixed.setTemperature(500.0);
        EXPECT_EQ(fixed.state(), s);
        EXPECT_EQ(fixed.value(), 5.0);
    }
}

TEST(TemperatureTableTest, EmptiedTableStaysNotDefined)
{
    Table1 t = make<Table1>(PropertyState::TempRange, 20.0, {});
    EXPECT_EQ(t.value(), 0.0);
    EXPECT_EQ(t.state(), PropertyState::NotDefined);
    // A temperature set afterwards does not bring the record back.
    t.setTemperature(20.0);
    EXPECT_EQ(t.state(), PropertyState::NotDefined);
    // An empty table has no span, so both bounds are NaN; isnan is needed because NaN does not
    // equal itself.
    EXPECT_TRUE(std::isnan(t.minTemperature()));
    EXPECT_TRUE(std::isnan(t.maxTemperature()));

    Table1 set = make<Table1>(PropertyState::TempRange, 20.0, {{20.0, 1.0}});
    // Here the setter alone makes the change, with no look-up in between.
    set.setTable({});
    EXPECT_EQ(set.state(), PropertyState::NotDefined);
    EXPECT_TRUE(std::isnan(set.minTemperature()));
}

TEST(TemperatureTableTest, SettersApplyTheRangeRule)
{
    // A value setter leaves one row at the current temperature, which brings
    // an out-of-range record back into range.
    Table1 out = make<Table1>(PropertyState::OutOfRange, 80.0, {{0.0, 1.0}, {50.0, 2.0}});
    // 80 is past the last row at 50. The setter replaces both rows by {80, 3}, so the span shrinks
    // to the point 80 and the temperature lies on it.
    out.setValue(3.0);
    EXPECT_EQ(out.state(), PropertyState::TempRange);
    EXPECT_EQ(out.function().getTable(), (Table1::Table{{80.0, 3.0}}));
    EXPECT_EQ(out.value(), 3.0);

    // A table setter compares the temperature with the new span.
    Table1 range = make<Table1>(PropertyState::TempRange, 80.0, {{0.0, 1.0}, {100.0, 2.0}});
    // 80 is outside 0 to 50. The table after that spans 60 to 90 and gives 1 + 20 / 30 * 3 = 3,
    // compared with a tolerance because 20 / 30 is not exact in binary.
    range.setTable({{0.0, 1.0}, {50.0, 2.0}});
    EXPECT_EQ(range.state(), PropertyState::OutOfRange);
    range.setTable({{60.0, 1.0}, {90.0, 4.0}});
    EXPECT_EQ(range.state(), PropertyState::TempRange);
    EXPECT_DOUBLE_EQ(range.value(), 3.0);

    // Setters never leave NotDefined or Manual.
    Table1 undefined = make<Table1>(PropertyState::NotDefined, 20.0, {{20.0, 0.0}});
    undefined.setValue(3.0);
    EXPECT_EQ(undefined.state(), PropertyState::NotDefined);
    EXPECT_EQ(undefined.value(), 0.0);
    Table1 manual;
    // A default record stands at 20 degrees, past the last row at 10, yet Manual reads the first
    // row's 4.
    manual.setTable({{0.0, 4.0}, {10.0, 8.0}});
    EXPECT_EQ(manual.state(), PropertyState::Manual);
    EXPECT_EQ(manual.value(), 4.0);
}

TEST(TemperatureTableTest, ResetRestoresDefaults)
{
    // Differs from the defaults in state, temperature and rows, so a reset that missed one of them
    // would show.
    Table1 t = make<Table1>(PropertyState::OutOfRange, 80.0, {{0.0, 1.0}, {50.0, 2.0}});
    t.reset();
    EXPECT_EQ(t.state(), PropertyState::Manual);
    EXPECT_EQ(t.temperature(), 20.0);
    EXPECT_EQ(t.function().getTable(), (Table1::Table{{20.0, 0.0}}));
}

}  // namespace
}  // namespace tessaro
