/*
 * Checks NewDistanceMap against answers found by slower, independent means. Small random grids are
 * built from fixed seeds, a brute-force search over all feature voxels gives the expected squared
 * distances, and the map's result is compared voxel by voxel. Both sides number voxels with x
 * fastest, then y, then z, so one running index serves the map, the grid and the expected list.
 * Further tests cover nearest-feature records, part counts, cancelling, missing grids and reuse of
 * one map. The last test takes its reference from scipy through raw files and skips itself when
 * scipy cannot be imported.
 */
#include "structure/grid/distancemap/NewDistanceMap.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG32.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"
#include "structure/grid/VGT.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Flags = std::array<bool, 3>;

// Bit 0 stands for x, bit 1 for y and bit 2 for z, so bits = 5 gives {true, false, true}: periodic
// along x and z only.
std::vector<Flags> allFlagCombinations()
{
    std::vector<Flags> all;
    for (int bits = 0; bits < 8; ++bits)
        all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
    return all;
}

// Labels a failure trace; {true, false, true} reads "periodic x-z".
std::string describe(const Flags& p)
{
    return std::string("periodic ") + (p[0] ? "x" : "-") + (p[1] ? "y" : "-") + (p[2] ? "z" : "-");
}

// Both coordinates must lie in [0, n), which keeps n - d at 1 or more. With n = 8, voxels 7 and 0
// are 7 apart, or 1 apart when the axis is periodic.
std::int64_t axisDistance(int a, int b, int n, bool periodic)
{
    const int d = std::abs(a - b);
    return periodic ? std::min(d, n - d) : d;
}

struct Voxel {
    int x, y, z;
};

// Each axis takes its shorter way round on its own, which is enough because the squared distance
// is a sum of independent axis terms. The result is signed 64-bit so that it compares directly
// with the -1 that bruteForce uses for "no feature".
template <class T>
std::int64_t squaredDistance(const VGBase<T>& g, const Voxel& a, const Voxel& b, const Flags& p)
{
    const std::int64_t dx = axisDistance(a.x, b.x, g.nx(), p[0]);
    const std::int64_t dy = axisDistance(a.y, b.y, g.ny(), p[1]);
    const std::int64_t dz = axisDistance(a.z, b.z, g.nz(), p[2]);
    return dx * dx + dy * dy + dz * dz;
}

// Reads the grid through get() and test() alone, so the expected values do not depend on how a
// grid class stores its voxels.
template <class T>
std::vector<Voxel> features(const VGBase<T>& g, const Functor<T>& f)
{
    std::vector<Voxel> out;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                if (f.test(g.get(x, y, z)))
                    out.push_back({x, y, z});
    return out;
}

// Minimum over all feature voxels, x fastest; -1 where there is none.
template <class T>
std::vector<std::int64_t> bruteForce(const VGBase<T>& g, const Flags& p, const Functor<T>& f)
{
    // The features are collected once, so the cost is voxels times features; this is why the test
    // grids stay small.
    const std::vector<Voxel> feats = features(g, f);
    std::vector<std::int64_t> out;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x) {
                // Zero cannot mark "nothing found yet", since it is the true distance of a feature
                // voxel to itself.
                std::int64_t best = -1;
                for (const Voxel& v : feats) {
                    const std::int64_t d = squaredDistance(g, {x, y, z}, v, p);
                    if (best < 0 || d < best)
                        best = d;
                }
                out.push_back(best);
            }
    return out;
}

// Gives the value type of a grid class and a random feature value for it. The primary template has
// no body, so a typed test over a grid class without a specialization does not compile.
template <class Grid>
struct GridTraits;
template <>
struct GridTraits<VG8> {
    using T = unsigned char;
    // The result lies in 1 to 255: it fits the type and is never 0, which NonZero would not count
    // as a feature.
    static T featureValue(std::mt19937& rng) { return static_cast<T>(1 + rng() % 255); }
};
template <>
struct GridTraits<VG32> {
    using T = unsigned int;
    // Values well beyond 8 bits, so a truncating test or record would show.
    static T featureValue(std::mt19937& rng) { return 1 + rng() % 4000000000u; }
};

