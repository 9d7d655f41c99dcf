#pragma once

#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"
#include "tools/adaptivesolver/tree/LevelCellArrays.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;
struct SweepItemContext;
template <typename Index, std::size_t N>
struct EdgeStencil;

// The cube box of a box: [0, s) on every axis, s the smallest power of two
// not below the largest extent (1 for an empty box), anchored at the origin.
Box cubeBox(const Box& box);
// The pair "(a,b)" of the node's "value" entry; (0,0) when it is missing.
std::pair<double, double> readValuePair(const SettingsNode& node);

// The offset of a child from its parent's first child, and its place in the
// parent as a 27-neighbourhood index.
inline std::uint64_t childOffset(ChildLink entry) { return entry & 0xffu; }
inline std::uint64_t childPosition(ChildLink entry) { return entry >> 8; }
// A row of children: entries {offset, position} and their count.
using ChildList = ChildEntryList<8>;

// The children of a child-pattern code, in ascending position.
inline const ChildList& childLists(std::uint64_t pattern) { return childPatternTables().children[pattern]; }

inline constexpr std::uint16_t kNoChildren = 255;

// The adaptive tree: cells of all levels in one index space, level L in
// [levelBegin[L], levelEnd[L]) with spare room behind it; a cell's children
// are consecutive from firstChild, which of them exist is told by its
// child-pattern code. Cells of maxLevel are voxel-sized and have no
// structure entries. The per-block work lists are written by one plan task
// each; everything else changes only on the thread that runs the plans,
// between runs. Index is u32 (narrow trees) or u64 (wide trees); the
// Brinkman trees carry one more solution array, the resistivity.
template <typename IndexT, bool BrinkmanT>
class AdaptiveTree : public LevelCellArrays<IndexT, BrinkmanT> {
public:
    using Index = IndexT;
    using ValuePair = std::array<double, 2>;
    static constexpr bool brinkman = BrinkmanT;
    static constexpr Index none = static_cast<Index>(~Index(0));
    // Index 1 is never a cell: face stencils use it for the outside.
    static constexpr Index outside = 1;
    static constexpr std::size_t levelSlots = 16;
    static constexpr std::size_t solutionArrayCount = brinkman ? 11 : 10;

    // Reads the "cells" node (the empty node gives every default), builds the
    // block partition and the start-up tables, and logs the geometry lines.
    explicit AdaptiveTree(const SettingsNode& cells);

    AdaptiveTree(const AdaptiveTree&) = delete;
    AdaptiveTree& operator=(const AdaptiveTree&) = delete;

    Box domain;
    Box cube;
    Box blockGrid;
    Box blockCube;
    bool regular = false;
    bool octree = false;
    std::int16_t maxLevel = 0;
    std::int16_t minLevel = 0;
    TaskScheduler scheduler;
    BoundarySetup boundary;

    // Per block of blockGrid (x fastest), filled by the adaptation tasks.
    std::vector<std::array<Index, levelSlots>> blockNewCounts;
    std::vector<std::vector<std::int16_t>> blockSplitLevel;
    std::vector<std::vector<Index>> blockSplitCell;
    std::vector<std::vector<Index>> blockSplitSlot;
    std::vector<std::vector<Index>> blockChildSlot;
    std::vector<std::vector<std::int16_t>> blockChildPattern;
    std::vector<std::vector<std::int16_t>> blockCellTag;
    // Values of new voxel-level cells by slot, one list per solution array
    // (a pair array keeps two doubles per slot).
    std::vector<std::array<std::vector<double>, solutionArrayCount>> blockScratch;
    // Nine free-slot lists by run length above the voxel level, then nine
    // for the voxel level.
    std::vector<std::array<std::vector<Index>, 18>> blockBuckets;

    std::vector<Index> firstChild;
    std::vector<std::uint16_t> childPattern;
    std::vector<std::uint16_t> cellTag;

    using Arrays = LevelCellArrays<IndexT, BrinkmanT>;
    using Arrays::cellMark;
    using Arrays::cellKind;
    using Arrays::coarseScalar;
    using Arrays::coarseX;
    using Arrays::coarseY;
    using Arrays::coarseZ;
    using Arrays::pressure;
    using Arrays::resistivity;
    using Arrays::velocityX;
    using Arrays::velocityY;
    using Arrays::velocityZ;
    using Arrays::cellMarkStorage;
    using Arrays::cellKindStorage;
    using Arrays::coarseScalarStorage;
    using Arrays::coarseXStorage;
    using Arrays::coarseYStorage;
    using Arrays::coarseZStorage;
    using Arrays::pressureStorage;
    using Arrays::resistivityStorage;
    using Arrays::velocityXStorage;
    using Arrays::velocityYStorage;
    using Arrays::velocityZStorage;

