/*
 * Checks PercolationPathFinder, which looks for the largest sphere that can pass a pore space
 * along one axis and for the path it takes. The tests build small structures from a predicate, run
 * maxRadius() or runPath() on them and compare radius, length, tube voxels and centre line with
 * values worked out by hand. maxRadius() gives the radius in voxels of the working grid, which are
 * half voxels in a refined search, while runPath() gives structure voxels. The current structure's
 * voxel length, the thread count and the progress stack are process-wide, so the fixture sets the
 * first two before each test and tests that touch the progress stack restore it.
 */
#include "modules/poreanalysis/PercolationPathFinder.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using PoreTest = std::function<bool(int x, int y, int z)>;

constexpr int Solid = 1;
// Differs from the materials 0 to 2 used in the structures, so a voxel with this value can only
// have been written as tube.
constexpr int TubeID = 7;
constexpr double VoxelLength = 1e-6;

// Material 0 where pore() holds, Solid elsewhere.
std::unique_ptr<VG> makeStructure(int nx, int ny, int nz, const PoreTest& pore)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, pore(x, y, z) ? 0 : Solid);
    return vg;
}

// Voxels where the tube value and the expectation disagree.
int tubeMismatches(const VG& output, const PoreTest& expected)
{
    // Counts errors both ways, tube voxels missing from the expected region and tube voxels
    // outside it, so 0 means the two sets are equal.
    int mismatches = 0;
    for (int z = 0; z < output.nz(); ++z)
        for (int y = 0; y < output.ny(); ++y)
            for (int x = 0; x < output.nx(); ++x)
                mismatches += (output.get(x, y, z) == TubeID) != expected(x, y, z);
    return mismatches;
}

std::vector<std::array<int, 3>> voxelsWithValue(const VG& grid, int value)
{
    // The list is ordered by z, then y, then x. Tests compare two lists directly and index a
    // centre line by its layer, which works only with this fixed order.
    std::vector<std::array<int, 3>> found;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (grid.get(x, y, z) == value)
                    found.push_back({x, y, z});
    return found;
}

struct PathResult
{
    bool finished = false;
    // The start values are ones no search returns, so a test can tell an output that was left
    // alone from one set to 0.
    double radius = -1.0;
    double length = -7.0;
    std::unique_ptr<VG> output;
    std::unique_ptr<VG> pathGrid;
};

PathResult runPath(const VG& structure, int axis, std::array<bool, 3> periodic, bool refined,
                   std::vector<int> pores = {0})
{
    PercolationPathFinder finder(structure, axis, periodic, std::move(pores), refined);
    PathResult result;
    // The output starts as a copy of the structure: it has the extents percolationPath() demands,
    // and voxels outside the tube keep their material.
    result.output = std::make_unique<VG>(structure);
    result.finished = finder.percolationPath(*result.output, TubeID, result.radius, result.length);
    // The result needs a grid of its own because the finder ends with this function.
    result.pathGrid = std::make_unique<VG>(finder.pathGrid());
    return result;
}

double maxRadius(const VG& structure, int axis, std::array<bool, 3> periodic = {}, bool refined = false)
{
    PercolationPathFinder finder(structure, axis, periodic, {0}, refined);
    // For a 5 x 5 channel this gives 3 in a coarse search and 5 half voxels in a refined one,
    // where runPath() reports 2.5.
    return finder.maxParticleRadius();
}

class PercolationPathFinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The diameter clamp reads the current structure's voxel length.
        auto current = std::make_unique<VG>();
        current->resize(1, 1, 1);
        TS::instance().setVG(std::move(current), VoxelLength);
        // Set again for each test, since ThreadCountChangesNothing leaves the process at another
        // count.
        setNumberOfThreads(2);
    }
};

