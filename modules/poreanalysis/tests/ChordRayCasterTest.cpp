/*
 * Checks chord casting on small grids by four routes: the segments of each ray, counts made in
 * blocks, chord lengths per voxel and tensor sums. A plain recount voxel by voxel confirms the ray
 * loop on open grids, and the ray loop then serves as the reference for the block counts. Callers
 * drain nextRay until it returns false, reusing one segment vector. A segment length of 0 stands
 * for an infinite chord, a closed ray of a single value, so code that adds up lengths has to treat
 * it apart. The random grids use fixed seeds, which keeps failures repeatable.
 */
#include "modules/poreanalysis/ChordRayCaster.h"

#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// One of each opposite pair among the 26 neighbour steps: 3 axes, 6 face diagonals and 4 space
// diagonals. The order matters, since the minimum and maximum test takes index 0 as x and index 1
// as y.
const int kDirections[13][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {-1, 1, 0}, {1, 0, 1},  {-1, 0, 1},
    {0, 1, 1},  {0, -1, 1}, {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
};

// Fills roughly the given share of voxels with materials 1 to values. With values = 3, a second
// draw of 0.7 gives 1 + int(2.1) = 3. That second number is drawn only for a filled voxel, so a
// change to fill or to the loop order shifts the sequence for the voxels that follow.
VG randomGrid(int nx, int ny, int nz, double fill, unsigned seed, int values = 1)
{
    VG vg;
    vg.resize(nx, ny, nz);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (u(rng) < fill)
                    vg.set(x, y, z, static_cast<unsigned char>(1 + int(u(rng) * values)));
    return vg;
}

// Has to stand before the grid read in a condition, so that short-circuiting keeps get() from
// being called with coordinates off the grid.
bool inside(const VG& vg, int x, int y, int z)
{
    return x >= 0 && y >= 0 && z >= 0 && x < vg.nx() && y < vg.ny() && z < vg.nz();
}

// Chords of value v counted the plain way: a chord starts at a voxel of v
// whose predecessor is outside or of another value, and runs on while v.
std::map<int, std::uint64_t> referenceHistogram(const VG& vg, const int d[3], int v)
{
    // Steps are not wrapped here, so this reference holds only for casters without a periodic
    // axis.
    std::map<int, std::uint64_t> h;
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x) {
                if (vg.get(x, y, z) != v)
                    continue;
                const int px = x - d[0], py = y - d[1], pz = z - d[2];
                // Only the first voxel of a chord gets past this test, so a chord is counted once.
                // For the row 1 1 0 1 along x and v = 1, x = 0 and x = 3 pass, giving h[2] = 1 and
                // h[1] = 1.
                if (inside(vg, px, py, pz) && vg.get(px, py, pz) == v)
                    continue;
                int n = 0;
                for (int a = x, b = y, c = z; inside(vg, a, b, c) && vg.get(a, b, c) == v;
                     a += d[0], b += d[1], c += d[2])
                    ++n;
                ++h[n];
            }
    return h;
}

TEST(ChordRayCasterTest, OpenRaysMatchAPlainRunCountInAllThirteenDirections)
{
    const VG vg = randomGrid(9, 7, 5, 0.6, 3u, 2);
    for (const auto& d : kDirections) {
        SCOPED_TRACE(testing::Message() << d[0] << " " << d[1] << " " << d[2]);
        ChordRayCaster caster(vg, d[0], d[1], d[2], false, false, false);
        // Indexed by voxel value; materials go up to 2, and runs of value 0 are reported and
        // compared as well.
        std::map<int, std::uint64_t> got[3];
        std::vector<ChordSegment> segments;
        std::uint64_t voxels = 0, total = 0;
        while (caster.nextRay(segments, voxels)) {
            total += voxels;
            for (const ChordSegment& s : segments)
                ++got[s.value][s.length];
        }
        // Every voxel on exactly one ray.
        EXPECT_EQ(total, std::uint64_t(9 * 7 * 5));
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(got[v], referenceHistogram(vg, d, v)) << "value " << v;
        // Asking again after the end must stay false and leave no segments of the last ray in the
        // reused vector.
        EXPECT_FALSE(caster.nextRay(segments, voxels));
        EXPECT_TRUE(segments.empty());
    }
}