// One feature voxel at a random place, and each other voxel a feature with
// `density` percent probability.
template <class Grid>
Grid randomGrid(int nx, int ny, int nz, int density, unsigned seed)
{
    std::mt19937 rng(seed);
    Grid g(nx, ny, nz);
    // Set before the density check, so density 0 yields a grid with exactly one feature. The loop
    // below can only replace this value by another non-zero one, so a random grid always has a
    // feature and bruteForce never returns -1 for it under NonZero.
    g.set(int(rng() % nx), int(rng() % ny), int(rng() % nz), GridTraits<Grid>::featureValue(rng));
    if (density == 0)
        return g;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (int(rng() % 100) < density)
                    g.set(x, y, z, GridTraits<Grid>::featureValue(rng));
    return g;
}

struct Shape {
    int nx, ny, nz;
};
// Odd extents, and single-voxel axes whose scans must do nothing.
const Shape kShapes[] = {{7, 9, 5}, {11, 5, 13}, {1, 7, 5}, {9, 1, 1}, {5, 3, 1}};
// In percent: a single feature, sparse features with long runs between them, and dense features
// with many equal distances.
const int kDensities[] = {0, 4, 40};

// Copies the voxels out, so two maps compare with one EXPECT_EQ and a snapshot outlives a later
// computation on the same map.
template <class Map>
std::vector<unsigned int> values(const Map& m)
{
    return std::vector<unsigned int>(m.data(), m.data() + m.size());
}

// Empty fixture: the tests need only TypeParam, the grid class, from which GridTraits derives the
// value type T of the map.
template <class Grid>
class NewDistanceMapTypedTest : public ::testing::Test
{
};
using GridTypes = ::testing::Types<VG8, VG32>;
TYPED_TEST_SUITE(NewDistanceMapTypedTest, GridTypes);

// The one-part map is compared with brute force, and the maps with more parts are then compared
// with the one-part map. A failure in the first step points to the scans, one in the second alone
// to the split of the work.
TYPED_TEST(NewDistanceMapTypedTest, EqualsBruteForceForEveryPeriodicityAndPartCount)
{
    using T = typename GridTraits<TypeParam>::T;
    const NonZero<T> nonZero;
    unsigned seed = 1;
    for (const Shape& s : kShapes)
        for (int density : kDensities) {
            // The seed advances with each shape and density, so the 15 grids differ from each
            // other yet stay the same for all eight periodicities.
            const TypeParam grid = randomGrid<TypeParam>(s.nx, s.ny, s.nz, density, seed++);
            for (const Flags& p : allFlagCombinations()) {
                SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " density "
                                                  << density << " " << describe(p));
                const std::vector<std::int64_t> expected = bruteForce<T>(grid, p, nonZero);
                NewDistanceMap<T> serial(1);
                ASSERT_TRUE(serial.compute(&grid, p, nonZero));
                ASSERT_EQ(serial.nx(), s.nx);
                ASSERT_EQ(serial.ny(), s.ny);
                ASSERT_EQ(serial.nz(), s.nz);
                ASSERT_EQ(serial.size(), std::int64_t(s.nx) * s.ny * s.nz);
                for (std::int64_t i = 0; i < serial.size(); ++i)
                    ASSERT_EQ(std::int64_t(serial.at(i)), expected[i]) << "voxel " << i;

                // 3 splits the slabs unevenly; more parts than slices leaves
                // all workers but the last without work.
                for (int parts : {3, s.nz + s.ny + 2}) {
                    // For the 7x9x5 grid the second count is 5 + 9 + 2 = 16, more than the extent
                    // along either y or z.
                    NewDistanceMap<T> parallel(parts);
                    ASSERT_TRUE(parallel.compute(&grid, p, nonZero));
                    EXPECT_EQ(values(parallel), values(serial)) << parts << " parts";
                }
            }
        }
}

