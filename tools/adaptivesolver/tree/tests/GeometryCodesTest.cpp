/*
 * Checks box splitting, octant sets, packed face states, number joining and layer positions
 * against worked values. The set literals read from the highest bit down, so the rightmost
 * character is x in an AxisSet and octant 0 in an OctantSet. The face setters here count faces
 * from 0, and face f owns the ten bits starting at 10 * f.
 */
#include "tools/adaptivesolver/tree/GeometryCodes.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::Ramix {
namespace {

Box box(const char* text) { return fromString<Box>(text); }

TEST(GeometryCodesTest, AxisSetsFollowTheExtents)
{
    EXPECT_EQ(box("(0,0,0)(1,2,5)").splittableAxes(1), AxisSet("110"));
    EXPECT_EQ(box("(0,0,0)(1,1,1)").splittableAxes(1), AxisSet("000"));
    // The limit is 1 << (6 - n) and the comparison is strict: n = 6 compares with 1, and n = 0
    // with 64, which 65 exceeds and 64 does not.
    EXPECT_EQ(box("(0,0,0)(1,2,1)").axesLongerThanPower(6), AxisSet("010"));
    EXPECT_EQ(box("(0,0,0)(64,65,1)").axesLongerThanPower(0), AxisSet("010"));
    // The shift count wraps modulo 32: n = 7 compares against 1 << 31.
    EXPECT_EQ(box("(0,0,0)(2,2,2)").axesLongerThanPower(7), AxisSet("111"));
}

TEST(GeometryCodesTest, HalvesAndSidesUseTheFlooredMidpoint)
{
    struct Case {
        const char* box;
        DirectionTriple direction;
        const char* half;
    };
    // Flooring matters below zero: the midpoint of -3 and 0 is -2, where truncation would give -1.
    // A zero component keeps that axis whole.
    const Case cases[] = {
        {"(0,0,2)(5,4,3)", {-1, 1, 0, 0}, "(0,2,2)(2,4,3)"},
        {"(-3,0,0)(0,2,2)", {-1, 0, 0, 0}, "(-3,0,0)(-2,2,2)"},
        {"(-3,0,0)(0,2,2)", {1, 1, 1, 0}, "(-2,1,1)(0,2,2)"},
        {"(0,0,0)(8,8,8)", {0, 0, 0, 0}, "(0,0,0)(8,8,8)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toString(box(c.box).half(c.direction)), c.half) << c.box;
    }
    const Box domain = box("(0,0,0)(8,8,8)");
    // Midpoints at lower, upper and inside on x, y, z.
    EXPECT_EQ(domain.sideOf(box("(-1,8,2)(1,8,6)")), (DirectionTriple{1, -1, 0, 0}));
    // The sign points from the box back toward the domain: midpoint x = -3 gives 1, y = 13 gives
    // -1. A midpoint exactly on a bound counts as outside, as the case above shows.
    EXPECT_EQ(domain.sideOf(box("(-4,12,0)(-2,14,8)")), (DirectionTriple{1, -1, 0, 0}));
}

TEST(GeometryCodesTest, OctantsTowardADirection)
{
    struct Case {
        DirectionTriple direction;
        const char* set;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "11111111"}, {{1, 0, 0, 0}, "10101010"}, {{1, 1, 1, 0}, "10000000"}, {{-1, 0, -1, 0}, "00000101"}};
    for (const Case& c : cases) {
        OctantSet set;
        // Only octants matching each nonzero component are written: (-1, 0, -1) selects 0 and 2,
        // leaving y free. The second half clears the same octants from a full set, so the rest
        // must stay untouched.
        setOctantsToward(set, c.direction, true);
        EXPECT_EQ(set, OctantSet(c.set));
        OctantSet all;
        all.set();
        setOctantsToward(all, c.direction, false);
        EXPECT_EQ(all, ~OctantSet(c.set));
    }
}

TEST(GeometryCodesTest, FaceStateSettersRewriteOneGroup)
{
    FaceStateCode code = 0;
    setFaceEdgeStates(code, 1);
    // Fields 1 to 4 become 2 and field 0 becomes 0, which is 0x2A8 shifted by 10. The edge setter
    // thus overwrites field 0 as well.
    EXPECT_EQ(code, 0xAA000u);
    code = 0;
    setFaceAllStates(code, 0);
    EXPECT_EQ(code, 0x2AAu);
    // A group of all 3s keeps no stray 1 bit; the neighbouring groups stay.
    const FaceStateCode full = (FaceStateCode(1) << 60) - 1;
    code = full;
    setFaceEdgeStates(code, 2);
    // The casts widen the constants before shifting; a plain int cannot be shifted this far for
    // the higher groups.
    EXPECT_EQ(code, (full & ~(FaceStateCode(0x3ff) << 20)) | (FaceStateCode(0x2A8) << 20));
    code = full;
    setFaceAllStates(code, 5);
    EXPECT_EQ(code, (full & ~(FaceStateCode(0x3ff) << 50)) | (FaceStateCode(0x2AA) << 50));
}

TEST(GeometryCodesTest, JoinsDoublesWithCommas)
{
    EXPECT_EQ(joinDoubles({}), "");
    EXPECT_EQ(joinDoubles({2.5}), "2.5");
    EXPECT_EQ(joinDoubles({0.5, 0.5, 0.5}), "0.5,0.5,0.5");
    // Six significant digits are kept, so the text does not restore the exact value.
    EXPECT_EQ(joinDoubles({0.1234567, 1e-5}), "0.123457,1e-05");
}

TEST(GeometryCodesTest, LayerMidpointsWeightedByOneMinusTheValue)
{
    struct Case {
        std::vector<double> values;
        std::vector<double> positions;
    };
    // Each position is the sum of the weights before it plus half its own, divided by the total.
    // Values {0.5, 0} weigh 0.5 and 1: 0.25 / 1.5 = 1/6 and 1 / 1.5 = 2/3.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0.125, 0.375, 0.625, 0.875}},
        {{0.5, 0}, {1.0 / 6, 2.0 / 3}},
        {{}, {}},
        // A value above 1 weighs negatively: positions leave [0, 1].
        {{1.5, 0}, {-0.5, 0.0}},
    };
    for (const Case& c : cases) {
        ParallelReduction r;
        r.values = c.values;
        r.toMidpointPositions();
        // Asserted, not expected, so that a size mismatch ends the test before the loop indexes
        // positions.
        ASSERT_EQ(r.values.size(), c.positions.size());
        for (std::size_t k = 0; k < r.values.size(); ++k) {
            EXPECT_DOUBLE_EQ(r.values[k], c.positions[k]) << c.values.size() << " " << k;
        }
    }
    ParallelReduction negative;
    negative.values = {2, 0};
    negative.toMidpointPositions();
    // Weights (-1, 1), sum 0: both positions divide by zero.
    EXPECT_FALSE(std::isfinite(negative.values[0]));
    ParallelReduction closed;
    closed.values = {1, 1};
    closed.toMidpointPositions();
    // Both weights are 0, so each position is 0 / 0.
    EXPECT_TRUE(std::isnan(closed.values[0]) && std::isnan(closed.values[1]));
}

}  // namespace
}  // namespace tessaro::Ramix
