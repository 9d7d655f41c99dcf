#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/Balance.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/Descent.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// A solid ball in an asymmetric box, x slowest as the structure grids keep it.
struct Structure {
    Box box;
    std::vector<std::uint8_t> solid;

    bool at(int x, int y, int z) const
    {
        return solid[static_cast<std::size_t>((x * box.upper[1] + y) * box.upper[2] + z)] != 0;
    }

    // Open and solid voxels both inside the box (clipped to the domain).
    bool mixed(const Box& cell) const
    {
        bool open = false;
        bool closed = false;
        for (int x = cell.lower[0]; x < std::min(cell.upper[0], box.upper[0]); ++x) {
            for (int y = cell.lower[1]; y < std::min(cell.upper[1], box.upper[1]); ++y) {
                for (int z = cell.lower[2]; z < std::min(cell.upper[2], box.upper[2]); ++z) {
                    (at(x, y, z) ? closed : open) = true;
                }
            }
        }
        return open && closed;
    }
};

Structure ball(int nx, int ny, int nz)
{
    Structure s;
    s.box.upper[0] = static_cast<std::int16_t>(nx);
    s.box.upper[1] = static_cast<std::int16_t>(ny);
    s.box.upper[2] = static_cast<std::int16_t>(nz);
    for (int x = 0; x < nx; ++x) {
        for (int y = 0; y < ny; ++y) {
            for (int z = 0; z < nz; ++z) {
                const double dx = x + 0.5 - 0.4 * nx;
                const double dy = y + 0.5 - 0.5 * ny;
                const double dz = z + 0.5 - 0.6 * nz;
                s.solid.push_back(dx * dx + dy * dy + dz * dz < 0.1 * nx * nx ? 1 : 0);
            }
        }
    }
    return s;
}

template <typename Tree>
std::uint32_t& splitMixed(void* user, std::uint32_t& result, const Tree&, const SweepItemContext&,
                          const PlacedBoxCellRef<typename Tree::Index>& cell)
{
    result = static_cast<const Structure*>(user)->mixed(cell.box) ? 7u : 0u;
    return result;
}

// Mixed cells in the lower z half split along x only.
template <typename Tree>
std::uint32_t& splitMixedPartly(void* user, std::uint32_t& result, const Tree&, const SweepItemContext&,
                                const PlacedBoxCellRef<typename Tree::Index>& cell)
{
    result = static_cast<const Structure*>(user)->mixed(cell.box) ? (cell.box.lower[2] < 8 ? 1u : 7u) : 0u;
    return result;
}

template <typename Tree>
std::uint32_t& splitAlongX(void*, std::uint32_t& result, const Tree&, const SweepItemContext&,
                           const PlacedBoxCellRef<typename Tree::Index>&)
{
    result = 1;
    return result;
}

template <typename Tree>
std::uint32_t& splitNothing(void*, std::uint32_t& result, const Tree&, const SweepItemContext&,
                            const PlacedBoxCellRef<typename Tree::Index>&)
{
    result = 0;
    return result;
}

std::vector<std::string> numberLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Number_of_Nodes ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The geometry cycles on the ball: run until no commit changes the tree.
template <typename Tree>
using RequestFunction = std::uint32_t& (*)(void*, std::uint32_t&, const Tree&, const SweepItemContext&,
                                            const PlacedBoxCellRef<typename Tree::Index>&);

template <typename Tree>
std::unique_ptr<Tree> geometryTree(const Structure& s, int threads, std::string* log, const std::string& faces = "",
                                   RequestFunction<Tree> request = &splitMixed<Tree>)
{
    auto tree = makeTree<Tree>("<domain>" + toString(s.box) + "</domain><threads>" + std::to_string(threads) +
                               "</threads>" + faces);
    AdaptationParameter<Tree> parameter;
    parameter.request = {request, const_cast<Structure*>(&s)};
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 20; ++round) {
        // Plans bind to the tree as it is, so each round builds its own.
        ParallelSweep<Tree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        if (!balanceLoop(*tree, plan, 1)) {
            break;
        }
    }
    *log = ::testing::internal::GetCapturedStdout();
    return tree;
}

// Every level is a complete cover of the domain: each voxel once.
template <typename Tree>
void expectLevelsCover(const Tree& tree, const std::vector<LiveCell>& cells)
{
    const Box& d = tree.domain;
    for (int level = 0; level <= tree.maxLevel; ++level) {
        std::vector<int> cover(static_cast<std::size_t>(d.volume()), 0);
        for (const LiveCell& c : cells) {
            if (c.level != level) {
                continue;
            }
            for (int x = c.box.lower[0]; x < std::min(c.box.upper[0], d.upper[0]); ++x) {
                for (int y = c.box.lower[1]; y < std::min(c.box.upper[1], d.upper[1]); ++y) {
                    for (int z = c.box.lower[2]; z < std::min(c.box.upper[2], d.upper[2]); ++z) {
                        ++cover[static_cast<std::size_t>((x * d.upper[1] + y) * d.upper[2] + z)];
                    }
                }
            }
        }
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), d.volume()) << "level " << level;
    }
}

TEST(AdaptationTest, GeometryCyclesCoverTheDomainOnEveryLevelAndSplitOnlyMixedCells)
{
    const Structure s = ball(13, 9, 6);
    std::string log;
    const auto tree = geometryTree<NarrowTree>(s, 1, &log);
    const std::vector<LiveCell> cells = liveCells(*tree);
    EXPECT_EQ(tree->nodeCount(), cells.size());
    expectLevelsCover(*tree, cells);
    // Finest cells are uniform; a cell is split exactly where it was mixed.
    int voxels = 0;
    for (const LiveCell& c : cells) {
        if (c.level == tree->maxLevel) {
            EXPECT_FALSE(s.mixed(c.box)) << toString(c.box);
            voxels += c.box.volume() == 1 ? 1 : 0;
        } else {
            const auto axes = tree->childPattern[c.index] >> 8 & 7;
            const bool beyond = c.box.upper[0] > 13 || c.box.upper[1] > 9 || c.box.upper[2] > 6;
            EXPECT_EQ(axes != 0, s.mixed(c.box) || beyond) << toString(c.box);
        }
    }
    EXPECT_GT(voxels, 0);
    const auto lines = numberLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "Number_of_Nodes " + std::to_string(tree->nodeCount()));
    EXPECT_EQ(lines[lines.size() - 2], lines.back()) << "the last commit changes nothing";
}

TEST(AdaptationTest, WorkerCountsGiveTheSameTree)
{
    const Structure s = ball(16, 16, 16);
    std::string log;
    std::vector<std::pair<int, std::string>> reference;
    for (const int threads : {1, 4, 8}) {
        const auto tree = geometryTree<WideTree>(s, threads, &log);
        std::vector<std::pair<int, std::string>> shape;
        for (const LiveCell& c : liveCells(*tree)) {
            shape.emplace_back(c.level, toString(c.box));
        }
        std::sort(shape.begin(), shape.end());
        if (reference.empty()) {
            reference = shape;
        }
        EXPECT_EQ(shape, reference) << threads << " threads";
    }
}

TEST(AdaptationTest, WorkersOnTheSameBlockEdgeGiveTheSameNumbering)
{
    // 64^3 on 4, 6 and 8 workers: blocks of edge 16 each time.
    const Structure s = ball(64, 64, 64);
    std::string log;
    std::vector<std::uint64_t> numbering;
    for (const int threads : {4, 6, 8}) {
        const auto tree = geometryTree<NarrowTree>(s, threads, &log);
        ASSERT_EQ(toString(tree->blockGrid), "(0,0,0)(4,4,4)") << threads;
        std::vector<std::uint64_t> order;
        for (const LiveCell& c : liveCells(*tree)) {
            order.push_back(c.index);
        }
        if (numbering.empty()) {
            numbering = order;
        }
        EXPECT_EQ(order, numbering) << threads << " threads";
    }
    EXPECT_GT(numbering.size(), 10000u);
}

// Finest cells touching across a face (or, with edges, across a face or an
// edge) differ at most by a factor of two along every axis on which the
// larger one is longer than two voxels.
template <typename Tree>
void expectBalanced(const Tree& tree, bool edges)
{
    std::vector<Box> finest;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == tree.maxLevel) {
            finest.push_back(c.box);
        }
    }
    int pairs = 0;
    for (const Box& a : finest) {
        for (const Box& b : finest) {
            int overlapping = 0;
            int touching = 0;
            for (int k = 0; k < 3; ++k) {
                if (a.lower[k] < b.upper[k] && b.lower[k] < a.upper[k]) {
                    ++overlapping;
                } else if (a.lower[k] == b.upper[k] || b.lower[k] == a.upper[k]) {
                    ++touching;
                }
            }
            const bool adjacent = overlapping + touching == 3 && (touching == 1 || (edges && touching == 2));
            if (!adjacent) {
                continue;
            }
            ++pairs;
            for (int m = 0; m < 3; ++m) {
                if (a.extent(m) > 2) {
                    EXPECT_GE(2 * b.extent(m), a.extent(m)) << toString(a) << " beside " << toString(b) << " axis " << m;
                }
            }
        }
    }
    EXPECT_GT(pairs, 100);
}

