#pragma once

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/AdaptationPass.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>

namespace tessaro::Ramix {

// A cell with its box in voxels; the position code (field) is 0 in every
// record built here.
template <typename Index>
struct BoxCellRef {
    Index index = 0;
    std::uint16_t field = 0;
    Box box;
};

// The cell record of the adaptation pass: a box record with the place in
// the parent as a 27-neighbourhood index (the root's is 13, so all its
// axes count as its own).
template <typename Index>
struct PlacedBoxCellRef {
    Index index = 0;
    std::uint16_t field = 0;
    std::uint8_t position = 13;
    Box box;
};

// Callbacks as {function, user pointer}; the function fills the result slot
// the caller supplies and returns it. Requests: bits 0-2 the axes the cell
// asks to be split along. Masks: bits 0-7 the octants to leave empty.
template <typename Tree>
struct SplitRequest {
    std::uint32_t& (*function)(void* user, std::uint32_t& result, const Tree& tree, const SweepItemContext& state,
                               const PlacedBoxCellRef<typename Tree::Index>& cell) = nullptr;
    void* user = nullptr;
};

template <typename Tree>
struct OctantMask {
    std::uint32_t& (*function)(void* user, std::uint32_t& result, const Tree& tree,
                               const PlacedBoxCellRef<typename Tree::Index>& cell) = nullptr;
    void* user = nullptr;
};

template <typename Tree>
struct AdaptationParameter {
    SplitRequest<Tree> request;
    OctantMask<Tree> mask;
    std::uint64_t group = 0;
};

// The axes of the triple, repeated in the three request groups.
inline std::uint16_t& directionMask(std::uint16_t& result, const DirectionTriple& d)
{
    const unsigned axes = (d.x != 0 ? 1u : 0u) | (d.y != 0 ? 2u : 0u) | (d.z != 0 ? 4u : 0u);
    result = static_cast<std::uint16_t>(axes | axes << 3 | axes << 6);
    return result;
}

// Axis a when the box is at least 2 long on it and its midpoint lies at or
// beyond a face of the tree's domain: the child halves there are one-sided.
template <typename Tree>
AxisSet& oneSidedAxes(AxisSet& result, const Box& box, const Tree& tree)
{
    const Box& domain = tree.domain;
    for (int a = 0; a < 3; ++a) {
        const int mid = (box.lower[a] + box.upper[a]) >> 1;
        result[static_cast<std::size_t>(a)] =
            box.extent(a) >= 2 && (mid <= domain.lower[a] || mid >= domain.upper[a]);
    }
    return result;
}

// The octants whose child of the natural split (halves along every axis
// longer than a voxel) does not overlap the tree's domain.
template <typename Tree>
OctantSet& outsideOctants(OctantSet& result, const Box& box, const Tree& tree)
{
    const Box& domain = tree.domain;
    const AxisSet axes = box.splittableAxes(1);
    result.reset();
    for (int o = 0; o < 8; ++o) {
        const DirectionTriple d{static_cast<std::int8_t>(axes[0] ? (o & 1 ? 1 : -1) : 0),
                                static_cast<std::int8_t>(axes[1] ? (o & 2 ? 1 : -1) : 0),
                                static_cast<std::int8_t>(axes[2] ? (o & 4 ? 1 : -1) : 0), 0};
        const Box child = box.half(d);
        bool overlaps = true;
        for (int a = 0; a < 3; ++a) {
            overlaps = overlaps && child.lower[a] < domain.upper[a] && child.upper[a] > domain.lower[a];
        }
        result[static_cast<std::size_t>(o)] = !overlaps;
    }
    return result;
}

// The axes along which the record's box reaches past the boundary box.
template <typename Tree, typename Record>
AxisSet& outsideAxes(const Tree& tree, AxisSet& result, const Record& record)
{
    const Box& box = record.box;
    for (int a = 0; a < 3; ++a) {
        result[static_cast<std::size_t>(a)] =
            box.upper[a] > tree.boundary.box.upper[a] || box.lower[a] < tree.boundary.box.lower[a];
    }
    return result;
}

// The axes along which the record's box is shorter than the boundary box.
template <typename Tree, typename Record>
AxisSet& shortAxes(const Tree& tree, AxisSet& result, const Record& record)
{
    for (int a = 0; a < 3; ++a) {
        result[static_cast<std::size_t>(a)] = record.box.extent(a) < tree.boundary.box.extent(a);
    }
    return result;
}

// The new cells below slot s of the state's block (level: the state's)
// take the values of the old cell whose place they hold: the descent pairs
// each child slot with the old cell's first child in its place, and every
// finest-level slot takes its old cell's values unchanged. An old cell
// with nothing in a place leaves the slots there at 0.
template <typename Tree>
void transferKeptCell(Tree& tree, SweepItemContext& state, const PlacedBoxCellRef<typename Tree::Index>& old,
                      typename Tree::Index s)
{
    using Index = typename Tree::Index;
    if (s == Tree::none) {
        return;
    }
    if (state.nodeLevel >= tree.maxLevel) {
        tree.copyCellValues(state.block, s, old.index);
        return;
    }
    const auto& tables = childPatternTables();
    const auto code = static_cast<std::uint16_t>(tree.blockChildPattern[state.block][s]);
    const auto& row = childLists(code);
    const Index first = tree.blockChildSlot[state.block][s];
    const std::uint16_t oldCode = tree.childPattern[old.index];
    ++state.nodeLevel;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const std::uint64_t p = childPosition(row.entries[k]);
        const auto& towards = tables.childrenTowardsLong[oldCode][p];
        if (towards.count == 0 || first == Tree::none) {
            continue;
        }
        PlacedBoxCellRef<Index> child;
        child.index = static_cast<Index>(tree.firstChild[old.index] + childOffset(towards.entries[0]));
        child.position = static_cast<std::uint8_t>(childPosition(towards.entries[0]));
        child.box = old.box.half(neighbourDirections27[child.position]);
        transferKeptCell(tree, state, child, static_cast<Index>(first + childOffset(row.entries[k])));
    }
    --state.nodeLevel;
}

