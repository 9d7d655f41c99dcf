#include "tools/adaptivesolver/tree/CellClassifier.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// Ten bits of a face whose whole face and four quarters see equal cells.
constexpr std::uint64_t kEqualFace = 0x2AA;

std::uint64_t allFaces(std::uint64_t group)
{
    std::uint64_t code = 0;
    for (std::uint64_t f = 0; f < 6; ++f) {
        code |= group << (10 * f);
    }
    return code;
}

std::unique_ptr<NarrowTree> voxelTree(const std::string& cells)
{
    auto tree = makeTree<NarrowTree>(cells);
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    return tree;
}

// Every block's records of the finest level, by cell; each cell must be
// classified by one block only.
std::map<std::uint64_t, CellKindRecord<std::uint32_t>> classifyFinest(const NarrowTree& tree)
{
    std::map<std::uint64_t, CellKindRecord<std::uint32_t>> records;
    for (std::uint64_t block = 0; block < tree.blockCount(); ++block) {
        CellKindList<std::uint32_t> list;
        classifyCellFaces(tree, block, tree.maxLevel, list);
        for (const auto& r : list) {
            EXPECT_TRUE(records.emplace(r.cell, r).second) << "cell " << r.cell << " classified twice";
        }
    }
    return records;
}

// A channel of 4^3 voxels, walls on both y faces, periodic along x and z:
// by hand, the cells next to a wall have nothing across it (code 0, no
// neighbour, on the boundary), all others see equal cells on every face.
TEST(CellClassifierTest, ClassifiesTheCellsOfAWalledChannelByHand)
{
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const auto tree = voxelTree(std::string("<domain>(0,0,0)(4,4,4)</domain><threads>") + threads +
                                    "</threads><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>");
        if (std::string(threads) == "4") {
            ASSERT_GT(tree->blockCount(), 1u);
        }
        const auto records = classifyFinest(*tree);
        ASSERT_EQ(records.size(), 64u);
        const std::uint16_t voxel = shapeOf({0, 0, 0});
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level != tree->maxLevel) {
                continue;
            }
            const auto found = records.find(c.index);
            ASSERT_NE(found, records.end()) << c.index;
            const CellKindRecord<std::uint32_t>& r = found->second;
            std::uint64_t code = allFaces(kEqualFace);
            std::uint16_t relation = 0;
            std::uint8_t boundary = 0;
            if (c.box.lower[1] == 0) {
                code &= ~(std::uint64_t(0x3FF) << 20);
                relation = 3 << 4;
                boundary = 1 << 2;
            } else if (c.box.upper[1] == 4) {
                code &= ~(std::uint64_t(0x3FF) << 30);
                relation = 3 << 6;
                boundary = 1 << 3;
            }
            EXPECT_EQ(r.kindNeighbourCode, code) << c.index;
            EXPECT_EQ(r.kindFaceRelation, relation) << c.index;
            EXPECT_EQ(r.kindBoundaryFaces, boundary) << c.index;
            EXPECT_EQ(r.kindFaceMask, 0) << c.index;
            EXPECT_EQ(r.kindShape, voxel) << c.index;
        }
    }
}

// A domain off the cube's corner along y, refined as the geometry pass
// refines: cells that reach out of the domain split into the half inside,
// one-sided along y. The cells on the domain's y sides take the NoSlip
// kind of a wall and see no neighbour there. The lookup for the absent far
// octant yields the near child, here the cell itself; taken as the
// neighbour, it made the wall a closed face of the cell's own image, and
// the slit had no walls.
TEST(CellClassifierTest, NoSlipSidesOfADomainOffTheCubeCornerAreWalls)
{
    const char* const domains[] = {"(0,1,0)(4,3,4)", "(0,1,0)(4,4,4)", "(0,0,0)(4,3,4)"};
    for (const char* domain : domains) {
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(domain) + " " + threads);
            auto tree = makeTree<NarrowTree>(std::string("<domain>") + domain + "</domain><threads>" + threads +
                                             "</threads><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>");
            std::uint64_t oneSided = 0;
            while (testing::refineLeavesOneSided(*tree, oneSided)) {
            }
            ASSERT_GT(oneSided, 0u);
            tree->allocate(CellArraySet::ratio);
            const auto records = classifyFinest(*tree);
            ASSERT_EQ(records.size(), static_cast<std::size_t>(tree->domain.volume()));
            for (const LiveCell& c : liveCells(*tree)) {
                if (c.level != tree->maxLevel) {
                    continue;
                }
                const auto found = records.find(c.index);
                ASSERT_NE(found, records.end()) << c.index;
                const CellKindRecord<std::uint32_t>& r = found->second;
                std::uint64_t code = allFaces(kEqualFace);
                std::uint16_t relation = 0;
                std::uint8_t boundary = 0;
                for (int side = 0; side < 2; ++side) {
                    if ((side == 0 ? c.box.lower[1] : c.box.upper[1]) == (side == 0 ? tree->domain.lower[1]
                                                                                     : tree->domain.upper[1])) {
                        code &= ~(std::uint64_t(0x3FF) << (10 * (2 + side)));
                        relation = static_cast<std::uint16_t>(relation | 3u << (2 * (2 + side)));
                        boundary = static_cast<std::uint8_t>(boundary | 1u << (2 + side));
                    }
                }
                EXPECT_EQ(r.kindNeighbourCode, code) << c.index;
                EXPECT_EQ(r.kindFaceRelation, relation) << c.index;
                EXPECT_EQ(r.kindBoundaryFaces, boundary) << c.index;
                EXPECT_EQ(r.kindFaceMask, 0) << c.index;
            }
        }
    }
}

