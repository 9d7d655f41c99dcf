/*
 * Checks the validation of DiffusivityProperty, its reading and writing, its interpolation over
 * temperature, and the DiffusivityTable built from such records. What is written is the value at
 * the current temperature, not the table behind it, so a write depends on the setTemperature call
 * before it.
 */
#include "structure/materials/DiffusivityProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

TEST(DiffusivityPropertyTest, CheckRefusesNegativeCoefficientOnly)
{
    DiffusivityProperty p;
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(p.check(message));
    p.setValue(-1e-9);
    EXPECT_FALSE(p.check(message));
    EXPECT_EQ(message, QStringLiteral("A negative 'Diffusion Coefficient' is not allowed."));
    // A NotDefined record yields 0 and passes.
    p.setState(PropertyState::NotDefined);
    // The failed check above left its text in the message, so it has to be preset again before the
    // next check.
    message = QStringLiteral("untouched");
    EXPECT_TRUE(p.check(message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
}

TEST(DiffusivityPropertyTest, ReadsAndWritesBlockWithUnit)
{
    struct Case {
        const char* text;
        PropertyState state;
        double value;
    };
    const Case cases[] = {
        {"D:Diffusivity 2.5e-09 [m^2/s]\n", PropertyState::Manual, 2.5e-9},
        {"D:Diffusivity NotDefined [m^2/s]\n", PropertyState::NotDefined, 0.0},
        {"D:Diffusivity OutOfRange [m^2/s]\n", PropertyState::OutOfRange, 0.0},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.text)));
        DiffusivityProperty p;
        // The 50 is set only to show that read puts the temperature back to 20.
        p.setTemperature(50.0);
        p.read(map, 5, QStringLiteral("D"));
        EXPECT_EQ(p.state(), c.state) << c.text;
        EXPECT_EQ(p.temperature(), 20.0) << c.text;
        EXPECT_EQ(p.value(), c.value) << c.text;

        SettingsMap out;
        p.write(out, QStringLiteral("D"));
        EXPECT_EQ(out.toText(false, false).toStdString(), std::string(c.text)) << c.text;
    }
    EXPECT_EQ(DiffusivityProperty().unit(), QStringLiteral("m^2/s"));
}

TEST(DiffusivityPropertyTest, WritesValueAtCurrentTemperature)
{
    // Values between two table entries are interpolated linearly: 50 lies halfway between 0 and
    // 100, which gives 2e-9 from 1e-9 and 3e-9.
    DiffusivityProperty p;
    p.setState(PropertyState::TempRange);
    p.setTable({{0.0, 1e-9}, {100.0, 3e-9}});
    p.setTemperature(50.0);
    SettingsMap out;
    p.write(out, QStringLiteral("D"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("D:Diffusivity")), 2e-9);
    // 150 lies beyond the last entry at 100. The second write goes to the same map and must
    // replace the number with the state name.
    p.setTemperature(150.0);
    p.write(out, QStringLiteral("D"));
    EXPECT_EQ(out.getString(QStringLiteral("D:Diffusivity")), QStringLiteral("OutOfRange"));
}

TEST(DiffusivityPropertyTest, TableStartsResetAndCopiesByValue)
{
    DiffusivityTable table;
    ASSERT_EQ(table.size(), 16u);
    for (DiffusivityProperty& record : table) {
        EXPECT_DOUBLE_EQ(record.temperature(), 20.0);
        EXPECT_EQ(record.state(), DiffusivityProperty().state());
        EXPECT_DOUBLE_EQ(record.value(), 0.0);
    }
    table[3].setValue(4e-9);
    // The copy is taken before the record changes again. It must keep 4e-9 and 20 degrees while
    // the source moves on to 1e-9 and 80.
    DiffusivityTable copy = table;
    table[3].setValue(1e-9);
    table[3].setTemperature(80.0);
    EXPECT_DOUBLE_EQ(copy[3].value(), 4e-9);
    EXPECT_DOUBLE_EQ(copy[3].temperature(), 20.0);
}

}  // namespace
}  // namespace tessaro