// Where a new child lies in the old child that shares its place: per axis
// -1 or +1 where only the new one is a half, else 0 (same extent, or the
// new cell covers the old one).
inline std::array<int, 3> offsetInOld(std::uint64_t newPosition, std::uint64_t oldPosition)
{
    const DirectionTriple& n = neighbourDirections27[newPosition];
    const DirectionTriple& o = neighbourDirections27[oldPosition];
    return {o.x == 0 ? n.x : 0, o.y == 0 ? n.y : 0, o.z == 0 ? n.z : 0};
}

// Slot s of the state's block takes the subtree of cell g (on the state's level).
template <typename Tree>
void copyIntoBlock(Tree& tree, SweepItemContext& state, typename Tree::Index g, typename Tree::Index s)
{
    using Index = typename Tree::Index;
    const std::uint64_t b = state.block;
    const std::uint16_t code = tree.childPattern[g];
    tree.blockChildPattern[b][s] = static_cast<std::int16_t>(code);
    tree.blockCellTag[b][s] = static_cast<std::int16_t>(tree.cellTag[g]);
    const auto& row = childLists(code);
    const Index first = tree.allocateBlockRun(b, static_cast<std::int16_t>(state.nodeLevel + 1), row.count);
    tree.blockChildSlot[b][s] = first;
    if (state.nodeLevel + 1 < tree.maxLevel) {
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            const std::uint64_t o = childOffset(row.entries[k]);
            copyIntoBlock(tree, state, static_cast<Index>(tree.firstChild[g] + o), static_cast<Index>(first + o));
        }
        --state.nodeLevel;
    }
}

