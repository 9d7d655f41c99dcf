/*
 * Checks how schemes select colours, what is read and written under each, and how visibility
 * behaves. Most tests drive the one ColorOptions instance of the process, so its state carries
 * over from test to test, and each of them calls readFrom with its own map before looking at
 * results. Keys absent from that map keep their earlier values. The last two tests also change the
 * shared SettingsStore and must put it back in order.
 */
#include "view/state/ColorOptions.h"

#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tessaro {
namespace {

// The built-in colour tables as far as the cases below read them.
SettingsMap defaults(const QString& scheme)
{
    SettingsMap map;
    map.put("Tessaro:ColorOptions:MaterialColors:Scheme", scheme);
    // This block's material colours are read under USER_DEFINED only. The other schemes take
    // theirs from the two tables below, where material 1 is red for the user and white on black,
    // so a mix-up of the tables shows.
    map.put("Tessaro:ColorOptions:MaterialColors:Material00RGB", "255,255,255");
    map.put("Tessaro:ColorOptions:MaterialColors:Material01RGB", "255,0,0");
    map.put("Tessaro:ColorOptions:MaterialColors:BackgroundRGB", "255,255,255");
    map.put("Tessaro:ColorOptions:MaterialColorsUser:Material01RGB", "255,0,0");
    map.put("Tessaro:ColorOptions:MaterialColorsBlack:Material01RGB", "255,255,255");
    // Only materials 0 and 5 are listed; the other flags keep the value they had.
    map.put("Tessaro:ColorOptions:MaterialVisibility:Material00Visible", false);
    map.put("Tessaro:ColorOptions:MaterialVisibility:Material05Visible", false);
    return map;
}

TEST(ColorOptionsTest, SchemesDecideMaterialAndBackgroundColours)
{
    struct Case
    {
        QString scheme;
        int material;
        std::array<int, 3> color;
        std::array<int, 3> background;
    };
    // The order matters for the last case. An unknown scheme does not read BackgroundRGB, so the
    // white expected for PURPLE is the one the USER_DEFINED case loaded, kept through the schemes
    // in between.
    const std::vector<Case> cases = {
        {"USER_DEFINED", 1, {255, 0, 0}, {255, 255, 255}},
        {"COLORS_WITH_BG", 1, {255, 255, 255}, {0, 0, 0}},
        {"BLACK_AND_WHITE", 0, {0, 0, 0}, {0, 0, 0}},
        {"BLACK_AND_WHITE", 9, {255, 255, 255}, {0, 0, 0}},
        {"GRAY", 15, {255, 255, 255}, {255, 255, 255}},
        {"GRAY", 0, {0, 0, 0}, {255, 255, 255}},
        {"REVERSED_GRAY", 0, {255, 255, 255}, {0, 0, 0}},
        // An unknown word: every material black, the background as stored.
        {"PURPLE", 1, {0, 0, 0}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        ColorOptions& options = ColorOptions::instance();
        SettingsMap map = defaults(c.scheme);
        options.readFrom(map);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(options.colors.getMaterialColor(c.material, channel), c.color[channel])
                << c.scheme.toStdString() << " " << channel;
        EXPECT_EQ(options.colors.getBackgroundRed(), c.background[0]) << c.scheme.toStdString();
        EXPECT_EQ(options.colors.getBackgroundBlue(), c.background[2]) << c.scheme.toStdString();
    }
}

TEST(ColorOptionsTest, UnknownSchemeWordIsWrittenBackAsItWasRead)
{
    ColorOptions& options = ColorOptions::instance();
    SettingsMap map = defaults("PURPLE");
    options.readFrom(map);
    EXPECT_EQ(options.colors.schemeIndex(), -1);

    SettingsMap written;
    // write pushes just its own block name, so the map has to stand at the parent path first. The
    // reset afterwards allows lookups by full key.
    written.setPrefix("Tessaro:ColorOptions");
    options.colors.write(written);
    written.resetPrefix();
    EXPECT_EQ(written.getString("Tessaro:ColorOptions:MaterialColors:Scheme"), "PURPLE");
    EXPECT_FALSE(written.contains("Tessaro:ColorOptions:MaterialColors:Material01RGB"));
    EXPECT_FALSE(written.contains("Tessaro:ColorOptions:MaterialColors:BackgroundRGB"));
}

TEST(ColorOptionsTest, CheckTestsUserColoursUnderTheUserSchemeOnly)
{
    TSColors colors;
    QString message;
    // A new set has the user scheme and all-zero colours, which lie in range.
    EXPECT_TRUE(colors.check(message));

    colors.userColors[3] = {10, 256, 0};
    EXPECT_FALSE(colors.check(message));
    EXPECT_EQ(message, "Material03RGB[1] = 256 but must be between 0 and 255!");
    // Material 3 has to be valid again, since check stops at the first bad channel and would not
    // get as far as material 15.
    colors.userColors[3] = {10, 20, 30};
    colors.userColors[15] = {-1, 0, 0};
    EXPECT_FALSE(colors.check(message));
    EXPECT_EQ(message, "Material15RGB[0] = -1 but must be between 0 and 255!");

    colors.setScheme("GRAY");
    // The -1 is still in the table, but the scheme no longer shows it. The old text must be
    // cleared because a passing check does not touch message.
    message.clear();
    EXPECT_TRUE(colors.check(message));
    EXPECT_TRUE(message.isEmpty());
}

TEST(ColorOptionsTest, CloneIsAFreshSetNotACopy)
{
    TSColors colors;
    // Each value set here differs from its construction value, so a clone that copied any of them
    // would fail below.
    colors.setScheme("GRAY");
    colors.userColors[2] = {1, 2, 3};
    colors.backgroundColor = {4, 5, 6};
    const std::unique_ptr<TSColors> clone = colors.clone();
    EXPECT_EQ(clone->schemeIndex(), TSColors::UserDefined);
    EXPECT_EQ(clone->schemeWord(), "USER_DEFINED");
    EXPECT_EQ(clone->userColors[2], (RGB{0, 0, 0}));
    EXPECT_EQ(clone->backgroundColor, (RGB{0, 0, 0}));
}

TEST(ColorOptionsTest, VisibilityIsReadPerMaterialAndSettable)
{
    ColorOptions& options = ColorOptions::instance();
    SettingsMap map = defaults("USER_DEFINED");
    options.readFrom(map);
    EXPECT_FALSE(options.visibility.isVisible(0));
    EXPECT_TRUE(options.visibility.isVisible(1));
    EXPECT_FALSE(options.visibility.isVisible(5));
    // 16 is the first ID past the table and fails the range check instead of reading beyond the
    // array.
    EXPECT_FALSE(options.visibility.isVisible(16));

    // Attached after readFrom, because reading sends changed() as well. Of the two calls below
    // only the first alters the flag, hence one signal.
    QSignalSpy spy(&options.visibility, &TSVisibility::changed);
    options.visibility.setVisible(5, true);
    options.visibility.setVisible(5, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(options.visibility.isVisible(5));

    SettingsMap written;
    written.setPrefix("Tessaro:ColorOptions");
    options.visibility.write(written);
    options.colors.write(written);
    written.resetPrefix();
    EXPECT_EQ(written.getString("Tessaro:ColorOptions:MaterialVisibility:Material05Visible"), "true");
    EXPECT_EQ(written.getString("Tessaro:ColorOptions:MaterialColors:Material01RGB"), "255,0,0");

    // Other schemes write neither the user table nor (but for DATABASE) the background.
    options.colors.setScheme("GRAY");
    // A new map is needed: the one above already holds the user colours, which would hide whether
    // this write left them out.
    SettingsMap gray;
    gray.setPrefix("Tessaro:ColorOptions");
    options.colors.write(gray);
    gray.resetPrefix();
    EXPECT_EQ(gray.getString("Tessaro:ColorOptions:MaterialColors:Scheme"), "GRAY");
    EXPECT_FALSE(gray.contains("Tessaro:ColorOptions:MaterialColors:Material01RGB"));
    EXPECT_FALSE(gray.contains("Tessaro:ColorOptions:MaterialColors:BackgroundRGB"));
}

TEST(ColorOptionsTest, DataBaseSchemeTakesAMaterialsOwnColour)
{
    // The material's own colour is looked up in these live settings, not in the map given to
    // readFrom, so the test has to fill both.
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.put("ConstituentMaterials:Material01:HasColor", true);
    current.put("ConstituentMaterials:Material01:Color:RGB", "10,20,30");
    ColorOptions& options = ColorOptions::instance();
    SettingsMap map = defaults("DATABASE");
    // Goes into the user table, as the database scheme ignores material colours in the
    // MaterialColors block.
    map.put("Tessaro:ColorOptions:MaterialColorsUser:Material02RGB", "0,255,0");
    options.readFrom(map);
    // The user table has 255 for this channel, so 10 can only come from the material's own key.
    EXPECT_EQ(options.colors.getMaterialColor(1, 0), 10);
    EXPECT_EQ(options.colors.getMaterialColor(1, 2), 30);
    // Without its own colour a material keeps the user colour.
    EXPECT_EQ(options.colors.getMaterialColor(2, 1), 255);
    EXPECT_EQ(options.colors.getBackgroundGreen(), 255);
    // A caller that holds a prefix on the current settings meanwhile still
    // gets the material's own colour, and keeps its prefix.
    current.push("Tessaro:ColorOptions");
    EXPECT_EQ(options.colors.getMaterialColor(1, 1), 20);
    EXPECT_EQ(current.currentPrefix(), QStringLiteral("Tessaro:ColorOptions"));
    // The store outlives this test, so neither the prefix nor the material keys may stay behind.
    current.resetPrefix();
    current.clear();
}

TEST(ColorOptionsTest, BuiltinMaterialColorIgnoresTheUsersChoice)
{
    SettingsStore& store = SettingsStore::instance();
    // A full copy, put back at the end. The checks in between use EXPECT, which carries on after a
    // failure, so the restoring line is still reached.
    const SettingsMap savedDefaults = store.builtinDefaults;
    // Emptied so that material 4 surely has no key and gives 0.
    store.builtinDefaults.clear();
    store.builtinDefaults.put("Tessaro:ColorOptions:MaterialColorsUser:Material03RGB", "12,34,56");
    // The user's table and scheme say something else.
    SettingsMap map = defaults("GRAY");
    map.put("Tessaro:ColorOptions:MaterialColorsUser:Material03RGB", "200,200,200");
    ColorOptions::instance().readFrom(map);
    struct Case
    {
        int material, channel, value;
    };
    const Case cases[] = {
        {3, 0, 12}, {3, 1, 34}, {3, 2, 56},
        // No built-in key, or no such material or channel.
        {4, 0, 0}, {16, 0, 0}, {-1, 1, 0}, {3, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSColors::getBuiltinMaterialColor(c.material, c.channel), c.value) << c.material << " " << c.channel;
    store.builtinDefaults = savedDefaults;
}

}  // namespace
}  // namespace tessaro