// A 4^3 cube without the voxel (1,1,1): its neighbour (0,1,1) has no cell
// across +x, so that face's whole field is 0, its quarters see the voxels
// beside the hole (2 each), and the face has no neighbour (3).
TEST(CellClassifierTest, AFaceOnAHoleSeesTheCellsBesideItInItsQuarters)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    ASSERT_TRUE(refineLeaves(*tree));
    std::uint64_t n = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == 1) {
            std::uint16_t code = testing::naturalSplit(c.box, tree->domain);
            if (c.box.lower[0] == 0 && c.box.lower[1] == 0 && c.box.lower[2] == 0) {
                code |= 1u << 7;
            }
            tree->addBlockRoot(n++ % tree->blockCount(), 1, static_cast<std::uint32_t>(c.index), code, 0);
        }
    }
    ASSERT_TRUE(tree->applySplits());
    tree->allocate(CellArraySet::ratio);
    const auto records = classifyFinest(*tree);
    ASSERT_EQ(records.size(), 63u);
    const Box beside = fromString<Box>("(0,1,1)(1,2,2)");
    bool found = false;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel && c.box == beside) {
            found = true;
            const CellKindRecord<std::uint32_t>& r = records.at(c.index);
            const std::uint64_t expected = (allFaces(kEqualFace) & ~(std::uint64_t(0x3FF) << 10)) | 0x2A8u << 10;
            EXPECT_EQ(r.kindNeighbourCode, expected);
            EXPECT_EQ(r.kindFaceRelation, 3u << 2);
        }
    }
    EXPECT_TRUE(found);
}

// The voxel (1,1,1) of a periodic 4^3 cube with its six face neighbours
// left out: no cell across any of its faces, yet the quarters of each face
// see the voxels on the edges beside it. Without a whole-face neighbour
// anywhere the cell takes the all-zero kind, its index aside.
TEST(CellClassifierTest, ACellWithoutAWholeFaceNeighbourGetsTheZeroKind)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    ASSERT_TRUE(refineLeaves(*tree));
    const std::array<std::array<int, 3>, 6> removed{
        {{0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, 2, 1}, {1, 1, 0}, {1, 1, 2}}};
    std::uint64_t n = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == 1) {
            std::uint16_t code = testing::naturalSplit(c.box, tree->domain);
            for (const auto& v : removed) {
                if (v[0] / 2 * 2 == c.box.lower[0] && v[1] / 2 * 2 == c.box.lower[1] && v[2] / 2 * 2 == c.box.lower[2]) {
                    code = static_cast<std::uint16_t>(code | 1u << (v[0] % 2 + 2 * (v[1] % 2) + 4 * (v[2] % 2)));
                }
            }
            tree->addBlockRoot(n++ % tree->blockCount(), 1, static_cast<std::uint32_t>(c.index), code, 0);
        }
    }
    ASSERT_TRUE(tree->applySplits());
    tree->allocate(CellArraySet::ratio);
    const auto records = classifyFinest(*tree);
    ASSERT_EQ(records.size(), 58u);
    const Box lonely = fromString<Box>("(1,1,1)(2,2,2)");
    const Box beside = fromString<Box>("(2,0,1)(3,1,2)");
    int seen = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const CellKindRecord<std::uint32_t>& r = records.at(c.index);
        if (c.box == lonely) {
            ++seen;
            EXPECT_EQ(r.cell, c.index);
            EXPECT_EQ(r.kindNeighbourCode, 0u);
            EXPECT_EQ(r.kindFaceRelation, 0u);
            EXPECT_EQ(r.kindFaceMask, 0u);
            EXPECT_EQ(r.kindBoundaryFaces, 0u);
            EXPECT_EQ(r.kindShape, 0u);
        } else if (c.box == beside) {
            // An edge voxel of the lonely one keeps its kind.
            ++seen;
            EXPECT_NE(r.kindNeighbourCode, 0u);
            EXPECT_EQ(r.kindShape, shapeOf({0, 0, 0}));
        }
    }
    EXPECT_EQ(seen, 2);
}

