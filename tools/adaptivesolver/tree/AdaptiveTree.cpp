/*
 * Holds the cell tree in flat arrays ordered by level and applies staged changes to it in one
 * commit. During a pass each block collects rebuilt subtrees in its own lists through addBlockRoot
 * and allocateBlockRun, with finest-level values in scratch arrays, while the tree's links stay as
 * they are. applySplits then shifts the levels to make room, swaps the old subtrees for the staged
 * ones, moves the solution arrays to the new numbering and empties the lists. Cell indices are
 * therefore valid only until the next commit. The constructor sets up a lone root cell, and
 * buildPeriodicImages records neighbours across periodic faces where the domain does not fill the
 * cube.
 */
#include "tools/adaptivesolver/tree/AdaptiveTree.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/FieldDescriptor.h"
#include "tools/adaptivesolver/setup/ParallelDomain.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <bit>
#include <iostream>
#include <limits>
#include <type_traits>

namespace tessaro::Ramix {

namespace {

// A thread count below 1 would leave the pool without a worker that could
// ever finish a plan, so it is read as 1.
std::uint64_t readThreads(const SettingsNode& cells)
{
    // Read as a signed number so that a negative setting is seen as below 1 instead of turning
    // into a huge unsigned count.
    const std::int32_t threads = fromString<std::int32_t>(readSetting(cells, "threads", "1"));
    return threads < 1 ? 1u : static_cast<std::uint64_t>(threads);
}

// Without a setting the domain is an empty box, for which cubeBox gives a cube one voxel wide and
// so a tree with maxLevel 0.
Box readDomain(const SettingsNode& cells) { return fromString<Box>(readSetting(cells, "domain", "(0,0,0)(0,0,0)")); }

void logBox(const char* label, const Box& box)
{
    std::cout << label;
    printTriple(std::cout, box.lower);
    printTriple(std::cout, box.upper);
    std::cout << std::endl;
}

// Doubles per cell of each solution array, in slot order.
template <bool Brinkman>
constexpr std::array<std::size_t, Brinkman ? 11 : 10> arrayWidths()
{
    // The order must match the scratch slots used in storeScratchValues and the places in
    // copySubtreeLeaves: mark, kind, four right sides, then resistivity (first list only),
    // pressure and three velocities. A 2 marks an array of value pairs.
    if constexpr (Brinkman) {
        return {1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2};
    } else {
        return {1, 1, 1, 2, 2, 2, 1, 2, 2, 2};
    }
}

}  // namespace

// Doubles the edge from 1 until it covers the longest extent, so the edge is a power of two and
// each level can halve it exactly. Extents 100, 60 and 30 give 128, and 128 stays 128.
Box cubeBox(const Box& box)
{
    const std::int16_t e = std::max({box.extent(0), box.extent(1), box.extent(2)});
    std::int32_t s = 1;
    while (s < e) {
        s *= 2;
    }
    Box cube;
    cube.upper[0] = cube.upper[1] = cube.upper[2] = static_cast<std::int16_t>(s);
    return cube;
}

// Accepts "(a,b)" or a single number, whose second value becomes 0. For "(0.5,2)" the text up to
// the parenthesis is erased and the rest is cut at the comma into "0.5" and "2)", so the closing
// parenthesis still reaches the number conversion.
std::pair<double, double> readValuePair(const SettingsNode& node)
{
    std::string text = node.value("value", "");
    const auto open = text.find('(');
    if (open != std::string::npos) {
        text.erase(0, open + 1);
    }
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        return {fromString<double>(text), 0.0};
    }
    return {fromString<double>(text.substr(0, comma)), fromString<double>(text.substr(comma + 1))};
}

// The code packs 2-bit fields, ten bits per face number counted from 1, and each field selects one
// of the four table values. Component 0 reads the fields named by entries 1 and 2 of the face's
// row, component 1 those named by entries 3 and 4.
std::pair<double, double> childPositionLookup(std::uint64_t code, int faceNumber, int component,
                                              const std::array<double, 4>& table)
{
    const auto field = [&](std::uint64_t s) {
        // Face 3 and field 4 give the shift 20 + 8 = 28. The mask keeps the shift below 64, since
        // shifting a 64-bit value by its full width or more is undefined.
        const std::uint64_t shift = (static_cast<std::uint64_t>(faceNumber - 1) * 10 + 2 * s) & 63;
        return table[(code >> shift) & 3];
    };
    const auto& row = orthogonalPosition[static_cast<std::size_t>(faceNumber)];
    return {field(row[static_cast<std::size_t>(2 * component + 1)]),
            field(row[static_cast<std::size_t>(2 * component + 2)])};
}