// Several features can be equally near, so the test does not demand a particular one from brute
// force. It accepts any record that names a real feature at the expected distance.
TYPED_TEST(NewDistanceMapTypedTest, NearestRecordsPointToAFeatureAtThatDistance)
{
    using T = typename GridTraits<TypeParam>::T;
    const NonZero<T> nonZero;
    unsigned seed = 100;
    for (const Shape& s : {Shape{7, 9, 5}, Shape{11, 5, 13}, Shape{1, 7, 5}})
        for (int density : {0, 4, 40}) {
            const TypeParam grid = randomGrid<TypeParam>(s.nx, s.ny, s.nz, density, seed++);
            const std::vector<Voxel> feats = features<T>(grid, nonZero);
            for (const Flags& p : allFlagCombinations()) {
                SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " density "
                                                  << density << " " << describe(p));
                const std::vector<std::int64_t> expected = bruteForce<T>(grid, p, nonZero);
                NewDistanceMap<T> byIndex(4);
                ASSERT_TRUE(byIndex.computeWithNearestIndex(&grid, p));
                NewDistanceMap<T> byValue(4);
                ASSERT_TRUE(byValue.computeWithNearestValue(&grid, p));
                ASSERT_TRUE(byIndex.hasNearestIndices());
                ASSERT_TRUE(byValue.hasNearestValues());

                for (int z = 0; z < s.nz; ++z)
                    for (int y = 0; y < s.ny; ++y)
                        for (int x = 0; x < s.nx; ++x) {
                            const std::int64_t i = grid.index(x, y, z);
                            ASSERT_EQ(std::int64_t(byIndex.get(x, y, z)), expected[i]);
                            ASSERT_EQ(std::int64_t(byValue.get(x, y, z)), expected[i]);

                            const std::int64_t n = byIndex.nearestIndex(x, y, z);
                            // The range is checked first, because the index is decoded into
                            // coordinates and used to read the grid just below.
                            ASSERT_GE(n, 0);
                            ASSERT_LT(n, grid.size());
                            // Inverts index = (ny * z + y) * nx + x. In the 7x9x5 grid, n = 100
                            // gives x = 100 % 7 = 2, y = 14 % 9 = 5 and z = 14 / 9 = 1; going
                            // back, (9 * 1 + 5) * 7 + 2 = 100.
                            const Voxel f{int(n % s.nx), int(n / s.nx % s.ny), int(n / s.nx / s.ny)};
                            ASSERT_NE(grid.get(f.x, f.y, f.z), T(0)) << "voxel " << i << " -> " << n;
                            ASSERT_EQ(squaredDistance<T>(grid, {x, y, z}, f, p), expected[i]) << "voxel " << i;

                            // Some feature with that value lies at exactly that distance.
                            const T v = byValue.nearestValue(x, y, z);
                            // A value does not identify a voxel, as features may share it, so the
                            // whole feature list is searched for a match in both value and
                            // distance.
                            ASSERT_TRUE(std::any_of(feats.begin(), feats.end(), [&](const Voxel& g) {
                                return grid.get(g.x, g.y, g.z) == v &&
                                       squaredDistance<T>(grid, {x, y, z}, g, p) == expected[i];
                            })) << "voxel " << i << " value " << std::uint64_t(v);

                            // On a feature voxel no tie is possible: only the voxel itself is at
                            // distance 0, also across a periodic boundary, so the record must be
                            // exact.
                            if (grid.get(x, y, z) != 0) {
                                EXPECT_EQ(n, i);
                                EXPECT_EQ(v, grid.get(x, y, z));
                            }
                        }

                // Distances alone would not show a tie broken differently, so the indices
                // themselves must match between one part and four. The choice among equally near
                // features may not depend on the part count.
                NewDistanceMap<T> serial(1);
                ASSERT_TRUE(serial.computeWithNearestIndex(&grid, p));
                for (std::int64_t i = 0; i < grid.size(); ++i)
                    ASSERT_EQ(serial.nearestIndex(int(i % s.nx), int(i / s.nx % s.ny), int(i / s.nx / s.ny)),
                              byIndex.nearestIndex(int(i % s.nx), int(i / s.nx % s.ny), int(i / s.nx / s.ny)));
            }
        }
}

