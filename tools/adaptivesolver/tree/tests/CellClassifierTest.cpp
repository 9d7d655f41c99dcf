#include "tools/adaptivesolver/tree/CellClassifier.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
    tree->allocateMarks();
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
            tree->registerSplit(n++ % tree->blockCount(), 1, static_cast<std::uint32_t>(c.index), code, 0);
        }
    }
    ASSERT_TRUE(tree->applySplits());
    tree->allocateMarks();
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

// Coarser levels: in a full tree every coarse cell is split, yet each is a
// whole cell of its level's grid (the cycle's coarse levels smooth them).
// On a periodic 4^3 cube the eight cells of level 1 see equal cells on
// every face; the root is its own neighbour on every face.
TEST(CellClassifierTest, SplitCellsOfCoarserLevelsAreCellsOfTheirLevel)
{
    const auto tree = voxelTree("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels>");
    markGridCells(*tree);
    CellKindList<std::uint32_t> root;
    classifyCellFaces(*tree, 0, 0, root);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].kindFaceMask, 0x3F);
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
    // ones do: nothing across the wall face, no neighbour there.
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
        EXPECT_EQ(r.kindBoundaryFaces, 1u << face) << r.cell;
    }
}

// A periodic axis one voxel thick: the cell is its own neighbour across
// both faces of that axis, so those faces get no difference terms.
TEST(CellClassifierTest, ACellThatIsItsOwnNeighbourMasksThoseFaces)
{
    const auto tree = voxelTree("<domain>(0,0,0)(2,2,1)</domain>");
    ASSERT_EQ(tree->cube.extent(2), 2);
    // The cube is 2 voxels deep, the domain 1: the z neighbours lie outside
    // the domain, so the z faces see no cell.
    const auto records = classifyFinest(*tree);
    ASSERT_EQ(records.size(), 4u);
    for (const auto& [cell, r] : records) {
        EXPECT_EQ(r.kindFaceMask, 0) << cell;
        EXPECT_EQ((r.kindNeighbourCode >> 40) & 0xFFFFF, 0u) << cell;
        EXPECT_EQ(r.kindNeighbourCode & 0xFFFFFFFFFF, allFaces(kEqualFace) & 0xFFFFFFFFFF) << cell;
    }
    // A single voxel periodic on all sides is its own neighbour everywhere.
    const auto single = voxelTree("<domain>(0,0,0)(1,1,1)</domain>");
    CellKindList<std::uint32_t> list;
    classifyCellFaces(*single, 0, single->maxLevel, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kindFaceMask, 0x3F);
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

}  // namespace
}  // namespace tessaro::Ramix
