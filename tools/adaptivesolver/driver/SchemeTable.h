#pragma once

#include "tools/adaptivesolver/results/ConvectionTerms.h"
#include "tools/adaptivesolver/results/TermBuilders.h"
#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/KindTables.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>
#include <vector>

namespace tessaro::Ramix {

// The five fields that make a scheme; equal keys share one scheme. Keys
// order by shape (signed), then neighbour code, relations, boundary faces
// and closed faces; the index of a scheme is still its first appearance.
struct SchemeKey {
    std::uint8_t sameCell = 0;
    std::uint8_t boundary = 0;
    std::uint16_t context = 0;
    std::uint64_t delta = 0;
    std::uint16_t length = 0;

    friend bool operator==(const SchemeKey& a, const SchemeKey& b)
    {
        return a.sameCell == b.sameCell && a.boundary == b.boundary && a.context == b.context &&
               a.delta == b.delta && a.length == b.length;
    }

    friend bool operator<(const SchemeKey& a, const SchemeKey& b)
    {
        const auto shapeA = static_cast<std::int16_t>(a.length);
        const auto shapeB = static_cast<std::int16_t>(b.length);
        return std::tie(shapeA, a.delta, a.context, a.boundary, a.sameCell) <
               std::tie(shapeB, b.delta, b.context, b.boundary, b.sameCell);
    }
};

// The distinct schemes of the tree's cells and every cell's scheme index,
// kept in the tree's cell-kind arrays. The two sweeps are handed in: the
// coarse sweep runs on one level, the scheme sweep collects one level's
// records into the partition lists and merges them before it returns.
template <typename Tree>
class SchemeTable {
public:
    using Index = typename Tree::Index;
    using LevelRun = std::function<void(SchemeTable&, std::int16_t level)>;

    SchemeTable(Tree& tree, bool equalization, LevelRun coarseSweep, LevelRun schemeSweep)
        : coarseSweep_(std::move(coarseSweep))
        , schemeSweep_(std::move(schemeSweep))
        , minLevel_(tree.minLevel)
        , maxLevel_(tree.maxLevel)
        , equalization_(equalization)
        , tree_(tree)
        , partitionLists(tree.blockCount())
    {
    }

    bool equalization() const { return equalization_; }
    Tree& tree() { return tree_; }

    void build()
    {
        const RuntimeTimer timer("Schemes", "Input");
        resetArrays();
        for (int level = maxLevel_ - 1; level >= minLevel_; --level) {
            coarseSweep_(*this, static_cast<std::int16_t>(level));
        }
        for (int level = maxLevel_; level >= minLevel_; --level) {
            schemeSweep_(*this, static_cast<std::int16_t>(level));
        }
        const std::uint64_t count = tree_.kindFaceMask.size();
        std::cout << "Number_of_Table_Entries " << count << std::endl;
        logMemory("SameCell", "Table", 1, count);
        logMemory("Boundary", "Table", 1, count);
        logMemory("Context", "Table", 2, count);
        logMemory("Delta", "Table", 8, count);
        logMemory("Length", "Table", 2, count);
        tree_.kindCount = static_cast<std::int32_t>(count);
    }

    // The merge task: records in partition order, then collection order; a
    // new key gets the current entry count as its index. It runs while the
    // other workers wait, once per record: neighbouring cells mostly share
    // a key, so the previous record's index is tried first, and a key
    // already known allocates nothing.
    static void mergePartition(SchemeTable& table, Tree& tree)
    {
        bool havePrevious = false;
        SchemeKey previous;
        std::uint32_t previousIndex = 0;
        for (CellKindList<Index>& list : table.partitionLists) {
            for (const CellKindRecord<Index>& r : list) {
                const SchemeKey key{r.kindFaceMask, r.kindBoundaryFaces, r.kindFaceRelation, r.kindNeighbourCode,
                                    r.kindShape};
                if (!havePrevious || !(key == previous)) {
                    const auto [place, added] =
                        table.index_.try_emplace(key, static_cast<std::uint32_t>(tree.kindFaceMask.size()));
                    if (added) {
                        tree.kindFaceMask.push_back(key.sameCell);
                        tree.kindBoundaryFaces.push_back(key.boundary);
                        tree.kindFaceRelation.push_back(key.context);
                        tree.kindNeighbourCode.push_back(key.delta);
                        tree.kindShape.push_back(key.length);
                    }
                    previous = key;
                    previousIndex = place->second;
                    havePrevious = true;
                }
                tree.cellKind[r.cell] = previousIndex;
            }
            list.clear();
        }
    }

private:
    void resetArrays()
    {
        tree_.kindFaceMask.assign(1, 0);
        tree_.kindBoundaryFaces.assign(1, 0);
        tree_.kindFaceRelation.assign(1, 0);
        tree_.kindNeighbourCode.assign(1, 0);
        tree_.kindShape.assign(1, 0);
        index_.clear();
        index_.emplace(SchemeKey{}, 0u);
    }