// Slot d takes the union of cell g's subtree and slot a's (both of level
// L): the fields of the two codes and the tags ORed, each child the merge
// of the first child of either side in its place. Returns d's first child slot.
template <typename Tree>
typename Tree::Index mergeIntoBlock(Tree& tree, std::uint64_t b, std::int16_t level, typename Tree::Index g,
                                    typename Tree::Index a, typename Tree::Index d)
{
    using Index = typename Tree::Index;
    const auto& tables = childPatternTables();
    const auto codeG = tree.childPattern[g];
    const auto codeA = static_cast<std::uint16_t>(tree.blockChildPattern[b][a]);
    const auto code = static_cast<std::uint16_t>(codeG | codeA);
    const Index firstA = tree.blockChildSlot[b][a];
    tree.blockChildPattern[b][d] = static_cast<std::int16_t>(code);
    tree.blockCellTag[b][d] = static_cast<std::int16_t>(tree.cellTag[g] | tree.blockCellTag[b][a]);
    const auto& row = childLists(code);
    const Index first = tree.allocateBlockRun(b, static_cast<std::int16_t>(level + 1), row.count);
    tree.blockChildSlot[b][d] = first;
    if (level + 1 < tree.maxLevel) {
        for (std::uint64_t k = 0; k < row.count; ++k) {
            const std::uint64_t o = childOffset(row.entries[k]);
            const std::uint64_t v = childPosition(row.entries[k]);
            const auto& fromG = tables.childrenTowardsLong[codeG][v];
            const auto& fromA = tables.childrenTowardsLong[codeA][v];
            const auto target = static_cast<Index>(first + o);
            if (fromG.count > 0 && fromA.count > 0) {
                mergeIntoBlock(tree, b, static_cast<std::int16_t>(level + 1),
                               static_cast<Index>(tree.firstChild[g] + childOffset(fromG.entries[0])),
                               static_cast<Index>(firstA + childOffset(fromA.entries[0])), target);
            } else if (fromG.count > 0) {
                SweepItemContext state;
                state.block = b;
                state.nodeLevel = static_cast<std::int16_t>(level + 1);
                copyIntoBlock(tree, state, static_cast<Index>(tree.firstChild[g] + childOffset(fromG.entries[0])),
                              target);
            }
            // Only slot a has a child there (or neither side has): the new
            // child keeps the empty start it got; its octants fill in later cycles.
        }
    }
    return first;
}