TEST(AdaptationTest, BalanceEvensOutTheFinestCellsOfTheGeometryTree)
{
    const Structure s = ball(24, 20, 16);
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)><(0,-1,0)>NoSlip</(0,-1,0)>"
                              "<(0,1,0)>NoSlip</(0,1,0)><(0,0,-1)>NoSlip</(0,0,-1)><(0,0,1)>NoSlip</(0,0,1)>";
    const std::pair<int, std::vector<int>> runs[] = {{1, {1, 4}}, {2, {1, 4}}};
    for (const auto& [neighbours, workers] : runs) {
        for (const int threads : workers) {
            std::string log;
            const auto tree = geometryTree<NarrowTree>(s, threads, &log, walls);
            const std::uint64_t before = tree->nodeCount();
            RatioAnalysisSettings settings;
            auto runnable = makeBalanceRunnable(*tree, settings, neighbours);
            ASSERT_TRUE(runnable);
            ::testing::internal::CaptureStdout();
            EXPECT_TRUE(runnable->run());
            const auto lines = numberLines(::testing::internal::GetCapturedStdout());
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2], lines.back());
            EXPECT_GT(tree->nodeCount(), before);
            EXPECT_EQ(tree->nodeCount(), liveCells(*tree).size());
            expectLevelsCover(*tree, liveCells(*tree));
            SCOPED_TRACE(std::to_string(threads) + " threads " + std::to_string(lines.size()) + " cycles");
            expectBalanced(*tree, neighbours == 2);
        }
    }
    EXPECT_FALSE(makeBalanceRunnable(*makeTree<NarrowTree>(""), RatioAnalysisSettings{}, 4));
}

// The aspect limit against the cell's own edge along m: 2^k with
// k = max(4 - r, 1) on the axes where the cell is shorter than the domain,
// 16 on any axis.
TEST(AdaptationTest, AspectLimitsOfALeafAgainstItsCell)
{
    const Box domain = fromString<Box>("(0,0,0)(64,64,64)");
    const Box wideY = fromString<Box>("(0,0,0)(64,8,64)");
    struct Case {
        const char* own;
        const char* leaf;
        int m;
        std::int32_t ratio;
        bool exceeds;
    };
    const Case cases[] = {
        {"(0,0,0)(8,4,8)", "(0,0,0)(8,4,8)", 0, 3, false},   // twice as long: allowed with 3
        {"(0,0,0)(16,4,8)", "(0,0,0)(16,4,8)", 0, 3, true},  // four times: not
        {"(0,0,0)(16,4,8)", "(0,0,0)(16,4,8)", 0, 2, false},
        {"(0,0,0)(32,1,8)", "(0,0,0)(32,1,8)", 0, -2, true},  // beyond 16 on any axis
        {"(0,0,0)(16,1,8)", "(0,0,0)(16,1,8)", 0, -2, false},
        // Measured against the leaf's edges: a cell of 8 with a leaf of 1.
        {"(0,0,0)(8,8,8)", "(0,0,0)(1,8,8)", 0, 1, false},
        {"(0,0,0)(8,8,8)", "(0,0,0)(2,2,2)", 0, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RatioAnalysis::exceedsAspect(fromString<Box>(c.own), fromString<Box>(c.leaf), domain, c.m, c.ratio),
                  c.exceeds)
            << c.own << " " << c.leaf << " ratio " << c.ratio;
    }
    // A cell spanning the domain along y is not held to its ratio against y.
    const Box wide = fromString<Box>("(0,0,0)(64,8,64)");
    EXPECT_FALSE(RatioAnalysis::exceedsAspect(wide, wide, wideY, 0, 3));
    EXPECT_TRUE(RatioAnalysis::exceedsAspect(wide, wide, domain, 0, 3));
}

// The largest elongation of a finest cell: its longest edge over its
// shortest edge among the axes on which it is shorter than the domain.
template <typename Tree>
int largestElongation(const Tree& tree)
{
    int largest = 1;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != tree.maxLevel) {
            continue;
        }
        for (int m = 0; m < 3; ++m) {
            for (int i = 0; i < 3; ++i) {
                if (c.box.extent(i) < tree.domain.extent(i)) {
                    largest = std::max(largest, c.box.extent(m) / c.box.extent(i));
                }
            }
        }
    }
    return largest;
}

// With an aspect ratio r the finest cells end at most 2^max(4 - r, 1) times
// longer along one axis than along another on which they are shorter than
// the domain, and at most 16 times longer against any axis (brute force
// over all finest cells). The mixed cells of the lower half split along x
// only, so the tree starts with finest cells 16 times longer along y and z
// than along x, beyond every limit.
// The own-cell aspect test toward an entry reads the cell's finest cells
// along its side there, not the whole half: a cell of 64 with a leaf 8 thick
// along x inside its upper x half (x 32 to 40, touching its lower y and z
// sides) is split along y and z for it, but not along x.
TEST(AdaptationTest, AspectOwnCellTestReadsTheFinestCellsAlongTheSide)
{
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)><(0,-1,0)>NoSlip</(0,-1,0)>"
                              "<(0,1,0)>NoSlip</(0,1,0)><(0,0,-1)>NoSlip</(0,0,-1)><(0,0,1)>NoSlip</(0,0,1)>";
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(128,128,128)</domain>" + walls);
    ASSERT_TRUE(refineLeaves(*tree));
    ASSERT_TRUE(refineLeaves(*tree));
    // Levels 3 and 4: the leaf at (32,0,0)(64,32,32) halves along x, then
    // its lower half again; every other leaf keeps one child of its box.
    for (const char* halved : {"(32,0,0)(64,32,32)", "(32,0,0)(48,32,32)"}) {
        std::uint64_t n = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0) {
                const std::uint16_t code = toString(c.box) == halved ? std::uint16_t(1u << 8) : std::uint16_t(0);
                tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                                   static_cast<std::uint32_t>(c.index), code, 0);
            }
        }
        ASSERT_TRUE(tree->applySplits());
    }
    SweepItemContext state;
    state.nodeLevel = 1;
    state.levelLimit = 4;
    EdgeStencil<std::uint32_t> root;
    EdgeStencil<std::uint32_t>::makeRoot(root, *tree);
    const auto& row = childLists(tree->childPattern[root.index[0]]);
    EdgeStencil<std::uint32_t> record;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        if (root.box.half(neighbourDirections27[childPosition(row.entries[k])]) == fromString<Box>("(0,0,0)(64,64,64)")) {
            NarrowTree::childStencil19(record, *tree, state, root, row.entries[k]);
        }
    }
    ASSERT_EQ(toString(record.box), "(0,0,0)(64,64,64)");
    RatioAnalysisSettings settings;
    settings.aspectRatio = 2;
    std::uint32_t result = 0;
    balanceRequest19(settings, result, *tree, state, record);
    EXPECT_EQ(result, 6u);
}

// A pair fails the match for axis m = y when either cell is more than 2^u
// times shorter along y than the cell (32), or the two differ off y; with
// u = 0 (a face on the domain boundary) any shorter cell fails.
TEST(AdaptationTest, AspectPairTestAllowsOneHalvingAlongTheAxisUnlessOnTheBoundary)
{
    struct Case {
        const char* a;
        const char* b;
        std::uint64_t u;
        bool fails;
    };
    const Case cases[] = {
        {"(0,0,0)(32,16,32)", "(0,16,0)(32,32,32)", 1, false},
        {"(0,0,0)(32,16,32)", "(0,16,0)(32,32,32)", 0, true},
        {"(0,0,0)(32,32,32)", "(0,0,0)(32,32,32)", 0, false},
        {"(0,0,0)(32,8,32)", "(0,16,0)(32,32,32)", 1, true},
        {"(0,0,0)(32,16,32)", "(0,16,0)(32,24,32)", 1, true},
        {"(0,0,0)(16,16,32)", "(0,16,0)(32,32,32)", 1, true},
        {"(0,0,0)(32,16,16)", "(0,16,0)(32,32,32)", 1, true},
    };
    EdgeStencil<std::uint32_t> record;
    record.box = fromString<Box>("(0,0,0)(32,32,32)");
    const int m = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(MatchPairTest(MatchContext<EdgeStencil<std::uint32_t>>{record, m, c.u}, fromString<Box>(c.a),
                                fromString<Box>(c.b)),
                  c.fails)
            << c.a << " " << c.b << " u " << c.u;
    }
}

