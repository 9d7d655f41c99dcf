#pragma once

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix::testing {

// A graded tree: every cell is split until its edge is at most the
// target width anywhere along its range on the graded axis (x unless told). Unsplit cells continue to the
// finest level as their own single child. Classified and given stencils
// the way the driver does it.
template <typename Tree>
struct GradedTree {
    std::unique_ptr<Tree> tree;
    std::unique_ptr<SchemeTable<Tree>> schemes;
    std::unique_ptr<SchemeSweep<Tree>> sweep;
    std::unique_ptr<ParallelSweep<Tree>> marks;
    StencilStore<typename Tree::Index> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(Tree::brinkman);

    GradedTree(const std::string& cells, const std::function<int(int)>& target, int axis = 0)
    {
        using Index = typename Tree::Index;
        tree = makeTree<Tree>(cells);
        for (bool changed = true; changed;) {
            std::uint64_t n = 0;
            for (const LiveCell& c : liveCells(*tree)) {
                if (c.level >= tree->maxLevel || childLists(tree->childPattern[c.index]).count != 0) {
                    continue;
                }
                const int width = c.box.extent(axis);
                bool split = false;
                for (int x = c.box.lower[axis]; x < c.box.upper[axis]; ++x) {
                    split = split || width > target(x);
                }
                // One-sided axes marked as the tree builder marks them, or
                // the first adaptation pass would only add the marks.
                AxisSet oneSided;
                const auto code = static_cast<std::uint16_t>(
                    naturalSplit(c.box, tree->domain) | oneSidedAxes(oneSided, c.box, *tree).to_ulong() << 11);
                tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                                   static_cast<Index>(c.index), split ? code : 0, 0);
            }
            changed = tree->applySplits();
        }
        tree->allocate(CellArraySet::ratio);
        marks = std::make_unique<ParallelSweep<Tree>>(*tree, 1);
        makeCellMarkPlan(*marks);
        Tree& t = *tree;
        schemes = std::make_unique<SchemeTable<Tree>>(
            t, false, [this, &t](SchemeTable<Tree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<Tree>&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<Tree>>(
            *schemes, t.scheduler, t.scheduler.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<Index>& list) {
                classifyCellFaces(t, block, level, list);
            });
        ::testing::internal::CaptureStdout();
        schemes->build();
        t.allocate(CellArraySet::value);
        store.fill(t);
        ::testing::internal::GetCapturedStdout();
    }

    std::vector<LiveCell> finest() const
    {
        std::vector<LiveCell> out;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                out.push_back(c);
            }
        }
        return out;
    }
};

// A new finest-level cell's column in a block's scratch, as the
// interpolation of new cells fills it: the auxiliary entries, then the
// values (the resistivity in Brinkman trees only).
struct ScratchColumn {
    double complete = 0.0;
    double position = 0.0;
    double scalarRight = 0.0;
    std::array<std::array<double, 2>, 3> right{};
    double resistivity = 0.0;
    double pressure = 0.0;
    std::array<std::array<double, 2>, 3> velocity{};
};

// A fresh column of block 0's scratch for a new finest-level cell.
template <typename Tree>
std::uint64_t newScratchColumn(Tree& tree)
{
    return tree.allocateBlockRun(0, tree.maxLevel, 1);
}

template <typename Tree>
ScratchColumn readScratchColumn(const Tree& tree, std::uint64_t column)
{
    const auto& s = tree.blockScratch[0];
    const auto pair = [&](std::size_t k) { return std::array<double, 2>{s[k][2 * column], s[k][2 * column + 1]}; };
    ScratchColumn c;
    c.complete = s[0][column];
    c.position = s[1][column];
    c.scalarRight = s[2][column];
    c.right = {pair(3), pair(4), pair(5)};
    const std::size_t p = Tree::brinkman ? 7 : 6;
    if constexpr (Tree::brinkman) {
        c.resistivity = s[6][column];
    }
    c.pressure = s[p][column];
    c.velocity = {pair(p + 1), pair(p + 2), pair(p + 3)};
    return c;
}

}  // namespace tessaro::Ramix::testing
