/*
 * Checks FluidProperties, which keeps density and viscosity together in one record with a common
 * state and temperature. The tests follow that record out of its table's range and back, through a
 * manual override, and through reading and writing its two-key block.
 */
#include "structure/materials/FluidProperties.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

TEST(FluidPropertiesTest, OutOfRangeRecordReturnsWithTemperature)
{
    FluidProperties f;
    f.setState(PropertyState::TempRange);
    f.setTable({{0.0, {1000.0, 0.001}}, {50.0, {990.0, 0.0005}}});
    f.setTemperature(80.0);
    EXPECT_EQ(f.state(), PropertyState::OutOfRange);
    EXPECT_EQ(f.density(), 0.0);
    // The upper bound belongs to the range. The state recovers through the temperature alone,
    // without another setState.
    f.setTemperature(50.0);
    EXPECT_EQ(f.state(), PropertyState::TempRange);
    EXPECT_EQ(f.density(), 990.0);
    EXPECT_EQ(f.viscosity(), 0.0005);
    // 10 is one fifth of the way from 0 to 50, so the density is 1000 - 0.2 * 10 = 998 and the
    // viscosity 0.001 - 0.2 * 0.0005 = 0.0009.
    f.setTemperature(10.0);
    EXPECT_DOUBLE_EQ(f.density(), 998.0);
    EXPECT_DOUBLE_EQ(f.viscosity(), 0.0009);

    // Manual values replace the whole table with one record at the current temperature, here 10.
    f.setValues(800.0, 0.002);
    EXPECT_EQ(f.table().getTable(), (FluidProperties::Table{{10.0, {800.0, 0.002}}}));
    QString message;
    EXPECT_TRUE(f.check(message));
}

TEST(FluidPropertiesTest, ReadsAndWritesBlock)
{
    struct Case {
        const char* text;
        PropertyState state;
        double density;
        double viscosity;
    };
    const Case cases[] = {
        {"F:Density 998.2 [kg/m^3]\nF:Viscosity 0.001002 [kg/(ms)]\n", PropertyState::Manual, 998.2, 0.001002},
        {"F:Density NotDefined [kg/m^3]\nF:Viscosity NotDefined [kg/(ms)]\n", PropertyState::NotDefined, 0.0, 0.0},
        {"F:Density OutOfRange [kg/m^3]\nF:Viscosity OutOfRange [kg/(ms)]\n", PropertyState::OutOfRange, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.text)));
        FluidProperties f;
        f.read(map, 5, QStringLiteral("F"));
        EXPECT_EQ(f.state(), c.state) << c.text;
        EXPECT_EQ(f.density(), c.density) << c.text;
        EXPECT_EQ(f.viscosity(), c.viscosity) << c.text;

        SettingsMap out;
        f.write(out, QStringLiteral("F"));
        EXPECT_EQ(out.toText(false, false).toStdString(), std::string(c.text)) << c.text;
    }

    // The viscosity alone decides the state.
    SettingsMap map;
    // The density is a proper number here, so the resulting state cannot have come from it.
    map.readString(QStringLiteral("F:Density 1000\nF:Viscosity NotDefined\n"));
    FluidProperties f;
    f.read(map, 5, QStringLiteral("F"));
    EXPECT_EQ(f.state(), PropertyState::NotDefined);
}

}  // namespace
}  // namespace tessaro
