#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {
namespace {

// What the gather reads of a tree: eight cells, one kind per case.
template <bool Brinkman>
struct GatherTree {
    using Index = std::uint32_t;
    using ValuePair = std::array<double, 2>;
    static constexpr bool brinkman = Brinkman;
    static constexpr Index outside = 1;
    std::int16_t maxLevel = 3;
    std::int16_t minLevel = 0;
    std::array<Index, 16> levelBegin{};
    std::vector<Index> firstChild = std::vector<Index>(8, 0);
    std::vector<std::uint16_t> childPattern = std::vector<std::uint16_t>(8, 0);
    std::int32_t* cellMark = nullptr;
    double pressureDrop = 5.0;
    std::pair<double, double> meanVelocityX{0.5, 0.75};
    std::pair<double, double> meanVelocityY{0.0, 0.0};
    std::pair<double, double> meanVelocityZ{0.0, 0.0};
    struct {
        std::array<std::int32_t, 6> faceType{};
    } boundary;
    std::vector<std::uint16_t> kindFaceRelation{0};
    std::vector<std::uint8_t> kindBoundaryFaces{0};
    std::vector<std::uint16_t> kindShape{0, 0};
    std::array<double, 8> resistivityData{};
    std::array<double, 8> pressureData{};
    std::array<ValuePair, 8> x{}, y{}, z{};
    double* resistivity = resistivityData.data();
    double* pressure = pressureData.data();
    ValuePair* velocityX = x.data();
    ValuePair* velocityY = y.data();
    ValuePair* velocityZ = z.data();

    GatherTree()
    {
        for (std::size_t i = 0; i < 8; ++i) {
            resistivityData[i] = 0.1 * static_cast<double>(i);
            pressureData[i] = 10.0 + static_cast<double>(i);
            x[i] = {1.0 + static_cast<double>(i), 2.0 + static_cast<double>(i)};
            y[i] = {3.0, 4.0};
            z[i] = {6.0, 7.0};
        }
    }
};

// The cell is 2; its face neighbours 3..7 and 1 (the outside for -x).
FaceStencil<std::uint32_t> gatherStencil()
{
    FaceStencil<std::uint32_t> s;
    s.cell = 2;
    s.neighbours = {1, 3, 4, 5, 6, 7};
    return s;
}

// The ghost across the lower x face by its boundary type, on the finest
// level and one above: pressure, normal pair, a tangential pair.
TEST(NeighbourhoodGatherTest, BoundaryTypesRewriteTheGhostOfALowerXFace)
{
    struct Case {
        BoundaryType type;
        bool finest;
        double pressure;
        CellPair normal;
        CellPair tangential;
    };
    // Centre: p 12, U (3, 4), V (3, 4); neighbour 1: p 11, U (2, 3).
    // Periodic faces and types past the known ones keep the gathered values.
    const Case cases[] = {
        {BoundaryType::Periodic, true, 11.0, {2, 3}, {3, 4}},
        {static_cast<BoundaryType>(9), true, 11.0, {2, 3}, {3, 4}},
        {BoundaryType::PeriodicIn, true, 16.0, {2, 3}, {3, 4}},
        {BoundaryType::PeriodicIn, false, 11.0, {2, 3}, {3, 4}},
        {BoundaryType::PeriodicOut, true, 6.0, {2, 3}, {3, 4}},
        {BoundaryType::Symmetric, true, 12.0, {0, 0}, {3, 4}},
        {BoundaryType::SymmetricIn, false, -2.0, {4, 3}, {3, 4}},
        {BoundaryType::SymmetricOut, true, -12.0, {4, 3}, {3, 4}},
        {BoundaryType::VinPoutOut, true, 12.0, {4, 3}, {3, 4}},
        {BoundaryType::VinPoutIn, true, 12.0, {0.5, 0.75}, {0, 0}},
        {BoundaryType::VinPoutIn, false, 12.0, {0, 0}, {0, 0}},
        {BoundaryType::NoSlip, true, 0.0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)) + (c.finest ? " finest" : ""));
        GatherTree<false> tree;
        tree.boundary.faceType[0] = static_cast<std::int32_t>(c.type);
        tree.kindFaceRelation.push_back(0);
        tree.kindBoundaryFaces.push_back(1);
        SweepItemContext state;
        state.levelLimit = c.finest ? 3 : 2;
        Neighbourhood n;
        gatherNeighbourhood(tree, state, gatherStencil(), 1, TermsHolder{}, n);
        EXPECT_DOUBLE_EQ(n[1].first, c.pressure);
        EXPECT_EQ(n[1].velocity[0], c.normal);
        EXPECT_EQ(n[1].velocity[1], c.tangential);
        // The other faces are gathered as stored.
        EXPECT_DOUBLE_EQ(n[2].first, 13.0);
        EXPECT_DOUBLE_EQ(n[0].first, 12.0);
    }
}