// Members are initialised in their declaration order, so domain must be declared before cube, cube
// before maxLevel and maxLevel before minLevel. maxLevel is the base-2 logarithm of the cube's
// edge: an edge of 128 has seven trailing zero bits, and with "levels" at 3 minLevel becomes 4.
// More levels than maxLevel make minLevel negative, which is why other methods clamp it to 0
// before using it as an index.
template <typename I, bool B>
AdaptiveTree<I, B>::AdaptiveTree(const SettingsNode& cells)
    : domain(readDomain(cells))
    , cube(cubeBox(domain))
    , blockGrid(parallelDomain(domain, readThreads(cells)))
    , blockCube(cubeBox(blockGrid))
    , regular(parseBool(cells.value("regular", "false")))
    , octree(parseBool(cells.value("octree", "false")))
    , maxLevel(static_cast<std::int16_t>(std::countr_zero(static_cast<std::uint32_t>(cube.upper[0]))))
    , minLevel(static_cast<std::int16_t>(maxLevel - fromString<std::int16_t>(cells.value("levels", "0"))))
    , scheduler(readThreads(cells))
    , boundary(cells)
{
    // One set of work lists per block of the grid, in the numbering blockIndexOf gives, so a pass
    // over one block stages its changes without touching another block's lists.
    const auto blocks = static_cast<std::size_t>(blockGrid.volume());
    blockNewCounts.assign(blocks, {});
    blockSplitLevel.resize(blocks);
    blockSplitCell.resize(blocks);
    blockSplitSlot.resize(blocks);
    blockChildSlot.resize(blocks);
    blockChildPattern.resize(blocks);
    blockCellTag.resize(blocks);
    blockScratch.resize(blocks);
    blockBuckets.resize(blocks);

    meanVelocityX = readValuePair(cells.child(Velocity::name(0)));
    meanVelocityY = readValuePair(cells.child(Velocity::name(1)));
    meanVelocityZ = readValuePair(cells.child(Velocity::name(2)));
    if constexpr (B) {
        prescribedResistivity = fromString<double>(cells.child("Resistivity").value("value", ""));
    }
    pressureDrop = fromString<double>(cells.child(pressureName()).value("value", ""));

    buildRelationTables(&scheduler);

    // Level 0 owns index 0 alone, and the deeper levels start out empty at index 2, so index 1
    // belongs to no level. With maxLevel above 0 the three link arrays get two entries. From then
    // on they reach up to the begin of the finest level, whose cells have no links, pattern or
    // tag.
    levelBegin.fill(2);
    levelEnd.fill(2);
    levelBegin[0] = 0;
    levelEnd[0] = 1;
    levelCount[0] = 1;
    const auto entries = static_cast<std::size_t>(levelEnd[static_cast<std::size_t>(maxLevel)]);
    firstChild.assign(entries, 0);
    childPattern.assign(entries, kNoChildren);
    cellTag.assign(entries, 0);
    this->allocationScheduler = &scheduler;
    syncLevelOffsets();

    // Bit a is set when axis a has a face of type 2 or less and the domain does not fill the cube
    // there. A periodic axis with domain [0,100) in a cube of 128 sets its bit, as its far
    // neighbour lies 100 voxels away and not at the cube's edge. Faces are stored as lower, upper
    // per axis.
    for (int a = 0; a < 3; ++a) {
        const bool periodic = boundary.faceType[static_cast<std::size_t>(2 * a)] <= 2 ||
                              boundary.faceType[static_cast<std::size_t>(2 * a + 1)] <= 2;
        if (periodic && (domain.lower[a] != cube.lower[a] || domain.upper[a] != cube.upper[a])) {
            shortPeriodicAxes = static_cast<std::uint8_t>(shortPeriodicAxes | 1u << a);
        }
    }

    logBox("domain ", domain);
    logBox("domain_ceil_pow ", cube);
    std::cout << "min_level " << minLevel << std::endl;
    std::cout << "max_level " << maxLevel << std::endl;
}

// Sums the live cells, which can be fewer than the index range of the levels because released runs
// and unused room stay inside it. The 64-bit sum cannot wrap where a 32-bit Index could.
template <typename I, bool B>
std::uint64_t AdaptiveTree<I, B>::nodeCount() const
{
    std::uint64_t n = 0;
    for (const Index c : levelCount) {
        n += c;
    }
    return n;
}

// The box is in block coordinates and has to overlap the block grid. Its lower corner, moved into
// the grid if it starts before it, is numbered with x running fastest: in a grid of 4 by 2 by 2
// the corner (1,1,1) gives (1 * 2 + 1) * 4 + 1 = 13.
template <typename I, bool B>
std::uint64_t AdaptiveTree<I, B>::blockIndexOf(const Box& box) const
{
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
        inside = inside && box.lower[a] < blockGrid.upper[a] && box.upper[a] > blockGrid.lower[a];
    }
    // The first argument is the failure condition, so it is the negated check that goes in.
    assertFailed(!inside, "Interval outside of tree blocks");
    std::int64_t c[3];
    std::int64_t n[3];
    for (int a = 0; a < 3; ++a) {
        c[a] = std::max(box.lower[a], blockGrid.lower[a]) - blockGrid.lower[a];
        n[a] = blockGrid.extent(a);
    }
    return static_cast<std::uint64_t>((c[2] * n[1] + c[1]) * n[0] + c[0]);
}

// Publishes the level layout to the base class, and has to run again whenever levelBegin or
// levelEnd changes, before arrays are allocated from it.
template <typename I, bool B>
void AdaptiveTree<I, B>::syncLevelOffsets()
{
    this->lo = std::max<std::int16_t>(minLevel, 0);
    this->hi = maxLevel;
    this->offset.fill(0);
    for (std::size_t l = 0; l < levelSlots; ++l) {
        this->offset[l] = levelBegin[l];
    }
    // The entry after the finest level closes the range. It takes levelEnd and not the next begin,
    // because the finest level may have spare room behind its last cell when a commit reused
    // released runs.
    this->offset[static_cast<std::size_t>(maxLevel) + 1] = levelEnd[static_cast<std::size_t>(maxLevel)];
}

// Marks and kinds do not count, as they carry no values to hand over. The answer decides whether
// allocateBlockRun gives out scratch slots and whether the pass transfers values.
template <typename I, bool B>
bool AdaptiveTree<I, B>::hasSolution() const
{
    return !coarseScalarStorage.empty() || !coarseXStorage.empty() || !coarseYStorage.empty() ||
           !coarseZStorage.empty() || !resistivityStorage.empty() || !pressureStorage.empty() ||
           !velocityXStorage.empty() || !velocityYStorage.empty() || !velocityZStorage.empty();
}

// Adds up in Index width, so a caller that needs exact totals first makes sure that they fit, as
// applySplits does through checkIndexRoom.
template <typename I, bool B>
std::array<I, AdaptiveTree<I, B>::levelSlots>&
AdaptiveTree<I, B>::sumBlockNewCounts(std::array<Index, levelSlots>& out) const
{
    out.fill(0);
    for (const auto& counts : blockNewCounts) {
        for (std::size_t l = 0; l < levelSlots; ++l) {
            out[l] = static_cast<Index>(out[l] + counts[l]);
        }
    }
    return out;
}

