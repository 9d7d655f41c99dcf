#include "view/vars/LabColor.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(LabColorTest, LabToColorGivesKnownColours)
{
    // White is tinted by the Z limit of 100 (below the white's 108.883) and
    // red is clamped from above 255.
    const struct
    {
        double l, a, b;
        int r, g, bl;
    } cases[] = {{100, 0, 0, 255, 254, 244}, {50, 0, 0, 118, 118, 118}, {0, 0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const QColor color = labToColor(c.l, c.a, c.b);
        EXPECT_EQ(color.red(), c.r) << c.l;
        EXPECT_EQ(color.green(), c.g) << c.l;
        EXPECT_EQ(color.blue(), c.bl) << c.l;
        EXPECT_EQ(color.alpha(), 255);
    }
}

// X is held below the white's 95.047 only from that value up: 95.0465 is
// used as it is (green 130 here, where 95.046 would give 131).
TEST(LabColorTest, XBelowTheWhitePointIsKept)
{
    EXPECT_EQ(xyzToRgb(95.0465, 60.0874, 50.0)[1], 130);
    EXPECT_EQ(xyzToRgb(95.046, 60.0874, 50.0)[1], 131);
    EXPECT_EQ(xyzToRgb(95.047, 60.0874, 50.0), xyzToRgb(95.046, 60.0874, 50.0));
    EXPECT_EQ(xyzToRgb(120.0, 60.0874, 50.0), xyzToRgb(95.046, 60.0874, 50.0));
}

TEST(LabColorTest, ColourToLabMatchesTheD65Reference)
{
    // sRGB white is L* 100 with neutral a*, b*; pure red is the textbook
    // (53.24, 80.09, 67.20). The four-digit matrix moves both by up to 0.03.
    const auto white = colorToLab(QColor(255, 255, 255));
    EXPECT_NEAR(white[0], 100.0, 1e-3);
    EXPECT_NEAR(white[1], 0.0, 0.05);
    EXPECT_NEAR(white[2], 0.0, 0.05);
    const auto red = colorToLab(QColor(255, 0, 0));
    EXPECT_NEAR(red[0], 53.24, 0.05);
    EXPECT_NEAR(red[1], 80.09, 0.05);
    EXPECT_NEAR(red[2], 67.20, 0.05);
    // A colour well inside the gamut goes there and back within one step of truncation.
    const auto lab = colorToLab(QColor(90, 140, 200));
    const QColor back = labToColor(lab[0], lab[1], lab[2]);
    EXPECT_NEAR(back.red(), 90, 1);
    EXPECT_NEAR(back.green(), 140, 1);
    EXPECT_NEAR(back.blue(), 200, 1);
}

TEST(LabColorTest, AgreesWithScikitImage)
{
    // skimage.color.rgb2lab and lab2rgb (scikit-image 0.19, D65), the colours
    // as 8-bit values / 255. The four-digit matrix keeps L*a*b* within 0.5;
    // the way back truncates, so a channel lies at most one below the
    // reference's.
    const struct
    {
        int r, g, b;
        double l, a, bb;
    } toLab[] = {{255, 0, 0, 53.2406, 80.0923, 67.2028},   {0, 255, 0, 87.7351, -86.1830, 83.1797},
                 {0, 0, 255, 32.2957, 79.1856, -107.8573}, {90, 140, 200, 57.1706, 0.7066, -36.1622},
                 {128, 128, 128, 53.5850, -0.0015, 0.0028}, {10, 200, 30, 70.5001, -70.5138, 64.9408},
                 {250, 230, 20, 90.3086, -11.3625, 87.5488}};
    for (const auto& c : toLab) {
        const auto lab = colorToLab(QColor(c.r, c.g, c.b));
        EXPECT_NEAR(lab[0], c.l, 0.5) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(lab[1], c.a, 0.5) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(lab[2], c.bb, 0.5) << c.r << "," << c.g << "," << c.b;
    }
    const struct
    {
        double l, a, b;
        double r, g, bl;
    } toRgb[] = {{50, 0, 0, 118.9137, 118.9127, 118.9178},
                 {60, 20, -30, 153.1160, 134.8547, 197.4690},
                 {30, -10, 15, 63.5374, 74.4399, 46.9544},
                 {75, 5, 40, 217.0254, 179.3482, 110.6464}};
    for (const auto& c : toRgb) {
        const QColor color = labToColor(c.l, c.a, c.b);
        const double got[] = {double(color.red()), double(color.green()), double(color.blue())};
        const double want[] = {c.r, c.g, c.bl};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GT(got[k], want[k] - 1.5) << c.l << " " << c.a << " " << c.b << " channel " << k;
            EXPECT_LT(got[k], want[k] + 0.5) << c.l << " " << c.a << " " << c.b << " channel " << k;
        }
    }
}

}  // namespace
}  // namespace tessaro
