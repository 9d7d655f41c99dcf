#include "view/viewers/colormaps/ColorTransferFunction.h"

#include "core/settings/SettingsMap.h"
#include "view/vars/LabColor.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {
namespace {

TEST(ColorTransferFunctionTest, SegmentsBlendInTheirColourSpace)
{
    // P at column 0, Q at column 10; column 5 is halfway.
    const struct
    {
        std::int32_t mode;
        QColor p, q;
        int column;
        QColor expected;
    } cases[] = {
        {RgbInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), 5, QColor(127, 127, 127)},
        {RgbInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), 0, QColor(0, 0, 0)},
        {RgbInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), 10, QColor(255, 255, 255)},
        // Hue 240 and 0 blend to 120 without wrap-around: pure green.
        {HsvInterpolation, QColor(0, 0, 255), QColor(255, 0, 0), 5, QColor(0, 255, 0)},
        {LabInterpolation, QColor(0, 0, 0), QColor(255, 255, 255), 5, QColor(118, 118, 118)},
        // The way back truncates, and Z is bounded below the white's.
        {LabInterpolation, QColor(255, 0, 0), QColor(255, 0, 0), 5, QColor(254, 0, 0)},
        {LabInterpolation, QColor(255, 255, 255), QColor(255, 255, 255), 5, QColor(255, 254, 244)},
    };
    for (const auto& c : cases) {
        ColorPoint p;
        ColorPoint q;
        p.color = c.p;
        p.interpolationMode = c.mode;
        q.color = c.q;
        q.x = 10;
        p.next = &q;
        q.previous = &p;
        const QColor got = p.colorAt(c.column);
        EXPECT_EQ(got.rgb(), c.expected.rgb())
            << interpolationName(c.mode).toStdString() << " at " << c.column << ": " << got.red() << ","
            << got.green() << "," << got.blue();
        EXPECT_EQ(got.alpha(), 255);
    }
    // Without a next point, or with both in one column, the point's own colour.
    ColorPoint last;
    last.color = QColor(10, 20, 30);
    EXPECT_EQ(last.colorAt(7).rgb(), QColor(10, 20, 30).rgb());
    ColorPoint same = last;
    same.next = &last;
    EXPECT_EQ(same.colorAt(0).rgb(), QColor(10, 20, 30).rgb());
}

// The L*a*b* conversion and the LAB blend of a segment against
// skimage.color of Debian's interpreter: colours of a fixed sequence, their
// L*a*b* within 0.5, and the colour 3/10 and 5/10 along each segment within
// the truncation of the way back (at most 1.5 below, 0.5 above), where the
// blend lies inside the sRGB gamut (the peer clips outside it).
TEST(ColorTransferFunctionTest, LabConversionAndBlendsAgreeWithScikitImage)
{
    QProcess probe;
    probe.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral("import skimage.color")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 scikit-image is not installed";
    std::uint32_t seed = 12345;
    const auto channel = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24);
    };
    std::vector<std::array<int, 6>> pairs(60);
    QStringList text;
    for (auto& pair : pairs) {
        for (int& v : pair)
            v = channel();
        for (const int v : pair)
            text << QString::number(v);
    }
    const QString script = QStringLiteral(R"(
import sys, warnings
import numpy as np
from skimage.color import rgb2lab, lab2rgb
warnings.simplefilter('ignore')
v = np.array([int(t) for t in sys.argv[1:]], dtype=float).reshape(-1, 2, 3) / 255
for p, q in v:
    lp, lq = rgb2lab(p[None, None, :])[0, 0], rgb2lab(q[None, None, :])[0, 0]
    out = list(lp)
    for t in (0.3, 0.5):
        m = (1 - t) * lp + t * lq
        rgb = lab2rgb(m[None, None, :])[0, 0]
        inside = np.abs(rgb2lab(rgb[None, None, :])[0, 0] - m).max() < 0.05
        out += list(rgb * 255) + [1.0 if inside else 0.0]
    print(' '.join('%.6f' % x for x in out))
)");
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), script} + text);
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(pairs.size()));
    int blends = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::array<int, 6>& c = pairs[i];
        const QStringList f = lines[qsizetype(i)].split(' ');
        ASSERT_EQ(f.size(), 11);
        const std::array<double, 3> lab = colorToLab(QColor(c[0], c[1], c[2]));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(lab[std::size_t(k)], f[k].toDouble(), 0.5) << "colour " << i << " component " << k;
        ColorPoint p;
        ColorPoint q;
        p.color = QColor(c[0], c[1], c[2]);
        p.interpolationMode = LabInterpolation;
        q.color = QColor(c[3], c[4], c[5]);
        q.x = 10;
        p.next = &q;
        q.previous = &p;
        for (int b = 0; b < 2; ++b) {
            const int at = 3 + 4 * b;
            if (f[at + 3].toDouble() == 0.0)
                continue;
            ++blends;
            const QColor got = p.colorAt(b == 0 ? 3 : 5);
            const double mine[] = {double(got.red()), double(got.green()), double(got.blue())};
            for (int k = 0; k < 3; ++k) {
                const double want = f[at + k].toDouble();
                EXPECT_GT(mine[k], want - 1.5) << "pair " << i << " at " << (b == 0 ? 3 : 5) << " channel " << k;
                EXPECT_LT(mine[k], want + 0.5) << "pair " << i << " at " << (b == 0 ? 3 : 5) << " channel " << k;
            }
        }
    }
    // 120 of the 120 blends of this sequence lie inside the gamut.
    EXPECT_GT(blends, 100) << "too few blends inside the gamut to compare";
}