TEST_F(PercolationPathFinderTest, WorkingGridPutsTheFlowAxisLastAndAddsABorder)
{
    struct Case
    {
        // The flow axis trades places with z and the third axis stays. For axis 0 the extents 4 x
        // 5 x 6 become (6, 5, 4) plus a border voxel on both sides, hence (8, 7, 6), and the solid
        // voxel (1, 2, 3) lands at (3 + 1, 2 + 1, 1 + 1).
        int axis;
        std::array<int, 3> extents;
        std::array<int, 3> blocked;
    };
    // Structure 4 x 5 x 6 with one solid voxel at (1, 2, 3).
    const Case cases[] = {
        {0, {8, 7, 6}, {4, 3, 2}},
        {1, {6, 8, 7}, {2, 4, 3}},
        {2, {6, 7, 8}, {2, 3, 4}},
    };
    auto structure = makeStructure(4, 5, 6, [](int x, int y, int z) { return !(x == 1 && y == 2 && z == 3); });
    // A second pore material and a material listed out of range.
    structure->set(0, 0, 0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        // 99 occurs nowhere in the structure and must do no harm in the list; 2 has to open the
        // voxel at the origin just as 0 does.
        PercolationPathFinder finder(*structure, c.axis, {}, {0, 2, 99}, false);
        const VG& work = finder.workingGrid();
        EXPECT_EQ(work.nx(), c.extents[0]);
        EXPECT_EQ(work.ny(), c.extents[1]);
        EXPECT_EQ(work.nz(), c.extents[2]);
        const auto blocked = voxelsWithValue(work, 1);
        // One blocked voxel in all means that material 2 was taken as pore and that the border
        // does not carry the value of a solid.
        ASSERT_EQ(blocked.size(), 1u);
        EXPECT_EQ(blocked[0], c.blocked);
    }
}

TEST_F(PercolationPathFinderTest, RefinedFillBlocksEveryHalfVoxelThatTouchesASolid)
{
    // Along x: pore, pore, pore, solid; refined x runs over 2 * 4 + 1 half voxels.
    auto structure = makeStructure(4, 1, 1, [](int x, int, int) { return x < 3; });
    struct Case
    {
        bool periodicX;
        // Solid voxel 3 spans the half voxels 6 to 8 with both of its faces, so these three are
        // blocked and 0 to 5 stay free.
        const char* row;
    };
    // Periodic: the low face also touches the solid last voxel.
    const Case cases[] = {{false, "000000111"}, {true, "100000111"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodicX ? "periodic" : "closed");
        PercolationPathFinder finder(*structure, 2, {c.periodicX, false, false}, {0}, true);
        const VG& work = finder.workingGrid();
        // 2 * 4 + 1 half voxels and the two border voxels make 11; the one-voxel extents give 2 *
        // 1 + 1 + 2 = 5.
        ASSERT_EQ(work.nx(), 11);
        ASSERT_EQ(work.ny(), 5);
        ASSERT_EQ(work.nz(), 5);
        for (int z = 1; z <= 3; ++z)
            for (int y = 1; y <= 3; ++y) {
                std::string row;
                // Positions 1 to 9 leave out the border at 0 and 10.
                for (int x = 1; x <= 9; ++x)
                    row += static_cast<char>('0' + work.get(x, y, z));
                EXPECT_EQ(row, c.row) << "y " << y << " z " << z;
            }
    }
}