// The grading leaf test for axis x of a cell 8 voxels long along x: one
// halving along x is allowed, two are not; the pair must agree across x;
// a cell more than 16 times as long along x as the reference's shortest
// edge splits whatever its neighbours; a bit already set stays.
TEST(AdaptationTest, GradingPairTestAllowsOneHalvingAlongTheAxis)
{
    struct Case {
        const char* own;
        const char* x;
        const char* a;
        const char* b;
        std::uint32_t before;
        std::uint32_t after;
    };
    const Case cases[] = {
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(8,0,0)(16,8,8)", "(8,0,0)(16,8,8)", 0, 0},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(8,0,0)(12,8,8)", "(8,0,0)(12,8,8)", 0, 0},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(8,0,0)(10,8,8)", "(8,0,0)(10,8,8)", 0, 1},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(8,0,0)(16,8,8)", "(8,0,0)(10,8,8)", 0, 1},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(0,8,0)(8,12,8)", "(0,12,0)(8,16,8)", 0, 0},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(0,8,0)(8,12,8)", "(0,12,0)(8,16,4)", 0, 1},
        {"(0,0,0)(16,1,1)", "(0,0,0)(16,1,1)", "(16,0,0)(32,1,1)", "(16,0,0)(32,1,1)", 0, 0},
        {"(0,0,0)(32,1,1)", "(0,0,0)(32,1,1)", "(32,0,0)(64,1,1)", "(32,0,0)(64,1,1)", 0, 1},
        {"(0,0,0)(32,2,2)", "(0,0,0)(32,2,2)", "(32,0,0)(64,2,2)", "(32,0,0)(64,2,2)", 0, 0},
        {"(0,0,0)(8,8,8)", "(0,0,0)(8,8,8)", "(8,0,0)(16,8,8)", "(8,0,0)(16,8,8)", 1, 1},
    };
    const RatioAnalysisSettings settings;
    const int axis = 0;
    for (const Case& c : cases) {
        EdgeStencil<std::uint32_t> record;
        record.box = fromString<Box>(c.own);
        std::uint32_t result = c.before;
        GradePairTest(GradeContext<EdgeStencil<std::uint32_t>>{result, axis, record, settings}, fromString<Box>(c.x),
                      fromString<Box>(c.a), fromString<Box>(c.b));
        EXPECT_EQ(result, c.after) << c.own << " " << c.a << " " << c.b << " before " << c.before;
    }
}

// The aspect match across the +x face of the cell (0,0,0)(32,32,32) for
// the y axis, at analysis level 3: the neighbour (32,0,0)(64,32,32) holds
// level-3 cells only in its far x half, below (48,0,0)(64,16,16) split
// along x and below (48,16,0)(64,32,16) split along the given axis. Only
// the whole neighbour (volumetric) reaches them, and only halves that
// differ in shape set the bit; the layer next to the face has no pair.
TEST(AdaptationTest, AspectMatchComparesTheHalvesOfTheWholeNeighbourOnlyWhenVolumetric)
{
    struct Case {
        bool volumetric;
        std::uint16_t upperSplit;
        bool expected;
    };
    const Case cases[] = {{true, 4u << 8, true}, {false, 4u << 8, false}, {true, 1u << 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volumetric) + " " + std::to_string(c.upperSplit));
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain>");
        ASSERT_TRUE(refineLeaves(*tree));
        const auto split = [&tree](const char* box, std::uint16_t code) {
            for (const LiveCell& cell : liveCells(*tree)) {
                if (toString(cell.box) == box) {
                    tree->addBlockRoot(0, static_cast<std::int16_t>(cell.level),
                                       static_cast<std::uint32_t>(cell.index), code, 0);
                }
            }
            return tree->applySplits();
        };
        ASSERT_TRUE(split("(32,0,0)(64,32,32)", 7u << 8));
        for (const LiveCell& cell : liveCells(*tree)) {
            const std::string box = toString(cell.box);
            if (box == "(48,0,0)(64,16,16)") {
                tree->addBlockRoot(0, 2, static_cast<std::uint32_t>(cell.index), 1u << 8, 0);
            } else if (box == "(48,16,0)(64,32,16)") {
                tree->addBlockRoot(0, 2, static_cast<std::uint32_t>(cell.index), c.upperSplit, 0);
            }
        }
        ASSERT_TRUE(tree->applySplits());

        SweepItemContext state;
        state.nodeLevel = 1;
        state.levelLimit = 3;
        EdgeStencil<std::uint32_t> root;
        EdgeStencil<std::uint32_t>::makeRoot(root, *tree);
        const auto& row = childLists(tree->childPattern[root.index[0]]);
        EdgeStencil<std::uint32_t> record;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            if (root.box.half(neighbourDirections27[childPosition(row.entries[k])]) ==
                fromString<Box>("(0,0,0)(32,32,32)")) {
                NarrowTree::childStencil19(record, *tree, state, root, row.entries[k]);
            }
        }
        ASSERT_EQ(toString(record.box), "(0,0,0)(32,32,32)");
        std::size_t plusX = 0;
        for (std::size_t d = 1; d < 19; ++d) {
            const DirectionTriple t = stencilDirections<19>()[d];
            if (t.x == 1 && t.y == 0 && t.z == 0) {
                plusX = d;
            }
        }
        ASSERT_NE(plusX, 0u);
        ASSERT_EQ(toString(record.boxes[plusX]), "(32,0,0)(64,32,32)");
        RatioAnalysisSettings settings;
        settings.aspectRatio = 1;
        settings.volumetric = c.volumetric;
        const int m = 1;
        const std::uint64_t u = 1;
        EXPECT_EQ(RatioAnalysis::matchNeighbour(settings, *tree, state, record, plusX, m,
                                                MatchContext<EdgeStencil<std::uint32_t>>{record, m, u}),
                  c.expected);
    }
}

// A cell two voxels long along an axis: the aspect balance looks across a
// face only when the margin is 0, that is with a positive ratio through the
// domain face that the cell alone touches. The cell (0,0,0)(2,2,2) of a
// periodic 8^3 domain touches the lower faces only; one neighbour of two
// voxels is split into voxels: across +x, or across -x (the periodic image).
TEST(AdaptationTest, AspectMarginLetsATwoVoxelCellSeeOnlyThroughItsDomainFace)
{
    struct Case {
        const char* neighbour;
        std::int32_t ratio;
        bool splits;
    };
    const Case cases[] = {
        {"(6,0,0)(8,2,2)", 2, true},    // -x points through its lower x face: margin 0
        {"(2,0,0)(4,2,2)", 2, false},   // +x does not: margin 1, too short to look
        {"(6,0,0)(8,2,2)", -2, false},  // a negative ratio keeps margin 1 everywhere
        {"(6,0,0)(8,2,2)", 0, false},   // level balance: a cell of two voxels never splits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.neighbour) + " ratio " + std::to_string(c.ratio));
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
        ASSERT_TRUE(refineLeaves(*tree));
        ASSERT_TRUE(refineLeaves(*tree));
        for (const LiveCell& cell : liveCells(*tree)) {
            if (toString(cell.box) == c.neighbour) {
                tree->addBlockRoot(0, static_cast<std::int16_t>(cell.level), static_cast<std::uint32_t>(cell.index),
                                   7u << 8, 0);
            }
        }
        ASSERT_TRUE(tree->applySplits());
        ASSERT_EQ(tree->maxLevel, 3);
        SweepItemContext state;
        state.levelLimit = 3;
        EdgeStencil<std::uint32_t> record;
        EdgeStencil<std::uint32_t>::makeRoot(record, *tree);
        // Down the lower corner: (0,0,0)(4,4,4), then (0,0,0)(2,2,2).
        for (const char* box : {"(0,0,0)(4,4,4)", "(0,0,0)(2,2,2)"}) {
            ++state.nodeLevel;
            const EdgeStencil<std::uint32_t> parent = record;
            const auto& row = childLists(tree->childPattern[parent.index[0]]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                if (parent.box.half(neighbourDirections27[childPosition(row.entries[k])]) == fromString<Box>(box)) {
                    NarrowTree::childStencil19(record, *tree, state, parent, row.entries[k]);
                }
            }
            ASSERT_EQ(toString(record.box), box);
        }
        RatioAnalysisSettings settings;
        settings.aspectRatio = c.ratio;
        std::uint32_t result = 0;
        balanceRequest19(settings, result, *tree, state, record);
        EXPECT_EQ(result != 0, c.splits) << result;
    }
}

TEST(AdaptationTest, AspectBalanceLimitsTheElongationOfTheFinestCells)
{
    const Structure s = ball(24, 20, 16);
    std::string log;
    ASSERT_EQ(largestElongation(*geometryTree<NarrowTree>(s, 2, &log, "", &splitMixedPartly<NarrowTree>)), 16);
    for (const int ratio : {1, 2, 3}) {
        const auto tree = geometryTree<NarrowTree>(s, 2, &log, "", &splitMixedPartly<NarrowTree>);
        RatioAnalysisSettings settings;
        settings.aspectRatio = ratio;
        auto runnable = makeBalanceRunnable(*tree, settings, 1);
        ASSERT_TRUE(runnable);
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(runnable->run());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tree->nodeCount(), liveCells(*tree).size());
        const int limit = 1 << std::max(4 - ratio, 1);
        int finest = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level != tree->maxLevel) {
                continue;
            }
            ++finest;
            for (int m = 0; m < 3; ++m) {
                for (int i = 0; i < 3; ++i) {
                    const int bound = c.box.extent(i) < tree->domain.extent(i) ? limit : 16;
                    EXPECT_LE(c.box.extent(m), bound * c.box.extent(i))
                        << toString(c.box) << " ratio " << ratio << " axes " << m << " " << i;
                }
            }
        }
        // The balance splits no further than the limit asks.
        EXPECT_EQ(largestElongation(*tree), limit) << "ratio " << ratio;
        EXPECT_GT(finest, 100);
    }
}