// Faces without a neighbour are all zero; a Brinkman tree carries the
// resistivity first and the pressure second, and a mirror keeps the
// centre's resistivity while an inlet's ghost has none.
TEST(NeighbourhoodGatherTest, MissingNeighboursAndTheBrinkmanLayout)
{
    GatherTree<true> tree;
    tree.boundary.faceType[2] = static_cast<std::int32_t>(BoundaryType::Symmetric);
    tree.boundary.faceType[3] = static_cast<std::int32_t>(BoundaryType::VinPoutIn);
    // Faces +x and +z have no neighbour; -y and +y lie on the boundary.
    tree.kindFaceRelation.push_back(static_cast<std::uint16_t>(3u << 2 | 3u << 10));
    tree.kindBoundaryFaces.push_back(0b001100);
    SweepItemContext state;
    state.levelLimit = 3;
    Neighbourhood n;
    gatherNeighbourhood(tree, state, gatherStencil(), 1, TermsHolder{}, n);
    EXPECT_DOUBLE_EQ(n[0].first, 0.2);
    EXPECT_DOUBLE_EQ(n[0].second, 12.0);
    EXPECT_DOUBLE_EQ(n[1].second, 11.0);
    for (const std::size_t slot : {2u, 6u}) {
        EXPECT_EQ(n[slot].first, 0.0);
        EXPECT_EQ(n[slot].second, 0.0);
        EXPECT_EQ(n[slot].velocity[0], (CellPair{0, 0}));
    }
    EXPECT_DOUBLE_EQ(n[3].first, 0.2);
    EXPECT_DOUBLE_EQ(n[3].second, 12.0);
    EXPECT_EQ(n[3].velocity[1], (CellPair{0, 0}));
    EXPECT_EQ(n[4].first, 0.0);
    EXPECT_DOUBLE_EQ(n[4].second, 12.0);
    EXPECT_EQ(n[4].velocity[1], (CellPair{0, 0}));
}

// With values held from level 1 on, the root and the outside lie before
// the arrays' storage: an entry naming them, same-size or coarser, gives
// no values (a periodic face keeps only its pressure drop) instead of
// reading below the arrays.
TEST(NeighbourhoodGatherTest, EntriesBeforeTheValueStorageGiveNoValues)
{
    for (const std::uint16_t relation : {0u, 1u}) {
        SCOPED_TRACE(relation);
        GatherTree<false> tree;
        tree.minLevel = 1;
        tree.levelBegin[1] = 2;
        tree.boundary.faceType[0] = static_cast<std::int32_t>(BoundaryType::PeriodicIn);
        // -x names the outside, +x the root; -y stays a cell.
        tree.kindFaceRelation.push_back(static_cast<std::uint16_t>(relation | relation << 2));
        tree.kindBoundaryFaces.push_back(1);
        FaceStencil<std::uint32_t> s = gatherStencil();
        s.neighbours[1] = 0;
        SweepItemContext state;
        state.levelLimit = 3;
        Neighbourhood n;
        const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
        gatherNeighbourhood(tree, state, s, 1, TermsHolder{table.get(), nullptr}, n);
        EXPECT_DOUBLE_EQ(n[1].first, 5.0);
        EXPECT_EQ(n[2].first, 0.0);
        for (const std::size_t slot : {1u, 2u}) {
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(n[slot].velocity[c], (CellPair{0, 0})) << slot << " " << c;
            }
        }
        EXPECT_DOUBLE_EQ(n[3].first, 14.0);
    }
}

using BoxKey = std::array<int, 6>;