TEST_F(PercolationPathFinderTest, StraightCylinderGivesItsRadiusLengthAndTube)
{
    struct Case
    {
        int axis;
        int length;
        int r;
        // Smallest sum of two squares above r^2: the squared distance from the
        // axis voxel to the nearest solid voxel.
        unsigned int squaredRadius;
    };
    // For r = 4 the channel holds squared distances up to 16, and the next sum of two squares is
    // 17 = 16 + 1; for r = 3 it is 10 = 9 + 1. The last case has a flow axis of a single voxel.
    const Case cases[] = {{2, 9, 4, 17}, {0, 7, 3, 10}, {1, 1, 4, 17}};
    // The section has extents 15 (u) x 17 (v), u and v the working x and y.
    const int cu = 7;
    const int cv = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        // Structure coordinates of (u, v, w), w along the flow axis.
        const auto structureOf = [&](int u, int v, int w) -> std::array<int, 3> {
            // Swapping the flow axis with z is its own inverse, which is why inChannel below can
            // read u and v back from the same positions.
            if (c.axis == 0)
                return {w, v, u};
            if (c.axis == 1)
                return {u, w, v};
            return {u, v, w};
        };
        const auto e = structureOf(15, 17, c.length);
        const PoreTest inChannel = [&](int x, int y, int z) {
            // Reads u and v back from structure coordinates: along axis 0 u is z, along axis 1 v
            // is z, and otherwise they are x and y.
            const std::array<int, 3> p{x, y, z};
            const int u = c.axis == 0 ? p[2] : p[0];
            const int v = c.axis == 1 ? p[2] : p[1];
            return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= c.r * c.r;
        };
        auto structure = makeStructure(e[0], e[1], e[2], inChannel);

        EXPECT_DOUBLE_EQ(maxRadius(*structure, c.axis), std::sqrt(double(c.squaredRadius)));

        const PathResult result = runPath(*structure, c.axis, {}, false);
        ASSERT_TRUE(result.finished);
        EXPECT_DOUBLE_EQ(result.radius, std::sqrt(double(c.squaredRadius)));
        // The length counts whole voxels, 9 for nine layers and not the 8 steps between their
        // centres, so a layer of one voxel has length 1.
        EXPECT_DOUBLE_EQ(result.length, c.length);
        // Everything closer to the centre line than the radius: the channel.
        EXPECT_EQ(tubeMismatches(*result.output, inChannel), 0);
        const auto centreLine = voxelsWithValue(*result.pathGrid, 1);
        // Has to stop the test on failure, as the loop below indexes the list up to the channel's
        // length.
        ASSERT_EQ(centreLine.size(), static_cast<std::size_t>(c.length));
        // The path grid is in working coordinates: u and v come first for all three axes, and the
        // border shifts each index by 1.
        for (int w = 0; w < c.length; ++w)
            EXPECT_EQ(centreLine[static_cast<std::size_t>(w)], (std::array<int, 3>{cu + 1, cv + 1, w + 1}));
    }
}

TEST_F(PercolationPathFinderTest, NarrowestCrossSectionDecidesTheRadius)
{
    // A 9 x 9 square channel along z; slice 4 narrowed to a centred square.
    struct Case
    {
        int side;
        unsigned int squaredRadius;
    };
    // The distance from the middle of an odd side s to the nearest solid voxel centre is (s + 1) /
    // 2, so side 9 gives 5 and side 5 gives 3. Side 0 closes the channel.
    const Case cases[] = {{9, 25}, {5, 9}, {3, 4}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        auto structure = makeStructure(13, 13, 8, [&](int x, int y, int z) {
            // Integer division: side 5 gives half 2 and so the voxels 4 to 8. Side 0 would give
            // half 0 just like side 1 and leave one voxel open, hence the separate flag.
            const int half = (z == 4 ? c.side : 9) / 2;
            const bool open = z != 4 || c.side > 0;
            return open && std::abs(x - 6) <= half && std::abs(y - 6) <= half;
        });
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2), std::sqrt(double(c.squaredRadius)));
    }
}

// One voxel thick along the flow axis, the first and the last layer are one:
// the radius is that of the layer's widest spot.
TEST_F(PercolationPathFinderTest, LayerOneVoxelThickGivesItsWidestSpot)
{
    // A centred pore square of the given side in a 9 x 9 solid layer, and a
    // single pore voxel in the layer's corner.
    struct Case
    {
        int side;
        double radius;
    };
    // The corner voxel has radius 1 and comes first in scan order. A search that took the first
    // pore voxel instead of the widest would give 1 for side 5 as well, not 3.
    const Case cases[] = {{5, 3.0}, {3, 2.0}, {1, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        auto structure = makeStructure(9, 9, 1, [&](int x, int y, int) {
            return (std::abs(x - 4) <= c.side / 2 && std::abs(y - 4) <= c.side / 2) || (x == 0 && y == 0);
        });
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2), c.radius);
    }
}

