#include "tools/generators/airway/AirwayGrowth.h"
#include "tools/generators/airway/BronviaRun.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

namespace tessaro::airway {
namespace {

AirwayParameters deck(double threshold, double minimum, double exponent = 3.0)
{
    AirwayParameters p;
    p.threshold = threshold;
    p.accuracy = 8;
    p.minimum = minimum;
    p.exclusion = 2.0;
    p.exponent = exponent;
    p.childLength = 3.0;
    p.rightLength = 2.0;
    p.leftLength = 0.5;
    return p;
}

bool same(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(AirwayGrowthTest, StartsWithTheTracheaAndKeepsTheDiameterLaw)
{
    for (const double n : {3.0, 2.7}) {
        SCOPED_TRACE(n);
        std::vector<Segment> segments;
        const std::size_t count = growAirways(deck(0.05, 0.1, n), segments);
        ASSERT_EQ(count, segments.size());
        ASSERT_GT(count, 100u);
        EXPECT_TRUE(same(segments[0].start, {0.0, -1.35, 0.0}));
        EXPECT_TRUE(same(segments[0].end, {0.0, 0.0, -9.3}));
        EXPECT_EQ(segments[0].diameter, 1.7999999999999998);
        // At every branch point the daughters come in pairs and sum d^n is
        // conserved, d^n = dA^n + dB^n (points are grouped, since a parent
        // of zero length shares its point with its own parent).
        using Key = std::tuple<double, double, double>;
        std::map<Key, std::pair<int, double>> parentsAt;
        for (std::size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            if (same(s.start, s.end))
                continue;
            auto& entry = parentsAt[Key(s.end.x, s.end.y, s.end.z)];
            ++entry.first;
            entry.second += std::pow(s.diameter, n);
        }
        std::map<Key, std::pair<int, double>> daughtersAt;
        for (std::size_t i = 1; i < count; ++i) {
            const Segment& s = segments[i];
            auto& entry = daughtersAt[Key(s.start.x, s.start.y, s.start.z)];
            ++entry.first;
            entry.second += std::pow(s.diameter, n);
        }
        int parents = 0;
        for (const auto& [point, daughters] : daughtersAt) {
            const auto found = parentsAt.find(point);
            ASSERT_NE(found, parentsAt.end());
            // A fixed-table daughter whose region estimate gives no share
            // still divides: its zero-diameter tube and its daughters start
            // at the same point.
            EXPECT_EQ(daughters.first % 2, 0);
            EXPECT_GE(daughters.first, 2 * found->second.first);
            EXPECT_NEAR(daughters.second, found->second.second, 1e-12 * found->second.second);
            parents += found->second.first;
        }
        EXPECT_GT(parents, 50);
    }
}

TEST(AirwayGrowthTest, FixedGenerationsGrowInFullWhateverTheGeneralRulesSay)
{
    // 32 table daughters below the trachea; each of the 17 of them whose id
    // leaves the table gets two daughters that end at once, either by their
    // flow (threshold above every flow) or because no plane may split their
    // region (Minimum 0.5).
    for (const auto& p : {deck(1e9, 0.1), deck(0.05, 0.5)}) {
        std::vector<Segment> segments;
        EXPECT_EQ(growAirways(p, segments), 1u + 32u + 34u);
    }
}

TEST(AirwayGrowthTest, IsDeterministic)
{
    std::vector<Segment> a;
    std::vector<Segment> b;
    growAirways(deck(0.1, 0.1), a);
    growAirways(deck(0.1, 0.1), b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(same(a[i].start, b[i].start) && same(a[i].end, b[i].end)) << i;
        ASSERT_EQ(a[i].diameter, b[i].diameter);
    }
}

TEST(AirwayGrowthTest, LungDomainLeavesOutTheMiddleAndTheBottom)
{
    for (const Point& q : {Point{0.0, 0.0, -10.0}, Point{1.4, 0.0, -10.0}, Point{5.0, 0.0, -34.6},
                           Point{5.0, 0.0, 1.0}})
        EXPECT_FALSE(inLungDomain(q));
    // Flipping a surface exchanges the sides of points off its planes.
    DividingSurface s;
    s.n1 = {1.0, 0.0, 0.0};
    s.n2 = {0.0, 1.0, 0.0};
    s.mode = 1;
    for (const Point& q : {Point{1, 1, 0}, Point{-1, 1, 0}, Point{1, -1, 0}, Point{-1, -1, 0}})
        EXPECT_NE(s.satisfies(q), s.flipped().satisfies(q));
}

// Each candidate's share is a volume estimate; the loose band reuses the
// shares the strict band has already estimated.
TEST(AirwayGrowthTest, SurfaceScanEstimatesEachCandidateAtMostOnce)
{
    struct Case
    {
        const char* name;
        std::map<int, double> shares; // others 0.05, outside both bands
        int chosen;
        int estimates;
    };
    const Case cases[] = {
        {"first candidate strict", {{0, 0.5}}, 0, 1},
        {"later candidate strict", {{1, 0.15}, {4, 0.4}}, 4, 5},
        {"loose band only", {{3, 0.15}, {7, 0.85}}, 3, 21},
        {"none", {}, -1, 21},
    };
    for (const Case& c : cases) {
        std::map<int, int> asked;
        const int chosen = chooseDividingPlane(0.1, [&](int i) {
            ++asked[i];
            const auto it = c.shares.find(i);
            return it == c.shares.end() ? 0.05 : it->second;
        });
        EXPECT_EQ(chosen, c.chosen) << c.name;
        int estimates = 0;
        for (const auto& [i, n] : asked) {
            EXPECT_EQ(n, 1) << c.name << ": candidate " << i;
            estimates += n;
        }
        EXPECT_EQ(estimates, c.estimates) << c.name;
    }
}

TEST(AirwayGrowthTest, WorldBoxTruncatesAsTheFileReadersExpect)
{
    // Extent 190 scaled units with no radius: (190 + 10) / 1e-5 * 0.0003 is
    // 5999.999999999998 in double precision.
    std::vector<Segment> segments = {{{-37.4 / 30.0, 0.0, 0.0}, {(190.0 - 37.4) / 30.0, 0.0, 0.0}, 0.0}};
    const WorldBox box = computeWorldBox(segments, 1, 1e-5);
    EXPECT_EQ(box.nx, 5999);
    EXPECT_EQ(box.minX, -37);
    EXPECT_EQ(box.maxR, 0);

    // With a radius of 2 scaled units the offset is 37 + 2 + 1 and the
    // smallest x written is (2 + 1 - 0.4) * 0.0003.
    segments[0].diameter = 4.0 / 30.0;
    const WorldBox wide = computeWorldBox(segments, 1, 1e-5);
    ASSERT_EQ(wide.maxR, 2);
    std::FILE* f = std::tmpfile();
    writeObjectFile(f, segments, 1, wide, 1e-5);
    std::rewind(f);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    char expected[64];
    std::snprintf(expected, sizeof expected, "  Point1 %.8e, ", (2 + 1 - 0.4) * 0.0003);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("World:VoxelLength 3.000000e-09\n"), std::string::npos);
    EXPECT_NE(text.find("  Radius 6.000000e-04\n"), std::string::npos);
    EXPECT_NE(text.find("<Object1>\n  Type ShortCircularFiber\n  Color 1\n"), std::string::npos);
    EXPECT_NE(text.find("  FiberEndType2 2\n</Object1>\n\n"), std::string::npos);

    // Tubes of zero length or diameter are left out and the rest numbered on.
    segments.push_back({segments[0].end, segments[0].end, segments[0].diameter});
    segments.push_back({segments[0].end, {0.0, 0.0, 0.0}, 0.0});
    segments.push_back(segments[0]);
    f = std::tmpfile();
    writeObjectFile(f, segments, 4, wide, 1e-5);
    std::rewind(f);
    text.assign(8192, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text.rfind("NumberOfObjects 2\n", 0), 0u);
    EXPECT_NE(text.find("</Object2>\n"), std::string::npos);
    EXPECT_EQ(text.find("<Object3>"), std::string::npos);
}

TEST(AirwayGrowthTest, WorldBoxOfMoreVoxelsThanAnIntHoldsIsFatal)
{
    const std::vector<Segment> segments = {{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.1}};
    // Without exit on error the count is 0, not a cast out of range.
    setExitOnError(false);
    EXPECT_EQ(computeWorldBox(segments, 1, 1e-300).nx, 0);
    setExitOnError(true);
    EXPECT_THROW(computeWorldBox(segments, 1, 1e-300), FatalError);
}

TEST(AirwayGrowthTest, BranchesEndWhenTheirRegionHoldsAllItsSurfaces)
{
    // A low threshold grows chains deep enough to reach the limit of 35
    // dividing surfaces: branches there are recorded but never divided.
    std::vector<Segment> segments;
    const std::size_t count = growAirways(deck(0.001, 0.01), segments);
    ASSERT_LT(count, 60000u);
    int deepest = 0;
    std::size_t atLimit = 0;
    for (std::size_t i = 0; i < count; ++i) {
        deepest = std::max(deepest, segments[i].depth);
        atLimit += segments[i].depth == BranchRecord::maxSurfaces ? 1 : 0;
    }
    EXPECT_EQ(deepest, BranchRecord::maxSurfaces);
    EXPECT_GT(atLimit, 0u);
    // Depths count the generations below the trachea.
    EXPECT_EQ(segments[0].depth, 0);
    EXPECT_EQ(segments[1].depth, 1);
}

TEST(AirwayGrowthTest, TubesLeftOutOfTheFileLieInsideTheRoundedEndOfAKeptOne)
{
    // The writer leaves out tubes of zero length or diameter. A zero-length
    // tube with rounded ends is a ball at its parent's end point, no wider
    // than the parent's own rounded end there: the voxels stay the same.
    std::vector<Segment> segments;
    const std::size_t count = growAirways(deck(0.05, 0.1), segments);
    const auto zeroLength = [](const Segment& s) { return same(s.start, s.end); };
    std::size_t balls = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        if (!zeroLength(s) || !(s.diameter > 0.0))
            continue;
        ++balls;
        bool covered = false;
        for (std::size_t j = 0; j < count && !covered; ++j)
            covered = !zeroLength(segments[j]) && same(segments[j].end, s.start) &&
                      segments[j].diameter >= s.diameter;
        EXPECT_TRUE(covered) << "tube " << i + 1;
    }
    EXPECT_GT(balls, 0u);
}

} // namespace
} // namespace tessaro::airway
