/*
 * Checks how a colour map turns settings keys into control points and those into a table of 32
 * colours and opacities. Several tests build a settings map in memory, push the prefix and hand it
 * to readColorMap. Others go through load, which takes the block from the program-wide
 * SettingsStore, so they clear the store's current settings when they finish. Two stored forms are
 * covered: lists of colours and opacities, and control points under Nibble keys. Further tests
 * cover blending, the index of a value, and writing a map and reading it back.
 */
#include "view/vars/TVFColorSettings.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

const QString contourColors = QStringLiteral("Tessaro:ContourColors");

// The block text under the colour map's name.
SettingsMap blockMap(const QString& lines)
{
    SettingsMap map;
    QString text = lines;
    // The map's text form has a single blank between key and value, so "Color0Pos = 0" is turned
    // into "Color0Pos 0" before parsing. The check is an EXPECT because a fatal Google Test
    // assertion returns without a value, which does not compile in a function that returns a map.
    EXPECT_TRUE(map.readString(text.replace(QStringLiteral(" = "), QStringLiteral(" "))));
    // The prefix stays pushed on the returned map, so readColorMap finds a bare key such as
    // NumberOfColors under its full name.
    map.push(contourColors);
    return map;
}

QString prefixed(std::initializer_list<const char*> lines)
{
    QString text;
    // Every line carries the full prefix, since blockMap parses the text before it pushes one.
    for (const char* line : lines)
        text += contourColors + QLatin1Char(':') + QLatin1String(line) + QLatin1Char('\n');
    return text.replace(QStringLiteral(" = "), QStringLiteral(" "));
}

int channel(float fraction)
{
    // Rounding undoes the division by 255: 127 / 255 held as a float may land just below 127 when
    // multiplied back, and truncation would then give 126.
    return static_cast<int>(std::lround(fraction * 255.0f));
}

QRgb rgbOf(const std::array<float, 3>& entry)
{
    return qRgb(channel(entry[0]), channel(entry[1]), channel(entry[2]));
}

TEST(TVFColorSettingsTest, LoadTurnsTheBlackToWhiteBlockIntoAGreyRamp)
{
    SettingsMap& current = SettingsStore::instance().current;
    // The store outlives a single test, so keys left by an earlier one are removed before the
    // block is read in.
    current.clear();
    ASSERT_TRUE(current.readString(prefixed({"NumberOfColors = 2", "Color0RGB = 0,0,0", "Color0Pos = 0",
                                             "Color1RGB = 255,255,255", "Color1Pos = 1", "NumberOfOpacities = 2",
                                             "Opacity0Pos = 0", "Opacity0Value = 0.8", "Opacity1Pos = 1",
                                             "Opacity1Value = 0.8", "DataRangeMode = MANUAL",
                                             "UpperThreshold = 7.5", "LowerThreshold = 2.5",
                                             "InterpolationMode = RGB"})));
    TVFColorSettings settings(contourColors);
    QSignalSpy colors(&settings, &TVFColorSettings::vfColorsChanged);
    QSignalSpy clip(&settings, &TVFColorSettings::vfClipChanged);
    settings.load();
    EXPECT_EQ(colors.count(), 1);
    EXPECT_EQ(clip.count(), 1);
    EXPECT_EQ(settings.lowerThreshold(), 2.5);
    EXPECT_EQ(settings.upperThreshold(), 7.5);
    EXPECT_EQ(settings.interpolationMode(), RgbInterpolation);
    ASSERT_EQ(settings.colors().size(), 32u);
    ASSERT_EQ(settings.alphas().size(), 32u);
    for (int j = 0; j < 32; ++j) {
        // The division is done in integers because the blend truncates: entry 16 is 255 * 16 / 32
        // = 127, not 127.5. The last entry is 247 and not 255, as entry j samples j / 32 and the
        // table stops short of the end point at 1.
        const float grey = static_cast<float>(255 * j / 32) / 255.0f;
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(settings.colors()[std::size_t(j)][std::size_t(c)], grey) << j;
        EXPECT_FLOAT_EQ(settings.alphas()[std::size_t(j)], 0.8f) << j;
    }
    // The prefix stack is left as it was.
    EXPECT_EQ(current.currentPrefix(), QString());
    current.clear();
}

