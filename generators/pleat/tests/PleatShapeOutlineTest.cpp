#include "generators/pleat/PleatShapeOutline.h"

#include "generators/pleat/PleatGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessaro {
namespace {

// One pleat in metres: 8 mm high, 0.4 mm thick, radii 0.6 and 0.4 mm.
PleatShape basicShape(double openingAngle, double topLength)
{
    PleatShape s;
    s.layerThicknesses = {4e-4};
    s.thickness = 4e-4;
    s.height = 8e-3;
    s.bottomRadius = 6e-4;
    s.topRadius = 4e-4;
    s.topLength = topLength;
    s.openingAngle = openingAngle;
    s.voxelLength = 3e-5;
    return s;
}

double shoelaceArea(const std::vector<std::pair<double, double>>& points)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x0, y0] = points[i];
        const auto& [x1, y1] = points[(i + 1) % points.size()];
        twice += x0 * y1 - x1 * y0;
    }
    return std::abs(twice) / 2.0;
}

TEST(PleatShapeOutlineTest, BandSpansOnePeriodAndTheHeightWithTheAreaOfThicknessTimesLength)
{
    struct Case
    {
        double openingAngle, topLength;
    };
    for (const Case c : {Case{1e-5, 0.0}, Case{1e-5, 5e-4}, Case{10.0, 5e-4}, Case{40.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.openingAngle << " degrees, top length " << c.topLength);
        const PleatShape s = basicShape(c.openingAngle, c.topLength);
        const auto outline = computeShapeOutline(s, 1.0);
        // 20 points per part: 2 (20 + 21 + 20 + 20 + 20) - 1 profile points, twice.
        ASSERT_EQ(outline.size(), 2u * 201u);
        const double width = s.voxelCountX() * s.voxelLength;
        const std::size_t n = outline.size() / 2;
        EXPECT_EQ(outline[n - 1], std::make_pair(width, 0.0));
        EXPECT_EQ(outline[n], std::make_pair(width, s.thickness));

        double minX = 1.0, maxX = -1.0, minY = 1.0, maxY = -1.0;
        for (const auto& [x, y] : outline) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The period is rounded to whole voxels: the ends are off by at most half a voxel.
        EXPECT_NEAR(minX, 0.0, s.voxelLength / 2.0 + 1e-12);
        EXPECT_NEAR(maxX, width, s.voxelLength / 2.0 + 1e-12);
        EXPECT_NEAR(minY, 0.0, 1e-15);
        EXPECT_NEAR(maxY, s.height, 1e-12);

        // One pleat: the inflow face rises to a single top and falls again.
        int tops = 0;
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (outline[i].second > outline[i - 1].second && outline[i].second >= outline[i + 1].second)
                ++tops;
        EXPECT_EQ(tops, 1);

        // An offset band of a curve whose bends sum to zero has the area t
        // times the length: 2L + 2K + (R1 + R2)(pi - 2f) for the middle line.
        const double f = s.halfAngle();
        const double a = s.topRadius - s.thickness / 2.0, b = s.bottomRadius + s.thickness / 2.0;
        const double flank = (s.height - s.thickness - (1.0 - std::sin(f)) * (a + b)) / std::cos(f);
        const double length = 2.0 * s.topLength + 2.0 * flank + (a + b) * (M_PI - 2.0 * f);
        // Cut to the domain width, which differs from the period by under half a voxel at each end.
        EXPECT_NEAR(shoelaceArea(outline), s.thickness * length, s.thickness * (2e-3 * length + s.voxelLength));
    }
}

TEST(PleatShapeOutlineTest, UnitFactorScalesTheOutlineWithoutChangingItsShape)
{
    const PleatShape s = basicShape(10.0, 5e-4);
    const auto metres = computeShapeOutline(s, 1.0);
    const auto micrometres = computeShapeOutline(s, 1e6);
    ASSERT_EQ(metres.size(), micrometres.size());
    for (std::size_t i = 0; i < metres.size(); ++i) {
        EXPECT_NEAR(micrometres[i].first, metres[i].first * 1e6, 1e-9) << i;
        EXPECT_NEAR(micrometres[i].second, metres[i].second * 1e6, 1e-9) << i;
    }
}

TEST(PleatShapeOutlineTest, ShapesThatCannotFormAPleatAreNotDrawable)
{
    struct Case
    {
        const char* label;
        void (*change)(PleatShape&);
        bool drawable;
    };
    const Case cases[] = {
        {"the basic shape", [](PleatShape&) {}, true},
        {"a negative layer", [](PleatShape& s) { s.layerThicknesses = {5e-4, -1e-4}; }, false},
        {"top radius below half the thickness", [](PleatShape& s) { s.topRadius = 1.9e-4; }, false},
        {"top radius of exactly half the thickness", [](PleatShape& s) { s.topRadius = 2e-4; }, true},
        {"bottom radius below half the thickness", [](PleatShape& s) { s.bottomRadius = 1.9e-4; }, false},
        {"opening angle 90", [](PleatShape& s) { s.openingAngle = 90.0; }, true},
        {"opening angle above 90", [](PleatShape& s) { s.openingAngle = 90.5; }, false},
        {"opening angle -20", [](PleatShape& s) { s.openingAngle = -20.0; }, true},
        {"opening angle below -20", [](PleatShape& s) { s.openingAngle = -20.5; }, false},
        {"height equal to radii and thickness", [](PleatShape& s) { s.height = 1.4e-3; }, false},
        {"height just above radii and thickness", [](PleatShape& s) { s.height = 1.41e-3; }, true},
    };
    for (const Case& c : cases) {
        PleatShape s = basicShape(10.0, 0.0);
        c.change(s);
        EXPECT_EQ(isPleatShapeDrawable(s), c.drawable) << c.label;
    }
}

TEST(PleatShapeOutlineTest, PeriodIsTheVoxelCountBeforeRounding)
{
    const double f = 5.0 * M_PI / 180.0;
    const double period = pleatPeriod(8e-3, 4e-4, 2e-4, 8e-4, f, 5e-4);
    // Near-vertical flanks: twice the two radii and the top length, plus
    // the flank's lean of about 2 f H.
    EXPECT_NEAR(pleatPeriod(8e-3, 4e-4, 2e-4, 8e-4, 1e-7, 5e-4), 2.0 * (1e-3 + 5e-4), 2e-9);
    EXPECT_EQ(computePleatNX(8e-3, 4e-4, 3e-5, 2e-4, 8e-4, f, 5e-4), std::lround(period / 3e-5));
}

}  // namespace
}  // namespace tessaro