// Counts in 64 bits all cells staged by the blocks. A rebuilt subtree counts in full, including
// cells copied from the old one, so this is not the net growth of the tree.
template <typename I, bool B>
std::uint64_t AdaptiveTree<I, B>::totalNewCells() const
{
    std::array<std::uint64_t, levelSlots> sums{};
    for (const auto& counts : blockNewCounts) {
        for (std::size_t l = 0; l < levelSlots; ++l) {
            sums[l] += counts[l];
        }
    }
    std::uint64_t total = 0;
    for (const std::uint64_t s : sums) {
        total += s;
    }
    return total;
}

template <typename I, bool B>
void AdaptiveTree<I, B>::checkIndexRoom(std::uint64_t cells) const
{
    // All-ones means "no cell", so the last usable index is one below it.
    if constexpr (sizeof(Index) == 4) {
        // The last level slot's end lies at or behind the end of the deeper and shallower levels
        // alike, even when maxLevel is smaller, because the shifts in applySplits pass through all
        // slots.
        const std::uint64_t end = static_cast<std::uint64_t>(levelEnd[levelSlots - 1]) + cells;
        reportError(end > std::uint64_t(std::numeric_limits<std::uint32_t>::max()) - 1,
                    "Tree exceeds 32-bit cell indices, set UseLongIndex");
    } else {
        (void)cells;
    }
}

// Commits what the blocks staged and tells whether at least one subtree was replaced. The order
// matters: room first, then the grafts, then the values, which follow the grafted links and still
// need the block lists, and last the clearing of those lists. The periodic images come at the end
// because they store cell indices of the finished numbering.
template <typename I, bool B>
bool AdaptiveTree<I, B>::applySplits()
{
    checkIndexRoom(totalNewCells());
    std::array<Index, levelSlots> totals{};
    sumBlockNewCounts(totals);
    std::uint64_t grow = 0;
    for (std::size_t l = 0; l < levelSlots; ++l) {
        // Finest-level cells have no entry in the three link arrays, so their new cells add
        // nothing to the size.
        if (static_cast<std::int16_t>(l) < maxLevel) {
            grow += totals[l];
        }
    }
    // The value arrays are moved only after the grafts, and by then levelBegin and levelEnd
    // describe the new layout, so the old ranges are kept here.
    const std::array<Index, levelSlots> oldBegin = levelBegin;
    const std::array<Index, levelSlots> oldEnd = levelEnd;
    firstChild.resize(firstChild.size() + grow, 0);
    childPattern.resize(childPattern.size() + grow, 0);
    cellTag.resize(cellTag.size() + grow, 0);

    // Every level moves up by the new cells of all levels above it. With 8 new cells on level 1
    // and 16 on level 2, level 3 moves by 24, level 2 by 8 and level 1 stays, which leaves room
    // for 8 and 16 behind the old cells. Going from the deepest level upwards, each one moves into
    // space that the next has already left.
    for (std::size_t i = levelSlots - 1; i >= 1; --i) {
        Index shift = 0;
        for (std::size_t l = 0; l < i; ++l) {
            shift = static_cast<Index>(shift + totals[l]);
        }
        if (shift == 0) {
            continue;
        }
        // An empty level has nothing to copy and no parents pointing into it, yet its begin and
        // end still move below.
        if (levelBegin[i] != levelEnd[i]) {
            if (static_cast<std::int16_t>(i) < maxLevel) {
                // Target and source may overlap: copy from the top down.
                const auto from = firstChild.begin() + static_cast<std::ptrdiff_t>(levelBegin[i]);
                const auto to = firstChild.begin() + static_cast<std::ptrdiff_t>(levelEnd[i]);
                std::copy_backward(from, to, to + static_cast<std::ptrdiff_t>(shift));
                const auto pFrom = childPattern.begin() + static_cast<std::ptrdiff_t>(levelBegin[i]);
                const auto pTo = childPattern.begin() + static_cast<std::ptrdiff_t>(levelEnd[i]);
                std::copy_backward(pFrom, pTo, pTo + static_cast<std::ptrdiff_t>(shift));
                const auto tFrom = cellTag.begin() + static_cast<std::ptrdiff_t>(levelBegin[i]);
                const auto tTo = cellTag.begin() + static_cast<std::ptrdiff_t>(levelEnd[i]);
                std::copy_backward(tFrom, tTo, tTo + static_cast<std::ptrdiff_t>(shift));
            }
            // The parents are still at their old place, since level i - 1 moves in the next round.
            // Childless cells have their link shifted as well, which does no harm because
            // childPattern, not firstChild, tells whether there are children.
            for (Index c = levelBegin[i - 1]; c < levelEnd[i - 1]; ++c) {
                firstChild[c] = static_cast<Index>(firstChild[c] + shift);
            }
        }
        levelBegin[i] = static_cast<Index>(levelBegin[i] + shift);
        levelEnd[i] = static_cast<Index>(levelEnd[i] + shift);
    }

    bool applied = false;
    for (std::uint64_t b = 0; b < blockCount(); ++b) {
        for (std::size_t j = 0; j < blockSplitLevel[b].size(); ++j) {
            const std::int16_t level = blockSplitLevel[b][j];
            // Roots are stored relative to the begin of their level, so the shifted begin finds
            // the same cell again.
            const Index cell = static_cast<Index>(levelBegin[static_cast<std::size_t>(level)] + blockSplitCell[b][j]);
            // Released before the new subtree is built, so that its runs can be taken again at
            // once. No staged root lies below another one of its block, so a release cannot remove
            // a cell that is still to be replaced.
            releaseSubtree(level, cell);
            instantiateSubtree(level, cell, b, blockSplitSlot[b][j]);
            applied = true;
        }
    }
    // Runs even without a graft. It reads the grafted links and the block lists, so it belongs
    // between the loop above and the clearing below.
    for (std::size_t k = 0; k < solutionArrayCount; ++k) {
        transferBlockFields(k, oldBegin, oldEnd);
    }
    // Marks and kinds describe the old numbering; the position step
    // rewrites them after every change, so they only take the new size.
    syncLevelOffsets();
    if (applied && (!cellMarkStorage.empty() || !cellKindStorage.empty())) {
        this->allocate(CellArraySet::ratio);
    }
    for (std::uint64_t b = 0; b < blockCount(); ++b) {
        clearBlockLists(b);
    }
    buildPeriodicImages();
    return applied;
}

