#include "tools/adaptivesolver/driver/SchemeTable.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// The scheme table of a voxel channel, walls on both y faces, built the
// way the driver builds it: coarse sweep marking the grid cells, scheme
// sweep classifying them on the workers.
struct Channel {
    std::unique_ptr<NarrowTree> tree;
    std::unique_ptr<SchemeTable<NarrowTree>> schemes;
    std::unique_ptr<SchemeSweep<NarrowTree>> sweep;
    std::unique_ptr<ParallelSweep<NarrowTree>> marks;

    explicit Channel(const std::string& threads)
        : Channel("<domain>(0,0,0)(4,4,4)</domain><levels>1</levels><threads>" + threads +
                  "</threads><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>",
                  nullptr)
    {
    }

    // Any voxel tree; the scheme sweep runs on the pool when one is given.
    Channel(const std::string& cells, TaskScheduler* pool)
    {
        tree = makeTree<NarrowTree>(cells);
        while (refineLeaves(*tree)) {
        }
        tree->allocate(CellArraySet::ratio);
        marks = std::make_unique<ParallelSweep<NarrowTree>>(*tree, 1);
        makeCellMarkPlan(*marks);
        NarrowTree& t = *tree;
        schemes = std::make_unique<SchemeTable<NarrowTree>>(
            t, false, [this, &t](SchemeTable<NarrowTree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<NarrowTree>&, std::int16_t level) { sweep->run(level); });
        TaskScheduler& workers = pool != nullptr ? *pool : t.scheduler;
        sweep = std::make_unique<SchemeSweep<NarrowTree>>(
            *schemes, workers, workers.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<std::uint32_t>& list) {
                classifyCellFaces(t, block, level, list);
            });
        ::testing::internal::CaptureStdout();
        schemes->build();
        ::testing::internal::GetCapturedStdout();
    }

    // Per finest cell, keyed by its box's lower corner, its kind.
    std::map<std::array<int, 3>, std::uint32_t> kinds() const
    {
        std::map<std::array<int, 3>, std::uint32_t> out;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                out[{c.box.lower[0], c.box.lower[1], c.box.lower[2]}] = tree->cellKind[c.index];
            }
        }
        return out;
    }
};

// Three kinds beside the zero kind on the finest level: the cells on the
// low wall, on the high wall and inside, for any number of workers (the
// numbering follows the partitions); the split coarser level has its own,
// four on each wall (its walls are the fine level's; its periodic sides
// keep their boundary faces, low or high along x and along z); and in the
// matrices the wall face of a wall cell has no gradient and no Brinkman
// term, the open faces 1/h.
TEST(ChannelSchemesTest, WallsGiveTheirOwnKindsAndClosedFacesInTheMatrices)
{
    const Channel one("1");
    const Channel four("4");
    ASSERT_GT(four.tree->blockCount(), 1u);
    for (const Channel* c : {&one, &four}) {
        EXPECT_EQ(c->tree->kindCount, 12);
        std::map<int, std::set<std::uint32_t>> coarse;
        for (const LiveCell& cell : liveCells(*c->tree)) {
            if (cell.level == 1) {
                coarse[cell.box.lower[1]].insert(c->tree->cellKind[cell.index]);
            }
        }
        ASSERT_EQ(coarse.size(), 2u);
        EXPECT_EQ(coarse[0].size(), 4u);
        EXPECT_EQ(coarse[2].size(), 4u);
        for (const std::uint32_t k : coarse[0]) {
            EXPECT_EQ(coarse[2].count(k), 0u);
            EXPECT_NE(k, 0u);
        }
        const auto kinds = c->kinds();
        ASSERT_EQ(kinds.size(), 64u);
        const std::uint32_t low = kinds.at({0, 0, 0});
        const std::uint32_t high = kinds.at({0, 3, 0});
        const std::uint32_t inside = kinds.at({0, 1, 0});
        EXPECT_NE(low, high);
        EXPECT_NE(low, inside);
        EXPECT_NE(high, inside);
        for (const auto& [corner, kind] : kinds) {
            EXPECT_EQ(kind, corner[1] == 0 ? low : (corner[1] == 3 ? high : inside))
                << corner[0] << corner[1] << corner[2];
        }
    }
    const auto kinds = one.kinds();
    const std::uint32_t low = kinds.at({0, 0, 0});
    const std::uint32_t high = kinds.at({0, 3, 0});
    const std::uint32_t inside = kinds.at({0, 1, 0});
    EquationTerms<TermsKind::StokesBrinkman> terms(SettingsNode("terms", "<voxellength>1</voxellength>"));
    terms.constructMatrix(*one.tree);
    const auto pair = [&](std::uint32_t j, int p) {
        return std::make_pair(terms.matrix()[j][2 * p], terms.matrix()[j][2 * p + 1]);
    };
    using P = std::pair<double, double>;
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(pair(inside, 9 + a), P(-1, 1)) << a;
        EXPECT_EQ(pair(inside, 27 + a), P(-0.5, -0.5)) << a;
    }
    EXPECT_EQ(pair(low, 10), P(0, 1));
    EXPECT_EQ(pair(high, 10), P(-1, 0));
    EXPECT_EQ(pair(low, 28), P(0, -0.5));
    EXPECT_EQ(pair(low, 9), P(-1, 1));
    EXPECT_EQ(pair(high, 11), P(-1, 1));
}