TEST(ColorTransferFunctionTest, WritesTheKeyBlockInItsOrder)
{
    ColorTransferFunction f = ColorTransferFunction::preset(QStringLiteral("Black-to-white"));
    f.lowerThreshold = 0.25;
    f.upperThreshold = 0.75;
    SettingsMap map;
    f.write(map);
    const QString text = map.toText(false, false);
    const char* const order[] = {"NumberOfColors",    "Color0RGB",       "Color0Pos",      "Color1RGB",
                                 "Color1Pos",         "NumberOfOpacities", "Opacity0Pos",  "Opacity0Value",
                                 "Opacity1Pos",       "Opacity1Value",   "DataRangeMode",  "UpperThreshold",
                                 "LowerThreshold",    "InterpolationMode"};
    qsizetype at = -1;
    for (const char* key : order) {
        const qsizetype next = text.indexOf(QLatin1String(key), at + 1);
        EXPECT_GT(next, at) << key << " in\n" << text.toStdString();
        at = next;
    }
    const struct
    {
        const char* key;
        const char* value;
    } values[] = {{"NumberOfColors", "2"},     {"Color0RGB", "0,0,0"},     {"Color0Pos", "0"},
                  {"Color1RGB", "255,255,255"}, {"Color1Pos", "1"},         {"NumberOfOpacities", "2"},
                  {"Opacity1Pos", "1"},         {"Opacity1Value", "0.8"},   {"DataRangeMode", "MANUAL"},
                  {"UpperThreshold", "0.75"},   {"LowerThreshold", "0.25"}, {"InterpolationMode", "RGB"}};
    for (const auto& v : values)
        EXPECT_EQ(map.getString(QLatin1String(v.key)).toStdString(), v.value) << v.key;

    ColorTransferFunction standard = ColorTransferFunction::preset(QStringLiteral("Default"));
    SettingsMap second;
    standard.write(second);
    EXPECT_EQ(second.getString(QStringLiteral("Color1Pos")), QStringLiteral("0.8125"));
    EXPECT_EQ(second.getString(QStringLiteral("InterpolationMode")), QStringLiteral("HSV"));
}

TEST(ColorTransferFunctionTest, ReadsPositionsModesAndShortBlocksSafely)
{
    SettingsMap map;
    map.put(QStringLiteral("NumberOfColors"), 3);
    map.put(QStringLiteral("Color0RGB"), QStringLiteral("1,2,3"));
    map.put(QStringLiteral("Color0Pos"), 0.515625);
    map.put(QStringLiteral("Color1RGB"), QStringLiteral("9,9"));
    map.put(QStringLiteral("Color1Pos"), 0.5);
    // Point 2 has no keys at all.
    map.put(QStringLiteral("NumberOfOpacities"), 1);
    map.put(QStringLiteral("Opacity0Pos"), 0.25);
    map.put(QStringLiteral("Opacity0Value"), 0.3);
    map.put(QStringLiteral("DataRangeMode"), QStringLiteral("AUTO"));
    map.put(QStringLiteral("InterpolationMode"), QStringLiteral("LAB"));
    ColorTransferFunction f;
    f.lowerThreshold = 2.0;
    f.read(map);
    EXPECT_EQ(f.interpolationMode, LabInterpolation);
    ASSERT_EQ(f.colors().size(), 3u);
    EXPECT_EQ(f.colors()[0].position, 17);
    EXPECT_EQ(f.colors()[0].color.rgb(), QColor(1, 2, 3).rgb());
    EXPECT_EQ(f.colors()[1].position, 16);
    EXPECT_EQ(f.colors()[1].color.rgb(), QColor(0, 0, 0).rgb());
    EXPECT_EQ(f.colors()[2].position, 0);
    for (const ColorPoint& p : f.colors())
        EXPECT_EQ(p.interpolationMode, LabInterpolation);
    EXPECT_EQ(f.colors()[0].previous, nullptr);
    EXPECT_EQ(f.colors()[0].next, &f.colors()[1]);
    EXPECT_EQ(f.colors()[2].previous, &f.colors()[1]);
    EXPECT_EQ(f.colors()[2].next, nullptr);
    ASSERT_EQ(f.opacities().size(), 1u);
    EXPECT_EQ(f.opacities()[0].position, 8);
    EXPECT_DOUBLE_EQ(f.opacities()[0].value, 0.3);
    EXPECT_DOUBLE_EQ(f.lowerThreshold, 2.0);
    SettingsMap written;
    f.write(written);
    EXPECT_EQ(written.getString(QStringLiteral("DataRangeMode")), QStringLiteral("MANUAL"));

    // Lower-case or missing modes are HSV; under two colour points give the reset colours.
    for (const char* mode : {static_cast<const char*>("rgb"), static_cast<const char*>(nullptr)}) {
        SettingsMap shortMap;
        if (mode)
            shortMap.put(QStringLiteral("InterpolationMode"), QString::fromUtf8(mode));
        shortMap.put(QStringLiteral("NumberOfColors"), 1);
        shortMap.put(QStringLiteral("Color0RGB"), QStringLiteral("5,5,5"));
        ColorTransferFunction g = ColorTransferFunction::preset(QStringLiteral("Soot"));
        g.read(shortMap);
        EXPECT_EQ(g.interpolationMode, HsvInterpolation);
        ASSERT_EQ(g.colors().size(), 2u);
        EXPECT_EQ(g.colors()[0].color.rgb(), QColor(0, 0, 255).rgb());
        EXPECT_EQ(g.colors()[1].color.rgb(), QColor(255, 0, 0).rgb());
        EXPECT_EQ(g.colors()[1].position, ColorTransferFunction::Size);
        EXPECT_TRUE(g.opacities().empty());
    }
}