// Follows the voxel down from the root to the finest level. A failed search returns none with the
// box of the last cell reached, and the last field tells why: true if that cell has no children at
// all, false if it is split but has no child holding the voxel.
template <typename I, bool B>
typename AdaptiveTree<I, B>::VoxelCell AdaptiveTree<I, B>::locateVoxel(const std::array<std::int16_t, 3>& voxel) const
{
    Index cell = 0;
    Box box = cube;
    for (std::int16_t level = 0; level < maxLevel; ++level) {
        const std::uint16_t pattern = childPattern[cell];
        if (pattern == kNoChildren) {
            return {none, box, true};
        }
        DirectionTriple q{0, 0, 0, 0};
        std::int8_t* c[3] = {&q.x, &q.y, &q.z};
        for (int a = 0; a < 3; ++a) {
            // Bits 8 to 10 of the pattern are the split axes. An unsplit axis keeps direction 0,
            // and on a split one the midpoint belongs to the upper half: in [0,8) voxel 3 gives -1
            // and voxel 4 gives +1.
            if (((pattern >> (8 + a)) & 1u) != 0) {
                const int mid = (box.lower[a] + box.upper[a]) >> 1;
                *c[a] = static_cast<std::int8_t>(voxel[static_cast<std::size_t>(a)] < mid ? -1 : 1);
            }
        }
        const ChildLink child = childPatternTables().childTowards[pattern][neighbourIndex(q)];
        if (child == kNoChild) {
            return {none, box, false};
        }
        const Box half = box.half(neighbourDirections27[childPosition(child)]);
        for (int a = 0; a < 3; ++a) {
            // A one-sided axis gives the near child for the far place too.
            const std::int16_t p = voxel[static_cast<std::size_t>(a)];
            if (p < half.lower[a] || p >= half.upper[a]) {
                return {none, box, false};
            }
        }
        cell = static_cast<Index>(firstChild[cell] + childOffset(child));
        box = half;
    }
    return {cell, box, false};
}

