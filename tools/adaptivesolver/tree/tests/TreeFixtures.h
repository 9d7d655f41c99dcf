#pragma once

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/PositionCodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tessaro::Ramix::testing {

// A tree built from a "cells" node given as tagged text; its log lines go
// into log.
template <typename Tree>
std::unique_ptr<Tree> makeTree(const std::string& cells, std::string* log = nullptr)
{
    const SettingsNode node("cells", cells);
    ::testing::internal::CaptureStdout();
    auto tree = std::make_unique<Tree>(node);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (log != nullptr) {
        *log = out;
    }
    return tree;
}

struct LiveCell {
    std::uint64_t index;
    int level;
    Box box;
};

// Every cell reached from the root, depth first in row order, with its
// voxel box; checks that the children of each cell lie in the next level's
// range, in consecutive indices, and that no index is reached twice.
template <typename Tree>
std::vector<LiveCell> liveCells(const Tree& tree)
{
    std::vector<LiveCell> cells;
    std::set<std::uint64_t> seen;
    std::function<void(std::uint64_t, int, const Box&)> walk = [&](std::uint64_t cell, int level, const Box& box) {
        const auto l = static_cast<std::size_t>(level);
        EXPECT_GE(cell, tree.levelBegin[l]) << "level " << level;
        EXPECT_LT(cell, tree.levelEnd[l]) << "level " << level;
        EXPECT_TRUE(seen.insert(cell).second) << "cell " << cell << " reached twice";
        cells.push_back({cell, level, box});
        if (level >= tree.maxLevel) {
            return;
        }
        const auto& row = childLists(tree.childPattern[cell]);
        for (std::uint64_t k = 0; k < row.count; ++k) {
            EXPECT_EQ(childOffset(row.entries[k]), k);
            walk(tree.firstChild[cell] + childOffset(row.entries[k]), level + 1,
                 box.half(neighbourDirections27[childPosition(row.entries[k])]));
        }
    };
    walk(0, 0, tree.cube);
    return cells;
}

// The box a relation code says the entry in direction d has, in the frame
// of the stencil cell's box: the place next to the cell in direction d,
// widened back through the code's halves (+-2 digits, row 0 the outermost)
// or halved toward a +-1 digit.
inline Box decodeRelation(std::uint16_t code, const Box& cell, const DirectionTriple& d)
{
    const PositionCodeRecord& r = positionCodeTables().PositionCodeRecords[code];
    const int dir[3] = {d.x, d.y, d.z};
    Box box = cell;
    for (int a = 0; a < 3; ++a) {
        const int w = cell.extent(a);
        int lower = cell.lower[a] + dir[a] * w;
        int upper = cell.upper[a] + dir[a] * w;
        const int first = r.digit(0, a);
        if (first == 1 || first == -1) {
            (first > 0 ? lower : upper) = (lower + upper) / 2;
        } else {
            int rows = 0;
            while (rows < 4 && r.digit(rows, a) != 0) {
                ++rows;
            }
            for (int row = rows - 1; row >= 0; --row) {
                const int width = upper - lower;
                (r.digit(row, a) > 0 ? lower : upper) += r.digit(row, a) > 0 ? -width : width;
            }
        }
        box.lower[a] = static_cast<std::int16_t>(lower);
        box.upper[a] = static_cast<std::int16_t>(upper);
    }
    return box;
}

// The split of a cell into halves along every axis longer than a voxel
// (of those in the mask), with the octants that lie wholly outside the
// domain marked absent.
inline std::uint16_t naturalSplit(const Box& box, const Box& domain, std::uint32_t axisMask = 7)
{
    const AxisSet axes = box.splittableAxes(1) & AxisSet(axisMask);
    std::uint16_t absent = 0;
    for (int o = 0; o < 8; ++o) {
        const DirectionTriple d{static_cast<std::int8_t>(axes[0] ? (o & 1 ? 1 : -1) : 0),
                                static_cast<std::int8_t>(axes[1] ? (o & 2 ? 1 : -1) : 0),
                                static_cast<std::int8_t>(axes[2] ? (o & 4 ? 1 : -1) : 0), 0};
        const Box part = box.half(d);
        bool overlaps = true;
        for (int a = 0; a < 3; ++a) {
            overlaps = overlaps && part.lower[a] < domain.upper[a] && part.upper[a] > domain.lower[a];
        }
        if (!overlaps) {
            absent = static_cast<std::uint16_t>(absent | 1 << o);
        }
    }
    return static_cast<std::uint16_t>(absent | axes.to_ulong() << 8);
}

// One cycle that splits every leaf above the voxel level naturally, the
// split entries spread over the blocks; returns what the commit returns.
template <typename Tree>
bool refineLeaves(Tree& tree)
{
    std::uint64_t n = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level < tree.maxLevel && childLists(tree.childPattern[c.index]).count == 0) {
            tree.addBlockRoot(n++ % tree.blockCount(), static_cast<std::int16_t>(c.level),
                              static_cast<typename Tree::Index>(c.index), naturalSplit(c.box, tree.domain), 0);
        }
    }
    return tree.applySplits();
}