TEST(TVFColorSettingsTest, BlendsHalfWayInEachColourSpace)
{
    const struct
    {
        std::int32_t mode;
        QColor a, b;
        QColor expected;
    } cases[] = {
        {RgbInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), QColor(127, 127, 127)},
        // Hue 240 to 0 straight through 120, not round the circle.
        {HsvInterpolation, QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0)},
        // L* 50 half way from black to white.
        {LabInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), QColor(118, 118, 118)},
    };
    for (const auto& c : cases) {
        // The sample lies in the middle of a segment from 0.25 to 0.75, a fraction of (0.5 - 0.25)
        // / 0.5 = 0.5. In RGB that makes 127.5, cut to 127; in HSV it makes hue 120, pure green.
        const QColor mid = TVFColorSettings::interpolateColor(c.a, c.b, 0.25f, 0.75f, 0.5f, c.mode);
        EXPECT_EQ(mid.rgb(), c.expected.rgb()) << interpolationName(c.mode).toStdString() << " gave "
                                               << mid.name().toStdString();
        // Outside the segment and on an empty one the end colours stay.
        EXPECT_EQ(TVFColorSettings::interpolateColor(c.a, c.b, 0.25f, 0.75f, 0.1f, c.mode), c.a);
        EXPECT_EQ(TVFColorSettings::interpolateColor(c.a, c.b, 0.25f, 0.75f, 0.9f, c.mode), c.b);
        // A segment of zero length has no fraction to compute, so a position right on it gives the
        // first colour.
        EXPECT_EQ(TVFColorSettings::interpolateColor(c.a, c.b, 0.5f, 0.5f, 0.5f, c.mode), c.a);
        // Past the end of an empty or reversed segment the end colour wins.
        EXPECT_EQ(TVFColorSettings::interpolateColor(c.a, c.b, 0.5f, 0.5f, 0.7f, c.mode), c.b);
        EXPECT_EQ(TVFColorSettings::interpolateColor(c.a, c.b, 0.6f, 0.4f, 0.7f, c.mode), c.b);
    }
}

TEST(TVFColorSettingsTest, DefaultContourMapRunsFromBlueToRedAtFourFifths)
{
    SettingsMap map = blockMap(prefixed({"NumberOfColors = 3", "Color0RGB = 0,0,255", "Color0Pos = 0",
                                         "Color1RGB = 255,0,0", "Color1Pos = 0.8", "Color2RGB = 255,0,0",
                                         "Color2Pos = 1", "NumberOfOpacities = 3", "Opacity0Pos = 0",
                                         "Opacity0Value = 0.8", "Opacity1Pos = 0.8", "Opacity1Value = 0.8",
                                         "Opacity2Pos = 1", "Opacity2Value = 0.8", "InterpolationMode = HSV"}));
    TVFColorSettings settings(contourColors);
    settings.readColorMap(map, 5);
    const auto& table = settings.colors();
    ASSERT_EQ(table.size(), 32u);
    // Entry j samples t = j / 32: the hue is trunc(240 (1 - t / 0.8)).
    const struct
    {
        int entry, hue;
    } hues[] = {{0, 240}, {13, 118}, {16, 90}, {25, 5}};
    // Entry 13 samples 13 / 32 = 0.40625, so 240 * (1 - 0.5078125) = 118.125 and the hue is 118.
    // Colours are compared as 8-bit values, which takes float noise out of the table entries.
    for (const auto& h : hues) {
        const auto& e = table[std::size_t(h.entry)];
        EXPECT_EQ(rgbOf(e), QColor::fromHsv(h.hue, 255, 255).rgb()) << h.entry;
    }
    // Entry 26, at 0.8125, is the first one past 0.8. From there the points on both sides are red,
    // so the hue no longer moves.
    for (int j = 26; j < 32; ++j)
        EXPECT_EQ(rgbOf(table[std::size_t(j)]), qRgb(255, 0, 0)) << j;
    for (float a : settings.alphas())
        EXPECT_FLOAT_EQ(a, 0.8f);
}