TEST(ChordRayCasterTest, EdgeVoxelsOfTwoEntryFacesStartOneRay)
{
    VG vg;
    vg.resize(4, 3, 2);
    ChordRayCaster caster(vg, 1, 1, 1, false, false, false);
    // Faces x=0, y=0, z=0 of 4x3x2: 24 - 3*2*1 interior-of-far voxels = 18.
    EXPECT_EQ(caster.startPoints().size(), std::size_t(4 * 3 * 2 - 3 * 2 * 1));
    // Strictly ascending order proves two things at once: the points are sorted, and a voxel on
    // several entry faces, such as (0,0,1) on x = 0 and y = 0, is listed once.
    for (std::size_t i = 1; i < caster.startPoints().size(); ++i)
        EXPECT_TRUE(caster.startPoints()[i - 1] < caster.startPoints()[i]);
}

TEST(ChordRayCasterTest, ClosedRaysMergeTheirEndsAndOneValueLoopsAreInfinite)
{
    // Row along x (periodic, 6 voxels): 1 1 0 0 1 1, a chord of 4 through the
    // wrap; row y = 1 is all 1, an infinite chord.
    VG vg;
    vg.resize(6, 2, 1);
    for (int x : {0, 1, 4, 5})
        vg.set(x, 0, 0, 1);
    for (int x = 0; x < 6; ++x)
        vg.set(x, 1, 0, 1);
    ChordRayCaster caster(vg, 1, 0, 0, true, false, false);
    std::vector<ChordSegment> segments;
    std::uint64_t voxels = 0;
    // Descending start order: y = 1 first.
    ASSERT_TRUE(caster.nextRay(segments, voxels));
    ASSERT_EQ(segments.size(), 1u);
    // The infinite chord reports length 0, while the voxel count still tells how long the loop is.
    EXPECT_EQ(segments[0].length, 0);
    EXPECT_EQ(voxels, 6u);
    ASSERT_TRUE(caster.nextRay(segments, voxels));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].value, 1);
    // The runs at x = 0..1 and x = 4..5 join across the wrap to 2 + 2 = 4. The joined chord comes
    // first, followed by the run of zeros.
    EXPECT_EQ(segments[0].length, 4);
    EXPECT_EQ(segments[1].value, 0);
    EXPECT_EQ(segments[1].length, 2);
    EXPECT_FALSE(caster.nextRay(segments, voxels));

    // Extent 1 along a periodic axis: each ray closes after one voxel.
    VG thin;
    thin.resize(3, 2, 1);
    thin.set(1, 1, 0, 1);
    // A step along z wraps back to the same voxel, so each of the 3 * 2 columns is a loop of its
    // own, hence 6 rays with an infinite chord each.
    ChordRayCaster z(thin, 0, 0, 1, false, false, true);
    int rays = 0;
    while (z.nextRay(segments, voxels)) {
        ++rays;
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].length, 0);
        EXPECT_EQ(voxels, 1u);
    }
    EXPECT_EQ(rays, 6);
}

TEST(ChordRayCasterTest, PeriodicDiagonalsCloseOnOrbitsThatCoverTheGrid)
{
    // All moved axes periodic: every voxel on exactly one closed ray.
    const VG vg = randomGrid(6, 4, 3, 0.5, 11u);
    for (const auto& d : kDirections) {
        SCOPED_TRACE(testing::Message() << d[0] << " " << d[1] << " " << d[2]);
        // A closed ray can wrap several times before it returns to its start. Along (1,1,1) on 6 x
        // 4 x 3 it takes lcm(6, 4, 3) = 12 steps, so 6 rays share the 72 voxels.
        ChordRayCaster caster(vg, d[0], d[1], d[2], true, true, true);
        std::vector<ChordSegment> segments;
        std::uint64_t voxels = 0, total = 0;
        std::uint64_t material = 0;
        while (caster.nextRay(segments, voxels)) {
            total += voxels;
            std::uint64_t along = 0;
            // An infinite chord is alone on its ray, so its length of 0 is replaced by the ray's
            // voxel count; otherwise a loop of 12 equal voxels would add nothing.
            for (const ChordSegment& s : segments)
                along += std::uint64_t(s.length == 0 ? voxels : std::uint64_t(s.length));
            EXPECT_EQ(along, voxels);
            for (const ChordSegment& s : segments)
                if (s.value == 1)
                    material += std::uint64_t(s.length == 0 ? voxels : std::uint64_t(s.length));
        }
        EXPECT_EQ(total, std::uint64_t(6 * 4 * 3));
        std::uint64_t ones = 0;
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    ones += vg.get(x, y, z) == 1 ? 1u : 0u;
        EXPECT_EQ(material, ones);
    }
}