// The balance is a fixed point of the tree, not of the block partition:
// one, four and eight workers give the same tree, cell by cell in walk
// order (the numbering follows the block edge, so it is not compared).
TEST(AdaptationTest, BalancedTreeIsTheSameOnEveryWorkerCount)
{
    const Structure s = ball(24, 20, 16);
    for (const int neighbours : {1, 2}) {
        std::vector<std::pair<int, std::string>> reference;
        for (const int threads : {1, 4, 8, 15}) {
            std::string log;
            const auto tree = geometryTree<NarrowTree>(s, threads, &log);
            auto runnable = makeBalanceRunnable(*tree, RatioAnalysisSettings{}, neighbours);
            ::testing::internal::CaptureStdout();
            runnable->run();
            ::testing::internal::GetCapturedStdout();
            std::vector<std::pair<int, std::string>> cells;
            for (const LiveCell& c : liveCells(*tree)) {
                cells.emplace_back(c.level, toString(c.box));
            }
            SCOPED_TRACE(std::to_string(neighbours) + " neighbours, " + std::to_string(threads) + " threads");
            expectBalanced(*tree, neighbours == 2);
            if (reference.empty()) {
                reference = cells;
            }
            EXPECT_EQ(cells.size(), reference.size());
            EXPECT_TRUE(cells == reference);
        }
    }
}

// Each neighbourhood's sweep exists for every index width and with the
// resistivity array: all four give the narrow tree's cells, in walk order.
template <typename Tree>
std::vector<std::pair<int, std::string>> balancedCells(const Structure& s, int neighbours)
{
    std::string log;
    const auto tree = geometryTree<Tree>(s, 4, &log);
    auto runnable = makeBalanceRunnable(*tree, RatioAnalysisSettings{}, neighbours);
    EXPECT_TRUE(runnable);
    ::testing::internal::CaptureStdout();
    runnable->run();
    ::testing::internal::GetCapturedStdout();
    std::vector<std::pair<int, std::string>> cells;
    for (const LiveCell& c : liveCells(*tree)) {
        cells.emplace_back(c.level, toString(c.box));
    }
    return cells;
}

TEST(AdaptationTest, BalanceSweepsGiveTheSameTreeInEveryConfiguration)
{
    // On this ball each neighbourhood ends with its own cell count.
    const Structure s = ball(16, 16, 16);
    std::set<std::size_t> counts;
    for (const int neighbours : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(neighbours) + " neighbours");
        const auto reference = balancedCells<NarrowTree>(s, neighbours);
        counts.insert(reference.size());
        EXPECT_TRUE(balancedCells<NarrowBrinkmanTree>(s, neighbours) == reference);
        EXPECT_TRUE(balancedCells<WideTree>(s, neighbours) == reference);
        EXPECT_TRUE(balancedCells<WideBrinkmanTree>(s, neighbours) == reference);
    }
    EXPECT_EQ(counts.size(), 3u);
}

// Cells split along some axes only, and cells beside absent octants: the
// neighbour a built face stencil names across each face touches that face
// and covers all of it.
TEST(AdaptationTest, FaceStencilNeighboursCoverTheFacesOfPartlySplitCells)
{
    const Structure s = ball(24, 20, 16);
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)><(0,-1,0)>NoSlip</(0,-1,0)>"
                              "<(0,1,0)>NoSlip</(0,1,0)><(0,0,-1)>NoSlip</(0,0,-1)><(0,0,1)>NoSlip</(0,0,1)>";
    const auto tree = makeTree<NarrowTree>("<domain>" + toString(s.box) + "</domain>" + walls);
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitMixedPartly<NarrowTree>, const_cast<Structure*>(&s)};
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 20; ++round) {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        if (!balanceLoop(*tree, plan, 1)) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    std::map<std::uint64_t, Box> boxes;
    int partly = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        boxes[c.index] = c.box;
        if (c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count > 1) {
            partly += ((tree->childPattern[c.index] >> 8) & 7u) != c.box.splittableAxes(1).to_ulong();
        }
    }
    int checked = 0;
    for (std::int16_t level = 1; level <= tree->maxLevel; ++level) {
        SweepItemContext context;
        context.levelLimit = level;
        auto check = [&](const FaceStencil<std::uint32_t>& stencil, const Box& box) {
            ASSERT_EQ(boxes.at(stencil.cell), box);
            for (int f = 0; f < 6; ++f) {
                const auto n = stencil.neighbours[static_cast<std::size_t>(f)];
                if (n == NarrowTree::outside) {
                    continue;
                }
                const int a = f / 2;
                const Box& nb = boxes.at(n);
                const bool touches = f % 2 != 0 ? nb.lower[a] == box.upper[a] : nb.upper[a] == box.lower[a];
                bool covers = touches;
                for (int b = 0; b < 3; ++b) {
                    if (b != a) {
                        covers = covers && nb.lower[b] <= box.lower[b] && nb.upper[b] >= box.upper[b];
                    }
                }
                EXPECT_TRUE(covers) << toString(box) << " face " << f << ": " << toString(nb);
                ++checked;
            }
        };
        FaceStencil<std::uint32_t> root;
        descendBuiltWithBox(*tree, context, FaceStencil<std::uint32_t>::makeRoot(root, *tree), tree->cube, check);
    }
    EXPECT_GT(partly, 10);
    EXPECT_GT(checked, 150);
}

// Built on the root alone, the runnable's one task sits in block 0 and
// starts from the root each call; one cycle and one line per call, and the
// calls reach the tree that plans rebuilt every round reach.
TEST(AdaptationTest, SingleCycleRunnableRunsOneCyclePerCallFromTheRoot)
{
    const Structure s = ball(24, 20, 16);
    std::string log;
    const auto reference = geometryTree<NarrowTree>(s, 4, &log);
    auto tree = makeTree<NarrowTree>("<domain>" + toString(s.box) + "</domain><threads>4</threads>");
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitMixed<NarrowTree>, const_cast<Structure*>(&s)};
    auto runnable = makeSingleCycleRunnable(*tree, parameter);
    ASSERT_GT(tree->blockCount(), 1u);
    for (std::uint64_t item = 0; item < runnable->plan->size(); ++item) {
        EXPECT_EQ(static_cast<bool>(runnable->plan->tasks[item]), item == 0) << item;
    }
    int changed = 0;
    for (int call = 0; call < 12; ++call) {
        ::testing::internal::CaptureStdout();
        const bool c = runnable->run();
        EXPECT_EQ(numberLines(::testing::internal::GetCapturedStdout()).size(), 1u);
        changed += c;
        if (!c) {
            break;
        }
    }
    EXPECT_EQ(changed, tree->maxLevel);
    std::vector<std::pair<int, std::string>> cells;
    std::vector<std::pair<int, std::string>> expected;
    for (const LiveCell& c : liveCells(*tree)) {
        cells.emplace_back(c.level, toString(c.box));
    }
    for (const LiveCell& c : liveCells(*reference)) {
        expected.emplace_back(c.level, toString(c.box));
    }
    EXPECT_TRUE(cells == expected);
}

TEST(AdaptationTest, CoarseningMergesTheOldChildrenOfEachSide)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    ASSERT_EQ(tree->levelCount[2], 64u);
    // Tags hold requests, so only x bits of the three groups: what is asked
    // stays x, and the merged tags show which old children were merged.
    const std::int16_t tags[8] = {1, 0, 8, 0, 64, 8, 0, 0};
    for (std::uint32_t k = 0; k < 8; ++k) {
        ASSERT_EQ(tree->childPattern[tree->firstChild[0] + k], 0x0700);
        tree->cellTag[tree->firstChild[0] + k] = static_cast<std::uint16_t>(tags[k]);
    }

    SweepItemContext state;
    state.levelLimit = tree->maxLevel;
    PlacedBoxCellRef<std::uint32_t> root;
    root.box = tree->cube;
    std::uint16_t result = 0;
    adaptCell(*tree, result, state, root, SplitRequest<NarrowTree>{&splitAlongX<NarrowTree>, nullptr},
              OctantMask<NarrowTree>{}, 0);
    EXPECT_EQ(state.nodeLevel, 0);
    // One registered root only: the nested ones were dropped.
    ASSERT_EQ(tree->blockSplitLevel[0].size(), 1u);
    ASSERT_TRUE(tree->applySplits());
    EXPECT_EQ(tree->childPattern[0], 0x0100);
    EXPECT_EQ(tree->levelCount[1], 2u);
    // Each half holds the eight merged children of its four old children;
    // the tags are the ORs of the old tags of that side (octants 0, 2, 4, 6
    // are low in x).
    const std::uint32_t low = tree->firstChild[0];
    EXPECT_EQ(tree->childPattern[low], 0x0700);
    EXPECT_EQ(tree->cellTag[low], 1 | 8 | 64);
    EXPECT_EQ(tree->cellTag[low + 1], 8);
    EXPECT_EQ(tree->levelCount[2], 16u);
    EXPECT_EQ(tree->nodeCount(), liveCells(*tree).size());
}