// Coarser levels: in a full tree every coarse cell is split, yet each is a
// whole cell of its level's grid (the cycle's coarse levels smooth them).
// On a periodic 4^3 cube the eight cells of level 1 see equal cells on
// every face; the root is its own neighbour on every face, closed on all
// but the two across the flow axis (x).
TEST(CellClassifierTest, SplitCellsOfCoarserLevelsAreCellsOfTheirLevel)
{
    const auto tree = voxelTree("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels>");
    markGridCells(*tree);
    CellKindList<std::uint32_t> root;
    classifyCellFaces(*tree, 0, 0, root);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].kindFaceMask, 0x3C);
    // It spans the domain on every axis, and above the finest level the
    // periodic sides keep their bits.
    EXPECT_EQ(root[0].kindBoundaryFaces, 0x3F);
    EXPECT_EQ(root[0].kindNeighbourCode, allFaces(kEqualFace));
    EXPECT_EQ(root[0].kindShape, shapeOf({2, 2, 2}));
    CellKindList<std::uint32_t> level1;
    classifyCellFaces(*tree, 0, 1, level1);
    ASSERT_EQ(level1.size(), 8u);
    for (const auto& r : level1) {
        EXPECT_EQ(r.kindNeighbourCode, allFaces(kEqualFace)) << r.cell;
        EXPECT_EQ(r.kindFaceRelation, 0u) << r.cell;
        EXPECT_EQ(r.kindFaceMask, 0) << r.cell;
        EXPECT_EQ(r.kindShape, shapeOf({1, 1, 1})) << r.cell;
    }
    // With walls on both y faces the coarse cells see them as the fine
    // ones do: nothing across the wall face, no neighbour there. Their
    // periodic sides keep their boundary faces: the boundary kinds, which
    // make those inner faces, are the finest level's.
    const auto walled =
        voxelTree("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>");
    markGridCells(*walled);
    CellKindList<std::uint32_t> coarse;
    classifyCellFaces(*walled, 0, 1, coarse);
    ASSERT_EQ(coarse.size(), 8u);
    for (const auto& r : coarse) {
        const std::uint64_t face = (r.kindBoundaryFaces & 4u) != 0 ? 2 : 3;
        EXPECT_EQ(r.kindNeighbourCode, allFaces(kEqualFace) & ~(std::uint64_t(0x3FF) << (10 * face))) << r.cell;
        EXPECT_EQ(r.kindFaceRelation, 3u << (2 * face)) << r.cell;
        // One side of each axis: the cell's box half of the domain's.
        for (std::uint64_t a = 0; a < 3; ++a) {
            const unsigned sides = (r.kindBoundaryFaces >> (2 * a)) & 3u;
            EXPECT_TRUE(sides == 1u || sides == 2u) << r.cell << " axis " << a;
        }
        EXPECT_EQ(r.kindBoundaryFaces & 0xC0u, 0u) << r.cell;
    }
    // The finest level of the walled cube: a periodic side loses its bit.
    for (const auto& [cell, r] : classifyFinest(*walled)) {
        if (r.kindNeighbourCode != 0) {
            EXPECT_EQ(r.kindBoundaryFaces & 0x33u, 0u) << cell;
        }
    }
}