TEST_F(PercolationPathFinderTest, CoarseMarchingPassesOnlyThroughFaces)
{
    // Column A at (3, 3) up to z = 3, column B at (3 + dx, 3 + dy) from zB on.
    struct Case
    {
        const char* name;
        int dx, dy, zB;
        double coarse;
        double refined;  // half voxels
    };
    // Column A ends at (3, 3, 3). A column B at x = 4 shares a face with it if it starts at z = 3,
    // but only an edge if it starts at z = 4, and then no particle passes.
    const Case cases[] = {
        {"straight", 0, 0, 4, 1.0, 1.0},
        {"shared face", 1, 0, 3, 1.0, 1.0},
        {"edge only", 1, 0, 4, 0.0, 0.0},
        {"corner only", 1, 1, 4, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto structure = makeStructure(7, 7, 8, [&](int x, int y, int z) {
            return (x == 3 && y == 3 && z <= 3) || (x == 3 + c.dx && y == 3 + c.dy && z >= c.zB);
        });
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2), c.coarse);
        // A refined search must not open the diagonals either: the half voxels on a shared edge
        // also touch the two solid voxels beside it and are blocked.
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2, {}, true), c.refined);
    }
}

TEST_F(PercolationPathFinderTest, MaximalDiameterClampsTheRadius)
{
    // 9 x 9 square channel: unclamped squared radius 25 (coarse), 81 (refined).
    auto structure = makeStructure(13, 13, 6,
                                   [](int x, int y, int) { return std::abs(x - 6) <= 4 && std::abs(y - 6) <= 4; });
    struct Case
    {
        int mode;
        double diameterInVoxels;
        bool refined;
        double radius;  // grid voxels
    };
    // The clamp is the squared radius in grid voxels, rounded to an integer: diameter 6 gives 3^2
    // = 9 and radius 3. Diameter 20 gives 100, above the channel's 25, and changes nothing. Mode 0
    // ignores the diameter.
    const Case cases[] = {
        {0, 2.0, false, 5.0},
        {1, 2.0, false, 1.0},
        {1, 3.0, false, std::sqrt(2.0)},  // round(2.25) = 2
        {1, 6.0, false, 3.0},
        {1, 20.0, false, 5.0},
        {0, 2.0, true, 9.0},
        // The same particle in half voxels: diameter 2 voxels = radius 2 half voxels.
        {1, 2.0, true, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " diameter " + std::to_string(c.diameterInVoxels)
                     + (c.refined ? " refined" : ""));
        PercolationPathFinder finder(*structure, 2, {}, {0}, c.refined);
        // The diameter goes in as a physical length and is turned into voxels with the voxel
        // length set in SetUp(), so the two must use the same constant.
        finder.setMaxDiameter(c.mode, c.diameterInVoxels * VoxelLength);
        EXPECT_DOUBLE_EQ(finder.maxParticleRadius(), c.radius);
    }
}