// A rebuilt cell hands its old children's values to the new cells only
// while the level limit reaches the tree's lowest level; the layout is
// rebuilt either way.
TEST(AdaptationTest, ValuesAreHandedOverOnlyWithinTheLevelLimit)
{
    for (const bool handOver : {true, false}) {
        SCOPED_TRACE(handOver);
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
        refineLeaves(*tree);
        refineLeaves(*tree);
        ASSERT_EQ(tree->levelCount[static_cast<std::size_t>(tree->maxLevel)], 64u);
        tree->allocate(CellArraySet::value);
        std::set<double> old;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                const double p = 1.0 + static_cast<double>(old.size());
                tree->pressure[c.index] = p;
                old.insert(p);
            }
        }
        SweepItemContext state;
        state.levelLimit = handOver ? tree->maxLevel : static_cast<std::int16_t>(tree->minLevel - 1);
        PlacedBoxCellRef<std::uint32_t> root;
        root.box = tree->cube;
        std::uint16_t result = 0;
        // Along x only: the root coarsens from eight children to two.
        adaptCell(*tree, result, state, root, SplitRequest<NarrowTree>{&splitAlongX<NarrowTree>, nullptr},
                  OctantMask<NarrowTree>{}, 0);
        ASSERT_TRUE(tree->applySplits());
        EXPECT_EQ(tree->childPattern[0], 0x0100);
        // Each new finest cell takes the value of one old voxel; without the
        // hand-over it keeps the commit's zero.
        std::size_t finest = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level != tree->maxLevel) {
                continue;
            }
            ++finest;
            if (handOver) {
                EXPECT_EQ(old.count(tree->pressure[c.index]), 1u) << toString(c.box);
            } else {
                EXPECT_EQ(tree->pressure[c.index], 0.0) << toString(c.box);
            }
        }
        EXPECT_GT(finest, 0u);
    }
}

TEST(AdaptationTest, FinestCellsOnlyReportTheirRequest)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain>");
    SweepItemContext state;
    state.nodeLevel = tree->maxLevel;
    state.levelLimit = tree->maxLevel;
    PlacedBoxCellRef<std::uint32_t> voxel;
    voxel.index = 5;
    voxel.position = 0;
    voxel.box = fromString<Box>("(0,0,0)(1,1,1)");
    std::uint16_t result = 0;
    adaptCell(*tree, result, state, voxel, SplitRequest<NarrowTree>{&splitAlongX<NarrowTree>, nullptr},
              OctantMask<NarrowTree>{}, 2);
    EXPECT_EQ(result, 1 << 6);
    EXPECT_TRUE(tree->blockSplitLevel[0].empty());
}

template <typename Tree>
std::uint32_t& splitAlongXAndY(void*, std::uint32_t& result, const Tree&, const SweepItemContext&,
                               const PlacedBoxCellRef<typename Tree::Index>&)
{
    result = 3;
    return result;
}

// Merging a tree cell with a block copy of it gives the same codes below,
// with the request words of both sides joined.
TEST(AdaptationTest, MergeWithABlockCopyReproducesTheSubtree)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    tree->cellTag[0] = 0x21;
    const auto& row = childLists(tree->childPattern[0]);
    ASSERT_EQ(row.count, 8u);
    for (std::uint32_t k = 0; k < row.count; ++k) {
        tree->cellTag[tree->firstChild[0] + k] = static_cast<std::uint16_t>(k + 1);
    }
    SweepItemContext state;
    state.nodeLevel = 0;
    state.levelLimit = tree->maxLevel;
    const auto copy = tree->allocateBlockRun(0, 0, 1);
    copyIntoBlock(*tree, state, 0u, copy);
    EXPECT_EQ(state.nodeLevel, 0);
    tree->blockCellTag[0][copy] = static_cast<std::int16_t>(tree->blockCellTag[0][copy] | 0x40);
    const auto merged = tree->allocateBlockRun(0, 0, 1);
    const auto first = mergeIntoBlock(*tree, 0, 0, 0u, copy, merged);
    EXPECT_EQ(tree->blockChildSlot[0][merged], first);
    EXPECT_EQ(tree->blockChildPattern[0][merged], static_cast<std::int16_t>(tree->childPattern[0]));
    EXPECT_EQ(tree->blockCellTag[0][merged], 0x61);
    for (std::uint32_t k = 0; k < row.count; ++k) {
        const auto o = childOffset(row.entries[k]);
        const auto child = tree->firstChild[0] + o;
        EXPECT_EQ(tree->blockChildPattern[0][first + o], static_cast<std::int16_t>(tree->childPattern[child]));
        EXPECT_EQ(tree->blockCellTag[0][first + o], static_cast<std::int16_t>(tree->cellTag[child]));
    }
}

// A cell that keeps its code stores only the requests along its own axes,
// but hands the others up to its parent.
TEST(AdaptationTest, KeptCellStoresOnlyTheRequestsAlongItsOwnAxes)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    // The root and both its halves split along x only.
    tree->addBlockRoot(0, 0, 0, 0x0100, 0);
    ASSERT_TRUE(tree->applySplits());
    for (std::uint32_t k = 0; k < 2; ++k) {
        tree->addBlockRoot(0, 1, tree->firstChild[0] + k, 0x0100, 0);
    }
    ASSERT_TRUE(tree->applySplits());
    const auto& row = childLists(0x0100);
    ASSERT_EQ(row.count, 2u);
    SweepItemContext state;
    state.nodeLevel = 1;
    state.levelLimit = tree->maxLevel;
    PlacedBoxCellRef<std::uint32_t> cell;
    cell.index = static_cast<std::uint32_t>(tree->firstChild[0] + childOffset(row.entries[0]));
    cell.position = static_cast<std::uint8_t>(childPosition(row.entries[0]));
    cell.box = tree->cube.half(neighbourDirections27[cell.position]);
    ASSERT_EQ(tree->childPattern[cell.index], 0x0100);
    std::uint16_t result = 0;
    adaptCell(*tree, result, state, cell, SplitRequest<NarrowTree>{&splitAlongXAndY<NarrowTree>, nullptr},
              OctantMask<NarrowTree>{}, 0);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(tree->childPattern[cell.index], 0x0100);
    EXPECT_EQ(tree->cellTag[cell.index], 1);
    // Only its children were rebuilt (they split along x), not the cell.
    ASSERT_EQ(tree->blockSplitCell[0].size(), 2u);
    for (const auto c : tree->blockSplitCell[0]) {
        EXPECT_NE(c, cell.index);
    }
}

// Counts the cells it is asked at, by whether the cell has children.
template <typename Tree>
std::uint32_t& countAsked(void* user, std::uint32_t& result, const Tree& tree, const SweepItemContext& state,
                          const PlacedBoxCellRef<typename Tree::Index>& cell)
{
    auto* asked = static_cast<std::array<int, 2>*>(user);
    const bool parent = state.nodeLevel < tree.maxLevel && childLists(tree.childPattern[cell.index]).count > 0;
    ++(*asked)[parent ? 1 : 0];
    result = 0;
    return result;
}

// Group 1 asks every cell of the walk, cells with children too; group 0
// only the cells without children.
TEST(AdaptationTest, OnlyGroupOneAsksTheCellsWithChildren)
{
    struct Case {
        std::uint64_t group;
        int parents;
    };
    // 8^3 refined twice: the root and its eight children have children,
    // the 64 cells below them none.
    for (const Case& c : {Case{0, 0}, Case{1, 9}}) {
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
        refineLeaves(*tree);
        refineLeaves(*tree);
        ASSERT_EQ(tree->levelCount[2], 64u);
        SweepItemContext state;
        state.levelLimit = tree->maxLevel;
        PlacedBoxCellRef<std::uint32_t> root;
        root.box = tree->cube;
        std::array<int, 2> asked{};
        std::uint16_t result = 0;
        adaptCell(*tree, result, state, root, SplitRequest<NarrowTree>{&countAsked<NarrowTree>, &asked},
                  OctantMask<NarrowTree>{}, c.group);
        EXPECT_EQ(asked[1], c.parents) << "group " << c.group;
        EXPECT_EQ(asked[0], 64) << "group " << c.group;
    }
}

