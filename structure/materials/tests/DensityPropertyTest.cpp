/*
 * Covers DensityProperty with a manually set value, with an empty table, and when its block is
 * read and written again. The block holds either a number or the name of a state, and that one
 * entry restores both state and value.
 */
#include "structure/materials/DensityProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

#include <cmath>

namespace tessaro {
namespace {

TEST(DensityPropertyTest, ManualValueIgnoresTemperature)
{
    DensityProperty d;
    d.setValue(900.0);
    d.setTemperature(150.0);
    EXPECT_EQ(d.value(), 900.0);
    EXPECT_EQ(d.state(), PropertyState::Manual);
    // The manual value sits at 20 degrees, and moving the temperature to 150 does not move that
    // bound.
    EXPECT_EQ(d.minTemperature(), 20.0);

    // An empty table has no bounds and reports NaN, which must be tested with isnan because NaN
    // never equals itself.
    d.setTable({});
    EXPECT_TRUE(std::isnan(d.minTemperature()));
    EXPECT_TRUE(std::isnan(d.maxTemperature()));
    QString message;
    EXPECT_TRUE(d.check(message));
}

TEST(DensityPropertyTest, ReadsAndWritesBlock)
{
    struct Case {
        const char* text;
        PropertyState state;
        double value;
    };
    const Case cases[] = {
        {"S:Density 2500 [kg/m^3]\n", PropertyState::Manual, 2500.0},
        {"S:Density NotDefined [kg/m^3]\n", PropertyState::NotDefined, 0.0},
        {"S:Density OutOfRange [kg/m^3]\n", PropertyState::OutOfRange, 0.0},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.text)));
        DensityProperty d;
        d.read(map, 5, QStringLiteral("S"));
        EXPECT_EQ(d.state(), c.state) << c.text;
        EXPECT_EQ(d.value(), c.value) << c.text;

        // Writing back must reproduce the text, including the unit after a state name.
        SettingsMap out;
        d.write(out, QStringLiteral("S"));
        EXPECT_EQ(out.toText(false, false).toStdString(), std::string(c.text)) << c.text;
    }

    // A value that is no number reads as 0 and leaves the error in the map.
    SettingsMap bad;
    bad.readString(QStringLiteral("S:Density heavy\n"));
    DensityProperty d;
    d.read(bad, 5, QStringLiteral("S"));
    EXPECT_EQ(d.value(), 0.0);
    EXPECT_TRUE(bad.hasError());
}

}  // namespace
}  // namespace tessaro