// Builds, for the finest cells at a face of a short periodic axis, a table of 27 neighbours sorted
// by cell index. An entry is a cell, outside for a wall, or none where the direction crosses no
// such face or no matching cell exists. The table is made from scratch each time, since old
// indices mean nothing after a commit.
template <typename I, bool B>
void AdaptiveTree<I, B>::buildPeriodicImages()
{
    imageCellKeys.clear();
    imageCells.clear();
    imageMisfits = 0;
    if (shortPeriodicAxes == 0) {
        return;
    }
    // Compares with <= and >= because a cell may reach past the domain, not only end exactly at
    // its face.
    const auto onShortSide = [this](const Box& box, int a, int side) {
        if (((shortPeriodicAxes >> a) & 1u) == 0) {
            return false;
        }
        return side < 0 ? box.lower[a] <= domain.lower[a] : box.upper[a] >= domain.upper[a];
    };
    // Moves the cell's box one step in each direction, wraps it by the domain's extent and looks
    // for a cell with exactly that box. Entry 0 is never tried and stays none.
    const auto imagesOf = [&](Index cell, const Box& box) {
        std::array<Index, 27> entries;
        entries.fill(none);
        bool any = false;
        for (std::uint64_t t = 1; t < 27; ++t) {
            const DirectionTriple d = neighbourDirections27[t];
            const int c[3] = {d.x, d.y, d.z};
            bool crosses = false;
            for (int a = 0; a < 3; ++a) {
                crosses = crosses || (c[a] != 0 && onShortSide(box, a, c[a]));
            }
            if (!crosses) {
                continue;
            }
            any = true;
            Box region = box;
            bool beyondWall = false;
            for (int a = 0; a < 3; ++a) {
                auto shift = static_cast<std::int32_t>(c[a] * box.extent(a));
                const std::int32_t lower = region.lower[a] + shift;
                const std::int32_t upper = region.upper[a] + shift;
                // The moved box lies wholly beyond the domain on this axis. For the domain [0,100)
                // and the cell [99,100), a step of +1 gives [100,101), and the shift becomes 1 -
                // 100 = -99, which leads to [0,1). A face type above 2 does not wrap, so the
                // neighbour counts as a wall.
                if (upper <= domain.lower[a] || lower >= domain.upper[a]) {
                    const std::size_t face = static_cast<std::size_t>(2 * a + (lower >= domain.upper[a] ? 1 : 0));
                    if (boundary.faceType[face] > 2) {
                        beyondWall = true;
                    }
                    shift += lower >= domain.upper[a] ? -domain.extent(a) : domain.extent(a);
                }
                region.lower[a] = static_cast<std::int16_t>(region.lower[a] + shift);
                region.upper[a] = static_cast<std::int16_t>(region.upper[a] + shift);
            }
            if (beyondWall) {
                entries[t] = outside;
                continue;
            }
            // Looks up the lower corner only, so the comparison of the boxes is needed to reject a
            // cell that holds this voxel but has another shape.
            const VoxelCell there = locateVoxel({region.lower[0], region.lower[1], region.lower[2]});
            if (there.cell != none && there.box == region) {
                entries[t] = there.cell;
            } else if (there.cell == none && !there.unrefined) {
                // An absent octant is solid: beside it lies a wall.
                entries[t] = outside;
            } else {
                // Counts directions, not cells: the place is unrefined or holds a cell of another
                // shape, and the entry stays none.
                ++imageMisfits;
            }
        }
        if (any) {
            imageCellKeys.push_back(cell);
            imageCells.push_back(entries);
        }
    };
    // Takes itself as a parameter because a lambda cannot name itself. It goes down only into
    // boxes that hold a first or last voxel layer of the domain on a short periodic axis, which
    // spares the interior of the tree.
    const auto walk = [&](const auto& self, std::int16_t level, Index cell, const Box& box) -> void {
        bool touches = false;
        for (int a = 0; a < 3; ++a) {
            for (const int side : {-1, 1}) {
                // The last layer inside the domain, not the face itself: for [0,100) the planes
                // are 0 and 99, so the box [64,128) is followed and [32,64) is not.
                const std::int16_t plane = side < 0 ? domain.lower[a] : static_cast<std::int16_t>(domain.upper[a] - 1);
                touches = touches ||
                          (((shortPeriodicAxes >> a) & 1u) != 0 && box.lower[a] <= plane && plane < box.upper[a]);
            }
        }
        if (!touches) {
            return;
        }
        if (level == maxLevel) {
            imagesOf(cell, box);
            return;
        }
        const std::uint16_t pattern = childPattern[cell];
        if (pattern == kNoChildren) {
            return;
        }
        const ChildList& row = childLists(pattern);
        for (std::uint64_t k = 0; k < row.count; ++k) {
            self(self, static_cast<std::int16_t>(level + 1),
                 static_cast<Index>(firstChild[cell] + childOffset(row.entries[k])),
                 box.half(neighbourDirections27[childPosition(row.entries[k])]));
        }
    };
    walk(walk, 0, 0, cube);
    // The walk meets the cells in tree order, not index order.
    std::vector<std::size_t> order(imageCellKeys.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    // Sorts positions instead of the keys so that the neighbour rows can be put in the same order.
    // Each cell is visited once, so no two keys are equal.
    std::sort(order.begin(), order.end(),
              [this](std::size_t x, std::size_t y) { return imageCellKeys[x] < imageCellKeys[y]; });
    std::vector<Index> keys(order.size());
    std::vector<std::array<Index, 27>> cells(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        keys[k] = imageCellKeys[order[k]];
        cells[k] = imageCells[order[k]];
    }
    imageCellKeys = std::move(keys);
    imageCells = std::move(cells);
}

// Removes everything below the cell but keeps the cell itself, now childless. Children go first,
// since their links are needed to reach the deeper levels. The level ranges do not shrink; the
// freed run waits in freeSlots under its length until allocateChildren takes it.
template <typename I, bool B>
void AdaptiveTree<I, B>::releaseSubtree(std::int16_t level, Index cell)
{
    if (level >= maxLevel) {
        return;
    }
    const ChildEntryList<8>& row = childLists(childPattern[cell]);
    const std::uint64_t n = row.count;
    if (n == 0) {
        return;
    }
    const Index first = firstChild[cell];
    for (std::uint64_t k = 0; k < n; ++k) {
        releaseSubtree(static_cast<std::int16_t>(level + 1), static_cast<Index>(first + childOffset(row.entries[k])));
    }
    firstChild[cell] = none;
    childPattern[cell] = kNoChildren;
    cellTag[cell] = 0;
    const auto child = static_cast<std::size_t>(level + 1);
    levelCount[child] = static_cast<Index>(levelCount[child] - n);
    // Kept relative to the begin of the level, so the entry still holds after a later commit has
    // shifted that level.
    freeSlots[child][n].push_back(static_cast<Index>(first - levelBegin[child]));
}

// Copies the staged subtree below a block slot into the tree, walking both in step, as a child has
// the same offset in its run on either side. The cell must be childless already, since its link is
// overwritten without releasing what it pointed to.
template <typename I, bool B>
void AdaptiveTree<I, B>::instantiateSubtree(std::int16_t level, Index cell, std::uint64_t block, Index slot)
{
    if (level >= maxLevel) {
        return;
    }
    const auto child = static_cast<std::size_t>(level + 1);
    const auto code = static_cast<std::uint16_t>(blockChildPattern[block][slot]);
    const ChildEntryList<8>& row = childLists(code);
    // The commit makes room for every counted cell; running out means the
    // counts were wrong, and a cell must not silently stay childless.
    const bool fresh = row.count > 0 && freeSlots[child][row.count].empty();
    assertFailed(fresh && static_cast<std::uint64_t>(levelEnd[child]) + row.count >
                              static_cast<std::uint64_t>(levelBegin[child + 1]),
                 "Tree level without room");
    const Index first = allocateChildren(static_cast<std::int16_t>(level + 1), row.count);
    firstChild[cell] = first;
    childPattern[cell] = code;
    cellTag[cell] = static_cast<std::uint16_t>(blockCellTag[block][slot]);
    const Index firstSlot = blockChildSlot[block][slot];
    if (firstSlot == none) {
        // No slots were taken: the children stay as allocateChildren made them.
        return;
    }
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const std::uint64_t o = childOffset(row.entries[k]);
        instantiateSubtree(static_cast<std::int16_t>(level + 1), static_cast<Index>(first + o), block,
                           static_cast<Index>(firstSlot + o));
    }
}

// Hands out n neighbouring cells of a level, preferably a released run of exactly that length,
// else the next ones at the level's end. The end may be moved only into room made by applySplits;
// the caller checks that. For n = 0 there is no run and the result is none.
template <typename I, bool B>
I AdaptiveTree<I, B>::allocateChildren(std::int16_t level, std::uint64_t n)
{
    if (n == 0) {
        return none;
    }
    const auto l = static_cast<std::size_t>(level);
    levelCount[l] = static_cast<Index>(levelCount[l] + n);
    Index first;
    auto& released = freeSlots[l][n];
    if (!released.empty()) {
        first = static_cast<Index>(levelBegin[l] + released.back());
        released.pop_back();
    } else {
        first = levelEnd[l];
        levelEnd[l] = static_cast<Index>(levelEnd[l] + n);
    }
    // A reused run may still hold old entries, so all are reset. Finest cells are left out because
    // the arrays have no place for them.
    if (level < maxLevel) {
        for (std::uint64_t k = 0; k < n; ++k) {
            firstChild[first + k] = none;
            childPattern[first + k] = kNoChildren;
            cellTag[first + k] = 0;
        }
    }
    return first;
}