TEST(ColorTransferFunctionTest, CountsBeyondTheBlocksKeysAreNoCounts)
{
    // Four keys cannot hold seven colour points and five opacities: a damaged
    // count (once hundreds of millions were allocated) reads as no count.
    SettingsMap map;
    map.put(QStringLiteral("NumberOfColors"), 7);
    map.put(QStringLiteral("Color0RGB"), QStringLiteral("5,5,5"));
    map.put(QStringLiteral("Color1RGB"), QStringLiteral("6,6,6"));
    map.put(QStringLiteral("NumberOfOpacities"), 5);
    ColorTransferFunction f = ColorTransferFunction::preset(QStringLiteral("Soot"));
    f.read(map);
    ASSERT_EQ(f.colors().size(), 2u);
    EXPECT_EQ(f.colors()[0].color.rgb(), QColor(0, 0, 255).rgb());
    EXPECT_TRUE(f.opacities().empty());
}

TEST(ColorTransferFunctionTest, PresetsRoundTripAndCopiesLinkTheirOwnPoints)
{
    EXPECT_EQ(ColorTransferFunction::presetNames(), (QStringList{"Default", "Black-to-white", "Soot"}));
    ColorTransferFunction unchanged;
    EXPECT_FALSE(unchanged.applyPreset(QStringLiteral("Rainbow")));
    ASSERT_EQ(unchanged.colors().size(), 2u);
    for (const QString& name : ColorTransferFunction::presetNames()) {
        const ColorTransferFunction f = ColorTransferFunction::preset(name);
        SettingsMap map;
        f.write(map);
        ColorTransferFunction back;
        back.read(map);
        EXPECT_EQ(back.interpolationMode, f.interpolationMode) << name.toStdString();
        ASSERT_EQ(back.colors().size(), f.colors().size()) << name.toStdString();
        for (std::size_t i = 0; i < f.colors().size(); ++i) {
            EXPECT_EQ(back.colors()[i].position, f.colors()[i].position);
            EXPECT_EQ(back.colors()[i].color.rgb(), f.colors()[i].color.rgb());
        }
        ASSERT_EQ(back.opacities().size(), f.opacities().size());
        for (std::size_t i = 0; i < f.opacities().size(); ++i) {
            EXPECT_EQ(back.opacities()[i].position, f.opacities()[i].position);
            EXPECT_DOUBLE_EQ(back.opacities()[i].value, 0.8);
        }
    }
    const ColorTransferFunction soot = ColorTransferFunction::preset(QStringLiteral("Soot"));
    EXPECT_EQ(soot.colors()[1].position, 10);
    EXPECT_EQ(soot.colors()[0].color.rgb(), QColor(204, 204, 204).rgb());
    ColorTransferFunction copy = soot;
    copy = soot;
    EXPECT_EQ(copy.colors()[0].next, &copy.colors()[1]);
    EXPECT_EQ(copy.colors()[2].previous, &copy.colors()[1]);
    EXPECT_EQ(copy.opacities()[1].next, &copy.opacities()[2]);
}

}  // namespace
}  // namespace tessaro