TEST_F(PercolationPathFinderTest, SlitAcrossThePeriodicFaceCountsTheSolidBeyondIt)
{
    // Pore at x = 0..3 and x = 11 of 12: one slit of width 5 when x wraps
    // around, a slit of width 4 open to the low x face otherwise.
    auto structure = makeStructure(12, 6, 10, [](int x, int, int) { return x <= 3 || x == 11; });
    struct Case
    {
        bool refined;
        bool periodicX;
        double radius;  // structure voxels
    };
    // Closed, the low x face is no wall: voxel 0 is 4 from the solid at x = 4. Wrapped, the solid
    // at x = 10 closes the slit on the other side and the middle of the five pore voxels is 3 from
    // both walls.
    const Case cases[] = {
        {false, false, 4.0},
        {false, true, 3.0},
        {true, false, 4.0},
        // Half of the slit width: the refined grid resolves the walls.
        {true, true, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refined ? "refined" : "coarse") + (c.periodicX ? " periodic" : " closed"));
        const PathResult result = runPath(*structure, 2, {c.periodicX, false, false}, c.refined);
        ASSERT_TRUE(result.finished);
        EXPECT_DOUBLE_EQ(result.radius, c.radius);
        EXPECT_DOUBLE_EQ(result.length, 10.0);
        // The tube never enters the plates.
        for (const auto& v : voxelsWithValue(*result.output, TubeID))
            EXPECT_TRUE(v[0] <= 3 || v[0] == 11) << v[0];
    }
}

TEST_F(PercolationPathFinderTest, RefinedSearchAgreesWithTheCoarseOne)
{
    // 5 x 5 square channel along y: coarse radius (5 + 1) / 2, refined 5 / 2;
    // both tubes are the channel and both lengths the extent.
    const PoreTest inChannel = [](int x, int, int z) { return std::abs(x - 5) <= 2 && std::abs(z - 4) <= 2; };
    auto structure = makeStructure(11, 6, 9, inChannel);
    struct Case
    {
        bool refined;
        double radius;
        std::size_t centreLineVoxels;
    };
    // Refined, the flow axis has 2 * 6 + 1 = 13 half voxels, yet the length is still reported as 6
    // structure voxels.
    const Case cases[] = {{false, 3.0, 6}, {true, 2.5, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refined ? "refined" : "coarse");
        const PathResult result = runPath(*structure, 1, {}, c.refined);
        ASSERT_TRUE(result.finished);
        EXPECT_DOUBLE_EQ(result.radius, c.radius);
        EXPECT_DOUBLE_EQ(result.length, 6.0);
        EXPECT_EQ(tubeMismatches(*result.output, inChannel), 0);
        EXPECT_EQ(voxelsWithValue(*result.pathGrid, 1).size(), c.centreLineVoxels);
    }
}

TEST_F(PercolationPathFinderTest, NoPassableParticleGivesRadiusZeroAndNoTube)
{
    struct Case
    {
        const char* name;
        PoreTest pore;
    };
    // The three cases fail at different points: no pore at all, an inlet with nothing behind it,
    // and a channel that reaches layer 4 of 0 to 5 but not the last one.
    const Case cases[] = {
        {"all solid", [](int, int, int) { return false; }},
        {"pore only in the first layer", [](int, int, int z) { return z == 0; }},
        {"dead-end channel", [](int x, int y, int z) { return x == 2 && y == 2 && z < 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto structure = makeStructure(5, 5, 6, c.pore);
        EXPECT_EQ(maxRadius(*structure, 2), 0.0);
        const PathResult result = runPath(*structure, 2, {}, false);
        // Finding no path is a completed search; false is the answer to a cancel. Radius is set to
        // 0, while length keeps the value the caller put in.
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.radius, 0.0);
        EXPECT_EQ(result.length, -7.0);
        EXPECT_TRUE(voxelsWithValue(*result.output, TubeID).empty());
    }
}

TEST_F(PercolationPathFinderTest, EqualEndsPickTheFirstInScanOrderOfTheLastLayer)
{
    // Two straight one-voxel channels of equal length; y is scanned before x.
    struct Case
    {
        std::array<int, 2> a;
        std::array<int, 2> b;
        std::array<int, 2> chosen;
    };
    // In the first case both ends lie at y = 3 and the smaller x wins. In the second (5, 1) wins
    // over (2, 4) because y = 1 comes earlier, although its x is larger.
    const Case cases[] = {{{2, 3}, {5, 3}, {2, 3}}, {{2, 4}, {5, 1}, {5, 1}}};
    for (const Case& c : cases) {
        const PoreTest inChosen = [&](int x, int y, int) { return x == c.chosen[0] && y == c.chosen[1]; };
        auto structure = makeStructure(8, 6, 5, [&](int x, int y, int) {
            return (x == c.a[0] && y == c.a[1]) || (x == c.b[0] && y == c.b[1]);
        });
        const PathResult result = runPath(*structure, 2, {}, false);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.radius, 1.0);
        // Also fails if the channel that was not chosen receives tube voxels, since these count as
        // mismatches.
        EXPECT_EQ(tubeMismatches(*result.output, inChosen), 0);
    }
}