TEST(TVFColorSettingsTest, ReadingForcesTheLastPositionAndKeepsUnreadableEntries)
{
    TVFColorSettings settings(contourColors);
    // Neither list ends at 1 as stored: the last colour is at 0.9 and the last opacity at 0.5.
    // Both are expected at 1 after reading, while the first positions, 0.2 and 0.25, stay as they
    // are.
    SettingsMap first = blockMap(prefixed({"NumberOfColors = 3", "Color0RGB = 0,0,255", "Color0Pos = 0.2",
                                           "Color1RGB = 0,255,0", "Color1Pos = 0.5", "Color2RGB = 255,0,0",
                                           "Color2Pos = 0.9", "NumberOfOpacities = 2", "Opacity0Pos = 0.25",
                                           "Opacity0Value = 0.5", "Opacity1Pos = 0.5", "Opacity1Value = 1",
                                           "InterpolationMode = RGB"}));
    settings.readColorMap(first, 5);
    ASSERT_EQ(settings.colorPoints().size(), 3u);
    EXPECT_FLOAT_EQ(settings.colorPoints()[0].position, 0.2f);
    EXPECT_FLOAT_EQ(settings.colorPoints()[2].position, 1.0f);
    EXPECT_FLOAT_EQ(settings.opacityPoints()[1].position, 1.0f);
    // Before 0.2 the first colour, unchanged.
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(channel(settings.colors()[std::size_t(j)][2]), 255) << j;
    // The first opacity segment (0.25, 0.5) .. (1, 1) extended below 0.25.
    EXPECT_FLOAT_EQ(settings.alphas()[0], 0.5f - 0.25f / 0.75f * 0.5f);
    // Entry 16 samples 0.5. With the segment stretched to end at 1 that gives about 0.667; had the
    // last opacity stayed at its stored 0.5, the result would be 1.
    EXPECT_FLOAT_EQ(settings.alphas()[16], 0.5f + 0.25f / 0.75f * 0.5f);

    // Entry 1 keeps its colour and place through RGB values that are not
    // exactly three integers; a lower-case mode and missing keys read as
    // HSV and 0.
    for (const char* rgb : {"Color1RGB = 1,2", "Color1RGB = 1,2,3,4", "Color1RGB = a,b,c"}) {
        // The same object is read again each time, so the green at 0.5 from the first block is
        // what an unreadable entry falls back on. The position 0.7 is well formed, yet it is
        // dropped together with its colour.
        SettingsMap next = blockMap(prefixed({"NumberOfColors = 3", rgb, "Color1Pos = 0.7",
                                              "InterpolationMode = rgb"}));
        settings.readColorMap(next, 5);
        ASSERT_EQ(settings.colorPoints().size(), 3u);
        EXPECT_EQ(settings.colorPoints()[1].green, 255) << rgb;
        EXPECT_FLOAT_EQ(settings.colorPoints()[1].position, 0.5f) << rgb;
        EXPECT_EQ(settings.interpolationMode(), HsvInterpolation);
        // The missing NumberOfOpacities counts as zero, so the old opacity points go away instead
        // of being kept as the colours are.
        EXPECT_TRUE(settings.opacityPoints().empty());
        EXPECT_EQ(settings.lowerThreshold(), 0.0);
        // A malformed colour is not an error of the map: the entry is passed over and the error
        // state stays clear.
        EXPECT_FALSE(next.hasError()) << next.errorText().toStdString();
    }
}