// With no feature the exact values are left open and only a lower bound is required. An index
// record of 0 then does not mean that voxel 0 is a feature, so a caller has to look at the
// distance first.
TYPED_TEST(NewDistanceMapTypedTest, GridWithoutFeaturesGivesValuesBeyondAnyDistanceAndZeroRecords)
{
    using T = typename GridTraits<TypeParam>::T;
    const TypeParam grid(6, 5, 7);
    // The bound is (nx + ny + nz + 1)² = 19² = 361, while the largest real squared distance in
    // this grid is 5² + 4² + 6² = 77. A caller can therefore tell the two apart.
    const std::int64_t floor = std::int64_t(6 + 5 + 7 + 1) * (6 + 5 + 7 + 1);
    for (const Flags& p : allFlagCombinations()) {
        SCOPED_TRACE(describe(p));
        NewDistanceMap<T> plain(3);
        NewDistanceMap<T> byIndex(3);
        NewDistanceMap<T> byValue(3);
        ASSERT_TRUE(plain.compute(&grid, p, NonZero<T>()));
        ASSERT_TRUE(byIndex.computeWithNearestIndex(&grid, p));
        ASSERT_TRUE(byValue.computeWithNearestValue(&grid, p));
        for (int z = 0; z < 7; ++z)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    EXPECT_GE(std::int64_t(plain.get(x, y, z)), floor);
                    EXPECT_EQ(byIndex.get(x, y, z), plain.get(x, y, z));
                    EXPECT_EQ(byIndex.nearestIndex(x, y, z), 0);
                    EXPECT_EQ(byValue.nearestValue(x, y, z), T(0));
                }
    }
}

// Hand-computed distances from the feature at (0, 1, 1), independent of bruteForce and its
// wrapping rule.
TEST(NewDistanceMapTest, SingleFeatureAtTheFaceWrapsOnlyAlongAPeriodicAxis)
{
    VG8 grid(8, 3, 3);
    grid.set(0, 1, 1, 1);
    NewDistanceMap<unsigned char> map(2);
    ASSERT_TRUE(map.compute(&grid, {true, false, false}, NonZero<>()));
    // Along periodic x with 8 voxels, x = 7 is one step from x = 0 across the boundary, x = 4 is
    // four steps either way, and x = 6 is two steps, giving 2² + 1 + 1 for the voxel that is also
    // one off in y and z.
    EXPECT_EQ(map.get(7, 1, 1), 1u);
    EXPECT_EQ(map.get(4, 1, 1), 16u);
    EXPECT_EQ(map.get(6, 0, 2), 4u + 1 + 1);
    // Now x is open, so x = 7 is a full 7 steps away. The same map object is reused, so nothing of
    // the wrapped result may remain.
    ASSERT_TRUE(map.compute(&grid, {false, true, true}, NonZero<>()));
    EXPECT_EQ(map.get(7, 1, 1), 49u);
    EXPECT_EQ(map.get(7, 0, 2), 49u + 1 + 1);
}

TEST(NewDistanceMapTest, DistanceMapOfADistanceMapFindsSphereCentres)
{
    // The 32-bit instance reads another map: the voxels farther than r from
    // the solid are the centres of balls of radius r that fit into the pore.
    VG8 solid = randomGrid<VG8>(13, 11, 9, 3, 7);
    NewDistanceMap<unsigned char> first(2);
    ASSERT_TRUE(first.compute(&solid, {false, true, false}, NonZero<>()));
    // The map holds squared distances, so the threshold for a radius of 2 is 4. A voxel exactly 2
    // away has the value 4 and fails the test; a value of 5 passes.
    const GreaterThan<> fartherThanTwo(4);
    for (const Flags& p : allFlagCombinations()) {
        SCOPED_TRACE(describe(p));
        const std::vector<std::int64_t> expected = bruteForce<unsigned int>(first, p, fartherThanTwo);
        // Without this check the test could run on a map with no passing voxel, where brute force
        // yields -1 everywhere and there is no distance to compare.
        ASSERT_GT(features<unsigned int>(first, fartherThanTwo).size(), 0u);
        NewDistanceMap<unsigned int> second(3);
        ASSERT_TRUE(second.compute(&first, p, fartherThanTwo));
        for (std::int64_t i = 0; i < second.size(); ++i)
            ASSERT_EQ(std::int64_t(second.at(i)), expected[i]) << "voxel " << i;
    }
}