// A random structure of 30 % solid with a pore path through it.
std::unique_ptr<VG> randomStructure()
{
    // The standard fixes the output sequence of mt19937, but not that of the distributions. With a
    // fixed seed and a plain remainder the structure is the same on every platform.
    std::mt19937 random(20261219u);
    auto vg = std::make_unique<VG>();
    vg->resize(20, 18, 16);
    for (int z = 0; z < vg->nz(); ++z)
        for (int y = 0; y < vg->ny(); ++y)
            for (int x = 0; x < vg->nx(); ++x)
                vg->set(x, y, z, random() % 100 < 30 ? Solid : 0);
    return vg;
}

void expectSameResult(const PathResult& a, const PathResult& b)
{
    // Radius and length are compared exactly, without a tolerance: the number of threads may not
    // even change the rounding.
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(voxelsWithValue(*a.output, TubeID), voxelsWithValue(*b.output, TubeID));
    EXPECT_EQ(voxelsWithValue(*a.pathGrid, 1), voxelsWithValue(*b.pathGrid, 1));
}

TEST_F(PercolationPathFinderTest, FlowAxisIsNeverPeriodic)
{
    // A 5 x 5 channel rises at x = 2..6, crosses over at z = 2..6 and leaves
    // at x = 11..15; above the inlet the last layer is solid. Wrapping z would
    // put that solid next to the inlet and shrink the radius to 1.
    auto structure = makeStructure(20, 9, 9, [](int x, int y, int z) {
        // Inlet, crossing and outlet are all 5 voxels wide, so the radius is (5 + 1) / 2 = 3 in
        // the coarse grid and 5 half voxels in the refined one.
        const bool inSection = y >= 2 && y <= 6;
        const bool inlet = x >= 2 && x <= 6 && z <= 2;
        const bool crossing = x >= 2 && x <= 15 && z >= 2 && z <= 6;
        const bool outlet = x >= 11 && x <= 15 && z >= 6;
        return inSection && (inlet || crossing || outlet);
    });
    // The second entry is the reference with no periodic axis; asking for a periodic flow axis
    // must give the same radii.
    for (const std::array<bool, 3> periodic : {std::array<bool, 3>{false, false, true},
                                               std::array<bool, 3>{false, false, false}}) {
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2, periodic), 3.0);
        EXPECT_DOUBLE_EQ(maxRadius(*structure, 2, periodic, true), 5.0);
    }
}

TEST_F(PercolationPathFinderTest, ThreadCountChangesNothing)
{
    auto structure = randomStructure();
    for (bool refined : {false, true})
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE("axis " + std::to_string(axis) + (refined ? " refined" : ""));
            // Also asks for the flow axis to be periodic, which the finder is expected to ignore.
            std::array<bool, 3> periodic{true, true, true};
            setNumberOfThreads(1);
            const PathResult reference = runPath(*structure, axis, periodic, refined);
            // Without a path both runs would return radius 0 and no tube, and the comparison below
            // would hold without testing anything.
            ASSERT_GT(reference.radius, 0.0);
            const int extents[] = {structure->nx(), structure->ny(), structure->nz()};
            // The path has to cross each layer along the flow axis, so it cannot be shorter than
            // that extent; detours around solids only add to it.
            EXPECT_GE(reference.length, extents[axis]);
            setNumberOfThreads(4);
            expectSameResult(reference, runPath(*structure, axis, periodic, refined));
        }
}