namespace detail {

// The cell of a record: a box record's index, a stencil's entry 0.
inline std::uint64_t recordIndex(const auto& record)
{
    if constexpr (requires { record.stencil.cell; }) {
        return record.stencil.cell;
    } else if constexpr (requires { record.index[0]; }) {
        return record.index[0];
    } else {
        return record.index;
    }
}

// The transfer of passes that carry values over unchanged: the old child
// of any record with an index, a box and positions, as a cell reference.
template <typename Tree>
auto keptTransfer(Tree& tree, SweepItemContext& state)
{
    using Index = typename Tree::Index;
    return [&tree, &state](const auto& parent, ChildLink before, ChildLink, Index slot) {
        PlacedBoxCellRef<Index> old;
        old.index = static_cast<Index>(tree.firstChild[recordIndex(parent)] + childOffset(before));
        old.position = static_cast<std::uint8_t>(childPosition(before));
        old.box = parent.box.half(neighbourDirections27[old.position]);
        transferKeptCell(tree, state, old, slot);
    };
}

// The decision of a cell above the voxel level once its request set is
// known: keeps the code (storing the tag) or registers the rebuilt subtree
// in the state's block; dropBelow() first drops what the cell's
// descendants registered in this run, so no registered root lies below another.
template <typename Tree, typename Record, typename Mask, typename Drop, typename Transfer>
void settleRecord(Tree& tree, std::uint16_t result, SweepItemContext& state, const Record& cell,
                  const Mask& absentOctants, const Drop& dropBelow, const Transfer& transfer)
{
    using Index = typename Tree::Index;
    const std::uint64_t b = state.block;
    const std::int16_t level = state.nodeLevel;
    const auto index = static_cast<Index>(recordIndex(cell));
    const auto own = static_cast<std::uint16_t>(cell.box.splittableAxes(1).to_ulong());
    std::uint16_t halves = 0;
    const std::uint16_t e = directionMask(halves, neighbourDirections27[cell.position]) &
                            static_cast<std::uint16_t>(own | own << 3 | own << 6);
    const std::uint16_t old = tree.childPattern[index];
    const auto& row = childLists(old);
    const auto m = static_cast<std::uint16_t>(e & result);
    AxisSet split((m | m >> 3 | m >> 6) & 7u);
    AxisSet outside;
    split |= outsideAxes(tree, outside, cell);
    if (tree.octree) {
        AxisSet shorter;
        shortAxes(tree, shorter, cell);
        if ((split & shorter).any()) {
            split |= shorter;
        }
    }
    OctantSet beyond;
    AxisSet oneSided;
    const auto absent =
        static_cast<std::uint16_t>((absentOctants(cell) & 0xffu) | outsideOctants(beyond, cell.box, tree).to_ulong());
    const auto code = static_cast<std::uint16_t>(absent | split.to_ulong() << 8 |
                                                 oneSidedAxes(oneSided, cell.box, tree).to_ulong() << 11);
    if (code == old) {
        tree.cellTag[index] = m;
        return;
    }
    dropBelow();
    const Index h = tree.addBlockRoot(b, level, index, code, m);
    ++state.nodeLevel;
    if (row.count > 0 && state.nodeLevel != tree.maxLevel) {
        const auto& tables = childPatternTables();
        const auto& newRow = childLists(code);
        for (std::uint64_t k = 0; k < newRow.count; ++k) {
            const std::uint64_t o = childOffset(newRow.entries[k]);
            const auto& before = tables.childrenTowardsLong[old][childPosition(newRow.entries[k])];
            if (before.count == 0) {
                // No old child in this place: the new child starts empty.
                continue;
            }
            const auto slot = static_cast<Index>(h + o);
            copyIntoBlock(tree, state, static_cast<Index>(tree.firstChild[index] + childOffset(before.entries[0])),
                          slot);
            if (before.count > 1) {
                const Index spare = tree.allocateBlockRun(b, state.nodeLevel, 1);
                for (std::uint64_t j = 1; j < before.count; ++j) {
                    tree.blockChildPattern[b][spare] = tree.blockChildPattern[b][slot];
                    tree.blockCellTag[b][spare] = tree.blockCellTag[b][slot];
                    tree.blockChildSlot[b][spare] = tree.blockChildSlot[b][slot];
                    mergeIntoBlock(tree, b, state.nodeLevel,
                                   static_cast<Index>(tree.firstChild[index] + childOffset(before.entries[j])),
                                   spare, slot);
                    tree.removeSubtree(b, state.nodeLevel, spare);
                }
                tree.addToBucket(b, state.nodeLevel, spare);
            }
        }
    }
    if (row.count > 0 && static_cast<std::int16_t>(state.levelLimit) >= tree.minLevel && tree.hasSolution() &&
        h != Tree::none) {
        // Every old child hands its values to the new child whose place it shares.
        const auto& tables = childPatternTables();
        const auto& newRow = childLists(code);
        for (std::uint64_t k = 0; k < newRow.count; ++k) {
            const auto& before = tables.childrenTowardsLong[old][childPosition(newRow.entries[k])];
            for (std::uint64_t j = 0; j < before.count; ++j) {
                transfer(cell, before.entries[j], newRow.entries[k], static_cast<Index>(h + childOffset(newRow.entries[k])));
            }
        }
    }
    --state.nodeLevel;
}

// The request set a cell starts from: its tag, less the group's own bits,
// which are asked afresh.
inline std::uint16_t startingResult(std::uint16_t tag, std::uint64_t group)
{
    return group != 0 ? static_cast<std::uint16_t>(tag & ~(7u << (3 * group))) : tag;
}

// The pass over any cell record with an index, a position and a box:
// ask(result, record) gives the cell's request bits, absentOctants(record)
// the octants to leave empty, child(buffer, parent, entry) a child's record
// (the state's level already raised), transfer(parent, old entry, new entry,
// slot) the values of an old child for the slot of the new child in its place.
template <typename Tree, typename Record, typename Ask, typename Mask, typename Child, typename Transfer>
std::uint16_t& applySplitRequests(Tree& tree, std::uint16_t& result, SweepItemContext& state, const Record& cell,
                           const Ask& ask, const Mask& absentOctants, const Child& child, std::uint64_t group,
                           const Transfer& transfer)
{
    const std::uint64_t b = state.block;
    const auto index = static_cast<typename Tree::Index>(recordIndex(cell));
    const std::size_t k0 = tree.blockSplitLevel[b].size();
    const bool finest = state.nodeLevel >= tree.maxLevel;
    result = startingResult(finest ? 0 : tree.cellTag[index], group);
    const auto& row = childLists(finest ? kNoChildren : tree.childPattern[index]);
    bool asking = true;
    if (row.count > 0) {
        ++state.nodeLevel;
        Record buffer;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            std::uint16_t childResult = 0;
            const Record& next = child(buffer, cell, row.entries[k]);
            result = static_cast<std::uint16_t>(
                result |
                applySplitRequests(tree, childResult, state, next, ask, absentOctants, child, group, transfer));
        }
        --state.nodeLevel;
        asking = group == 1;
    }
    if (asking) {
        std::uint32_t asked = 0;
        ask(asked, cell);
        result = static_cast<std::uint16_t>(result | (asked & 7u) << (3 * group));
    }
    if (finest) {
        return result;
    }
    const auto drop = [&] {
        for (std::size_t j = k0; j < tree.blockSplitLevel[b].size(); ++j) {
            tree.removeSubtree(b, tree.blockSplitLevel[b][j], tree.blockSplitSlot[b][j]);
            tree.blockBuckets[b][1].push_back(tree.blockSplitSlot[b][j]);
        }
        tree.blockSplitLevel[b].resize(k0);
        tree.blockSplitCell[b].resize(k0);
        tree.blockSplitSlot[b].resize(k0);
    };
    settleRecord(tree, result, state, cell, absentOctants, drop, transfer);
    return result;
}

}  // namespace detail

