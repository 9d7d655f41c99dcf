/*
 * Checks the maxima search on small maps that are zero except for a few hand-placed peaks, so that
 * each expected result can be worked out by hand. Two helpers build such a map and gather a search
 * result into comparable rows, which the table of thinning cases uses. The other tests call the
 * class directly to look at the raw candidates, the single-voxel test, cancelling and the
 * coordinate wrap.
 */
#include "modules/statistics/distancemap/LocalMaxima.h"

#include "core/TSUtilityLib/ProgressData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using Peak = std::pair<std::array<int, 3>, unsigned int>;

std::unique_ptr<NewDistanceMap<unsigned char>> mapWith(int nx, int ny, int nz, const std::vector<Peak>& peaks)
{
    auto map = std::make_unique<NewDistanceMap<unsigned char>>(1);
    map->resize(nx, ny, nz);
    // Zeroes every voxel explicitly, so the tests do not depend on what resize leaves behind. The
    // peaks must be set after this.
    for (std::int64_t i = 0; i < map->size(); ++i)
        map->setAt(std::uint64_t(i), 0);
    for (const auto& [p, v] : peaks)
        map->set(p[0], p[1], p[2], v);
    return map;
}

struct Found
{
    bool ok;
    std::vector<std::array<int, 4>> maxima;  // x, y, z, value
    int maximum, minimum;
};

Found findMaxima(const NewDistanceMap<unsigned char>& map, const std::array<bool, 3>& periodic, int r)
{
    LocalMaxima maxima(map, periodic, r);
    std::vector<unsigned int> values;
    std::vector<int> xs, ys, zs;
    QString message;
    Found f{};
    f.ok = maxima.find(values, message, f.maximum, f.minimum, xs, ys, zs);
    EXPECT_EQ(values.size(), xs.size());
    // Joins position and value in one row, so a single comparison also checks the order and that
    // each value belongs to its voxel.
    for (std::size_t i = 0; i < xs.size(); ++i)
        f.maxima.push_back({xs[i], ys[i], zs[i], int(values[i])});
    return f;
}