// The same cycle with the geometry pass's one-sided axes: those on which a
// cell of two voxels or more has its midpoint on or beyond a domain side,
// so that its children lie in one half. Counts the one-sided splits.
template <typename Tree>
bool refineLeavesOneSided(Tree& tree, std::uint64_t& oneSided)
{
    std::uint64_t n = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level < tree.maxLevel && childLists(tree.childPattern[c.index]).count == 0) {
            unsigned sides = 0;
            for (int a = 0; a < 3; ++a) {
                const int mid = (c.box.lower[a] + c.box.upper[a]) >> 1;
                if (c.box.extent(a) >= 2 && (mid <= tree.domain.lower[a] || mid >= tree.domain.upper[a])) {
                    sides |= 1u << a;
                }
            }
            oneSided += sides != 0 ? 1 : 0;
            tree.addBlockRoot(n++ % tree.blockCount(), static_cast<std::int16_t>(c.level),
                              static_cast<typename Tree::Index>(c.index),
                              static_cast<std::uint16_t>(naturalSplit(c.box, tree.domain) | sides << 11), 0);
        }
    }
    return tree.applySplits();
}

// A seeded random tree of 32^3 voxels (levels 0 to 5): level 1 whole, then
// four cycles in which about two leaves in five split, each along a random
// non-empty set of its axes, so that levels mix sizes and shapes; with
// cubes every split halves all three axes. The splits are spread over the
// blocks.
template <typename Tree>
std::unique_ptr<Tree> randomTree(unsigned seed, const std::string& faces = "", int threads = 4, bool cubes = false)
{
    auto tree = makeTree<Tree>("<domain>(0,0,0)(32,32,32)</domain><levels>5</levels><threads>" +
                               std::to_string(threads) + "</threads>" + faces);
    refineLeaves(*tree);
    std::mt19937 random(seed);
    for (int cycle = 0; cycle < 4; ++cycle) {
        std::uint64_t n = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            const bool leaf = c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0;
            if (!leaf || random() % 5 >= 2) {
                continue;
            }
            const auto axes = static_cast<std::uint16_t>(c.box.splittableAxes(1).to_ulong());
            auto chosen = static_cast<std::uint16_t>(cubes ? axes : axes & (1 + random() % 7));
            chosen = chosen != 0 ? chosen : axes;
            tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                               static_cast<typename Tree::Index>(c.index), static_cast<std::uint16_t>(chosen << 8), 0);
        }
        tree->applySplits();
    }
    return tree;
}

// Periodic on x, no-slip walls on y, symmetric on z.
inline const char* const mixedFaces = "<(-1,0,0)>PeriodicIn</(-1,0,0)><(1,0,0)>PeriodicOut</(1,0,0)>"
                                      "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>"
                                      "<(0,0,-1)>Symmetric</(0,0,-1)><(0,0,1)>Symmetric</(0,0,1)>";

// A 16^3 tree whose cells split along random sets of their axes, about
// one split in three leaving out a random child: levels of mixed shapes,
// siblings missing on every kind of split.
template <typename Tree>
std::unique_ptr<Tree> gappedTree(unsigned seed, const std::string& faces)
{
    auto tree = makeTree<Tree>("<domain>(0,0,0)(16,16,16)</domain><levels>4</levels><threads>2</threads>" + faces);
    std::mt19937 random(seed);
    for (bool changed = true; changed;) {
        std::uint64_t n = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level >= tree->maxLevel || childLists(tree->childPattern[c.index]).count != 0 ||
                (c.level > 0 && random() % 4 == 0)) {
                continue;
            }
            const auto axes = static_cast<std::uint32_t>(c.box.splittableAxes(1).to_ulong());
            std::uint32_t chosen = axes & (1 + random() % 7);
            chosen = chosen != 0 ? chosen : axes;
            std::uint32_t absent = 0;
            if (random() % 3 == 0) {
                const std::uint32_t signs = random() % 8;
                for (std::uint32_t o = 0; o < 8; ++o) {
                    if (((o ^ signs) & chosen) == 0) {
                        absent |= 1u << o;
                    }
                }
            }
            tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                               static_cast<typename Tree::Index>(c.index),
                               static_cast<std::uint16_t>(absent | chosen << 8), 0);
        }
        changed = tree->applySplits();
    }
    return tree;
}

// Walls on x and y, a prescribed inlet and an outlet on z.
inline const char* const wallFaces = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>"
                              "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>"
                              "<(0,0,-1)>VinPoutIn</(0,0,-1)><(0,0,1)>VinPoutOut</(0,0,1)>";

}  // namespace tessaro::Ramix::testing