BoxKey keyOf(const Box& b) { return {b.lower[0], b.lower[1], b.lower[2], b.upper[0], b.upper[1], b.upper[2]}; }

// True when box o lies across face f of box c (wrapped on the cube's edge)
// and shares part of that face.
bool acrossFace(const Box& c, const Box& o, std::size_t f, std::int16_t edge)
{
    const auto axis = static_cast<int>(f / 2);
    const int gap = f % 2 != 0 ? o.lower[axis] - c.upper[axis] : c.lower[axis] - o.upper[axis];
    if ((gap + edge) % edge != 0) {
        return false;
    }
    for (int b = 0; b < 3; ++b) {
        if (b != axis && (o.lower[b] >= c.upper[b] || o.upper[b] <= c.lower[b])) {
            return false;
        }
    }
    return true;
}

// From every cell of every level, the sums over its neighbours at each
// finer level equal those of the brute-force list of that level's cells
// across the face: each cell found once, the values added exactly (whole
// numbers), and the returned code that of a cell of the list, decoded to
// its box where that cell is at most one halving finer than the visited
// cell (the codes hold no finer place).
template <typename Tree>
void expectFinerSumsMatchTheCellsAcrossTheFace(const Tree& built)
{
    using Index = typename Tree::Index;
    Tree& tree = const_cast<Tree&>(built);
    tree.allocate(CellArraySet::value);
    ASSERT_EQ(tree.cellMark, nullptr);
    const auto low = static_cast<int>(std::max<std::int16_t>(tree.minLevel, 0));
    std::map<std::uint64_t, testing::LiveCell> cells;
    std::vector<std::vector<testing::LiveCell>> byLevel(static_cast<std::size_t>(tree.maxLevel) + 1);
    for (const testing::LiveCell& c : testing::liveCells(tree)) {
        cells[c.index] = c;
        byLevel[static_cast<std::size_t>(c.level)].push_back(c);
        if (c.level >= low) {
            const auto i = static_cast<double>(c.index);
            tree.pressure[c.index] = std::fmod(i * 7.0, 23.0);
            if constexpr (Tree::brinkman) {
                tree.resistivity[c.index] = std::fmod(i * 5.0, 17.0);
            }
            tree.velocityX[c.index] = {std::fmod(i, 11.0), std::fmod(i, 13.0)};
            tree.velocityY[c.index] = {std::fmod(i, 3.0), -std::fmod(i, 5.0)};
            tree.velocityZ[c.index] = {std::fmod(i, 19.0), 1.0};
        }
    }
    StencilStore<Index> store;
    store.fill(tree);
    const std::int16_t edge = tree.cube.upper[0];
    int sums = 0;
    int several = 0;
    for (const auto& [index, cell] : cells) {
        if (cell.level < std::max(low, 1)) {
            continue;
        }
        const FaceStencil<Index>& s = store.at(static_cast<Index>(index));
        for (int level = cell.level + 1; level <= tree.maxLevel; ++level) {
            SweepItemContext state;
            state.nodeLevel = static_cast<std::int16_t>(cell.level);
            state.levelLimit = static_cast<std::int16_t>(level);
            for (std::size_t f = 0; f < 6; ++f) {
                if (s.neighbours[f] == Tree::outside) {
                    continue;
                }
                CellValues expected;
                std::set<BoxKey> boxes;
                for (const testing::LiveCell& o : byLevel[static_cast<std::size_t>(level)]) {
                    if (acrossFace(cell.box, o.box, f, edge)) {
                        const CellValues v = storedValues(tree, static_cast<Index>(o.index));
                        expected.first += v.first;
                        expected.second += v.second;
                        for (std::size_t c = 0; c < 3; ++c) {
                            expected.velocity[c][0] += v.velocity[c][0];
                            expected.velocity[c][1] += v.velocity[c][1];
                        }
                        boxes.insert(keyOf(o.box));
                    }
                }
                CellValues slot;
                const std::uint16_t code = sumFinerNeighbours(tree, state, s, f, slot);
                const std::string where = toString(cell.box) + " face " + std::to_string(f) + " level " +
                                          std::to_string(level);
                EXPECT_EQ(slot.first, expected.first) << where;
                EXPECT_EQ(slot.second, expected.second) << where;
                EXPECT_EQ(slot.velocity, expected.velocity) << where;
                // Each cell once, and only cells of the list.
                std::multiset<std::uint64_t> found;
                Index lastCell = 0;
                auto visit = [&](Index c, std::uint16_t) {
                    found.insert(c);
                    lastCell = c;
                };
                forEachNeighbour(tree, state, s, f, visit);
                std::set<BoxKey> foundBoxes;
                for (const std::uint64_t c : found) {
                    ASSERT_TRUE(cells.count(c)) << where;
                    EXPECT_EQ(found.count(c), 1u) << where;
                    foundBoxes.insert(keyOf(cells[c].box));
                }
                EXPECT_EQ(foundBoxes, boxes) << where;
                if (boxes.empty()) {
                    EXPECT_EQ(code, 0) << where;
                    continue;
                }
                const Box& last = cells[lastCell].box;
                bool oneHalving = true;
                for (int b = 0; b < 3; ++b) {
                    oneHalving = oneHalving && 2 * last.extent(b) >= cell.box.extent(b);
                }
                if (oneHalving) {
                    const Box coded = testing::decodeRelation(code, cell.box, faceDirections[f]);
                    for (int b = 0; b < 3; ++b) {
                        EXPECT_EQ(coded.extent(b), last.extent(b)) << where << " code " << code;
                        EXPECT_EQ((coded.lower[b] - last.lower[b] + edge) % edge, 0) << where << " code " << code;
                    }
                }
                ++sums;
                several += boxes.size() > 1 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(sums, 100);
    EXPECT_GT(several, 50);
}

template <typename Tree>
void expectFinerSumsOfRandomTrees()
{
    for (const unsigned seed : {6u, 7u}) {
        for (const bool cubes : {true, false}) {
            for (const char* faces : {"", testing::mixedFaces}) {
                SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + (cubes ? " cubes" : " shapes") +
                             (faces[0] != 0 ? " mixed" : " periodic"));
                expectFinerSumsMatchTheCellsAcrossTheFace(*testing::randomTree<Tree>(seed, faces, 4, cubes));
            }
        }
    }
}

// The record holds the tree's shifted bases in field order, so that a
// cell's values read through it are those the tree stores.
template <typename Tree>
void expectSolutionArraysAreTheTreesBases()
{
    const auto tree = testing::randomTree<Tree>(3, "", 3, true);
    tree->allocate(CellArraySet::value);
    const SolutionArrays<Tree> arrays = SolutionArrays<Tree>::of(*tree);
    if constexpr (Tree::brinkman) {
        ASSERT_EQ(arrays.scalars.size(), 2u);
        EXPECT_EQ(arrays.scalars[0], tree->resistivity);
        EXPECT_EQ(arrays.scalars[1], tree->pressure);
    } else {
        ASSERT_EQ(arrays.scalars.size(), 1u);
        EXPECT_EQ(arrays.scalars[0], tree->pressure);
    }
    EXPECT_EQ(arrays.velocityX, tree->velocityX);
    EXPECT_EQ(arrays.velocityY, tree->velocityY);
    EXPECT_EQ(arrays.velocityZ, tree->velocityZ);
    const auto cell = static_cast<typename Tree::Index>(testing::liveCells(*tree).back().index);
    tree->pressure[cell] = 2.5;
    if constexpr (Tree::brinkman) {
        tree->resistivity[cell] = 0.25;
    }
    tree->velocityX[cell] = {1.0, 2.0};
    tree->velocityY[cell] = {3.0, 4.0};
    tree->velocityZ[cell] = {5.0, 6.0};
    CellValues v;
    v.second = 9.0;
    arrays.read(cell, v);
    EXPECT_EQ(v.first, Tree::brinkman ? 0.25 : 2.5);
    EXPECT_EQ(v.second, Tree::brinkman ? 2.5 : 0.0);
    EXPECT_EQ(v.velocity, (std::array<CellPair, 3>{CellPair{1.0, 2.0}, CellPair{3.0, 4.0}, CellPair{5.0, 6.0}}));
}

TEST(NeighbourhoodGatherTest, SolutionArraysHoldTheTreesFieldBasesInFieldOrder)
{
    expectSolutionArraysAreTheTreesBases<NarrowTree>();
    expectSolutionArraysAreTheTreesBases<NarrowBrinkmanTree>();
    expectSolutionArraysAreTheTreesBases<WideTree>();
    expectSolutionArraysAreTheTreesBases<WideBrinkmanTree>();
}

// A neighbour at or after the first cell of the target level is the one
// cell visited, with the stencil's own code for its face, and the sum holds
// its values alone.
TEST(NeighbourhoodGatherTest, NeighbourOfTheTargetLevelIsTheOneCellVisited)
{
    GatherTree<true> tree;
    // Level 2 starts at cell 3, the first neighbour of the stencil.
    tree.levelBegin[2] = 3;
    tree.levelBegin[3] = 3;
    FaceStencil<std::uint32_t> s = gatherStencil();
    s.relation[0] = 99;
    for (std::size_t f = 0; f < 6; ++f) {
        s.relation[f + 1] = static_cast<std::uint16_t>(100 + f);
    }
    SweepItemContext state;
    state.levelLimit = 2;
    // Face 0 names cell 1, before level 2: a descent, not this case.
    for (std::size_t f = 1; f < 6; ++f) {
        SCOPED_TRACE(f);
        std::vector<std::pair<std::uint32_t, std::uint16_t>> calls;
        auto visit = [&](std::uint32_t cell, std::uint16_t code) { calls.emplace_back(cell, code); };
        forEachNeighbour(tree, state, s, f, visit);
        EXPECT_EQ(calls, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{
                             {s.neighbours[f], static_cast<std::uint16_t>(100 + f)}}));
        CellValues slot;
        EXPECT_EQ(sumFinerNeighbours(tree, state, s, f, slot), 100 + f);
        const CellValues expected = storedValues(tree, s.neighbours[f]);
        EXPECT_EQ(slot.first, expected.first);
        EXPECT_EQ(slot.second, expected.second);
        EXPECT_EQ(slot.velocity, expected.velocity);
    }
}

// Five levels below the recorded neighbour the descent stops following the
// face lists: a cell split again is represented by its first child alone.
TEST(NeighbourhoodGatherTest, BelowFiveLevelsOnlyTheFirstChildIsVisited)
{
    auto tree = testing::makeTree<NarrowTree>("<domain>(0,0,0)(2,2,128)</domain><levels>7</levels>");
    while (testing::refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    ASSERT_EQ(tree->maxLevel, 7);
    const Box lowerHalf = fromString<Box>("(0,0,0)(64,64,64)");
    const Box overFace = fromString<Box>("(0,0,64)(2,2,66)");
    std::uint32_t start = 0;
    std::uint32_t level6 = 0;
    int voxelsOnFace = 0;
    for (const testing::LiveCell& c : testing::liveCells(*tree)) {
        if (c.box == lowerHalf) {
            ASSERT_EQ(c.level, 1);
            start = static_cast<std::uint32_t>(c.index);
        }
        if (c.box == overFace) {
            ASSERT_EQ(c.level, 6);
            level6 = static_cast<std::uint32_t>(c.index);
        }
        voxelsOnFace += c.level == 7 && c.box.lower[2] == 64;
    }
    ASSERT_EQ(voxelsOnFace, 4) << "a full descent would reach four voxels";
    StencilStore<std::uint32_t> store;
    store.fill(*tree);
    const FaceStencil<std::uint32_t>& s = store.at(start);
    SweepItemContext state;
    state.nodeLevel = 1;
    state.levelLimit = 7;
    ASSERT_LT(s.neighbours[5], tree->levelBegin[1 + 1]) << "the +z neighbour is the level-1 cell above";
    std::vector<std::uint32_t> reached;
    auto visit = [&](std::uint32_t cell, std::uint16_t) { reached.push_back(cell); };
    forEachNeighbour(*tree, state, s, 5, visit);
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{tree->firstChild[level6]}));
}

TEST(NeighbourhoodGatherTest, FinerNeighbourSumsAreThoseOfTheCellsAcrossTheFace)
{
    expectFinerSumsOfRandomTrees<NarrowTree>();
    expectFinerSumsOfRandomTrees<NarrowBrinkmanTree>();
    expectFinerSumsOfRandomTrees<WideTree>();
    expectFinerSumsOfRandomTrees<WideBrinkmanTree>();
}

}  // namespace
}  // namespace tessaro::Ramix