// A grid class the distance map does not know, read through get() only.
template <class T>
class ListedGrid final : public VGBase<T>
{
public:
    // The vector zero-fills its values. Its size is formed from the parameters, starting in
    // size_t, rather than from the int members.
    ListedGrid(int nx, int ny, int nz) : m_nx(nx), m_ny(ny), m_nz(nz), m_values(std::size_t(nx) * ny * nz) {}
    T get(int x, int y, int z) const override { return m_values[at(x, y, z)]; }
    void set(int x, int y, int z, T value) override { m_values[at(x, y, z)] = value; }
    int nx() const override { return m_nx; }
    int ny() const override { return m_ny; }
    int nz() const override { return m_nz; }
    std::int64_t size() const override { return std::int64_t(m_values.size()); }

private:
    // Same x-fastest order as the maps' own index. There is no bounds check, so callers must keep
    // to the extents.
    std::size_t at(int x, int y, int z) const { return (std::size_t(m_ny) * z + y) * m_nx + x; }
    int m_nx, m_ny, m_nz;
    std::vector<T> m_values;
};

// A feature test the distance map does not know.
template <class T>
class OddValue final : public Functor<T>
{
public:
    bool test(T value) const override { return (value & 1) != 0; }
};

// One grid under test with the name that failure messages print. It owns the grid, so the raw
// pointers and references taken from it below hold only while the vector of cases lives.
struct ReaderCase {
    const char* name;
    std::unique_ptr<VGBase<unsigned char>> grid;
};

// Every grid class and feature test, each read row by row in its own typed
// loop, gives the brute-force distances of the same voxels.
TEST(NewDistanceMapTest, EveryGridClassAndFeatureTestGivesTheBruteForceDistances)
{
    // Odd nx puts a row end in the low half of a packed byte.
    const int nx = 9, ny = 4, nz = 5;
    // The values run from 0 to 15 so that each fits half a byte and the packed grid can hold the
    // same voxels as the others.
    std::mt19937 rng(11);
    std::vector<unsigned char> ids(std::size_t(nx) * ny * nz);
    for (unsigned char& id : ids)
        id = static_cast<unsigned char>(rng() % 16);

    std::vector<ReaderCase> grids;
    auto packed = std::make_unique<VG>();
    packed->resize(nx, ny, nz);
    grids.push_back({"VG", std::move(packed)});
    grids.push_back({"VG8", std::make_unique<VG8>(nx, ny, nz)});
    grids.push_back({"VGT", std::make_unique<VGT<unsigned char>>(nx, ny, nz)});
    grids.push_back({"listed", std::make_unique<ListedGrid<unsigned char>>(nx, ny, nz)});
    // The counter i restarts for each grid, so every class receives the identical voxels and one
    // expected list serves them all.
    for (ReaderCase& c : grids)
        for (int z = 0, i = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x, ++i)
                    c.grid->set(x, y, z, ids[i]);

    // Ids 0, 2 and 5 pass the test. Entries without an initialiser are zero, so they do not pass.
    const unsigned char poreFlags[IsPore::MaterialCount] = {1, 0, 1, 0, 0, 1};
    const NonZero<unsigned char> nonZero;
    const Zero<unsigned char> zero;
    const Equals<unsigned char> three(3);
    const UnEqual<unsigned char> notThree(3);
    const GreaterThan<unsigned char> aboveTwelve(12);
    const IsPore pore(poreFlags);
    const OddValue<unsigned char> odd;
    const std::pair<const char*, const Functor<unsigned char>*> tests[] = {
        {"NonZero", &nonZero}, {"Zero", &zero},   {"Equals", &three}, {"UnEqual", &notThree},
        {"GreaterThan", &aboveTwelve}, {"IsPore", &pore}, {"odd", &odd},
    };
    // The cast is unchecked and relies on the ListedGrid being the last entry; a new grid class
    // has to be added before it.
    const ListedGrid<unsigned char>& reference = static_cast<const ListedGrid<unsigned char>&>(*grids.back().grid);
    for (const auto& [testName, functor] : tests) {
        const std::vector<std::int64_t> expected = bruteForce<unsigned char>(reference, {true, false, false}, *functor);
        ASSERT_GT(features<unsigned char>(reference, *functor).size(), 0u) << testName;
        for (const ReaderCase& c : grids) {
            NewDistanceMap<unsigned char> map(2);
            ASSERT_TRUE(map.compute(c.grid.get(), {true, false, false}, *functor));
            for (std::int64_t i = 0; i < map.size(); ++i)
                ASSERT_EQ(std::int64_t(map.at(i)), expected[i]) << c.name << " " << testName << " voxel " << i;
        }
    }

    // The 32-bit classes, with values past 16 bits against the threshold.
    VGT<unsigned int> typed(nx, ny, nz);
    ListedGrid<unsigned int> listed(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Values reach 199999 and the threshold is 150000. A reader that cut them to 16
                // bits would see at most 65535 and find no feature at all.
                const unsigned int v = static_cast<unsigned int>(rng() % 200000u);
                typed.set(x, y, z, v);
                listed.set(x, y, z, v);
            }
    const GreaterThan<unsigned int> above(150000);
    const std::vector<std::int64_t> expected = bruteForce<unsigned int>(listed, {false, true, true}, above);
    // The casts give both list entries one pointer type, without which the type of the braced list
    // could not be deduced.
    for (const VGBase<unsigned int>* grid : {static_cast<const VGBase<unsigned int>*>(&typed),
                                             static_cast<const VGBase<unsigned int>*>(&listed)}) {
        NewDistanceMap<unsigned int> map(3);
        ASSERT_TRUE(map.compute(grid, {false, true, true}, above));
        for (std::int64_t i = 0; i < map.size(); ++i)
            ASSERT_EQ(std::int64_t(map.at(i)), expected[i]) << "voxel " << i;
    }
}

