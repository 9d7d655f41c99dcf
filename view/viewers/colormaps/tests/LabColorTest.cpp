#include "view/viewers/colormaps/LabColor.h"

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

}  // namespace
}  // namespace tessaro