// Brings a block back to the state before a pass, after a commit or when a cycle is discarded. The
// buckets have to go together with the slot arrays, because they hold slot numbers into them.
template <typename I, bool B>
void AdaptiveTree<I, B>::clearBlockLists(std::uint64_t block)
{
    blockNewCounts[block].fill(0);
    blockSplitLevel[block].clear();
    blockSplitCell[block] = {};
    blockSplitSlot[block] = {};
    blockChildPattern[block] = {};
    blockCellTag[block] = {};
    blockChildSlot[block] = {};
    for (auto& list : blockBuckets[block]) {
        list.clear();
    }
}

namespace {

// The values of one array from a block's scratch: a pair array keeps two
// doubles per slot.
template <typename T>
T scratchValue(const std::vector<double>& scratch, std::uint64_t slot)
{
    if constexpr (std::is_same_v<T, double>) {
        return scratch[slot];
    } else {
        // Slot 3 of a pair array lies in doubles 6 and 7.
        return T{scratch[2 * slot], scratch[2 * slot + 1]};
    }
}

template <typename T>
void putScratch(std::vector<double>& scratch, std::uint64_t slot, const T& value)
{
    if constexpr (std::is_same_v<T, double>) {
        scratch[slot] = value;
    } else {
        scratch[2 * slot] = value[0];
        scratch[2 * slot + 1] = value[1];
    }
}

}  // namespace

// Walks the grafted subtree and its staged slots together and sets the values of the new cells,
// not of the root, which keeps its own. Finest cells take their scratch value, those above start
// at zero. allLevels is false for arrays that have no finest level. The base pointer takes tree
// indices and covers levels from the clamped minLevel on, so shallower cells are skipped.
template <typename I, bool B>
template <typename T>
void AdaptiveTree<I, B>::copySubtreeLeavesOf(T* base, const std::vector<double>& scratch, bool allLevels,
                                             std::int16_t level, Index cell, std::uint64_t block, Index local)
{
    const std::int16_t low = std::max<std::int16_t>(minLevel, 0);
    if (level >= maxLevel) {
        // A level without cells had no scratch slots to give.
        constexpr std::size_t width = sizeof(T) / sizeof(double);
        // Slot 4 of a pair array needs (4 + 1) * 2 = 10 doubles in the scratch. A cell without a
        // slot gets zero instead.
        const bool held = local != none && (static_cast<std::size_t>(local) + 1) * width <= scratch.size();
        if (allLevels && level >= low) {
            base[cell] = held ? scratchValue<T>(scratch, local) : T{};
        }
        return;
    }
    const auto& row = childLists(childPattern[cell]);
    // Once a slot is none, the whole walk below it goes on with none, so the new cells there still
    // get their zeros.
    const Index first = local == none ? none : blockChildSlot[block][local];
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const std::uint64_t o = childOffset(row.entries[k]);
        const auto child = static_cast<Index>(firstChild[cell] + o);
        const auto below = static_cast<std::int16_t>(level + 1);
        if (below < maxLevel && below >= low) {
            // A new cell above the finest level starts at 0, also where its
            // run held a released cell's values.
            base[child] = T{};
        }
        copySubtreeLeavesOf(base, scratch, allLevels, below, child, block,
                            first == none ? none : static_cast<Index>(first + o));
    }
}

template <typename I, bool B>
void AdaptiveTree<I, B>::copySubtreeLeaves(std::size_t array, std::int16_t level, Index cell, std::uint64_t block,
                                           Index local)
{
    // The plain trees have no resistivity: skip its place.
    const std::size_t place = (!B && array >= 6) ? array + 1 : array;
    // Scratch is addressed by the array number and only the switch by the place. In a tree without
    // resistivity array 6 is the pressure, so its values lie in scratch 6 while its place is 7.
    const auto& scratch = blockScratch[block][array];
    const auto copy = [&](auto* base, bool allLevels) {
        if (base != nullptr) {
            copySubtreeLeavesOf(base, scratch, allLevels, level, cell, block, local);
        }
    };
    switch (place) {
    case 2: copy(coarseScalar, false); break;
    case 3: copy(coarseX, false); break;
    case 4: copy(coarseY, false); break;
    case 5: copy(coarseZ, false); break;
    case 6: copy(resistivity, true); break;
    case 7: copy(pressure, true); break;
    case 8: copy(velocityX, true); break;
    case 9: copy(velocityY, true); break;
    case 10: copy(velocityZ, true); break;
    default: break;
    }
}