// A periodic axis one voxel thick: the cell is its own neighbour across
// both faces of that axis, so those faces get no difference terms unless
// the axis is the flow axis, whose pressure difference drives the cell
// through its own image.
TEST(CellClassifierTest, ACellThatIsItsOwnNeighbourMasksThoseFaces)
{
    const auto tree = voxelTree("<domain>(0,0,0)(2,2,1)</domain>");
    ASSERT_EQ(tree->cube.extent(2), 2);
    // The cube is 2 voxels deep, the domain 1: across the periodic z sides
    // each cell meets itself at the other end of the domain, not the empty
    // half of the cube, so its z faces are its own (they used to see no
    // cell: a wall).
    const auto records = classifyFinest(*tree);
    ASSERT_EQ(records.size(), 4u);
    for (const auto& [cell, r] : records) {
        EXPECT_EQ(r.kindFaceMask, 0x30) << cell;
        EXPECT_EQ(r.kindNeighbourCode, allFaces(kEqualFace)) << cell;
    }
    // A single voxel periodic on all sides is its own neighbour everywhere;
    // it spans the domain, so every face lies on the boundary.
    for (const int axis : {0, 1, 2}) {
        SCOPED_TRACE(axis);
        const auto single = voxelTree("<domain>(0,0,0)(1,1,1)</domain><dir>" + std::to_string(axis) + "</dir>");
        CellKindList<std::uint32_t> list;
        classifyCellFaces(*single, 0, single->maxLevel, list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].kindFaceMask, 0x3F & ~(3u << (2 * axis)));
        // Periodic faces are inner faces: their boundary bits go.
        EXPECT_EQ(list[0].kindBoundaryFaces, 0);
    }
    const auto walled = voxelTree("<domain>(0,0,0)(1,1,1)</domain><(0,-1,0)>NoSlip</(0,-1,0)>");
    CellKindList<std::uint32_t> list;
    classifyCellFaces(*walled, 0, walled->maxLevel, list);
    ASSERT_EQ(list.size(), 1u);
    // Across the wall the outside: no neighbour, but not the cell itself.
    EXPECT_EQ(list[0].kindFaceMask, 0x38);
    EXPECT_EQ(list[0].kindBoundaryFaces, 1u << 2);
    EXPECT_EQ(list[0].kindFaceRelation, 3u << 4);
}

// With the region faces on, an 8^3 voxel tree in 4^3 blocks, a wall on
// the low y face: a cell touching two sides of its block that meet in an
// edge gets relation 2 on the faces on those sides, where the relation
// was 0; a cell on one side only, or inside, keeps its relations, and so
// does a face on the wall (3).
TEST(CellClassifierTest, RegionFacesMarkTheFacesOfCellsAtTheEdgesOfTheirBlock)
{
    const auto tree = voxelTree("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads><(0,-1,0)>NoSlip</(0,-1,0)>");
    ASSERT_EQ(tree->blockCount(), 8u);
    ASSERT_EQ(tree->cube.extent(0) / tree->blockCube.extent(0), 4);
    std::map<std::array<int, 3>, std::uint16_t> marked;
    std::map<std::array<int, 3>, std::uint16_t> plain;
    for (const bool region : {true, false}) {
        for (std::uint64_t block = 0; block < tree->blockCount(); ++block) {
            CellKindList<std::uint32_t> list;
            classifyCellFaces(*tree, block, tree->maxLevel, list, region);
            for (const auto& r : list) {
                for (const LiveCell& c : liveCells(*tree)) {
                    if (c.index == r.cell) {
                        (region ? marked : plain)[{c.box.lower[0], c.box.lower[1], c.box.lower[2]}] =
                            r.kindFaceRelation;
                    }
                }
            }
        }
    }
    ASSERT_EQ(marked.size(), 512u);
    const auto faces = [](std::initializer_list<int> list, std::uint16_t value) {
        std::uint16_t word = 0;
        for (const int f : list) {
            word = static_cast<std::uint16_t>(word | value << (2 * f));
        }
        return word;
    };
    struct Case {
        std::array<int, 3> corner;
        std::uint16_t relation;
    };
    const Case cases[] = {
        {{4, 4, 4}, faces({0, 2, 4}, 2)},   // corner of a block: three sides
        {{7, 7, 7}, faces({1, 3, 5}, 2)},   // the opposite corner
        {{5, 4, 4}, faces({2, 4}, 2)},      // on the -y/-z edge
        {{7, 5, 4}, faces({1, 4}, 2)},      // on the +x/-z edge
        {{5, 5, 4}, 0},                     // on one side only
        {{5, 6, 5}, 0},                     // inside
        {{0, 0, 0}, static_cast<std::uint16_t>(faces({0, 4}, 2) | faces({2}, 3))},  // the wall face stays 3
        {{1, 0, 1}, faces({2}, 3)},         // on the wall, one side of its block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.corner[0] << c.corner[1] << c.corner[2]);
        EXPECT_EQ(marked.at(c.corner), c.relation);
    }
    for (const auto& [corner, relation] : plain) {
        EXPECT_EQ(relation, corner[1] == 0 ? faces({2}, 3) : 0) << corner[0] << corner[1] << corner[2];
    }
}