// A null grid has to be refused before anything is resized or dropped: the extents, the distances
// and the value records of the earlier computation must all survive both failed calls.
TEST(NewDistanceMapTest, MissingGridReturnsFalseAndChangesNothing)
{
    VG8 grid(4, 3, 2);
    grid.set(1, 1, 1, 3);
    NewDistanceMap<unsigned char> map(2);
    ASSERT_TRUE(map.computeWithNearestValue(&grid, {false, false, false}));
    const std::vector<unsigned int> before = values(map);
    EXPECT_FALSE(map.compute(nullptr, {false, false, false}, Equals<>(3)));
    EXPECT_FALSE(map.computeWithNearestIndex(nullptr, {true, true, true}));
    EXPECT_EQ(map.nx(), 4);
    EXPECT_EQ(values(map), before);
    ASSERT_TRUE(map.hasNearestValues());
    // The only feature holds 3, so each voxel's record is 3. It must outlive the failed index
    // computation too, which would otherwise replace value records with index records.
    EXPECT_EQ(map.nearestValue(0, 0, 0), 3);
}

// One map goes from 729 voxels with index records to 8 voxels with value records, then to none.
// Records left from an earlier run would describe a grid of another size or content.
TEST(NewDistanceMapTest, EachComputationDropsTheRecordsItDoesNotFill)
{
    VG8 large(9, 9, 9);
    large.set(4, 4, 4, 1);
    VG8 small(2, 2, 2);
    small.set(1, 0, 0, 1);
    NewDistanceMap<unsigned char> map(2);
    ASSERT_TRUE(map.computeWithNearestIndex(&large, {false, false, false}));
    ASSERT_TRUE(map.computeWithNearestValue(&small, {false, false, false}));
    EXPECT_FALSE(map.hasNearestIndices());
    EXPECT_EQ(map.nearestValue(0, 1, 1), 1);
    ASSERT_TRUE(map.compute(&small, {false, false, false}, NonZero<>()));
    EXPECT_FALSE(map.hasNearestValues());
    // From (0, 1, 1) to the feature at (1, 0, 0) is one step on each axis: 1 + 1 + 1 = 3.
    EXPECT_EQ(map.get(0, 1, 1), 3u);
}