TEST(TVFColorSettingsTest, OpacityPairAtOnePlaceTakesTheLaterValue)
{
    TVFColorSettings settings(contourColors);
    // The two opacity points at position 0 form a step of zero width from 0.2 to 0.7. Entry 0
    // samples exactly that place and has to come out behind the step.
    SettingsMap map = blockMap(prefixed({"NumberOfColors = 1", "Color0RGB = 9,9,9", "NumberOfOpacities = 3",
                                         "Opacity0Pos = 0", "Opacity0Value = 0.2", "Opacity1Pos = 0",
                                         "Opacity1Value = 0.7", "Opacity2Pos = 1", "Opacity2Value = 0.7"}));
    settings.readColorMap(map, 5);
    ASSERT_EQ(settings.alphas().size(), 32u);
    EXPECT_FLOAT_EQ(settings.alphas()[0], 0.7f);
    // One colour point colours every entry alike.
    for (const auto& entry : settings.colors())
        EXPECT_EQ(rgbOf(entry), qRgb(9, 9, 9));
}

TEST(TVFColorSettingsTest, IndexOfAValueWithoutAPlaceIsTheFirst)
{
    TVFColorSettings settings(contourColors);
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const struct
    {
        double lower, upper, value;
        int index;
    } cases[] = {
        {0.0, 1.0, nan, 0},   {0.0, 1.0, -inf, 0},   {0.0, 1.0, inf, 255},
        {0.0, 1.0, 0.5, 127}, {-inf, 1.0, 0.5, 0},  {0.0, inf, 0.5, 0},
        {1.0, 0.0, 1.0, 0},   {1.0, 0.0, 0.0, 255},
    };
    for (const auto& c : cases) {
        // The expected index is the fraction of the way from lower to upper times 255, truncated:
        // 0.5 between 0 and 1 gives 127.5 and so 127. Reversed thresholds count downwards: value 0
        // between 1 and 0 gives (0 - 1) / (0 - 1) = 1, hence index 255. With an infinite threshold
        // there is no usable fraction and the index is 0.
        settings.setThresholds(c.lower, c.upper);
        EXPECT_EQ(settings.indexAt(c.value), c.index) << c.lower << " " << c.upper << " " << c.value;
    }
}

TEST(TVFColorSettingsTest, EmptyListsLeaveTheTableAndAnnounceNothing)
{
    TVFColorSettings settings(contourColors);
    // This has to be a copy. A reference into the settings would compare the table with itself at
    // the end.
    const auto before = settings.colors();
    QSignalSpy colors(&settings, &TVFColorSettings::vfColorsChanged);
    // Two readable colours come without any opacity keys. One empty list is enough to leave the
    // table as it was and vfColorsChanged silent.
    SettingsMap map = blockMap(prefixed({"NumberOfColors = 2", "Color0RGB = 1,2,3", "Color1RGB = 4,5,6"}));
    settings.readColorMap(map, 5);
    EXPECT_EQ(colors.count(), 0);
    EXPECT_EQ(settings.colors(), before);
}