// The boundary kinds, applied to a cell with equal neighbours everywhere
// whose -x face lies on the domain boundary.
TEST(CellClassifierTest, BoundaryKindsRewriteTheFaceOnTheDomainBoundary)
{
    struct Case {
        const char* kind;
        std::uint64_t group;
        std::uint16_t relation;
        bool keepsBoundary;
    };
    const Case cases[] = {
        {"Periodic", kEqualFace, 0, false},   {"PeriodicIn", kEqualFace, 0, true},
        {"PeriodicOut", kEqualFace, 0, true}, {"Symmetric", 0x2A8, 3, true},
        {"SymmetricIn", 0x2AA, 3, true},      {"SymmetricOut", 0x2AA, 3, true},
        {"VinPoutOut", 0x2A8, 3, true},       {"VinPoutIn", 0, 3, true},
        {"NoSlip", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto tree = makeTree<NarrowTree>(std::string("<domain>(0,0,0)(4,4,4)</domain><(-1,0,0)>") + c.kind +
                                               "</(-1,0,0)>");
        CellKindRecord<std::uint32_t> r;
        r.kindNeighbourCode = allFaces(kEqualFace);
        r.kindBoundaryFaces = 1;
        applyBoundaryKinds(*tree, r);
        EXPECT_EQ(r.kindNeighbourCode & 0x3FF, c.group);
        EXPECT_EQ(r.kindNeighbourCode >> 10, allFaces(kEqualFace) >> 10);
        EXPECT_EQ(r.kindFaceRelation, c.relation);
        EXPECT_EQ(r.kindBoundaryFaces, c.keepsBoundary ? 1 : 0);
    }
}

// The face flags and whole-face fields of every cell of every level of
// gapped trees (mixed shapes, absent children, coarse cells never split)
// against the rules in terms of the level ranges and the open test. A
// cell is open when it lies on the finest level or the finest cells below
// it fill its box. The entry across face k:
// - coarser than the level (before its range, the outside included): 3,
//   or 2 when an open cell of the level below it touches the face;
// - of the level: 0, or 1 when it is larger along the face (it sits off
//   the cell's centre there), or 3 when it is not open.
// The whole-face field counts the open cells of the level across the face
// (the entry itself when it is of the level) by their size along the
// normal: any thinner 1, else any thicker 3, else 2; a face
// mixing equal with other sizes is the "equal sized neighborhood" failure.
template <typename Tree>
void expectFaceFlagsFollowTheRules(const Tree& tree, std::array<std::uint64_t, 5>& seen)
{
    using Index = typename Tree::Index;
    std::map<std::uint64_t, LiveCell> byIndex;
    const std::vector<LiveCell> cells = liveCells(tree);
    for (const LiveCell& c : cells) {
        byIndex[c.index] = c;
    }
    const auto inside = [](const Box& inner, const Box& outer) {
        bool in = true;
        for (int a = 0; a < 3; ++a) {
            in = in && outer.lower[a] <= inner.lower[a] && inner.upper[a] <= outer.upper[a];
        }
        return in;
    };
    const auto volume = [](const Box& b) {
        return static_cast<std::uint64_t>(b.extent(0)) * static_cast<std::uint64_t>(b.extent(1)) *
               static_cast<std::uint64_t>(b.extent(2));
    };
    const auto open = [&](const LiveCell& c) {
        if (c.level == tree.maxLevel) {
            return true;
        }
        std::uint64_t covered = 0;
        for (const LiveCell& f : cells) {
            covered += f.level == tree.maxLevel && inside(f.box, c.box) ? volume(f.box) : 0;
        }
        return covered == volume(c.box);
    };
    std::map<std::uint64_t, bool> openOf;
    for (const LiveCell& c : cells) {
        openOf[c.index] = open(c);
    }
    const int edge = tree.cube.upper[0];
    const std::int16_t low = std::max<std::int16_t>(tree.minLevel, 0);
    for (std::int16_t level = low; level <= tree.maxLevel; ++level) {
        SweepItemContext ctx;
        ctx.levelLimit = level;
        std::function<void(const EdgeStencil<Index>&)> walk = [&](const EdgeStencil<Index>& node) {
            if (ctx.nodeLevel < level) {
                const ChildList& row = childLists(tree.childPattern[node.index[0]]);
                ++ctx.nodeLevel;
                for (std::uint64_t k = 0; k < row.count; ++k) {
                    EdgeStencil<Index> child;
                    walk(Tree::template childStencil19<false>(child, tree, ctx, node, row.entries[k]));
                }
                --ctx.nodeLevel;
                return;
            }
            const LiveCell& cell = byIndex.at(node.index[0]);
            std::uint16_t flags = 0;
            std::array<int, 6> whole{};
            bool mixed = false;
            for (std::uint64_t f = 0; f < 6; ++f) {
                const int axis = static_cast<int>(f / 2);
                const bool high = f % 2 != 0;
                const Index n = node.index[faceStencils19[f][0]];
                unsigned value = 3;
                // The open cells of the level across the face, as many as
                // there are of each thickness: equal, half, twice.
                std::array<int, 3> counts{};
                if (n != Tree::outside) {
                    const LiveCell& entry = byIndex.at(n);
                    const int plane = high ? cell.box.upper[axis] % edge : cell.box.lower[axis];
                    for (const LiveCell& t : cells) {
                        if (t.level != level || !openOf[t.index] || !inside(t.box, entry.box)) {
                            continue;
                        }
                        bool touches = high ? t.box.lower[axis] == plane : t.box.upper[axis] % edge == plane;
                        for (int b = 0; touches && b < 3; ++b) {
                            touches = b == axis ||
                                      (t.box.lower[b] < cell.box.upper[b] && cell.box.lower[b] < t.box.upper[b]);
                        }
                        if (touches) {
                            const int ratio = t.box.extent(axis) * 4 / cell.box.extent(axis);
                            ++counts[ratio == 4 ? 0 : (ratio < 4 ? 1 : 2)];
                        }
                    }
                    const bool touching = counts[0] + counts[1] + counts[2] > 0;
                    if (n < tree.levelBegin[static_cast<std::size_t>(level)]) {
                        value = touching ? 2 : 3;
                        ++seen[touching ? 2 : 3];
                    } else {
                        value = 0;
                        for (int b = 0; b < 3; ++b) {
                            value = b != axis && entry.box.extent(b) != cell.box.extent(b) ? 1 : value;
                        }
                        ++seen[value];
                        if (!openOf[n]) {
                            value = 3;
                            ++seen[4];
                        }
                    }
                }
                flags = static_cast<std::uint16_t>(flags | value << (2 * f));
                whole[f] = counts[1] > 0 ? 1 : (counts[2] > 0 ? 3 : (counts[0] > 0 ? 2 : 0));
                mixed = mixed || (counts[0] > 0 && counts[1] + counts[2] > 0);
            }
            EXPECT_EQ(faceFlags(tree, ctx, node), flags) << "level " << level << " " << toString(cell.box);
            if (!openOf[cell.index]) {
                EXPECT_EQ(neighbourhoodCode(tree, ctx, node), 0u) << "level " << level << " " << toString(cell.box);
                return;
            }
            if (mixed) {
                EXPECT_THROW(neighbourhoodCode(tree, ctx, node), FatalError);
                return;
            }
            const std::uint64_t code = neighbourhoodCode(tree, ctx, node);
            for (std::uint64_t f = 0; f < 6; ++f) {
                EXPECT_EQ(detail::wholeFaceField(code, f), static_cast<std::uint64_t>(whole[f]))
                    << "level " << level << " " << toString(cell.box) << " face " << f;
            }
        };
        EdgeStencil<Index> root;
        walk(EdgeStencil<Index>::makeRoot(root, tree));
    }
}

template <typename Tree>
void expectGappedTreesFollowTheRules(std::array<std::uint64_t, 5>& seen)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const std::string& faces : {std::string(), std::string(testing::mixedFaces), std::string(testing::wallFaces)}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " " + faces);
            auto tree = testing::gappedTree<Tree>(seed, faces);
            tree->allocate(CellArraySet::ratio);
            markGridCells(*tree);
            expectFaceFlagsFollowTheRules(*tree, seen);
        }
    }
}

TEST(CellClassifierTest, FaceFlagsFollowTheLevelRangesAndTheOpenTest)
{
    std::array<std::uint64_t, 5> seen{};
    expectGappedTreesFollowTheRules<NarrowTree>(seen);
    expectGappedTreesFollowTheRules<WideBrinkmanTree>(seen);
    // Every case of the rules occurs: 0, 1, 2, 3 across a coarser entry,
    // 3 for an entry of the level that is not open.
    for (const std::uint64_t n : seen) {
        EXPECT_GT(n, 0u);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