// Grading: a cell 32 times as long along x as across is split along x
// against a neighbour with a cell of the target level beside it, but not
// beside a coarser leaf, which yields no pair to test, nor beside the
// outside.
TEST(AdaptationTest, GradingElongationLimitNeedsAPairAcrossTheEntry)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain>");
    ASSERT_TRUE(refineLeaves(*tree));
    ASSERT_GT(tree->maxLevel, 1);
    // A leaf of level 1 at the upper y side of the cell.
    std::uint32_t leaf = NarrowTree::outside;
    Box leafBox;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == 1 && c.box.lower[0] == 0 && c.box.lower[1] == 32 && c.box.lower[2] == 0) {
            leaf = static_cast<std::uint32_t>(c.index);
            leafBox = c.box;
        }
    }
    ASSERT_NE(leaf, NarrowTree::outside);
    ASSERT_EQ(childLists(tree->childPattern[leaf]).count, 0u);
    std::size_t upY = 0;
    for (std::size_t d = 1; d < 19; ++d) {
        const DirectionTriple t = neighbourDirections19[d];
        if (t.x == 0 && t.y == 1 && t.z == 0) {
            upY = d;
        }
    }
    ASSERT_NE(upY, 0u);
    EdgeStencil<std::uint32_t> record;
    record.index.fill(NarrowTree::outside);
    record.index[0] = 2;
    record.box = fromString<Box>("(0,30,0)(64,32,2)");
    // The face record: entry 4 is +y.
    EdgeStencil<std::uint32_t, 7> faces;
    faces.index.fill(NarrowTree::outside);
    faces.index[0] = 2;
    faces.box = record.box;
    struct Case {
        std::uint32_t neighbour;
        std::int16_t levelLimit;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {leaf, 1, 1},                                               // the leaf is of the target level
        {leaf, static_cast<std::int16_t>(tree->maxLevel), 0},      // a coarser leaf: no pair
        {NarrowTree::outside, 1, 0},
    };
    for (const Case& c : cases) {
        record.index[upY] = c.neighbour;
        record.boxes[upY] = leafBox;
        faces.index[4] = c.neighbour;
        faces.boxes[4] = leafBox;
        SweepItemContext state;
        state.nodeLevel = static_cast<std::int16_t>(tree->maxLevel - 1);
        state.levelLimit = c.levelLimit;
        for (const int neighbours : {7, 19}) {
            std::uint32_t result = 7;
            if (neighbours == 7) {
                balanceRequest7(RatioAnalysisSettings{}, result, *tree, state, faces);
            } else {
                balanceRequest19(RatioAnalysisSettings{}, result, *tree, state, record);
            }
            EXPECT_EQ(result, c.expected) << "neighbour " << c.neighbour << " level limit " << c.levelLimit
                                          << " stencil " << neighbours;
        }
    }
}

// Grading of the cell (0,0,0)(32,32,32) across its coarser +x neighbour
// for the y axis: the neighbour's layer next to the face holds, in its
// lower y half, cells halved along z and, in its upper half, cells halved
// along x. Every cell is only half as long along y as the cell, so no pair
// asks for a split along y, but the halves differ across y: the cell is
// split along y, and along no other axis.
TEST(AdaptationTest, GradingSplitsWhereTheHalvesOfACoarserNeighbourDiffer)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain>");
    ASSERT_TRUE(refineLeaves(*tree));
    const auto split = [&](const char* box, std::uint16_t axes) {
        for (const LiveCell& c : liveCells(*tree)) {
            if (toString(c.box) == box) {
                tree->addBlockRoot(0, static_cast<std::int16_t>(c.level), static_cast<std::uint32_t>(c.index),
                                   static_cast<std::uint16_t>(axes << 8), 0);
            }
        }
        ASSERT_TRUE(tree->applySplits()) << box;
    };
    split("(32,0,0)(64,32,32)", 2);
    split("(32,0,0)(64,16,32)", 4);
    split("(32,16,0)(64,32,32)", 1);
    std::uint32_t neighbour = NarrowTree::outside;
    for (const LiveCell& c : liveCells(*tree)) {
        if (toString(c.box) == "(32,0,0)(64,32,32)") {
            neighbour = static_cast<std::uint32_t>(c.index);
        }
    }
    ASSERT_NE(neighbour, NarrowTree::outside);
    // The face record: entry 2 is +x.
    EdgeStencil<std::uint32_t, 7> faces;
    faces.index.fill(NarrowTree::outside);
    faces.index[0] = 2;
    faces.box = fromString<Box>("(0,0,0)(32,32,32)");
    faces.index[2] = neighbour;
    faces.boxes[2] = fromString<Box>("(32,0,0)(64,32,32)");
    SweepItemContext state;
    state.nodeLevel = 1;
    state.levelLimit = 3;
    std::uint32_t result = 0;
    balanceRequest7(RatioAnalysisSettings{}, result, *tree, state, faces);
    EXPECT_EQ(result, 2u);
}

// Grading at target level 3 over a 16^3 tree whose corner cell of level 1
// is refined to level 3 at its own corner: a level-1 cell meets the
// level-3 cells (four times finer) only through the periodic image of the
// corner, and is split along every axis there; across the unwrapped side it
// meets level-2 cells (twice finer), and beside unrefined leaves of level 1
// (coarser than the target, no pair) or the outside nothing.
TEST(AdaptationTest, GradingReachesTheFinerCellsOfAPeriodicImage)
{
    struct Case {
        const char* faces;
        std::map<std::string, std::uint32_t> split;
    };
    const Case cases[] = {
        {"", {{"(8,0,0)(16,8,8)", 7}, {"(0,8,0)(8,16,8)", 7}, {"(0,0,8)(8,8,16)", 7}}},
        {"<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>", {{"(0,8,0)(8,16,8)", 7}, {"(0,0,8)(8,8,16)", 7}}},
    };
    for (const Case& c : cases) {
        auto tree = makeTree<NarrowTree>(std::string("<domain>(0,0,0)(16,16,16)</domain>") + c.faces);
        refineLeaves(*tree);
        for (const std::int16_t level : {1, 2}) {
            for (const LiveCell& cell : liveCells(*tree)) {
                if (cell.level == level && cell.box.lower[0] == 0 && cell.box.lower[1] == 0 && cell.box.lower[2] == 0) {
                    tree->addBlockRoot(0, level, static_cast<std::uint32_t>(cell.index), 0x0700, 0);
                }
            }
            tree->applySplits();
        }
        ASSERT_GE(tree->maxLevel, 3);
        SweepItemContext walk;
        walk.levelLimit = 1;
        std::map<std::string, std::uint32_t> split;
        EdgeStencil<std::uint32_t, 7> root;
        ParallelSweep<NarrowTree>::descendToBlocks(
            *tree, walk, EdgeStencil<std::uint32_t, 7>::makeRoot(root, *tree), tree->blockCube,
            [&](const EdgeStencil<std::uint32_t, 7>& record, const Box&) {
                SweepItemContext state;
                state.nodeLevel = 1;
                state.levelLimit = 3;
                std::uint32_t result = 0;
                if (balanceRequest7(RatioAnalysisSettings{}, result, *tree, state, record) != 0) {
                    split[toString(record.box)] = result;
                }
            });
        EXPECT_EQ(split, c.split) << c.faces;
    }
}

// With "octree" a cell shorter than the boundary box on every axis that
// is asked to split along one of them splits along all three; without it
// only along the one asked for.
TEST(AdaptationTest, OctreeTreesSplitEveryShorterAxisOnceOneIsAsked)
{
    for (const bool octree : {false, true}) {
        SCOPED_TRACE(octree);
        const auto tree = makeTree<NarrowTree>(std::string("<domain>(0,0,0)(8,8,8)</domain><octree>") +
                                               (octree ? "true" : "false") + "</octree>");
        refineLeaves(*tree);
        SweepItemContext state;
        state.nodeLevel = 1;
        state.levelLimit = tree->maxLevel;
        PlacedBoxCellRef<std::uint32_t> cell;
        cell.index = tree->firstChild[0];
        cell.position = 13;
        cell.box = fromString<Box>("(0,0,0)(4,4,4)");
        std::uint16_t result = 0;
        adaptCell(*tree, result, state, cell, SplitRequest<NarrowTree>{&splitAlongX<NarrowTree>, nullptr},
                  OctantMask<NarrowTree>{}, 0);
        ASSERT_EQ(tree->blockSplitSlot[0].size(), 1u);
        const auto code = static_cast<std::uint16_t>(tree->blockChildPattern[0][tree->blockSplitSlot[0][0]]);
        EXPECT_EQ(code >> 8 & 7, octree ? 7 : 1);
        EXPECT_EQ(state.nodeLevel, 1);
    }
}