TEST_F(PercolationPathFinderTest, CancelStopsTheSearchBeforeAnythingIsWritten)
{
    auto structure = makeStructure(7, 7, 6, [](int x, int y, int) { return std::abs(x - 3) <= 1 && y == 3; });
    ProgressData& progress = ProgressData::instance();
    // Stands for the level of a calling operation, which is open when the user cancels.
    progress.push(QStringLiteral("caller"), 1);
    progress.requestCancel();
    const PathResult result = runPath(*structure, 2, {}, false);
    // Balances the push above. A level left on the shared stack would appear in front of the
    // titles that ProgressLevelsNameTheStages collects.
    progress.pop();
    EXPECT_FALSE(result.finished);
    // The channel is open, so a search that ran on would have written a tube here.
    EXPECT_TRUE(voxelsWithValue(*result.output, TubeID).empty());
    EXPECT_EQ(result.length, -7.0);
}

TEST_F(PercolationPathFinderTest, ProgressLevelsNameTheStages)
{
    auto structure = makeStructure(7, 7, 6, [](int x, int y, int) { return std::abs(x - 3) <= 1 && y == 3; });
    ProgressData& progress = ProgressData::instance();
    // Every finished level emits at once, with the stack still in place.
    QStringList finished;
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        const int top = progress.levelCount() - 1;
        const ProgressLevel level = progress.level(top);
        if (top < 0 || level.current != level.total)
            return;
        // The titles from the outermost level inwards are joined by slashes, so a stage run inside
        // percolationPath() differs from the same stage run alone.
        QStringList stack;
        for (int i = 0; i <= top; ++i)
            stack << progress.level(i).title;
        const QString path = stack.join(QLatin1Char('/'));
        // A finished level may signal more than once, so direct repeats are dropped. A path that
        // returns after other stages is kept, as the second distance map needs.
        if (finished.isEmpty() || finished.last() != path)
            finished << path;
    });

    maxRadius(*structure, 2);
    // Copy and clear, so that the stages of the second run start from an empty list.
    const QStringList radiusLevels = finished;
    finished.clear();
    runPath(*structure, 2, {}, false);
    // The lambda holds references to locals of this test, while the progress object lives on; a
    // later signal would reach dead variables.
    QObject::disconnect(connection);

    EXPECT_EQ(radiusLevels, (QStringList{"Calculating distance map ...", "Fast Marching: down", "Fast Marching: up"}));
    const QString outer = QStringLiteral("Calculating percolation path");
    // The outer level finishes last, after the three stages of the radius search, the shortest
    // path and a second distance map.
    EXPECT_EQ(finished, (QStringList{outer + "/Calculating distance map ...", outer + "/Fast Marching: down",
                                     outer + "/Fast Marching: up", outer + "/Finding shortest Path",
                                     outer + "/Calculating distance map ...", outer}));
}

TEST_F(PercolationPathFinderTest, RejectsAnAxisOrAnOutputOfOtherExtents)
{
    auto structure = makeStructure(4, 4, 4, [](int, int, int) { return true; });
    // Axes run from 0 to 2, and 3 is the first value beyond them; the constructor itself has to
    // throw.
    EXPECT_THROW(PercolationPathFinder(*structure, 3, {}, {0}, false), std::invalid_argument);
    PercolationPathFinder finder(*structure, 0, {}, {0}, false);
    VG other;
    // Differs from the structure in nz alone, 5 against 4, so a check of the other two extents
    // would not notice.
    other.resize(4, 4, 5);
    double radius = 0.0;
    double length = 0.0;
    EXPECT_THROW(finder.percolationPath(other, TubeID, radius, length), std::invalid_argument);
}

}  // namespace
}  // namespace tessaro
