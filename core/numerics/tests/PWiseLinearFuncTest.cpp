/*
 * Covers PWiseLinearFunc, a table of (x, y) pairs joined by straight lines, for scalar values and
 * for fixed-size arrays. The tests build a table, then check evaluation, end points, the derived
 * functions from integrate, inverse and refine, and the exchange with a SettingsMap. Input that
 * cannot be handled gives a zero value or an empty function plus a message on standard error, so
 * results and captured text are checked together.
 */
#include "core/numerics/PWiseLinearFunc.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace tessaro {
namespace {

using Func = PWiseLinearFunc<double>;
using Triple = std::array<double, 3>;

// Inside this namespace the name hides the C library function nan for unqualified use.
const double nan = std::numeric_limits<double>::quiet_NaN();

Func makeFunc(const Func::Table& table)
{
    return Func(table);
}

TEST(PWiseLinearFuncTest, InterpolatesInsideItsSegments)
{
    const Func f = makeFunc({{0.0, 1.0}, {2.0, 5.0}, {3.0, 2.0}});
    struct Case {
        double x;
        double expected;
    };
    // Hand-computed on the lines y = 1 + 2x and y = 5 - 3(x - 2).
    const Case cases[] = {{0.0, 1.0}, {0.5, 2.0}, {1.0, 3.0}, {2.0, 5.0}, {2.5, 3.5}, {3.0, 2.0}};
    for (const Case& c : cases) {
        // GoogleTest allows one standard error capture at a time, so each must be fetched before
        // the next begins. The empty text matters at 0 and 3: both ends belong to the range.
        testing::internal::CaptureStderr();
        EXPECT_DOUBLE_EQ(f.get(c.x), c.expected) << "x = " << c.x;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "x = " << c.x;
    }
}

TEST(PWiseLinearFuncTest, FirstSegmentReachingRepeatedXWins)
{
    const Func step = makeFunc({{0.0, 0.0}, {1.0, 1.0}, {1.0, 5.0}, {2.0, 6.0}});
    EXPECT_DOUBLE_EQ(step.get(1.0), 1.0);
    EXPECT_DOUBLE_EQ(step.get(1.5), 5.5);

    // A leading pair with equal x gives its start value, not 0/0.
    const Func leading = makeFunc({{0.0, 2.0}, {0.0, 4.0}, {1.0, 6.0}});
    EXPECT_DOUBLE_EQ(leading.get(0.0), 2.0);
    // Halfway from (0, 4) to (1, 6): the later of the two pairs at x = 0 starts this segment.
    EXPECT_DOUBLE_EQ(leading.get(0.5), 5.0);
}

TEST(PWiseLinearFuncTest, RefusesArgumentsItCannotEvaluate)
{
    const std::string range = "PWiseLinearFunc::get(): x-value out of range!\n";
    const std::string count = "PWiseLinearFunc::get(): need atleast 2 xy-pairs in table!\n";
    struct Case {
        Func f;
        double x;
        std::string message;
    };
    const Func two = makeFunc({{1.0, 10.0}, {2.0, 20.0}});
    // nextafter gives the closest double outside [1, 2], so the range is enforced without any
    // margin. A single pair is refused even at its own x, as there is no segment to evaluate.
    const Case cases[] = {
        {two, std::nextafter(1.0, 0.0), range},
        {two, std::nextafter(2.0, 3.0), range},
        {two, nan, range},
        {Func(), 1.0, count},
        {makeFunc({{1.0, 10.0}}), 1.0, count},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.f.get(c.x), 0.0) << "x = " << c.x;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << "x = " << c.x;
    }
}