TEST(AdaptationTest, RefinementCommitsOnlyAtTheGrowthFraction)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitAlongX<NarrowTree>, nullptr};
    {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        // The root's single split adds 2 cells to 1: growth 2.
        const double growth = 2.5;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(refinementLoop(*tree, plan, GrowthCheck{growth}));
        EXPECT_TRUE(numberLines(::testing::internal::GetCapturedStdout()).empty());
        EXPECT_EQ(tree->nodeCount(), 1u);
        EXPECT_TRUE(tree->blockSplitLevel[0].empty());
        EXPECT_EQ(tree->blockNewCounts[0][1], 0u);
    }
    {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        const double growth = 2.0;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(refinementLoop(*tree, plan, GrowthCheck{growth}));
        EXPECT_EQ(numberLines(::testing::internal::GetCapturedStdout()),
                  std::vector<std::string>{"Number_of_Nodes 3"});
    }
    {
        // Nothing asked, nothing changes: one line with the same count.
        AdaptationParameter<NarrowTree> quiet;
        quiet.request = {&splitNothing<NarrowTree>, nullptr};
        const auto fresh = makeTree<NarrowTree>("<domain>(0,0,0)(1,1,1)</domain>");
        ParallelSweep<NarrowTree> plan(*fresh, 1);
        makeAdaptationPlan(plan, quiet);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(balanceLoop(*fresh, plan));
        EXPECT_EQ(numberLines(::testing::internal::GetCapturedStdout()),
                  std::vector<std::string>{"Number_of_Nodes 1"});
    }
}

template <typename Tree>
std::uint32_t& splitAbove4(void*, std::uint32_t& result, const Tree&, const SweepItemContext&,
                           const PlacedBoxCellRef<typename Tree::Index>& cell)
{
    result = cell.box.extent(0) > 4 ? 7u : 0u;
    return result;
}

// One adaptation cycle, stopped before its commit: the plan's staged cells
// are counted by totalNewCells, then the commit makes them live.
template <typename Tree>
std::pair<std::uint64_t, std::uint64_t> stagedAndCommitted(Tree& tree, const AdaptationParameter<Tree>& parameter)
{
    ParallelSweep<Tree> plan(tree, 1);
    makeAdaptationPlan(plan, parameter);
    plan.levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
    plan.run();
    const std::uint64_t staged = tree.totalNewCells();
    tree.applySplits();
    EXPECT_EQ(tree.totalNewCells(), 0u) << "the commit clears the block counts";
    return {staged, tree.nodeCount()};
}

// The new cells of a cycle, summed over levels and blocks, against hand
// counts on a 16^3 tree, narrow and wide, with one block and with 4^3: the
// root's 8 children, their 64, then one child below each unsplit cell of 4.
// A rebuilt cell counts its whole new row although its old children are
// released: the root split along x, split again along all axes, stages 8
// cells while the tree grows by 6 (one block, so the root is a task's own).
template <typename Tree>
void checkNewCellCounts(int threads)
{
    SCOPED_TRACE(threads);
    AdaptationParameter<Tree> parameter;
    parameter.request = {&splitAbove4<Tree>, nullptr};
    {
        const auto tree = makeTree<Tree>("<domain>(0,0,0)(16,16,16)</domain><threads>" + std::to_string(threads) +
                                         "</threads>");
        using Counts = std::pair<std::uint64_t, std::uint64_t>;
        EXPECT_EQ(stagedAndCommitted(*tree, parameter), (Counts{8, 9}));
        EXPECT_EQ(stagedAndCommitted(*tree, parameter), (Counts{64, 73}));
        EXPECT_EQ(stagedAndCommitted(*tree, parameter), (Counts{64, 137}));
        EXPECT_EQ(liveCells(*tree).size(), 137u);
    }
    if (threads == 1) {
        const auto tree = makeTree<Tree>("<domain>(0,0,0)(16,16,16)</domain>");
        AdaptationParameter<Tree> alongX;
        alongX.request = {&splitAlongX<Tree>, nullptr};
        stagedAndCommitted(*tree, alongX);
        ASSERT_EQ(tree->nodeCount(), 3u);
        using Counts = std::pair<std::uint64_t, std::uint64_t>;
        EXPECT_EQ(stagedAndCommitted(*tree, parameter), (Counts{8, 9}));
        EXPECT_EQ(liveCells(*tree).size(), 9u);
    }
}

TEST(AdaptationTest, TotalNewCellsCountsTheStagedCellsOfEveryLevelAndBlock)
{
    for (const int threads : {1, 64}) {
        checkNewCellCounts<NarrowTree>(threads);
        checkNewCellCounts<WideBrinkmanTree>(threads);
    }
}

// The smoothing runnable, bound once on a tree of 4^3 cells (their
// single-child chains reach the voxel level), splits the cells longer than
// the threshold it reads at each call: a call with the same threshold
// changes nothing, a lowered one goes on from the same bound cells, and
// each call writes one line.
TEST(AdaptationTest, SmoothingRunnableFollowsTheThresholdItReadsAtEachCall)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain><threads>4</threads>");
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitAbove4<NarrowTree>, nullptr};
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 8; ++round) {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        if (!balanceLoop(*tree, plan, 1)) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    const auto finest = static_cast<std::size_t>(tree->maxLevel);
    ASSERT_EQ(tree->levelCount[finest], 64u);

    std::int16_t threshold = 4;
    auto runnable = makeSingleCycleRunnable(*tree, threshold);
    const auto finestEdges = [&] {
        std::set<int> edges;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                for (int a = 0; a < 3; ++a) {
                    edges.insert(c.box.extent(a));
                }
            }
        }
        return edges;
    };
    struct Call {
        std::int16_t threshold;
        bool changed;
        int edge;
    };
    const Call calls[] = {{4, false, 4}, {2, true, 2}, {2, false, 2}, {1, true, 1}};
    for (const Call& call : calls) {
        threshold = call.threshold;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(runnable->run(), call.changed) << call.threshold;
        EXPECT_EQ(numberLines(::testing::internal::GetCapturedStdout()).size(), 1u);
        EXPECT_EQ(finestEdges(), (std::set<int>{call.edge})) << call.threshold;
    }
    EXPECT_EQ(tree->levelCount[finest], 4096u);
}

// The solution-driven pass around a point on a tree of 4^3 cells (their
// single-child chains reach the voxel level): cells whose box holds the
// point ask for all three axes. Refinement cycles (growth 0) cut down to
// the voxel there, leave the cells away from it as they were, and keep the
// requests in group 2 of the tags.
TEST(AdaptationTest, SolutionCyclesRefineAroundThePoint)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain><threads>4</threads>");
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitAbove4<NarrowTree>, nullptr};
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 8; ++round) {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        if (!balanceLoop(*tree, plan, 1)) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(tree->levelCount[2], 64u);
    const std::uint64_t before = tree->nodeCount();
    const auto request = [](std::uint32_t& result, const NarrowTree&, const SweepItemContext&,
                            const PlacedFaceStencilRef<std::uint32_t>& r) -> std::uint32_t& {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && r.box.lower[a] <= 3 && 3 < r.box.upper[a];
        }
        result = inside ? 7u : 0u;
        return result;
    };
    const double growth = 0.0;
    ::testing::internal::CaptureStdout();
    for (int cycle = 0; cycle < 8; ++cycle) {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeRefinementAdaptationPlan(plan, request);
        if (!refinementLoop(*tree, plan, GrowthCheck{growth})) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_GT(tree->nodeCount(), before);
    bool voxel = false;
    for (const LiveCell& c : liveCells(*tree)) {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && c.box.lower[a] <= 3 && 3 < c.box.upper[a];
        }
        if (c.level == 2 && inside) {
            // The plan's nodes (level 2 on four workers) keep group 2.
            EXPECT_NE(tree->cellTag[c.index] & (7u << 6), 0u);
        }
        if (c.level != tree->maxLevel) {
            continue;
        }
        if (inside) {
            voxel = c.box.extent(0) == 1 && c.box.extent(1) == 1 && c.box.extent(2) == 1;
        } else if (c.box.lower[0] >= 8 || c.box.lower[1] >= 8 || c.box.lower[2] >= 8) {
            // Away from the point the cells stay at the size the tree had.
            EXPECT_EQ(c.box.extent(0), 4) << toString(c.box);
        }
    }
    EXPECT_TRUE(voxel);

}

// Values that tell every cell apart: its level and box, read back through
// the cells' boxes after the tree has changed.
double boxValue(int level, const Box& b, int salt)
{
    double v = level + 0.125 * salt;
    for (int a = 0; a < 3; ++a) {
        v = v * 37.0 + b.lower[a] + 0.5 * b.upper[a];
    }
    return v;
}