TEST(TVFColorSettingsTest, WritesTheColourListBlockInItsOrder)
{
    TVFColorSettings settings(contourColors);
    // This block does not come back unchanged: the mode AUTO is written as MANUAL, and the last
    // colour moves from 0.8 to 1. The single opacity point keeps its 0.8.
    SettingsMap in = blockMap(prefixed({"NumberOfColors = 2", "Color0RGB = 10,20,30", "Color0Pos = 0",
                                        "Color1RGB = 40,50,60", "Color1Pos = 0.8", "NumberOfOpacities = 1",
                                        "Opacity0Pos = 0.8", "Opacity0Value = 0.25", "DataRangeMode = AUTO",
                                        "LowerThreshold = -1", "UpperThreshold = 3", "InterpolationMode = LAB"}));
    settings.readColorMap(in, 5);

    SettingsMap out;
    out.push(contourColors);
    settings.writeColorMap(out);
    EXPECT_EQ(out.getString(QStringLiteral("Color1RGB")), QStringLiteral("40,50,60"));
    EXPECT_EQ(out.getString(QStringLiteral("DataRangeMode")), QStringLiteral("MANUAL"));
    // The 32-bit position widened: 0.8 is written as the float's value.
    EXPECT_EQ(out.getString(QStringLiteral("Opacity0Pos")), QStringLiteral("0.8000000119"));
    const QStringList keys = {"NumberOfColors", "Color0RGB", "Color0Pos", "Color1RGB", "Color1Pos",
                              "NumberOfOpacities", "Opacity0Pos", "Opacity0Value", "InterpolationMode",
                              "DataRangeMode", "LowerThreshold", "UpperThreshold"};
    // The text leaves out the pushed prefix, so the first word of each line is the bare key and
    // the order can be compared directly.
    QStringList written;
    for (const QString& line : out.toText(false, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        written << line.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(written, keys);

    // Read back: the same lists (the last colour was forced to 1 already).
    TVFColorSettings again(contourColors);
    // The prefix is still pushed on the written map, so it can be read back as it stands.
    again.readColorMap(out, 5);
    ASSERT_EQ(again.colorPoints().size(), 2u);
    EXPECT_EQ(again.colorPoints()[1].blue, 60);
    EXPECT_FLOAT_EQ(again.colorPoints()[1].position, 1.0f);
    ASSERT_EQ(again.opacityPoints().size(), 1u);
    EXPECT_FLOAT_EQ(again.opacityPoints()[0].position, 0.8f);
    EXPECT_FLOAT_EQ(again.opacityPoints()[0].value, 0.25f);
    EXPECT_EQ(again.interpolationMode(), LabInterpolation);
    EXPECT_EQ(again.lowerThreshold(), -1.0);
    EXPECT_EQ(again.upperThreshold(), 3.0);
}

TEST(TVFColorSettingsTest, OlderStatesConvertTheirControlPoints)
{
    QString text;
    const int xs[] = {0, 150, 270, 390, 480};
    // Each arg call fills the lowest-numbered marker left, in every place it occurs. The calls
    // must therefore keep this order: index, red value, prefix, x position.
    for (int i = 0; i < 5; ++i)
        text += contourColors
                + QStringLiteral(":NibbleColorR%1 = %2\n%3:NibbleColorG%1 = 0.5\n%3:NibbleColorB%1 = 0\n"
                                 "%3:NibblePositionX%1 = %4\n%3:NibblePositionY%1 = -64\n")
                      .arg(i)
                      .arg(i == 2 ? QStringLiteral("0.999") : QStringLiteral("1"))
                      .arg(contourColors)
                      .arg(xs[i]);
    text += prefixed({"NumberOfNibbles = 5", "LowerThreshold = 0", "UpperThreshold = 2"});
    SettingsMap map = blockMap(text);
    TVFColorSettings settings(contourColors);
    settings.readColorMap(map, 4);
    // A position is x / 480, so 150 becomes 0.3125 and 480 becomes 1. A y of -64 gives full
    // opacity.
    const float positions[] = {0.0f, 0.3125f, 0.5625f, 0.8125f, 1.0f};
    ASSERT_EQ(settings.colorPoints().size(), 5u);
    ASSERT_EQ(settings.opacityPoints().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(settings.colorPoints()[std::size_t(i)].position, positions[i]);
        EXPECT_FLOAT_EQ(settings.opacityPoints()[std::size_t(i)].value, 1.0f);
        // The stored 0.5 makes 127.5 and is cut to 127, just as 0.999 * 255 = 254.745 is cut to
        // 254 for the red below.
        EXPECT_EQ(settings.colorPoints()[std::size_t(i)].green, 127);
    }
    // Truncated, not rounded.
    EXPECT_EQ(settings.colorPoints()[2].red, 254);
    // The block has no InterpolationMode key; control points are blended in RGB.
    EXPECT_EQ(settings.interpolationMode(), RgbInterpolation);
    EXPECT_EQ(settings.upperThreshold(), 2.0);
}

const QString particleColors = QStringLiteral("Tessaro:ParticleRadiusColors");

struct ExpectedPoint
{
    int red, green, blue;
    float position;
};

void expectPoints(const TVFColorSettings& settings, const std::vector<ExpectedPoint>& expected, float opacity,
                  const char* what)
{
    // The loop indexes both lists up to the expected count, so a wrong size has to stop it first.
    // ASSERT leaves only this helper, and the calling test carries on after it.
    ASSERT_EQ(settings.colorPoints().size(), expected.size()) << what;
    ASSERT_EQ(settings.opacityPoints().size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TVFColorSettings::ColorEntry& c = settings.colorPoints()[i];
        EXPECT_EQ(qRgb(c.red, c.green, c.blue), qRgb(expected[i].red, expected[i].green, expected[i].blue))
            << what << ", point " << i;
        EXPECT_FLOAT_EQ(c.position, expected[i].position) << what << ", point " << i;
        EXPECT_FLOAT_EQ(settings.opacityPoints()[i].position, expected[i].position) << what << ", point " << i;
        EXPECT_FLOAT_EQ(settings.opacityPoints()[i].value, opacity) << what << ", point " << i;
    }
}

// The current settings as the program starts: the built-in defaults with a
// stored settings file merged over them.
void startWith(const SettingsMap* stored)
{
    SettingsStore& store = SettingsStore::instance();
    ASSERT_TRUE(store.loadBuiltinDefaults());
    // The defaults replace whatever an earlier step left in the current settings, and the stored
    // map goes on top. A stored key thus wins, and a key it lacks keeps its built-in value; in the
    // other order the defaults would wipe out the stored ones.
    store.current = store.builtinDefaults;
    if (stored)
        store.current.merge(stored);
    store.current.resetPrefix();
}

// The shipped block is in the bar editor's control-point form: five points
// blue, cyan, yellow, red, red at x 0, 150, 270, 390, 480, all opaque, over
// radii 0 to 2.
TEST(TVFColorSettingsTest, ParticleRadiusColoursOfTheBuiltInDefaultsLoadAsTheirControlPoints)
{
    startWith(nullptr);
    TVFColorSettings particles(particleColors);
    particles.load();
    expectPoints(particles,
                 {{0, 0, 255, 0.0f}, {0, 255, 255, 0.3125f}, {255, 255, 0, 0.5625f}, {255, 0, 0, 0.8125f},
                  {255, 0, 0, 1.0f}},
                 1.0f, "built-in");
    EXPECT_EQ(particles.interpolationMode(), RgbInterpolation);
    EXPECT_EQ(particles.lowerThreshold(), 0.0);
    EXPECT_EQ(particles.upperThreshold(), 2.0);
    // Entry j samples t = j / 32: 10, 18 and 26 fall on the points, 5 half
    // way from blue to cyan (the RGB blend truncates 127.5).
    ASSERT_EQ(particles.colors().size(), 32u);
    const struct
    {
        int entry;
        QRgb color;
    } samples[] = {{0, qRgb(0, 0, 255)},      {5, qRgb(0, 127, 255)}, {10, qRgb(0, 255, 255)},
                   {18, qRgb(255, 255, 0)},   {26, qRgb(255, 0, 0)},  {31, qRgb(255, 0, 0)}};
    for (const auto& sample : samples)
        EXPECT_EQ(rgbOf(particles.colors()[std::size_t(sample.entry)]), sample.color) << sample.entry;
    for (float a : particles.alphas())
        EXPECT_FLOAT_EQ(a, 1.0f);
    SettingsStore::instance().current.clear();
}

// A particle map saved in either form comes back from its file as it was
// saved: the bar editor's control points alone, and the colour list written
// over the shipped control points (the list then takes precedence).
TEST(TVFColorSettingsTest, SavedParticleColourMapLoadsBackFromItsFile)
{
    const QString file = QString::fromStdString((testing::testDir() / "particle-colours.map").string());
    const auto saveAndRestart = [&file](SettingsMap& saved) {
        // The maps arrive with the particle prefix still pushed. It is taken off so that the file
        // holds full key names, which can then be merged at the top level.
        saved.resetPrefix();
        ASSERT_TRUE(saved.writeFile(file, false, true)) << saved.errorText().toStdString();
        SettingsMap back;
        ASSERT_TRUE(back.readFile(file, false)) << back.errorText().toStdString();
        startWith(&back);
    };

    // Control points as the bar editor stores them: green at 0 half
    // transparent, white at 240, black at 480, over radii 0.5 to 4.
    SettingsMap nibbles;
    nibbles.push(particleColors);
    // The count of 3 has to win over the five shipped points. The defaults still supply keys for
    // points 3 and 4 after the merge, and the count is what keeps them out.
    nibbles.put(QStringLiteral("NumberOfNibbles"), 3);
    const double rgb[3][3] = {{0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i);
        nibbles.put(QStringLiteral("NibbleColorR") + n, rgb[i][0]);
        nibbles.put(QStringLiteral("NibbleColorG") + n, rgb[i][1]);
        nibbles.put(QStringLiteral("NibbleColorB") + n, rgb[i][2]);
        // Steps of 240 on a length of 480 give the positions 0, 0.5 and 1. A y of -32, half of
        // -64, gives opacity 0.5.
        nibbles.put(QStringLiteral("NibblePositionX") + n, 240 * i);
        nibbles.put(QStringLiteral("NibblePositionY") + n, -32);
    }
    nibbles.put(QStringLiteral("LowerThreshold"), 0.5);
    nibbles.put(QStringLiteral("UpperThreshold"), 4.0);
    saveAndRestart(nibbles);
    TVFColorSettings particles(particleColors);
    particles.load();
    expectPoints(particles, {{0, 255, 0, 0.0f}, {255, 255, 255, 0.5f}, {0, 0, 0, 1.0f}}, 0.5f, "control points");
    EXPECT_EQ(particles.lowerThreshold(), 0.5);
    EXPECT_EQ(particles.upperThreshold(), 4.0);
    // Entry 16 samples 16 / 32 = 0.5, right on the white point, so no blending enters the result.
    EXPECT_EQ(rgbOf(particles.colors()[16]), qRgb(255, 255, 255));

    // The colour list written by the list editor over the shipped block.
    startWith(nullptr);
    // The block sits under the contour prefix although the object reading it carries the particle
    // name: readColorMap goes by the prefix pushed on the map it is given.
    SettingsMap list = blockMap(QStringLiteral("%1:NumberOfColors 2\n%1:Color0RGB 10,20,30\n%1:Color0Pos 0\n"
                                               "%1:Color1RGB 200,100,0\n%1:Color1Pos 1\n%1:NumberOfOpacities 2\n"
                                               "%1:Opacity0Pos 0\n%1:Opacity0Value 0.25\n%1:Opacity1Pos 1\n"
                                               "%1:Opacity1Value 0.25\n%1:InterpolationMode LAB\n"
                                               "%1:LowerThreshold 1\n%1:UpperThreshold 3\n")
                                    .arg(contourColors));
    TVFColorSettings edited(particleColors);
    edited.readColorMap(list, TVFColorSettings::colorListVersion);
    // This is a copy, so writing the list leaves the store alone. The copy then holds both forms
    // under the particle prefix: the shipped control points and the new list.
    SettingsMap saved = SettingsStore::instance().current;
    saved.push(particleColors);
    edited.writeColorMap(saved);
    // The control points must still be there, or the reload would not show that the list takes
    // precedence over them.
    ASSERT_TRUE(saved.contains(QStringLiteral("NumberOfNibbles")));
    saveAndRestart(saved);
    TVFColorSettings reloaded(particleColors);
    reloaded.load();
    expectPoints(reloaded, {{10, 20, 30, 0.0f}, {200, 100, 0, 1.0f}}, 0.25f, "colour list");
    EXPECT_EQ(reloaded.interpolationMode(), LabInterpolation);
    EXPECT_EQ(reloaded.lowerThreshold(), 1.0);
    EXPECT_EQ(reloaded.upperThreshold(), 3.0);
    // Comparing the tables as well covers the blend: mode, positions and colours together have to
    // give the same 8-bit result in every entry as before saving.
    ASSERT_EQ(reloaded.colors().size(), edited.colors().size());
    for (std::size_t j = 0; j < reloaded.colors().size(); ++j)
        EXPECT_EQ(rgbOf(reloaded.colors()[j]), rgbOf(edited.colors()[j])) << j;
    SettingsStore::instance().current.clear();
}

}  // namespace
}  // namespace tessaro