TEST(PWiseLinearFuncTest, InterpolatesGroupsComponentByComponent)
{
    const PWiseLinearFunc<Triple> f({{10.0, {1.0, 1.0, 1.0}}, {30.0, {3.0, 5.0, 7.0}}});
    // 20 lies halfway between 10 and 30, so each component is the mean of its two end values: 2,
    // 3, 4.
    EXPECT_EQ(f.get(20.0), (Triple{2.0, 3.0, 4.0}));
    EXPECT_EQ(f.get(30.0), (Triple{3.0, 5.0, 7.0}));

    using Pair = std::array<double, 2>;
    const PWiseLinearFunc<Pair> g({{0.0, {1000.0, 0.001}}, {50.0, {990.0, 0.0005}}});
    const Pair mid = g.get(25.0);
    EXPECT_DOUBLE_EQ(mid[0], 995.0);
    EXPECT_DOUBLE_EQ(mid[1], 0.00075);

    testing::internal::CaptureStderr();
    EXPECT_EQ(f.get(40.0), (Triple{0.0, 0.0, 0.0}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PWiseLinearFunc::get(): x-value out of range!\n");
}

TEST(PWiseLinearFuncTest, EndPointsOfEmptyListHaveNaNAbscissa)
{
    Func f;
    // An empty list has no end point to return, and a NaN abscissa marks this. Callers have to
    // test with isnan, since NaN equals nothing.
    EXPECT_TRUE(std::isnan(f.firstPoint().first));
    EXPECT_TRUE(std::isnan(f.lastPoint().first));
    f.append(1.0, 2.0);
    f.append(3.0, 4.0);
    EXPECT_EQ(f.firstPoint(), Func::Point(1.0, 2.0));
    EXPECT_EQ(f.lastPoint(), Func::Point(3.0, 4.0));
    EXPECT_EQ(f.getTable(), (Func::Table{{1.0, 2.0}, {3.0, 4.0}}));
    f.clear();
    EXPECT_EQ(f.size(), 0u);
}

// The result keeps the knots, starts at 0 and adds the trapezoid area of each segment. It is exact
// at the knots; between them it is again a straight line, even where the true integral is curved.
TEST(PWiseLinearFuncTest, IntegrateGivesRunningIntegral)
{
    EXPECT_EQ(makeFunc({{0.0, 1.0}, {2.0, 1.0}}).integrate().getTable(), (Func::Table{{0.0, 0.0}, {2.0, 2.0}}));
    // A triangle of height 2 over [0, 3] with its apex at 1: areas 1 and 2.
    EXPECT_EQ(makeFunc({{0.0, 0.0}, {1.0, 2.0}, {3.0, 0.0}}).integrate().getTable(),
              (Func::Table{{0.0, 0.0}, {1.0, 1.0}, {3.0, 3.0}}));

    testing::internal::CaptureStderr();
    EXPECT_EQ(makeFunc({{0.0, 1.0}}).integrate().size(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PWiseLinearFunc::integrate(): need atleast 2 xy-pairs in table!\n");
}

TEST(PWiseLinearFuncTest, InverseExchangesAxesOfGrowingFunction)
{
    const Func integral = makeFunc({{0.0, 1.0}, {2.0, 1.0}}).integrate();
    EXPECT_EQ(integral.inverse().getTable(), (Func::Table{{0.0, 0.0}, {2.0, 2.0}}));
    // A flat piece is accepted and turns into two pairs with the same x, here 1. A falling piece,
    // as in the check below, is refused with an empty result.
    EXPECT_EQ(makeFunc({{0.0, 1.0}, {1.0, 1.0}, {2.0, 3.0}}).inverse().getTable(),
              (Func::Table{{1.0, 0.0}, {1.0, 1.0}, {3.0, 2.0}}));

    testing::internal::CaptureStderr();
    EXPECT_EQ(makeFunc({{0.0, 0.0}, {1.0, 2.0}, {2.0, 1.0}}).inverse().size(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PWiseLinearFunc::inverse(): not monotonical growing function!\n");
}

TEST(PWiseLinearFuncTest, RefineAddsKnotsWithoutChangingValues)
{
    const Func f = makeFunc({{0.0, 0.0}, {1.0, 2.0}, {3.0, -2.0}});
    const Func fine = f.refine(50);
    // Each of the two segments is cut into 50 parts: 2 * 50 + 1 = 101 points, with the shared knot
    // counted once.
    ASSERT_EQ(fine.size(), 101u);
    EXPECT_EQ(fine.firstPoint(), f.firstPoint());
    EXPECT_EQ(fine.lastPoint(), f.lastPoint());
    for (const Func::Point& p : fine.getTable())
        EXPECT_NEAR(p.second, f.get(p.first), 1e-12) << "x = " << p.first;
    EXPECT_NEAR(fine.getTable()[25].first, 0.5, 1e-15);
    // Index 75 is the 25th point after the knot at index 50, hence 1 + 2 * 25 / 50 = 2. The step
    // belongs to the segment, not to the whole range.
    EXPECT_NEAR(fine.getTable()[75].first, 2.0, 1e-15);

    EXPECT_EQ(makeFunc({{0.0, 1.0}, {2.0, 3.0}}).refine(50).size(), 51u);
    EXPECT_EQ(f.refine(0).getTable(), f.getTable());
    EXPECT_EQ(Func().refine(4).size(), 0u);
}

TEST(PWiseLinearFuncTest, ReadsAndWritesValueLists)
{
    SettingsMap map;
    map.push(QStringLiteral("DensityFunction"));
    makeFunc({{0.0, 1.5}, {2.5, -3.0}}).write(map);
    EXPECT_EQ(map.getString(QStringLiteral("XValues")), QStringLiteral("0,2.5"));
    EXPECT_EQ(map.getString(QStringLiteral("YValues")), QStringLiteral("1.5,-3"));

    // Starts with a pair of its own to show that read replaces the table instead of appending to
    // it.
    Func back = makeFunc({{9.0, 9.0}});
    back.read(map);
    EXPECT_EQ(back.getTable(), (Func::Table{{0.0, 1.5}, {2.5, -3.0}}));

    // An empty function is written as the word NONE, which replaces the earlier list and reads
    // back as an empty table.
    Func().write(map);
    EXPECT_EQ(map.getString(QStringLiteral("XValues")), QStringLiteral("NONE"));
    back.read(map);
    EXPECT_EQ(back.size(), 0u);

    // With three x-values and two y-values, the pairs stop at the shorter list. The surplus 3 is
    // dropped and no error is recorded in the map.
    map.put(QStringLiteral("XValues"), QStringLiteral("1,2,3"), QString());
    map.put(QStringLiteral("YValues"), QStringLiteral("4,5"), QString());
    back.read(map);
    EXPECT_EQ(back.getTable(), (Func::Table{{1.0, 4.0}, {2.0, 5.0}}));
    EXPECT_FALSE(map.hasError());
}

}  // namespace
}  // namespace tessaro