TEST(NewDistanceMapTest, CancelBetweenThePhasesSkipsTheZScan)
{
    // The only feature lies in slice 0: after the x and y scans the other
    // slices still hold the no-feature values.
    VG8 grid(3, 3, 5);
    grid.set(1, 1, 0, 1);
    ProgressData& progress = ProgressData::instance();
    // The outer level is opened and cancelled before compute runs, so the computation finds the
    // request already pending and works as a nested task.
    progress.push(QStringLiteral("outer"), 1);
    progress.requestCancel();
    NewDistanceMap<unsigned char> map(2);
    const bool done = map.compute(&grid, {false, false, false}, NonZero<>());
    // Read before the pop: a count of 1 shows that the cancelled computation closed its own level
    // and left only the outer one.
    const int levels = progress.levelCount();
    // The progress object is shared by the whole process, so the level is closed before the first
    // check and a failure here cannot leave it open for later tests.
    progress.pop();

    EXPECT_FALSE(done);
    EXPECT_EQ(levels, 1);
    // Slice 0 is already final in x and y: the corner is one step from (1, 1, 0) on each of those
    // axes, so it holds 2. Slice 1 still holds at least (3 + 3 + 5 + 1)² = 144.
    EXPECT_EQ(map.get(0, 0, 0), 2u);
    EXPECT_GE(map.get(1, 1, 1), 12u * 12u);

    // A fresh task clears the flag and runs both phases.
    ASSERT_TRUE(map.compute(&grid, {false, false, false}, NonZero<>()));
    // Four slices from the feature, 4² = 16, a value that only the z scan can bring here.
    EXPECT_EQ(map.get(1, 1, 4), 16u);
}

// No computation takes place: the map must also work as a writable grid whose index, get, set, at
// and data all agree on one voxel order.
TEST(NewDistanceMapTest, ResizedMapIsAPlainGrid)
{
    NewDistanceMap<unsigned int> map(4);
    map.resize(3, 4, 5);
    EXPECT_EQ(map.size(), 60);
    EXPECT_EQ(map.index(2, 3, 4), 59);
    // (4 * 3 + 2) * 3 + 1 = 43, the position that the reads through get() and data() below expect
    // to hold 1043.
    EXPECT_EQ(map.index(1, 2, 3), (4 * 3 + 2) * 3 + 1);
    for (std::uint64_t i = 0; i < 60; ++i)
        map.setAt(i, static_cast<unsigned int>(1000 + i));
    EXPECT_EQ(map.get(1, 2, 3), 1000u + 43);
    map.set(2, 3, 4, 7);
    EXPECT_EQ(map.at(59), 7u);
    EXPECT_EQ(map.data()[43], 1043u);
    map.clear();
    EXPECT_EQ(map.nx(), 0);
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.data(), nullptr);
}

TEST(NewDistanceMapTest, AgreesWithScipy)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // QProcess::execute also returns a non-zero value when the interpreter cannot be started, so a
    // missing Python leads to the skip as well.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;

    const int nx = 23, ny = 17, nz = 19;
    const VG8 grid = randomGrid<VG8>(nx, ny, nz, 2, 42);
    const std::filesystem::path in = testing::testDir() / "grid.raw";
    const std::filesystem::path out = testing::testDir() / "scipy.raw";
    testing::writeFile(in, std::string(reinterpret_cast<const char*>(grid.data()), grid.size()));

    QProcess process;
    process.start(python, {(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/structure/grid/distancemap/tests/squared_edt.py")),
                           QString::fromStdString(in.string()), QString::fromStdString(out.string()),
                           QString::number(nx), QString::number(ny), QString::number(nz)});
    // Waits at most 60 seconds, so a hanging interpreter fails the test instead of blocking the
    // whole run.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string reference = testing::readFile(out);
    // Has to hold before the memcpy below, which copies as many bytes as the file has into a
    // buffer of one unsigned int per voxel: 23 * 17 * 19 = 7429 voxels, or 29716 bytes with 4-byte
    // integers.
    ASSERT_EQ(reference.size(), grid.size() * sizeof(unsigned int));

    NewDistanceMap<unsigned char> map(4);
    // All axes are open, because distance_transform_edt knows no periodic boundary.
    ASSERT_TRUE(map.compute(&grid, {false, false, false}, NonZero<>()));
    std::vector<unsigned int> expected(grid.size());
    std::memcpy(expected.data(), reference.data(), reference.size());
    EXPECT_EQ(values(map), expected);
}

}  // namespace
}  // namespace tessaro