// The pass of one cell and its subtree: recomputes the child-pattern code
// from the requests of the cell and its descendants, keeps the subtree when
// the code stays (storing the tag) and otherwise registers the rebuilt
// subtree in the block's work lists. Returns the unmasked request set.
template <typename Tree>
std::uint16_t& adaptCell(Tree& tree, std::uint16_t& result, SweepItemContext& state,
                         const PlacedBoxCellRef<typename Tree::Index>& cell, SplitRequest<Tree> request,
                         OctantMask<Tree> mask, std::uint64_t group)
{
    using Index = typename Tree::Index;
    const auto ask = [&](std::uint32_t& asked, const PlacedBoxCellRef<Index>& c) {
        request.function(request.user, asked, tree, state, c);
    };
    const auto absent = [&](const PlacedBoxCellRef<Index>& c) {
        std::uint32_t masked = 0;
        if (mask.function != nullptr) {
            mask.function(mask.user, masked, tree, c);
        }
        return masked;
    };
    const auto child = [&](PlacedBoxCellRef<Index>& buffer, const PlacedBoxCellRef<Index>& parent,
                           ChildLink entry) -> const PlacedBoxCellRef<Index>& {
        buffer.index = static_cast<Index>(tree.firstChild[parent.index] + static_cast<std::int8_t>(childOffset(entry)));
        buffer.field = 0;
        buffer.position = static_cast<std::uint8_t>(childPosition(entry));
        buffer.box = parent.box.half(neighbourDirections27[buffer.position]);
        return buffer;
    };
    return detail::applySplitRequests(tree, result, state, cell, ask, absent, child, group,
                                      detail::keptTransfer(tree, state));
}