// Chord counts of a nextRay loop by value and length, and its voxel steps.
std::map<int, std::map<int, std::uint64_t>> rayLoopCounts(const VGBase<unsigned char>& grid, const int d[3],
                                                          const std::array<bool, 3>& p, std::uint64_t& voxels)
{
    ChordRayCaster caster(grid, d[0], d[1], d[2], p[0], p[1], p[2]);
    std::map<int, std::map<int, std::uint64_t>> counts;
    std::vector<ChordSegment> segments;
    std::uint64_t n = 0;
    // Reset here because the loop adds to it; the caller receives the total of this caster alone.
    voxels = 0;
    while (caster.nextRay(segments, n)) {
        voxels += n;
        for (const ChordSegment& s : segments)
            ++counts[s.value][s.length];
    }
    return counts;
}

TEST(ChordRayCasterTest, BlockCountsEqualTheRayLoopForEveryBlockingAndPeriodicity)
{
    // 7 x 6 x 4: periodic diagonals close on orbits through several start
    // points; the all-one grid adds infinite chords in bin 0.
    VG ones;
    ones.resize(7, 6, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                ones.set(x, y, z, 1);
    // Materials 1 to 3 in the first grid, which is why the block counts below run over the values
    // 0 to 3.
    const VG grids[2] = {randomGrid(7, 6, 4, 0.6, 7u, 3), ones};
    for (const VG& vg : grids) {
        // The same voxels outside the packed structure grid take the plain reads.
        VGT<unsigned char> plain(vg.nx(), vg.ny(), vg.nz());
        for (int z = 0; z < vg.nz(); ++z)
            for (int y = 0; y < vg.ny(); ++y)
                for (int x = 0; x < vg.nx(); ++x)
                    plain.set(x, y, z, vg.get(x, y, z));
        for (int mask = 0; mask < 8; ++mask) {
            // Bits 0, 1 and 2 of the mask switch x, y and z, so mask 5 is periodic in x and z.
            const std::array<bool, 3> p = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            for (const auto& d : kDirections) {
                SCOPED_TRACE(testing::Message() << d[0] << d[1] << d[2] << " periodic " << p[0] << p[1] << p[2]);
                std::uint64_t loopVoxels = 0, plainVoxels = 0;
                const auto want = rayLoopCounts(vg, d, p, loopVoxels);
                EXPECT_EQ(rayLoopCounts(plain, d, p, plainVoxels), want);
                EXPECT_EQ(plainVoxels, loopVoxels);
                int moved = 0, wrapped = 0;
                for (int a = 0; a < 3; ++a) {
                    // Counts the axes the direction steps along, and how many of these are
                    // periodic. Along (1,1,0), x alone periodic gives wrapped 1 of moved 2, a mix
                    // that cannot be counted in blocks. Periodic z alone gives 0 of 2 and can,
                    // because z never changes on that ray.
                    moved += d[a] != 0;
                    wrapped += d[a] != 0 && p[a];
                }
                ChordRayCaster caster(vg, d[0], d[1], d[2], p[0], p[1], p[2]);
                ASSERT_EQ(caster.countsInBlocks(), wrapped == 0 || wrapped == moved);
                if (!caster.countsInBlocks())
                    continue;
                const std::size_t rays = caster.prepareChordCount();
                EXPECT_EQ(rays, caster.startPoints().size());
                // Blocks of one start point, blocks that usually leave a short remainder, and
                // everything in one call must all give the same counts.
                for (std::size_t block : {std::size_t(1), std::size_t(5), rays}) {
                    std::map<int, std::map<int, std::uint64_t>> got;
                    std::uint64_t voxels = 0;
                    for (int v = 0; v < 4; ++v) {
                        std::vector<std::uint64_t> h;
                        std::uint64_t steps = 0;
                        // The end may pass the last start point: for open rays along x there are 6
                        // * 4 = 24, and blocks of 5 finish with 20 to 25. The histogram and steps
                        // carry over from block to block, so they are created once per value,
                        // outside this loop.
                        for (std::size_t b = 0; b < rays; b += block)
                            caster.countChords(b, b + block, v, h, steps);
                        // The bin number is the chord length. Empty bins are left out because the
                        // ray loop's map holds only lengths that occurred, and the maps are
                        // compared whole.
                        for (std::size_t c = 0; c < h.size(); ++c)
                            if (h[c] != 0)
                                got[v][int(c)] = h[c];
                        // Assigned, not added: a pass for any one value already steps over all
                        // voxels, so summing the four passes would give four times the grid size.
                        voxels = steps;
                    }
                    EXPECT_EQ(got, want) << "blocks of " << block;
                    // Every voxel on exactly one counted ray.
                    EXPECT_EQ(voxels, std::uint64_t(vg.size())) << "blocks of " << block;
                }
            }
        }
    }
}

TEST(ChordRayCasterTest, PerVoxelMinimumAndMaximumOverDirections)
{
    // A 3x2x1 block of material 1 in a 5x4x2 grid, plus a full periodic row
    // along x at y = 3, z = 1.
    VG vg;
    vg.resize(5, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 4; ++x)
            vg.set(x, y, 0, 1);
    for (int x = 0; x < 5; ++x)
        vg.set(x, 3, 1, 1);
    const float h = 0.5f;
    // An infinite chord enters as 0. In minimum mode it therefore wins on the periodic row, while
    // in maximum mode the single-voxel y chord of 1 * 0.5 stays.
    for (bool maxMode : {false, true}) {
        SCOPED_TRACE(maxMode ? "max" : "min");
        VolumeField field(5, 4, 2, VolumeField::CENTERED);
        // The start value has to lose against the first real chord, hence 0 for the maximum and
        // FLT_MAX for the minimum.
        field.fill(maxMode ? 0.0f : FLT_MAX);
        // y before x, so that the infinite x chord meets a finite value it
        // must keep in maximum mode.
        for (int d = 1; d >= 0; --d)
            ChordRayCaster(vg, kDirections[d][0], kDirections[d][1], kDirections[d][2], true, false, false)
                .computePerVoxelChordLengths(field, 1, maxMode, h);
        // x runs fastest, then y, then z: voxel (2, 3, 1) is value 2 + 5 * (3 + 4 * 1) = 37.
        const auto at = [&](int x, int y, int z) { return field.values[std::size_t(x + 5 * (y + 4 * z))]; };
        // Block voxels: chords 3 (x) and 2 (y).
        EXPECT_FLOAT_EQ(at(2, 1, 0), maxMode ? 3 * h : 2 * h);
        EXPECT_FLOAT_EQ(at(1, 0, 0), maxMode ? 3 * h : 2 * h);
        // Non-material voxels are 0.
        EXPECT_EQ(at(0, 0, 0), 0.0f);
        // In minimum mode this also shows that the FLT_MAX fill is replaced where there is no
        // material.
        EXPECT_EQ(at(4, 2, 1), 0.0f);
        // The periodic row: infinite along x, single voxels along y.
        EXPECT_FLOAT_EQ(at(2, 3, 1), maxMode ? 1 * h : 0.0f);
    }
}

TEST(ChordRayCasterTest, PerVoxelChordThroughTheStartOfAClosedRayIsWhole)
{
    // Periodic x row 1 1 0 0 1 1: every material voxel lies on one chord of 4.
    VG vg;
    vg.resize(6, 1, 1);
    for (int x : {0, 1, 4, 5})
        vg.set(x, 0, 0, 1);
    VolumeField field(6, 1, 1, VolumeField::CENTERED);
    field.fill(FLT_MAX);
    // The ray is cut inside the chord, so writing each part by itself would leave 2 at voxels 0,
    // 1, 4 and 5 instead of 4.
    ChordRayCaster(vg, 1, 0, 0, true, false, false).computePerVoxelChordLengths(field, 1, false, 1.0f);
    const float want[6] = {4, 4, 0, 0, 4, 4};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(field.values[std::size_t(x)], want[x]) << x;
}

// Owns six grids of the structure's extents and exposes them as the raw pointer array that
// updateTensorFields takes. The pointers are borrowed from the grids and stay valid only while
// this object lives.
struct Fields
{
    explicit Fields(const VG& vg)
    {
        for (auto& g : grids)
            g = std::make_unique<VGT<float>>(vg.nx(), vg.ny(), vg.nz());
        for (std::size_t i = 0; i < 6; ++i)
            pointers[i] = grids[i].get();
    }
    std::array<std::unique_ptr<VGT<float>>, 6> grids;
    VGBase<float>* pointers[6];
};

TEST(ChordRayCasterTest, TensorSumsOfNonZeroChordsAgreeForAnyThreadCountAndPeriodicity)
{
    // Material 2 counts as non-zero with -1, but not as material 1.
    const VG vg = randomGrid(7, 6, 5, 0.55, 5u, 2);
    // The thread count is a setting of the whole process, so it is kept to be put back after the
    // loops for the tests that follow.
    const int threads = omp_get_max_threads();
    for (const auto& p : std::vector<std::array<bool, 3>>{{false, false, false}, {true, false, false},
                                                          {true, true, true}}) {
        for (const auto& d : kDirections) {
            SCOPED_TRACE(testing::Message() << d[0] << d[1] << d[2] << " periodic " << p[0] << p[1] << p[2]);
            Fields one(vg), many(vg);
            omp_set_num_threads(1);
            ChordRayCaster(vg, d[0], d[1], d[2], p[0], p[1], p[2]).updateTensorFields(one.pointers, -1);
            omp_set_num_threads(4);
            ChordRayCaster(vg, d[0], d[1], d[2], p[0], p[1], p[2]).updateTensorFields(many.pointers, -1);
            for (std::size_t m = 0; m < 6; ++m)
                for (int z = 0; z < 5; ++z)
                    for (int y = 0; y < 6; ++y)
                        for (int x = 0; x < 7; ++x)
                            ASSERT_EQ(one.grids[m]->get(x, y, z), many.grids[m]->get(x, y, z));
            // The count below stops at the grid's border and would be too short for chords that
            // wrap, so it applies only without periodic axes.
            if (p[0] || p[1] || p[2])
                continue;
            // Without wrap: xx of a voxel is n^2 dx^2 for its non-zero chord.
            for (int z = 0; z < 5; ++z)
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 7; ++x) {
                        float want = 0.0f;
                        if (vg.get(x, y, z) > 0) {
                            // The voxel itself is the 1; the two loops then extend the chord
                            // forwards and backwards over any non-zero material.
                            int n = 1;
                            for (int a = x + d[0], b = y + d[1], c = z + d[2]; inside(vg, a, b, c) && vg.get(a, b, c);
                                 a += d[0], b += d[1], c += d[2])
                                ++n;
                            for (int a = x - d[0], b = y - d[1], c = z - d[2]; inside(vg, a, b, c) && vg.get(a, b, c);
                                 a -= d[0], b -= d[1], c -= d[2])
                                ++n;
                            // Grid 1 holds the product of the x and y steps times the squared
                            // length: a chord of 3 along (-1,1,0) gives 9 * -1 * 1 = -9, and any
                            // direction that leaves x or y still gives 0.
                            want = float(n * n * d[0] * d[1]);
                        }
                        ASSERT_EQ(one.grids[1]->get(x, y, z), want) << x << y << z;
                    }
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace tessaro