// Copies one solution array into storage of the new size, level by level, and then fills in the
// new cells of all blocks. Both level layouts are needed: the old one to find the values, the
// current one to place them. Room not covered by old cells starts at zero.
template <typename I, bool B>
void AdaptiveTree<I, B>::transferBlockFields(std::size_t array, const std::array<Index, levelSlots>& oldBegin,
                                             const std::array<Index, levelSlots>& oldEnd)
{
    // The plain trees have no resistivity: skip its place.
    const std::size_t place = (!B && array >= 6) ? array + 1 : array;
    const auto low = static_cast<std::size_t>(std::max<std::int16_t>(minLevel, 0));
    const auto finest = static_cast<std::size_t>(maxLevel);
    const auto move = [&](auto& storage, auto*& base, bool allLevels) {
        using T = std::remove_reference_t<decltype(storage[0])>;
        if (storage.empty()) {
            return;
        }
        // The right sides are kept only above the finest level, so their range ends one level
        // earlier.
        const std::size_t top = allLevels ? finest : finest - 1;
        const auto from = static_cast<std::size_t>(oldBegin[low]);
        const auto to = static_cast<std::size_t>(levelBegin[low]);
        std::vector<T> grown(static_cast<std::size_t>(levelEnd[top]) - to, T{});
        for (std::size_t l = low; l <= top; ++l) {
            // A level keeps its order; only its begin moved.
            std::copy(storage.begin() + static_cast<std::ptrdiff_t>(oldBegin[l] - from),
                      storage.begin() + static_cast<std::ptrdiff_t>(oldEnd[l] - from),
                      grown.begin() + static_cast<std::ptrdiff_t>(levelBegin[l] - to));
        }
        storage.swap(grown);
        // The pointer is set back by the first stored index, so cells are addressed by their tree
        // index: if the lowest stored level begins at 10, base[10] is the first element. It must
        // be renewed before the block values are written through it.
        base = storage.data() - to;
    };
    switch (place) {
    case 2: move(coarseScalarStorage, coarseScalar, false); break;
    case 3: move(coarseXStorage, coarseX, false); break;
    case 4: move(coarseYStorage, coarseY, false); break;
    case 5: move(coarseZStorage, coarseZ, false); break;
    case 6: move(resistivityStorage, resistivity, true); break;
    case 7: move(pressureStorage, pressure, true); break;
    case 8: move(velocityXStorage, velocityX, true); break;
    case 9: move(velocityYStorage, velocityY, true); break;
    case 10: move(velocityZStorage, velocityZ, true); break;
    default: break;  // Marks and kinds: the commit reallocates them.
    }
    // An empty array's buffers go too: every array's buffer grows with each
    // staged run once any array holds values, so kept they would only grow.
    for (std::uint64_t b = 0; b < blockCount(); ++b) {
        transferBlockSubtrees(array, b);
    }
}

// Relies on the finished grafts and the shifted levelBegin, because it finds each root by its
// place within the level and follows the new links from there.
template <typename I, bool B>
void AdaptiveTree<I, B>::transferBlockSubtrees(std::size_t array, std::uint64_t block)
{
    // New cells: the children of every grafted root, down the tree; the new
    // finest-level cells take their block scratch values.
    for (std::size_t j = 0; j < blockSplitLevel[block].size(); ++j) {
        const std::int16_t level = blockSplitLevel[block][j];
        const Index cell = static_cast<Index>(levelBegin[static_cast<std::size_t>(level)] + blockSplitCell[block][j]);
        copySubtreeLeaves(array, level, cell, block, blockSplitSlot[block][j]);
    }
    // Freed at once, not at the end of the array: a block's scratch does
    // not outlive its own copy.
    std::vector<double>().swap(blockScratch[block][array]);
}

// Writes the values of one finest-level slot, which allocateBlockRun must have handed out before,
// since the scratch is not enlarged here. Arrays without storage are passed over.
template <typename I, bool B>
void AdaptiveTree<I, B>::storeScratchValues(std::uint64_t block, Index slot, double resistivityValue,
                                            double pressureValue, const std::array<ValuePair, 3>& velocity)
{
    auto& scratch = blockScratch[block];
    // The auxiliary entries (complete-subtree mark, kind, right sides) start
    // cleared; the position step numbers the kinds anew after the commit.
    constexpr auto widths = arrayWidths<B>();
    const bool aux[6] = {!cellMarkStorage.empty(),    !cellKindStorage.empty(), !coarseScalarStorage.empty(),
                         !coarseXStorage.empty(),     !coarseYStorage.empty(),  !coarseZStorage.empty()};
    for (std::size_t k = 0; k < 6; ++k) {
        if (aux[k] && scratch[k].size() >= (slot + 1) * widths[k]) {
            std::fill_n(scratch[k].begin() + static_cast<std::ptrdiff_t>(slot * widths[k]), widths[k], 0.0);
        }
    }
    if constexpr (B) {
        if (!resistivityStorage.empty()) {
            putScratch(scratch[6], slot, resistivityValue);
        }
    } else {
        (void)resistivityValue;
    }
    // The pressure's array number, with the three velocities right behind it: 7 and 8 to 10 with
    // resistivity, 6 and 7 to 9 without.
    constexpr std::size_t p = B ? 7 : 6;
    if (!pressureStorage.empty()) {
        putScratch(scratch[p], slot, pressureValue);
    }
    const bool held[3] = {!velocityXStorage.empty(), !velocityYStorage.empty(), !velocityZStorage.empty()};
    for (std::size_t c = 0; c < 3; ++c) {
        if (held[c]) {
            putScratch(scratch[p + 1 + c], slot, velocity[c]);
        }
    }
}

// Hands the values of an old finest cell to a staged slot. The cell is addressed in the numbering
// before the commit, so this has to happen during the pass. A quantity that is not held is passed
// as zero.
template <typename I, bool B>
void AdaptiveTree<I, B>::copyCellValues(std::uint64_t block, Index slot, Index cell)
{
    storeScratchValues(block, slot, B && resistivity != nullptr ? resistivity[cell] : 0.0,
                       pressure != nullptr ? pressure[cell] : 0.0,
                       {velocityX != nullptr ? velocityX[cell] : ValuePair{},
                        velocityY != nullptr ? velocityY[cell] : ValuePair{},
                        velocityZ != nullptr ? velocityZ[cell] : ValuePair{}});
    auto& scratch = blockScratch[block];
    // Comes after storeScratchValues, which clears the kind entry and would wipe out a value
    // written earlier.
    if (cellKind != nullptr && scratch[1].size() > slot) {
        scratch[1][slot] = static_cast<double>(cellKind[cell]);
    }
}