    // The cell-kind table; the classification fills it.
    std::int32_t kindCount = 0;
    std::vector<std::uint8_t> kindFaceMask;
    std::vector<std::uint8_t> kindBoundaryFaces;
    std::vector<std::uint16_t> kindFaceRelation;
    std::vector<std::uint64_t> kindNeighbourCode;
    std::vector<std::uint16_t> kindShape;

    double prescribedResistivity = 0.0;
    double pressureDrop = 0.0;
    std::pair<double, double> meanVelocityX{};
    std::pair<double, double> meanVelocityY{};
    std::pair<double, double> meanVelocityZ{};

    // Per level and run length: released runs, relative to levelBegin,
    // reused last in, first out.
    std::array<std::array<std::vector<Index>, 9>, levelSlots> freeSlots{};
    std::array<Index, levelSlots> levelBegin{};
    std::array<Index, levelSlots> levelEnd{};
    std::array<Index, levelSlots> levelCount{};

    // Bit a: axis a has a periodic side but the domain does not fill the
    // cube along it, so the root's wrap onto itself would meet the cube's
    // side, not the domain's (right on some levels of some layouts only).
    // Set by the constructor.
    std::uint8_t shortPeriodicAxes = 0;
    // The periodic image of the domain on such axes: the finest-level cells
    // that touch one of their sides (ascending) and, per cell and
    // 27-direction, the cell across those sides at the other end of the
    // domain (the outside where no cell lies there or a non-periodic side is
    // crossed too; none for a direction that crosses no such side). Rebuilt
    // by every commit; imageMisfits counts the directions whose cell there
    // is not as large as the cell itself (left to the ordinary derivation).
    std::vector<Index> imageCellKeys;
    std::vector<std::array<Index, 27>> imageCells;
    std::uint64_t imageMisfits = 0;

    void buildPeriodicImages();
    // The image entries of a finest-level cell, null when it has none.
    const std::array<Index, 27>* periodicImage(Index cell) const
    {
        const auto at = std::lower_bound(imageCellKeys.begin(), imageCellKeys.end(), cell);
        if (at == imageCellKeys.end() || *at != cell) {
            return nullptr;
        }
        return &imageCells[static_cast<std::size_t>(at - imageCellKeys.begin())];
    }
    // The finest-level cell holding the voxel and its box; none when the
    // voxel lies in an absent octant (solid or outside the domain) or below
    // a cell not yet refined (then unrefined is set).
    struct VoxelCell {
        Index cell = none;
        Box box;
        bool unrefined = false;
    };
    VoxelCell locateVoxel(const std::array<std::int16_t, 3>& voxel) const;

    // The child's stencil record of N entries from its parent's, with the
    // context's level already the child's (EdgeStencil.h).
    template <std::size_t N, bool Boxes = true>
    static EdgeStencil<Index, N>& childStencil(EdgeStencil<Index, N>& record, const AdaptiveTree& tree,
                                               const SweepItemContext& state, const EdgeStencil<Index, N>& parent,
                                               ChildLink entry);
    // The child's nineteen-point stencil from its parent's, with the
    // context's level already the child's (EdgeStencil.h). Without Boxes
    // only the cell's own box is set, for readers of the cells and codes.
    template <bool Boxes = true>
    static EdgeStencil<Index, 19>& childStencil19(EdgeStencil<Index, 19>& record, const AdaptiveTree& tree,
                                                  const SweepItemContext& state, const EdgeStencil<Index, 19>& parent,
                                                  ChildLink entry);

    // The generic plan constructors: the caller's plan, constructed with its
    // layer count, is bound by the plan kind's descent, bind(plan), from its
    // root record, and prepared. Owners that need links add them afterwards
    // and prepare again.
    template <typename Plan, typename Bind>
    static Plan& makeLayeredPlan(Plan& plan, const Bind& bind)
    {
        bind(plan);
        plan.prepare();
        return plan;
    }
    template <typename Plan, typename Bind>
    static Plan& makeBlockPlan(Plan& plan, const Bind& bind)
    {
        return makeLayeredPlan(plan, bind);
    }

    std::uint64_t blockCount() const { return blockNewCounts.size(); }
    // The sum of levelCount: the "Number_of_Nodes" of the cycle loops.
    std::uint64_t nodeCount() const;
    // The same sum in the tree's counter width: the cell count the driver
    // hands to the stopping criteria.
    Index cellCount() const
    {
        Index n = 0;
        for (const Index c : levelCount) {
            n = static_cast<Index>(n + c);
        }
        return n;
    }
    // The number of the block of blockGrid that holds the box's lower corner
    // clamped into the grid from below; a box that does not overlap the
    // grid is the "Interval outside of tree blocks" assertion.
    std::uint64_t blockIndexOf(const Box& box) const;
    // The value set, then the numbered "value" entries of the "input" node in
    // list order; defined beside the initial-value readers of the driver. A
    // member template, so that it is made where those readers are seen and
    // not with the tree's explicit instantiations, which cannot see them.
    template <typename Input = SettingsNode>
    void loadInitialValues(const Input& input);
    // True when some solution array holds values; the marks and kinds are
    // not values (the position step rewrites them after every change).
    bool hasSolution() const;