    LevelRun coarseSweep_;
    LevelRun schemeSweep_;
    std::int16_t minLevel_;
    std::int16_t maxLevel_;
    bool equalization_;
    Tree& tree_;
    std::map<SchemeKey, std::uint32_t> index_;

public:
    // One list per partition; a collection task writes only its own.
    std::vector<CellKindList<Index>> partitionLists;
};

// The scheme sweep on the task graph: per partition one collection task
// that fills the partition's list with the records of one level, in groups
// of `groupSize` partitions; each group is followed by one merge task, and
// the next group's collections wait for it, so merges never overlap a
// collection and the indices do not depend on the thread count.
template <typename Tree>
class SchemeSweep {
public:
    using Index = typename Tree::Index;
    using Collect = std::function<void(std::uint64_t partition, std::int16_t level, CellKindList<Index>& list)>;

    SchemeSweep(SchemeTable<Tree>& table, TaskScheduler& pool, std::uint64_t groupSize, Collect collect)
        : collect_(std::move(collect))
        , graph_(0, pool)
    {
        const std::uint64_t partitions = table.partitionLists.size();
        const std::uint64_t group = groupSize == 0 ? 1 : groupSize;
        std::uint64_t previousMerge = 0;
        bool first = true;
        for (std::uint64_t begin = 0; begin < partitions; begin += group) {
            const std::uint64_t end = std::min(partitions, begin + group);
            const std::uint64_t base = graph_.size();
            graph_.addNodes(base + (end - begin) + 1);
            const std::uint64_t merge = base + (end - begin);
            for (std::uint64_t p = begin; p < end; ++p) {
                const std::uint64_t node = base + (p - begin);
                graph_.tasks[node] = [this, &table, p] { collect_(p, level_, table.partitionLists[p]); };
                if (!first) {
                    graph_.addDependency(previousMerge, node);
                }
                graph_.addDependency(node, merge);
            }
            graph_.tasks[merge] = [&table] { SchemeTable<Tree>::mergePartition(table, table.tree()); };
            previousMerge = merge;
            first = false;
        }
        graph_.prepare();
    }

    SchemeSweep(const SchemeSweep&) = delete;
    SchemeSweep& operator=(const SchemeSweep&) = delete;

    void run(std::int16_t level)
    {
        level_ = level;
        if (graph_.size() != 0) {
            graph_.pool().run(graph_);
        }
    }

private:
    Collect collect_;
    TaskGraph graph_;
    std::int16_t level_ = 0;
};

// The extents of scheme j: the cell's edges from its shape, and per face
// and side the neighbour's edge from its size code in the scheme's Delta.
template <typename Tree>
FaceExtents schemeExtents(const Tree& tree, std::size_t j, double unit)
{
    FaceExtents e;
    std::array<double, 3> h{};
    for (int a = 0; a < 3; ++a) {
        h[static_cast<std::size_t>(a)] =
            static_cast<double>(static_cast<std::uint16_t>(1u << edgeExponent(tree.kindShape[j], a))) * unit;
    }
    const std::uint64_t delta = tree.kindNeighbourCode[j];
    for (std::size_t k = 0; k < 6; ++k) {
        e.own[k] = h[k / 2];
        for (std::size_t m = 0; m < 6; ++m) {
            const std::uint64_t shift = 10 * k + 2 * orthogonalPosition[k + 1][m + 1];
            e.near[k][m] = deltaFactors[(delta >> shift) & 3] * h[k / 2];
        }
    }
    return e;
}

template <TermsKind Kind>
template <typename Tree>
void EquationTerms<Kind>::constructMatrix(const Tree& tree)
{
    const RuntimeTimer timer("ConstructMatrix", "Input");
    const std::size_t count = static_cast<std::size_t>(tree.kindCount);
    matrix_.assign(count, SchemeMatrix{});
    for (std::size_t j = 1; j < count; ++j) {
        double* r = matrix_[j].data();
        const FaceExtents e = schemeExtents(tree, j, voxelLength_);
        const std::uint8_t closed = tree.kindFaceMask[j];
        const auto open = [&](std::size_t face) { return e.near[face][face] != 0.0 && ((closed >> face) & 1u) == 0; };
        for (std::size_t a = 0; a < 3; ++a) {
            const double h = e.own[2 * a];
            r[2 * (6 + a)] = -1.0 / h;
            r[2 * (6 + a) + 1] = 1.0 / h;
            r[2 * (9 + a)] = open(2 * a) ? -2.0 / (h + e.near[2 * a][2 * a]) : 0.0;
            r[2 * (9 + a) + 1] = open(2 * a + 1) ? 2.0 / (h + e.near[2 * a + 1][2 * a + 1]) : 0.0;
            if constexpr (kBrinkman) {
                r[2 * (27 + a)] = open(2 * a) ? -0.5 : 0.0;
                r[2 * (27 + a) + 1] = open(2 * a + 1) ? -0.5 : 0.0;
            }
        }
        if constexpr (kNavier) {
            convectionTerms(density_, e, closed, kBrinkman, r);
        }
        viscousTerms(viscosity_, e, closed, r);
        if constexpr (Kind == TermsKind::Stokes) {
            normalizeFullBlocks(r);
        } else if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            normalizeDiagonalBlocks(r);
        }
    }
}

}  // namespace tessaro::Ramix