// A uniform voxel tree periodic on all sides, one solver level: every cell
// has the same neighbourhood, so the table holds the zero entry and one
// more.
TEST(ChannelSchemesTest, AUniformPeriodicTreeHasTwoPositions)
{
    const Channel uniform("<domain>(0,0,0)(8,8,8)</domain><levels>0</levels><threads>4</threads>", nullptr);
    ASSERT_GT(uniform.tree->blockCount(), 1u);
    EXPECT_EQ(uniform.tree->kindCount, 2);
    const auto kinds = uniform.kinds();
    ASSERT_EQ(kinds.size(), 512u);
    for (const auto& [corner, kind] : kinds) {
        EXPECT_EQ(kind, 1u) << corner[0] << corner[1] << corner[2];
    }
}

// The same tree and blocks, the sweep on 1 and on 15 workers: every cell of
// every level gets the same position and the tables are equal.
TEST(ChannelSchemesTest, PositionsDoNotDependOnTheWorkerCount)
{
    const std::string cells = "<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>4</threads>"
                              "<(0,-1,0)>NoSlip</(0,-1,0)><(0,0,1)>Symmetric</(0,0,1)>";
    TaskScheduler one(1);
    TaskScheduler fifteen(15);
    const Channel a(cells, &one);
    const Channel b(cells, &fifteen);
    ASSERT_GT(a.tree->blockCount(), 1u);
    EXPECT_GT(a.tree->kindCount, 4);
    EXPECT_EQ(a.tree->kindCount, b.tree->kindCount);
    EXPECT_EQ(a.tree->kindNeighbourCode, b.tree->kindNeighbourCode);
    EXPECT_EQ(a.tree->kindFaceRelation, b.tree->kindFaceRelation);
    EXPECT_EQ(a.tree->kindBoundaryFaces, b.tree->kindBoundaryFaces);
    EXPECT_EQ(a.tree->kindFaceMask, b.tree->kindFaceMask);
    EXPECT_EQ(a.tree->kindShape, b.tree->kindShape);
    const auto cellsA = liveCells(*a.tree);
    const auto cellsB = liveCells(*b.tree);
    ASSERT_EQ(cellsA.size(), cellsB.size());
    for (std::size_t i = 0; i < cellsA.size(); ++i) {
        if (cellsA[i].level >= a.tree->minLevel) {
            EXPECT_EQ(a.tree->cellKind[cellsA[i].index], b.tree->cellKind[cellsB[i].index]) << i;
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