    // Commit of an adaptation cycle: merges every block's work lists into
    // the tree on the calling thread; true when some block held an entry.
    bool applySplits();
    std::array<Index, levelSlots>& sumBlockNewCounts(std::array<Index, levelSlots>& out) const;
    // New cells of every level and block in this cycle, summed in 64 bits
    // so a narrow tree's count cannot wrap before the index check sees it.
    // A rebuilt cell's carried-over subtree counts as new: its old cells
    // are released by the commit, so the node count grows by this less
    // the cells released.
    std::uint64_t totalNewCells() const;
    void releaseSubtree(std::int16_t level, Index cell);
    void instantiateSubtree(std::int16_t level, Index cell, std::uint64_t block, Index slot);
    Index allocateChildren(std::int16_t level, std::uint64_t n);
    void clearBlockLists(std::uint64_t block);
    // Gives a value array the layout after a commit: the old cells' values
    // move with their levels (oldBegin/oldEnd: the level ranges before the
    // commit), the new finest-level cells take their block scratch values,
    // the new coarser cells 0; then the array's scratch is released.
    void transferBlockFields(std::size_t array, const std::array<Index, levelSlots>& oldBegin,
                             const std::array<Index, levelSlots>& oldEnd);
    // One block's part of transferBlockFields, on an array already in the
    // new layout: the block's grafted subtrees take their values (an array
    // without storage is left alone), then the block's scratch of the array
    // is freed.
    void transferBlockSubtrees(std::size_t array, std::uint64_t block);
    // The values of one grafted subtree in one value array (numbered as
    // transferBlockFields numbers them), from the cell of the level and its
    // slot in the block down: a finest-level cell takes its slot's value
    // in the block's scratch of the array (0 without one), a new cell
    // between them 0. An array without storage is left alone.
    void copySubtreeLeaves(std::size_t array, std::int16_t level, Index cell, std::uint64_t block, Index local);

    // Block scratch of a new finest-level cell (slot of the block): its
    // auxiliary entries (mark, kind, right sides) cleared and its
    // resistivity (Brinkman trees), pressure and velocity pairs written,
    // each where the tree holds that array.
    void storeScratchValues(std::uint64_t block, Index slot, double resistivity, double pressureValue,
                            const std::array<ValuePair, 3>& velocity);
    // The same from the finest-level cell of the tree, unchanged.
    void copyCellValues(std::uint64_t block, Index slot, Index cell);

    // Slot surgery of the adaptation tasks: records that the cell (global
    // index) of the level gets a new subtree whose root has the code and
    // tag; returns the first child slot, to be filled by the caller.
    Index addBlockRoot(std::uint64_t block, std::int16_t level, Index cell, std::uint16_t code, std::uint16_t tag);
    // A run of n slots of the level; none for n = 0 or a level that has no
    // cells yet. The level's new-cell count grows by n in every case.
    Index allocateBlockRun(std::uint64_t block, std::int16_t level, std::uint64_t n);
    void addToBucket(std::uint64_t block, std::int16_t level, Index slot);
    void removeSubtree(std::uint64_t block, std::int16_t level, Index slot);

private:
    // The work arrays' level range and offsets follow the tree's levels: the
    // lowest level in use (at least 0) to maxLevel, each level from its
    // begin, the last one ending at its end.
    void syncLevelOffsets();
    template <typename T>
    void copySubtreeLeavesOf(T* base, const std::vector<double>& scratch, bool allLevels, std::int16_t level, Index cell,
                             std::uint64_t block, Index local);
    Index structureEnd() const;
    void checkIndexRoom(std::uint64_t cells) const;
};

using NarrowTree = AdaptiveTree<std::uint32_t, false>;
using NarrowBrinkmanTree = AdaptiveTree<std::uint32_t, true>;
using WideTree = AdaptiveTree<std::uint64_t, false>;
using WideBrinkmanTree = AdaptiveTree<std::uint64_t, true>;

extern template class AdaptiveTree<std::uint32_t, false>;
extern template class AdaptiveTree<std::uint32_t, true>;
extern template class AdaptiveTree<std::uint64_t, false>;
extern template class AdaptiveTree<std::uint64_t, true>;

// The two halves of a face's packed neighbour code that describe the low
// and high direction of velocity component c across face number a (1..6),
// each turned into a relative size by the table.
std::pair<double, double> childPositionLookup(std::uint64_t code, int faceNumber, int component,
                                              const std::array<double, 4>& table);

}  // namespace tessaro::Ramix
