/*
 * Checks how chains of fibre segments are coarsened by merging neighbouring segments at joints
 * that the length, angle and torsion criteria in force let go. Most tests pass a fibre to
 * TadGeometry, call coarsenFibers and look at the segments left; others call coarsen on the fibre
 * itself to inspect the merged segment's profile, end type and end plane.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;

std::unique_ptr<CurvedFiberTAD> curved(const std::vector<V>& points)
{
    auto f = std::make_unique<CurvedFiberTAD>(2, 2, std::make_unique<CircularFiberProfile>(0.4));
    // Consecutive points share a joint, so n points give n - 1 segments. Writing i + 1 < size
    // keeps an empty list from wrapping around in the unsigned subtraction.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        f->addSegment(points[i], points[i + 1]);
    return f;
}

std::unique_ptr<GeneralFiberTAD> general(const std::vector<V>& points)
{
    // Unlike the curved fibre, this type takes a profile for each segment, which is what gives the
    // torsion criterion something to compare.
    auto f = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.4));
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        f->addSegment(points[i], points[i + 1], std::make_unique<CircularFiberProfile>(0.4));
    return f;
}

// Four segments of length 2 with no bend between them.
const std::vector<V> straightLine = {V(1, 5, 5), V(3, 5, 5), V(5, 5, 5), V(7, 5, 5), V(9, 5, 5)};
// Bends of 90 degrees; the middle segment is short.
const std::vector<V> zigzag = {V(1, 1, 5), V(4, 1, 5), V(4, 1.5, 5), V(7, 1.5, 5)};

// Three switches and the thresholds l, a and t that belong to them, in the order coarsenFibers
// takes them. The two angles are in degrees. A threshold has no effect while its switch is off, as
// the case "allOff" shows.
struct Settings
{
    bool length, angle, torsion;
    double l, a, t;
};

int segmentsAfter(std::unique_ptr<BaseTAD> fibre, const Settings& s)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::move(fibre));
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {false, false, false});
    TadGeometry g(d, {1}, list);
    g.coarsenFibers(s.length, s.angle, s.torsion, s.l, s.a, s.t);
    // The cast to a reference throws if the object is not a fibre chain, so a wrong type cannot
    // pass as a number.
    return dynamic_cast<const FiberChainTAD&>(*g.objects[0]).numberOfSegments();
}

TEST(FibreCoarsening, MergesTheJointsEveryCriterionInForceLetsGo)
{
    // The zigzag has segments of length 3, 0.5 and 3. A length threshold of 1 merges the short one
    // into a neighbour and leaves 2; with 0.4 none is short enough and all 3 stay. Torsion alone
    // merges nothing on a curved fibre, but it lets every joint of a general fibre with round
    // profiles go, since these have no orientation that could twist.
    const struct
    {
        const char* name;
        // A function and not a finished fibre, because segmentsAfter takes ownership of what it is
        // given.
        std::function<std::unique_ptr<BaseTAD>()> make;
        Settings settings;
        int segments;
    } cases[] = {
        {"allOff", [] { return curved(straightLine); }, {false, false, false, 1, 1, 1}, 4},
        {"collinear", [] { return curved(straightLine); }, {false, true, false, 0, 1, 0}, 1},
        {"shortMiddle", [] { return curved(zigzag); }, {true, false, false, 1, 0, 0}, 2},
        {"allLong", [] { return curved(zigzag); }, {true, false, false, 0.4, 0, 0}, 3},
        // A bend of 90 degrees stays under a 45 degree threshold, whatever the length.
        {"bothInForce", [] { return curved(zigzag); }, {true, true, false, 1, 45, 0}, 3},
        {"torsionOnCurved", [] { return curved(straightLine); }, {false, false, true, 0, 0, 10}, 4},
        {"torsionOnRoundGeneral", [] { return general(zigzag); }, {false, false, true, 0, 0, 10}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentsAfter(c.make(), c.settings), c.segments) << c.name;
}

// Two collinear segments along x whose rectangular cross-section twists by 30
// degrees about the axis from the first segment's start to the second's end.
std::unique_ptr<GeneralFiberTAD> twisted()
{
    // 30 degrees in radians. The turned direction (0, 0.866, 0.5) stays perpendicular to the x
    // axis, along which the fibre runs.
    const double a = std::numbers::pi / 6;
    const V up(0, 1, 0), turned(0, std::cos(a), std::sin(a));
    auto f = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<RectangularFiberProfile>(0.4, 0.8, up));
    f->addSegment(V(1, 5, 5), V(4, 5, 5), std::make_unique<RectangularFiberProfile>(0.4, 0.8, 0.4, 0.8, up, up));
    f->addSegment(V(4, 5, 5), V(7, 5, 5),
                  std::make_unique<RectangularFiberProfile>(0.4, 0.8, 0.4, 0.8, up, turned));
    return f;
}

TEST(FibreCoarsening, TwistOfOrientedProfilesKeepsJointsAtOrAboveTheThreshold)
{
    // The thresholds 29 and 31 lie on either side of the 30 degree twist: the first keeps the
    // joint, the second lets it go.
    EXPECT_EQ(segmentsAfter(twisted(), {false, false, true, 0, 0, 29}), 2);
    EXPECT_EQ(segmentsAfter(twisted(), {false, false, true, 0, 0, 31}), 1);

    // The merged segment turns from the first start orientation to the last end one.
    auto fibre = twisted();
    // Here the thresholds come first and the switches after them, the reverse of coarsenFibers.
    ASSERT_TRUE(fibre->coarsen(0, 0, 31, false, false, true));
    ASSERT_EQ(fibre->numberOfSegments(), 1);
    const FiberProfile& profile = fibre->segment(0).profile();
    EXPECT_NEAR(profile.perpendicular1().y, 1.0, 1e-12);
    EXPECT_NEAR(profile.perpendicular2().y, std::cos(std::numbers::pi / 6), 1e-12);
    EXPECT_NEAR(profile.perpendicular2().z, 0.5, 1e-12);
    // The merged segment reaches to the end of the second one, not to the old joint at x = 4.
    EXPECT_DOUBLE_EQ(fibre->segment(0).getEndPoint().x, 7.0);
}

TEST(FibreCoarsening, KeepsTheCourseAndLeavesOtherObjects)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(curved(straightLine));
    list.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1));
    list.push_back(std::make_unique<FiniteFiberTAD>(V(1, 1, 1), V(8, 1, 1), 0, 0,
                                                    std::make_unique<CircularFiberProfile>(0.5)));
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {false, false, false});
    TadGeometry g(d, {1, 2, 3}, list);
    // All criteria are on with generous limits: the whole fibre is only 8 long and has no bend.
    // The torsion switch, which merges nothing on a curved fibre by itself, does not block the
    // merging either.
    g.coarsenFibers(true, true, true, 100, 10, 10);
    const auto& fibre = dynamic_cast<const FiberChainTAD&>(*g.objects[0]);
    ASSERT_EQ(fibre.numberOfSegments(), 1);
    EXPECT_DOUBLE_EQ(fibre.segment(0).getStartPoint().x, 1.0);
    EXPECT_DOUBLE_EQ(fibre.segment(0).getEndPoint().x, 9.0);
    // The end type given when the fibre was built must survive the merging.
    EXPECT_EQ(fibre.endType2(), 2);
    EXPECT_EQ(g.objects[1]->typeName(), QStringLiteral("Sphere"));
    EXPECT_DOUBLE_EQ(dynamic_cast<const FiniteFiberTAD&>(*g.objects[2]).getEndPoint().x, 8.0);
    // Merging removes segments, not objects, so there is still one material ID for each of the
    // three objects.
    EXPECT_EQ(g.materialIds, (std::vector<int>{1, 2, 3}));
}

// The merged last segment carries the fibre's second end: its end type, or,
// for a cut end, the fibre's end plane in place of the old joint plane.
TEST(FibreCoarsening, MergedLastSegmentTakesOverTheFibresSecondEnd)
{
    auto rounded = curved(straightLine);
    // Repeats until a call reports that nothing was merged, so the test does not depend on how
    // many joints one call removes.
    while (rounded->coarsen(0, 1, false, true)) {
    }
    ASSERT_EQ(rounded->numberOfSegments(), 1);
    EXPECT_EQ(rounded->segment(0).endType2(), 2);

    const V tilted = V(1, 1, 0).normalized();
    auto cut = std::make_unique<GeneralFiberTAD>(1, 1, std::make_unique<CircularFiberProfile>(0.4));
    for (std::size_t i = 0; i + 1 < straightLine.size(); ++i)
        cut->addSegment(straightLine[i], straightLine[i + 1], std::make_unique<CircularFiberProfile>(0.4));
    // Set once all segments exist, so that the plane reaches the one that ends the fibre.
    cut->setCuttingPlane2(tilted);
    // Read before the coarsening replaces this segment. Taking the value from the segment and not
    // from tilted keeps the check valid whatever form the segment stores the plane in.
    const V expected = cut->segment(cut->numberOfSegments() - 1).getCuttingPlane2();
    while (cut->coarsen(0, 1, 0, false, true, false)) {
    }
    ASSERT_EQ(cut->numberOfSegments(), 1);
    EXPECT_EQ(cut->segment(0).endType2(), 1);
    const V plane = cut->segment(0).getCuttingPlane2();
    EXPECT_NEAR(plane.x, expected.x, 1e-12);
    EXPECT_NEAR(plane.y, expected.y, 1e-12);
    EXPECT_NEAR(plane.z, expected.z, 1e-12);
}

}  // namespace
}  // namespace tessaro