// A tree holding values, refined around a point by the solution pass
// without an interpolation and by the geometry pass: the cells that stay
// keep their values bit for bit on every level (their indices move with
// the levels), every new finest cell takes the values of the old finest
// cell it lies in, new coarser cells start at 0; the coarse work arrays
// keep their cells too. Two workers, so the new cells come from two blocks.
TEST(AdaptationTest, RebuiltCellsCarryTheValuesOfTheCellsTheyReplace)
{
    using Index = std::uint32_t;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain><threads>2</threads><levels>2</levels>");
    AdaptationParameter<NarrowTree> parameter;
    parameter.request = {&splitAbove4<NarrowTree>, nullptr};
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 8; ++round) {
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeAdaptationPlan(plan, parameter);
        if (!balanceLoop(*tree, plan, 1)) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    const auto key = [](const LiveCell& c) { return std::make_pair(c.level, toString(c.box)); };
    std::map<std::pair<int, std::string>, LiveCell> before;
    const std::vector<LiveCell> old = liveCells(*tree);
    for (const LiveCell& c : old) {
        before[key(c)] = c;
        if (c.level < tree->minLevel) {
            continue;
        }
        const auto i = static_cast<Index>(c.index);
        tree->pressure[i] = boxValue(c.level, c.box, 0);
        tree->velocityX[i] = {boxValue(c.level, c.box, 1), boxValue(c.level, c.box, 2)};
        tree->velocityY[i] = {boxValue(c.level, c.box, 3), boxValue(c.level, c.box, 4)};
        tree->velocityZ[i] = {boxValue(c.level, c.box, 5), boxValue(c.level, c.box, 6)};
        if (c.level < tree->maxLevel) {
            tree->coarseScalar[i] = boxValue(c.level, c.box, 7);
            tree->coarseY[i] = {boxValue(c.level, c.box, 8), 1.0};
        }
    }
    const auto within = [](const Box& inner, const Box& outer) {
        bool in = true;
        for (int a = 0; a < 3; ++a) {
            in = in && outer.lower[a] <= inner.lower[a] && inner.upper[a] <= outer.upper[a];
        }
        return in;
    };
    const auto request = [](std::uint32_t& result, const NarrowTree&, const SweepItemContext&,
                            const PlacedFaceStencilRef<std::uint32_t>& r) -> std::uint32_t& {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && r.box.lower[a] <= 9 && 9 < r.box.upper[a];
        }
        result = inside ? 7u : 0u;
        return result;
    };
    const double growth = 0.0;
    ParallelSweep<NarrowTree> plan(*tree, 1);
    makeRefinementAdaptationPlan(plan, request);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(refinementLoop(*tree, plan, GrowthCheck{growth}));
    ::testing::internal::GetCapturedStdout();
    std::size_t kept = 0;
    std::size_t added = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level < tree->minLevel) {
            continue;
        }
        const auto i = static_cast<Index>(c.index);
        const auto was = before.find(key(c));
        // A cell of the same level and box that was not below the split cell.
        const bool same = was != before.end() && !(c.level > 2 && within(c.box, fromString<Box>("(8,8,8)(12,12,12)")));
        const LiveCell* source = same ? &was->second : nullptr;
        if (!same && c.level == tree->maxLevel) {
            for (const LiveCell& o : old) {
                if (o.level == tree->maxLevel && within(c.box, o.box)) {
                    source = &o;
                }
            }
            ASSERT_NE(source, nullptr) << toString(c.box);
        }
        if (source == nullptr) {
            // A new cell above the finest level: corrections start at 0.
            EXPECT_EQ(tree->pressure[i], 0.0) << c.level << toString(c.box);
            EXPECT_EQ(tree->coarseScalar[i], 0.0) << c.level << toString(c.box);
            continue;
        }
        (same ? kept : added) += 1;
        EXPECT_EQ(tree->pressure[i], boxValue(source->level, source->box, 0)) << c.level << toString(c.box);
        EXPECT_EQ(tree->velocityX[i][1], boxValue(source->level, source->box, 2)) << c.level << toString(c.box);
        EXPECT_EQ(tree->velocityZ[i][0], boxValue(source->level, source->box, 5)) << c.level << toString(c.box);
        if (c.level < tree->maxLevel) {
            EXPECT_EQ(tree->coarseScalar[i], boxValue(source->level, source->box, 7)) << c.level << toString(c.box);
            EXPECT_EQ(tree->coarseY[i][0], boxValue(source->level, source->box, 8)) << c.level << toString(c.box);
        }
    }
    // The 4^3 cell at (8,8,8) became eight cells of 2^3.
    EXPECT_EQ(added, 8u);
    EXPECT_GT(kept, 64u);
    EXPECT_EQ(tree->pressureStorage.size(), tree->levelEnd[4] - tree->levelBegin[2]);
    EXPECT_EQ(tree->coarseScalarStorage.size(), tree->levelEnd[3] - tree->levelBegin[2]);
    for (const auto& lists : tree->blockScratch) {
        for (const auto& list : lists) {
            EXPECT_EQ(list.capacity(), 0u);
        }
    }

    // The geometry pass splitting the 4^3 cells at the origin: the same
    // rule, through the cell records.
    std::map<std::string, double> finest;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            finest[toString(c.box)] = tree->pressure[static_cast<Index>(c.index)];
        }
    }
    const auto atOrigin = +[](void*, std::uint32_t& result, const NarrowTree&, const SweepItemContext&,
                              const PlacedBoxCellRef<std::uint32_t>& cell) -> std::uint32_t& {
        result = cell.box.lower[0] == 0 && cell.box.lower[1] == 0 && cell.box.lower[2] == 0 && cell.box.extent(0) > 2
                     ? 7u
                     : 0u;
        return result;
    };
    AdaptationParameter<NarrowTree> corner;
    corner.request = {atOrigin, nullptr};
    ParallelSweep<NarrowTree> geometry(*tree, 1);
    makeAdaptationPlan(geometry, corner);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(balanceLoop(*tree, geometry, 1));
    ::testing::internal::GetCapturedStdout();
    std::size_t split = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const double p = tree->pressure[static_cast<Index>(c.index)];
        if (within(c.box, fromString<Box>("(0,0,0)(4,4,4)"))) {
            ++split;
            EXPECT_EQ(c.box.extent(0), 2);
            EXPECT_EQ(p, boxValue(tree->maxLevel, fromString<Box>("(0,0,0)(4,4,4)"), 0)) << toString(c.box);
        } else {
            ASSERT_EQ(finest.count(toString(c.box)), 1u) << toString(c.box);
            EXPECT_EQ(p, finest[toString(c.box)]) << toString(c.box);
        }
    }
    EXPECT_EQ(split, 8u);
}

// The halving axes of a direction triple, once in each of the three
// request groups; bits 9 to 15 stay clear.
TEST(AdaptationTest, DirectionMaskRepeatsTheHalvedAxesInEveryGroup)
{
    const struct {
        DirectionTriple d;
        unsigned mask;
    } cases[] = {
        {{0, 0, 0, 0}, 0x000},
        {{-1, 1, 0, 0}, 0x0DB},
        {{0, 0, 1, 0}, 0x124},
        {{1, -1, -1, 0}, 0x1FF},
    };
    for (const auto& c : cases) {
        std::uint16_t word = 0xFFFF;
        EXPECT_EQ(&directionMask(word, c.d), &word);
        EXPECT_EQ(word, c.mask) << int(c.d.x) << "," << int(c.d.y) << "," << int(c.d.z);
    }
}

// The box tests of a new cell code against the domain (0,0,0)(12,8,8):
// axes reaching past the boundary box, axes shorter than it, the octants
// whose natural child misses the domain (an axis of extent 1 is not
// halved, so both its octants share the child's answer), and the axes
// whose midpoint lies on or beyond a side of the domain.
TEST(AdaptationTest, BoxAxisTestsAgainstTheDomain)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(12,8,8)</domain>");
    const struct {
        const char* box;
        unsigned outside;
        unsigned shorter;
        unsigned octants;
        unsigned oneSided;
    } cases[] = {
        {"(0,0,0)(16,8,4)", 1, 4, 0x00, 0},
        {"(-2,0,0)(4,8,8)", 1, 1, 0x00, 0},
        {"(0,0,0)(16,16,16)", 7, 0, 0xFC, 6},
        {"(0,0,0)(1,16,16)", 6, 1, 0xFC, 6},
        {"(11,0,0)(13,8,8)", 1, 1, 0xAA, 1},
        {"(0,0,0)(12,8,8)", 0, 0, 0x00, 0},
        {"(-4,0,0)(4,8,8)", 1, 1, 0x55, 1},
        {"(20,0,0)(24,8,8)", 1, 1, 0xFF, 1},
    };
    for (const auto& c : cases) {
        const Box box = fromString<Box>(c.box);
        // The axis tests read the box of any cell record; each fills the
        // caller's set and hands it back.
        PlacedBoxCellRef<std::uint64_t> placed;
        placed.box = box;
        PlacedFaceStencilRef<std::uint32_t> stencil;
        stencil.box = box;
        AxisSet outside(0b101);
        AxisSet shorter(0b111);
        EXPECT_EQ(&outsideAxes(*tree, outside, placed), &outside);
        EXPECT_EQ(&shortAxes(*tree, shorter, stencil), &shorter);
        EXPECT_EQ(outside.to_ulong(), c.outside) << c.box;
        EXPECT_EQ(shorter.to_ulong(), c.shorter) << c.box;
        OctantSet octants(0xff);
        AxisSet oneSided(0b111);
        EXPECT_EQ(&outsideOctants(octants, box, *tree), &octants);
        EXPECT_EQ(&oneSidedAxes(oneSided, box, *tree), &oneSided);
        EXPECT_EQ(octants.to_ulong(), c.octants) << c.box;
        EXPECT_EQ(oneSided.to_ulong(), c.oneSided) << c.box;
    }
}

}  // namespace
}  // namespace tessaro::Ramix