// Registers a cell whose subtree is to be replaced and returns the slot of its first new child,
// not the root's own slot. The root is not counted as new because its cell stays in the tree; only
// its children are counted, through allocateBlockRun.
template <typename I, bool B>
I AdaptiveTree<I, B>::addBlockRoot(std::uint64_t block, std::int16_t level, Index cell, std::uint16_t code,
                                   std::uint16_t tag)
{
    const auto l = static_cast<std::size_t>(level);
    blockSplitLevel[block].push_back(level);
    blockSplitCell[block].push_back(static_cast<Index>(cell - levelBegin[l]));
    // The size before the push is the new slot. The pattern, tag and child slot arrays always grow
    // together, so one number addresses all three.
    const auto slot = static_cast<Index>(blockChildPattern[block].size());
    blockSplitSlot[block].push_back(slot);
    blockChildPattern[block].push_back(static_cast<std::int16_t>(code));
    blockCellTag[block].push_back(static_cast<std::int16_t>(tag));
    blockChildSlot[block].push_back(0);
    const Index first = allocateBlockRun(block, static_cast<std::int16_t>(level + 1), childLists(code).count);
    // Stored by index only now, as the allocation may have enlarged the array and moved its
    // contents.
    blockChildSlot[block][slot] = first;
    return first;
}

// Counts n new cells on the level and returns the first of n neighbouring slots for them. Above
// the finest level a slot addresses the pattern, tag and child slot arrays, on the finest level
// the scratch values. Buckets 1 to 8 keep returned runs by length for the upper levels, buckets 10
// to 17 (9 + n) those of the finest level, so the two kinds of slot never mix.
template <typename I, bool B>
I AdaptiveTree<I, B>::allocateBlockRun(std::uint64_t block, std::int16_t level, std::uint64_t n)
{
    const auto l = static_cast<std::size_t>(level);
    // Counted before the early return, since the commit needs room for these cells even when they
    // get no slot.
    blockNewCounts[block][l] = static_cast<Index>(blockNewCounts[block][l] + n);
    // A level without cells takes no slots: the commit makes the new
    // children there itself, leaves without values, from the counts.
    if (n == 0 || levelBegin[l] == levelEnd[l]) {
        return none;
    }
    auto& buckets = blockBuckets[block];
    if (level < maxLevel) {
        Index first;
        if (!buckets[n].empty()) {
            first = buckets[n].back();
            buckets[n].pop_back();
        } else {
            first = static_cast<Index>(blockChildPattern[block].size());
            blockChildSlot[block].resize(blockChildSlot[block].size() + n, 0);
            blockChildPattern[block].resize(blockChildPattern[block].size() + n, 0);
            blockCellTag[block].resize(blockCellTag[block].size() + n, 0);
        }
        // A run from a bucket may carry an old pattern and tag. The child slot needs no reset, as
        // it is not followed while the pattern shows no children.
        for (std::uint64_t k = 0; k < n; ++k) {
            blockChildPattern[block][first + k] = kNoChildren;
            blockCellTag[block][first + k] = 0;
        }
        return first;
    }
    if (!buckets[9 + n].empty()) {
        const Index first = buckets[9 + n].back();
        buckets[9 + n].pop_back();
        return first;
    }
    if (maxLevel >= minLevel && hasSolution()) {
        constexpr auto widths = arrayWidths<B>();
        auto& scratch = blockScratch[block];
        // Array 0 has one double per slot, so its size is the number of slots so far. All arrays
        // grow by the same n slots, including those that hold no values, which keeps one slot
        // number valid for each of them.
        const auto first = static_cast<Index>(scratch[0].size() / widths[0]);
        for (std::size_t k = 0; k < solutionArrayCount; ++k) {
            scratch[k].resize(scratch[k].size() + n * widths[k], 0.0);
        }
        return first;
    }
    // Without a solution there are no values to place. The result is 0 and not none, as the level
    // does have cells; the slot is not looked at on the finest level.
    return 0;
}

// Gives back a single slot taken with a run length of 1, such as the spare of a merge that never
// became part of the new subtree, and takes back its count. Bucket 10 is 9 + 1, the finest runs of
// length 1.
template <typename I, bool B>
void AdaptiveTree<I, B>::addToBucket(std::uint64_t block, std::int16_t level, Index slot)
{
    blockBuckets[block][level == maxLevel ? 10 : 1].push_back(slot);
    const auto l = static_cast<std::size_t>(level);
    blockNewCounts[block][l] = static_cast<Index>(blockNewCounts[block][l] - 1);
}

// The counterpart of releaseSubtree for staged slots: drops everything below a slot, takes back
// the counts and returns the runs to their buckets. The slot itself stays usable and childless,
// and the caller decides whether to fill it again or put it into a bucket.
template <typename I, bool B>
void AdaptiveTree<I, B>::removeSubtree(std::uint64_t block, std::int16_t level, Index slot)
{
    if (level >= maxLevel) {
        return;
    }
    const ChildEntryList<8>& row = childLists(static_cast<std::uint16_t>(blockChildPattern[block][slot]));
    if (row.count == 0) {
        return;
    }
    const Index first = blockChildSlot[block][slot];
    // Children on a level that had no cells were counted but took no run:
    // there is nothing below them to release and no run to recycle.
    if (first != none) {
        for (std::uint64_t k = 0; k < row.count; ++k) {
            removeSubtree(block, static_cast<std::int16_t>(level + 1),
                          static_cast<Index>(first + childOffset(row.entries[k])));
        }
    }
    blockChildSlot[block][slot] = 0;
    blockChildPattern[block][slot] = kNoChildren;
    blockCellTag[block][slot] = 0;
    const auto child = static_cast<std::size_t>(level + 1);
    blockNewCounts[block][child] = static_cast<Index>(blockNewCounts[block][child] - row.count);
    if (first != none) {
        // A run of 8 goes to bucket 17 if it lies on the finest level and to bucket 8 otherwise,
        // the same places allocateBlockRun looks in.
        blockBuckets[block][(level + 1 == maxLevel ? 9 : 0) + row.count].push_back(first);
    }
}

// The member templates are defined in this source file, so a tree with another index type can be
// linked elsewhere only if it is instantiated here as well.
template class AdaptiveTree<std::uint32_t, false>;
template class AdaptiveTree<std::uint32_t, true>;
template class AdaptiveTree<std::uint64_t, false>;
template class AdaptiveTree<std::uint64_t, true>;

}  // namespace tessaro::Ramix