TEST(LocalMaximaTest, ThinsPeaksByWindowAndMinimalRadius)
{
    using M = std::vector<std::array<int, 4>>;
    struct Case
    {
        const char* name;
        std::vector<Peak> peaks;  // on a 16 x 9 x 9 map
        std::array<bool, 3> periodic;
        int r;
        M expected;
    };
    // The pairs on either side of a limit matter most. Peaks 3 apart share a window, so the later
    // one goes even with r = 1. Peaks 4 apart do not, and the radius decides: r = 4 keeps both,
    // since 16 < 16 is false, while r = 5 keeps one, since 16 < 25. On the periodic x axis of 16
    // voxels, x = 0 and x = 15 are direct neighbours, so 35 hides 30.
    const Case cases[] = {
        {"all zero", {}, {false, false, false}, 1, {}},
        {"equal peaks 3 apart: the lower x", {{{4, 4, 4}, 30}, {{7, 4, 4}, 30}}, {false, false, false}, 1,
         {{4, 4, 4, 30}}},
        {"equal peaks 4 apart, r = 4", {{{4, 4, 4}, 30}, {{8, 4, 4}, 30}}, {false, false, false}, 4,
         {{4, 4, 4, 30}, {8, 4, 4, 30}}},
        {"equal peaks 4 apart, r = 5", {{{4, 4, 4}, 30}, {{8, 4, 4}, 30}}, {false, false, false}, 5,
         {{4, 4, 4, 30}}},
        {"higher second peak replaces the first", {{{4, 4, 4}, 30}, {{8, 4, 4}, 40}}, {false, false, false}, 5,
         {{8, 4, 4, 40}}},
        {"lower second peak is dropped", {{{4, 4, 4}, 40}, {{8, 4, 4}, 30}}, {false, false, false}, 5,
         {{4, 4, 4, 40}}},
        {"below r squared", {{{4, 4, 4}, 24}}, {false, false, false}, 5, {}},
        {"plateau keeps its first voxel", {{{4, 4, 4}, 30}, {{4, 5, 4}, 30}, {{5, 4, 4}, 30}}, {false, false, false},
         1, {{4, 4, 4, 30}}},
        {"periodic x: the far face is a neighbour", {{{0, 4, 4}, 30}, {{15, 4, 4}, 35}}, {true, false, false}, 1,
         {{15, 4, 4, 35}}},
        {"open x: the far face is not", {{{0, 4, 4}, 30}, {{15, 4, 4}, 35}}, {false, false, false}, 1,
         {{0, 4, 4, 30}, {15, 4, 4, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary map lives until the end of this statement, which is enough because the
        // result holds copies only.
        const Found f = findMaxima(*mapWith(16, 9, 9, c.peaks), c.periodic, c.r);
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(f.maxima, c.expected);
        unsigned int top = 0;
        for (const auto& p : c.peaks)
            top = std::max(top, p.second);
        // The extremes cover the whole map, including peaks that were rejected: the value 24 with
        // r = 5 yields no maximum but is still reported here.
        EXPECT_EQ(f.maximum, int(top));
        EXPECT_EQ(f.minimum, 0);
    }
}

TEST(LocalMaximaTest, NeighbourhoodTestAndRawCandidates)
{
    // With r = 2 the limit is 4, so the corner value 5 qualifies. 20 does not, because 21 lies at
    // the very edge of its window.
    const auto map = mapWith(9, 9, 9, {{{4, 4, 4}, 20}, {{4, 4, 7}, 21}, {{0, 0, 0}, 5}});
    LocalMaxima maxima(*map, {false, false, false}, 2);
    EXPECT_FALSE(maxima.isLocalMaximum(4, 4, 4, 20)) << "21 lies 3 voxels away";
    EXPECT_TRUE(maxima.isLocalMaximum(4, 4, 4, 21)) << "equal neighbours do not count";
    EXPECT_TRUE(maxima.isLocalMaximum(0, 0, 0, 5));
    // The old entry 99 must be gone after a successful search.
    std::vector<unsigned int> values{99};
    std::vector<int> xs, ys, zs;
    QString message;
    int maximum = 0, minimum = 0;
    ASSERT_TRUE(maxima.find(values, message, maximum, minimum, xs, ys, zs));
    // The two candidates are 81 apart in squared distance, so thinning keeps both and the raw
    // lists match the accepted ones.
    EXPECT_EQ(maxima.candidateX(), (std::vector<int>{0, 4}));
    EXPECT_EQ(maxima.candidateZ(), (std::vector<int>{0, 7}));
    EXPECT_EQ(values, (std::vector<unsigned int>{5, 21}));
}

TEST(LocalMaximaTest, CancelLeavesTheCoordinateListsAlone)
{
    const auto map = mapWith(9, 9, 9, {{{4, 4, 4}, 20}});
    LocalMaxima maxima(*map, {false, false, false}, 1);
    std::vector<unsigned int> values;
    // The lists start with an entry, so that clearing them or appending to them would show.
    std::vector<int> xs{7}, ys{7}, zs{7};
    QString message;
    int maximum = 0, minimum = 0;
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("caller"), 1);
    // Requested before the search starts, so its first check, after x = 0, should already stop it,
    // well before the peak at x = 4.
    progress.requestCancel();
    EXPECT_FALSE(maxima.find(values, message, maximum, minimum, xs, ys, zs));
    // The progress object is a shared instance, so the task pushed above is closed again here.
    progress.finish();
    progress.pop();
    EXPECT_EQ(message, QStringLiteral("Cancelled!"));
    EXPECT_EQ(xs, std::vector<int>{7});
}

TEST(LocalMaximaTest, WrapPeriodicWrapsOnceOnPeriodicAxesOnly)
{
    struct Case
    {
        std::array<int, 3> in;
        std::array<bool, 3> periodic;
        std::array<int, 3> out;
    };
    // The extents are 5, 5, 3. In the first case -1 + 5 = 4, 5 - 5 = 0 and 3 - 3 = 0. In the last
    // one y is open, so 7 stays, while x gives -2 + 5 = 3 and z gives -1 + 3 = 2.
    const Case cases[] = {
        {{-1, 5, 3}, {true, true, true}, {4, 0, 0}},
        {{-1, 5, 3}, {false, false, false}, {-1, 5, 3}},
        {{-2, 7, -1}, {true, false, true}, {3, 7, 2}},
    };
    for (const Case& c : cases) {
        int x = c.in[0], y = c.in[1], z = c.in[2];
        wrapPeriodic(x, y, z, c.periodic, 5, 5, 3);
        EXPECT_EQ((std::array<int, 3>{x, y, z}), c.out);
    }
}

}  // namespace
}  // namespace tessaro