// The geometry adaptation plan: one task per target-level cell, each
// running the pass over its subtree in its block's work lists. The
// parameter is copied into the tasks.
template <typename Tree>
void makeAdaptationPlan(ParallelSweep<Tree>& plan, const AdaptationParameter<Tree>& parameter)
{
    using Index = typename Tree::Index;
    Tree& tree = plan.tree();
    const auto work = [parameter](Tree& t, SweepItemContext& state, const PlacedBoxCellRef<Index>& cell) {
        std::uint16_t result = 0;
        adaptCell(t, result, state, cell, parameter.request, parameter.mask, parameter.group);
    };
    SweepItemContext context = plan.bindingContext();
    PlacedBoxCellRef<Index> root;
    root.box = tree.cube;
    ParallelSweep<Tree>::descendToBlocks(tree, context, root, tree.blockCube, BlockTaskSetter{tree, plan, work, context});
    plan.prepare();
}

// Whether a refinement cycle adds at least the growth fraction of the
// live cells (0 / 0 does not, n / 0 does).
struct GrowthCheck {
    const double& growth;

    template <typename Tree>
    bool reached(const Tree& tree) const
    {
        return static_cast<double>(tree.totalNewCells()) / static_cast<double>(tree.nodeCount()) >= growth;
    }
};

namespace detail {

template <typename Tree>
bool cycleLoop(Tree& tree, ParallelSweep<Tree>& plan, std::uint64_t cycleLimit, const GrowthCheck* growth,
               const std::function<void()>& beforeRun = {}, const std::function<void()>& afterRun = {})
{
    RuntimeTimer timer("building");
    std::cout << std::left;
    bool changed = false;
    for (std::uint64_t cycle = 0; cycle < cycleLimit; ++cycle) {
        if (beforeRun) {
            beforeRun();
        }
        plan.levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
        plan.run();
        if (afterRun) {
            afterRun();
        }
        if (growth != nullptr && !growth->reached(tree)) {
            for (std::uint64_t b = 0; b < tree.blockCount(); ++b) {
                tree.clearBlockLists(b);
            }
            break;
        }
        const bool c = tree.applySplits();
        changed = changed || c;
        std::cout << "Number_of_Nodes " << tree.nodeCount() << std::endl;
        if (!c) {
            break;
        }
    }
    return changed;
}

}  // namespace detail

// Cycles of the plan until a commit changes nothing (or the limit).
template <typename Tree>
bool balanceLoop(Tree& tree, ParallelSweep<Tree>& plan,
                 std::uint64_t cycleLimit = std::numeric_limits<std::uint64_t>::max())
{
    return detail::cycleLoop(tree, plan, cycleLimit, nullptr);
}

// As the balance loop, but a cycle that does not reach the growth is
// discarded and ends the loop.
template <typename Tree>
bool refinementLoop(Tree& tree, ParallelSweep<Tree>& plan, const GrowthCheck& growth, std::uint64_t cycleLimit = 1)
{
    return detail::cycleLoop(tree, plan, cycleLimit, &growth);
}

// One adaptation cycle per call, with a plan bound once: its tasks start
// from the target-level cells of the tree as it was built and descend to
// maxLevel on every run. The smoothing kernel brings its request (the size
// threshold it reads between calls) in the parameter.
template <typename Tree>
struct SingleCycleRunnable {
    AdaptationPass run;
    std::unique_ptr<ParallelSweep<Tree>> plan;
};

template <typename Tree>
std::unique_ptr<SingleCycleRunnable<Tree>> makeSingleCycleRunnable(Tree& tree, const AdaptationParameter<Tree>& parameter)
{
    auto runnable = std::make_unique<SingleCycleRunnable<Tree>>();
    auto* self = runnable.get();
    runnable->run = [&tree, self] { return balanceLoop(tree, *self->plan, 1); };
    runnable->plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    makeAdaptationPlan(*runnable->plan, parameter);
    return runnable;
}

}  // namespace tessaro::Ramix
