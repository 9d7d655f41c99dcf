#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <array>
#include <bit>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// A cell and its six face neighbours (-x, +x, -y, +y, -z, +z); index 1
// marks the outside. Relation codes: the cell's own, then one per face.
template <typename Index>
struct FaceStencil {
    Index cell = 0;
    std::array<Index, 6> neighbours{};
    std::array<std::uint16_t, 7> relation{};
    std::uint16_t field = 0;

    // The root is its own neighbour across a periodic face; beyond any other
    // face lies the outside. The field holds the cube's shape class, which
    // the shaped walks step down; the plain walks do not read it.
    template <typename Tree>
    static FaceStencil& makeRoot(FaceStencil& out, const Tree& tree)
    {
        out = FaceStencil{};
        for (std::size_t f = 0; f < 6; ++f) {
            out.neighbours[f] = tree.boundary.faceType[f] <= 2 ? 0 : Tree::outside;
        }
        std::array<int, 3> e{};
        for (int a = 0; a < 3; ++a) {
            e[static_cast<std::size_t>(a)] = std::countr_zero(static_cast<std::uint16_t>(tree.cube.extent(a)));
        }
        out.field = shapeOf(e);
        return out;
    }
};

// The root's stencil, where every face-stencil binding starts.
template <typename Tree>
FaceStencil<typename Tree::Index> rootFaceStencil(const Tree& tree)
{
    FaceStencil<typename Tree::Index> root;
    return FaceStencil<typename Tree::Index>::makeRoot(root, tree);
}

// A cell and its position code (field), the plain record the descents hand
// around; the code is 0 in every record built here.
template <typename Index>
struct CellRef {
    Index cell = 0;
    std::uint16_t field = 0;
};

// The order in which the stored descent meets the cells of each stored
// level below each block's bound node (a plan's binding level), as store
// offsets: per block and level one run of cells. A sweep then walks a run
// instead of the tree - the same cells in the same order, one load per cell
// instead of a chain of dependent loads per tree node - for as long as the
// tree is the one the store was filled from (the solver refills the store
// whenever the tree changes).
template <typename Index>
struct StoredVisitOrder {
    std::int16_t nodeLevel = -1;
    std::int16_t firstLevel = 0;
    std::int16_t levelCount = 0;
    // Per block: the cell of its bound node, none where no node starts there.
    std::vector<Index> nodes;
    // Per block and level (block-major): where its run begins in cells; one
    // entry more at the end closes the last run.
    std::vector<std::uint64_t> runBegin;
    std::vector<Index> cells;

    void clear() { *this = StoredVisitOrder{}; }

    // The run of the node's target cells, or false when the lists do not
    // cover the node or the level (the caller then walks the tree).
    bool find(std::uint64_t block, std::int16_t level, Index node, std::int16_t limit, const Index*& begin,
              const Index*& end) const
    {
        if (level != nodeLevel || block >= nodes.size() || nodes[block] != node || limit < firstLevel ||
            limit >= firstLevel + levelCount) {
            return false;
        }
        const std::uint64_t k = block * static_cast<std::uint64_t>(levelCount) + static_cast<std::uint64_t>(limit - firstLevel);
        begin = cells.data() + runBegin[k];
        end = cells.data() + runBegin[k + 1];
        return true;
    }
};

// Target-level face stencils by global cell index, over levels minLevel to
// maxLevel; when optimize is off the descents build stencils on the way.
// The plan that fills it (a ParallelSweep of the tree it was filled for)
// lives with it; its tasks write into this store, which therefore stays
// where it was filled.
template <typename Index>
struct StencilStore {
    using PlanHandle = std::unique_ptr<TaskGraph, void (*)(TaskGraph*)>;

    PlanHandle plan{nullptr, nullptr};
    bool optimize = true;
    bool ready = false;
    Index base = 0;
    std::vector<FaceStencil<Index>> stencils;
    StoredVisitOrder<Index> order;

    StencilStore() = default;
    // The solver stage's store: "optimize" (default "true") from the solver
    // node, then filled at once, timed as "Optimizing" (category "Input")
    // when it stores the stencils.
    template <typename Tree>
    StencilStore(Tree& tree, const SettingsNode& solver);

    // Binds a new plan to the tree as it stands and, with optimize set,
    // stores the stencil of every cell from minLevel (at least 0) to
    // maxLevel, one plan run per level; in every case marks the store
    // ready (with optimize off the descents build their stencils).
    template <typename Tree>
    void fill(Tree& tree);

    const FaceStencil<Index>& at(Index cell) const { return stencils[cell - base]; }
};

namespace detail {

inline int component(const DirectionTriple& d, int axis) { return axis == 0 ? d.x : (axis == 1 ? d.y : d.z); }

inline DirectionTriple withComponent(DirectionTriple d, int axis, int value)
{
    (axis == 0 ? d.x : (axis == 1 ? d.y : d.z)) = static_cast<std::int8_t>(value);
    return d;
}

// The place of a child's sub-box moved to the given side of the axis.
inline std::uint64_t mirroredPosition(std::uint64_t position, int axis, int side)
{
    return neighbourIndex(withComponent(neighbourDirections27[position], axis, side));
}

}  // namespace detail

// Per child position d (27-neighbourhood) and face i (1..6, -x .. +z;
// pair 0 unused): the entry k of the parent's face stencil in which the
// child's neighbour across face i lies (0 the parent itself: a sibling
// lies there) and the place e (27-neighbourhood) of the child-sized part
// of that cell next to the face: across a face inside the parent the
// sibling half, across a face of the parent the neighbour's near half.
// The parent's one-sided axes need no rows of their own: the child table
// of the cell at k tells whether a child lies at e.
struct FaceDerivationTable {
    using Pair = std::array<std::int32_t, 2>;
    std::array<std::array<Pair, 7>, 27> rows{};

    const Pair& at(std::uint64_t position, std::uint64_t face) const { return rows[position][face]; }
};

// Built once, on first use.
inline const FaceDerivationTable& faceDerivationTable()
{
    static const FaceDerivationTable table = [] {
        FaceDerivationTable t;
        for (std::uint64_t d = 0; d < 27; ++d) {
            const DirectionTriple place = neighbourDirections27[d];
            for (int f = 0; f < 6; ++f) {
                const int axis = f / 2;
                const int side = (f % 2) != 0 ? 1 : -1;
                const bool inside = detail::component(place, axis) == -side;
                const std::uint64_t e = neighbourIndex(detail::withComponent(place, axis, inside ? side : -side));
                t.rows[d][static_cast<std::size_t>(f + 1)] = {inside ? 0 : f + 1, static_cast<std::int32_t>(e)};
            }
        }
        return t;
    }();
    return table;
}

// Across a periodic side of an axis the domain does not fill, the
// derivation from the parent meets the cube's side (the root is its own
// neighbour there), not the domain's: a finest-level cell on such a side
// takes the cell at the other end of the domain, which is as large as
// itself (same-size code 0), or the outside where that place is solid.
template <typename Tree>
void applyPeriodicImage(FaceStencil<typename Tree::Index>& stencil, const Tree& tree, const SweepItemContext& state)
{
    if (tree.imageCellKeys.empty() || state.nodeLevel != tree.maxLevel) {
        return;
    }
    const auto* image = tree.periodicImage(stencil.cell);
    if (image == nullptr) {
        return;
    }
    for (std::size_t f = 0; f < 6; ++f) {
        const auto entry = (*image)[neighbourIndex(faceDirections[f])];
        if (entry != Tree::none) {
            stencil.neighbours[f] = entry;
            stencil.relation[f + 1] = 0;
        }
    }
}

// The stencil of the child that the entry names, from its parent's: across
// a face inside the parent the sibling there (the outside when that octant
// is absent: the parent is no neighbour of its own child, and a kernel
// would read its coarse values across the missing octant); across a face
// of the parent the parent's neighbour, replaced by that neighbour's child
// next to the face when the neighbour lies on the parent's level and that
// child holds the child's box moved across the face. A level mixes shapes,
// so a child thinner along the normal or narrower along the face stays
// below its parent entry, where the searches across the face find it.
// Each relation code is the source entry's, seen from the child's place in
// the source cell, then one level down when the child of the source is
// taken. The context's level is the child's.
template <typename Tree>
FaceStencil<typename Tree::Index>& buildFaceStencil(FaceStencil<typename Tree::Index>& buffer, const Tree& tree,
                                                    const SweepItemContext& state,
                                                    const FaceStencil<typename Tree::Index>& parent, ChildLink entry)
{
    using Index = typename Tree::Index;
    const ChildPatternTables& tables = childPatternTables();
    const FaceDerivationTable& derivations = faceDerivationTable();
    const Index first = tree.firstChild[parent.cell];
    const std::uint16_t pattern = tree.childPattern[parent.cell];
    const auto parentLevel = static_cast<std::size_t>(state.nodeLevel - 1);
    const auto periodic = [&tree](int f) { return tree.boundary.faceType[static_cast<std::size_t>(f)] <= 2; };
    buffer = FaceStencil<Index>{};
    buffer.cell = static_cast<Index>(first + childOffset(entry));
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2;
        const int side = (f % 2) != 0 ? 1 : -1;
        Index neighbour;
        std::uint16_t relation;
        const FaceDerivationTable::Pair& derivation =
            derivations.at(childPosition(entry), static_cast<std::uint64_t>(f + 1));
        const auto q = static_cast<std::uint64_t>(derivation[1]);
        if (derivation[0] == 0) {
            const ChildLink sibling = tables.childTowards[pattern][q];
            // Along a one-sided axis the lookup also yields the child on
            // the near side; when the far octant is absent the face borders
            // the outside, or across a periodic side wraps to that near
            // child, which then lies where the far octant would.
            const bool across = sibling != kNoChild &&
                                detail::component(neighbourDirections27[childPosition(sibling)], axis) == side;
            const bool wraps = sibling != kNoChild && !across && periodic(f);
            neighbour = across || wraps ? static_cast<Index>(first + childOffset(sibling)) : Tree::outside;
            relation = relationMap(0, relationPlace(q, childPosition(entry)));
            if (across) {
                relation = relationStep(relation, childPosition(sibling));
            } else if (wraps) {
                relation = relationStep(relation, detail::mirroredPosition(childPosition(sibling), axis, side));
            }
        } else {
            neighbour = parent.neighbours[static_cast<std::size_t>(derivation[0] - 1)];
            relation = relationMap(parent.relation[static_cast<std::size_t>(derivation[0])],
                                   relationPlace(q, childPosition(entry)));
            // The neighbour need not be shaped like the parent: its child
            // over the face is found from where the child's footprint lies in it.
            const bool onParentLevel = neighbour != Tree::outside &&
                                       neighbour >= tree.levelBegin[parentLevel] &&
                                       neighbour < tree.levelEnd[parentLevel] &&
                                       static_cast<std::int16_t>(parentLevel) < tree.maxLevel;
            if (onParentLevel) {
                const ChildLink across = tables.childTowards[tree.childPattern[neighbour]][relationPlaceInEntry(relation)];
                // Only a child on the neighbour's near side touches the face.
                // A neighbour reached across a periodic side that is
                // one-sided there has its children on the far side only:
                // the wrap takes that child in the near child's place, so
                // the stencil never keeps a coarser cell that holds no values.
                if (across != kNoChild) {
                    const int c = detail::component(neighbourDirections27[childPosition(across)], axis);
                    if (c != side || periodic(f)) {
                        neighbour = static_cast<Index>(tree.firstChild[neighbour] + childOffset(across));
                        relation = relationStep(relation, c != side ? childPosition(across)
                                                                    : detail::mirroredPosition(childPosition(across),
                                                                                               axis, -side));
                    }
                }
            }
        }
        buffer.neighbours[static_cast<std::size_t>(f)] = neighbour;
        buffer.relation[static_cast<std::size_t>(f + 1)] = relation;
    }
    applyPeriodicImage(buffer, tree, state);
    return buffer;
}

// As buildFaceStencil, with the child's shape class in the trailing field.
template <typename Tree>
FaceStencil<typename Tree::Index>& childFaceStencil(FaceStencil<typename Tree::Index>& buffer, const Tree& tree,
                                                    const SweepItemContext& state,
                                                    const FaceStencil<typename Tree::Index>& parent, ChildLink entry)
{
    buildFaceStencil(buffer, tree, state, parent, entry);
    buffer.field = shapeStep(parent.field, childPosition(entry));
    return buffer;
}

// Hands the stencil of every cell of the level limit below the node to the
// visitor, depth first in row order; Shaped keeps the shape class in the
// trailing field (the root's must hold it). A node below the level limit
// has nothing to visit.
template <bool Shaped = false, typename Tree, typename Visit>
void visitStencilLeaves(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& node,
                        Visit& visit)
{
    if (state.nodeLevel >= state.levelLimit) {
        if (state.nodeLevel == state.levelLimit) {
            visit(node);
        }
        return;
    }
    ++state.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.cell]);
    FaceStencil<typename Tree::Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[k];
        visitStencilLeaves<Shaped>(tree, state,
                                   Shaped ? childFaceStencil(buffer, tree, state, node, entry)
                                          : buildFaceStencil(buffer, tree, state, node, entry),
                                   visit);
    }
    --state.nodeLevel;
}

// Hands every target-level cell below the stencil's cell to the kernel,
// building each stencil from its parent's; children in row order (forward)
// or the reverse. The kernel is copied per level; the level is restored.
template <bool Forward, typename Tree, typename Kernel>
void descendBuiltOrdered(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                         Kernel kernel)
{
    if (state.nodeLevel == state.levelLimit) {
        kernel(stencil);
        return;
    }
    ++state.nodeLevel;
    const ChildEntryList<8>& row = childLists(tree.childPattern[stencil.cell]);
    FaceStencil<typename Tree::Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[Forward ? k : row.count - 1 - k];
        descendBuiltOrdered<Forward>(tree, state, buildFaceStencil(buffer, tree, state, stencil, entry), kernel);
    }
    --state.nodeLevel;
}

template <typename Tree, typename Kernel>
void descendBuilt(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                  Kernel kernel)
{
    descendBuiltOrdered<true>(tree, state, stencil, kernel);
}

template <typename Tree, typename Kernel>
void descendBuiltReverse(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                         Kernel kernel)
{
    descendBuiltOrdered<false>(tree, state, stencil, kernel);
}

// The kernel and the store that the stored descents hand along.
template <typename Kernel, typename Index>
struct StoredVisit {
    Kernel& kernel;
    const StencilStore<Index>& store;
};

// As the built descent, but the target cells' stencils come from the
// store. Requires the cell to lie above the target level.
template <bool Forward, typename Tree, typename Kernel>
void descendStoredOrdered(const Tree& tree, SweepItemContext& state, typename Tree::Index cell,
                          StoredVisit<Kernel, typename Tree::Index> visit)
{
    using Index = typename Tree::Index;
    const ChildEntryList<8>& row = childLists(tree.childPattern[cell]);
    const Index base = tree.firstChild[cell];
    ++state.nodeLevel;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const Index child = static_cast<Index>(base + childOffset(row.entries[Forward ? k : row.count - 1 - k]));
        if (state.nodeLevel == state.levelLimit) {
            visit.kernel(visit.store.at(child));
        } else {
            descendStoredOrdered<Forward>(tree, state, child, visit);
        }
    }
    --state.nodeLevel;
}

template <typename Tree, typename Kernel>
void descendStored(const Tree& tree, SweepItemContext& state, typename Tree::Index cell,
                   StoredVisit<Kernel, typename Tree::Index> visit)
{
    descendStoredOrdered<true>(tree, state, cell, visit);
}

template <typename Tree, typename Kernel>
void descendStoredReverse(const Tree& tree, SweepItemContext& state, typename Tree::Index cell,
                          StoredVisit<Kernel, typename Tree::Index> visit)
{
    descendStoredOrdered<false>(tree, state, cell, visit);
}

// The per-kernel dispatch of a sweep task: the root itself at the target
// level, else the stored or built descent, forward when the item's flag is set.
template <typename Tree, typename Kernel>
void descendAndRun(const StencilStore<typename Tree::Index>& store, const Tree& tree, SweepItemContext& state,
                   const FaceStencil<typename Tree::Index>& root, Kernel& kernel)
{
    using Index = typename Tree::Index;
    const Index* begin = nullptr;
    const Index* end = nullptr;
    // Only a filled store holds stencils; before its fill it has none to give.
    const bool filled = store.optimize && store.ready;
    if (state.nodeLevel == state.levelLimit) {
        kernel(root);
    } else if (filled && store.order.find(state.block, state.nodeLevel, root.cell, state.levelLimit, begin, end)) {
        const FaceStencil<Index>* stencils = store.stencils.data();
        // The kernel sees the context as the descent would show it: at the target level.
        const std::int16_t nodeLevel = state.nodeLevel;
        state.nodeLevel = state.levelLimit;
        if (state.flag) {
            for (const Index* c = begin; c != end; ++c) {
                kernel(stencils[*c]);
            }
        } else {
            for (const Index* c = end; c != begin;) {
                kernel(stencils[*--c]);
            }
        }
        state.nodeLevel = nodeLevel;
    } else if (filled) {
        const StoredVisit<Kernel, typename Tree::Index> visit{kernel, store};
        state.flag ? descendStored(tree, state, root.cell, visit) : descendStoredReverse(tree, state, root.cell, visit);
    } else {
        state.flag ? descendBuilt(tree, state, root, std::ref(kernel))
                   : descendBuiltReverse(tree, state, root, std::ref(kernel));
    }
}

// The binding descent of face-stencil plans.
template <typename Tree, typename Setter>
void descendBuiltWithBox(const Tree& tree, SweepItemContext& context, const FaceStencil<typename Tree::Index>& node,
                         const Box& box, Setter setter)
{
    if (context.nodeLevel == context.levelLimit) {
        setter(node, box);
        return;
    }
    ++context.nodeLevel;
    const ChildEntryList<8>& row = childLists(tree.childPattern[node.cell]);
    FaceStencil<typename Tree::Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[k];
        const Box child = box.half(neighbourDirections27[childPosition(entry)]);
        descendBuiltWithBox(tree, context, buildFaceStencil(buffer, tree, context, node, entry), child, setter);
    }
    --context.nodeLevel;
}

// Binds a plan whose tasks start from plain cell records: work(tree, context, key).
template <typename Tree, typename Work>
void bindCells(ParallelSweep<Tree>& plan, const Work& work)
{
    const Tree& tree = plan.tree();
    SweepItemContext context = plan.bindingContext();
    ParallelSweep<Tree>::descendToBlocks(tree, context, CellRef<typename Tree::Index>{0, 0}, tree.blockCube,
                                         BlockTaskSetter{tree, plan, work, context});
    plan.bindRoot(CellRef<typename Tree::Index>{0, 0}, tree.blockCube, work);
}

// Binds a plan whose tasks start from face stencils: work(tree, context, stencil).
template <typename Tree, typename Work>
void bindFaceStencils(ParallelSweep<Tree>& plan, const Work& work)
{
    const Tree& tree = plan.tree();
    SweepItemContext context = plan.bindingContext();
    const FaceStencil<typename Tree::Index> root = rootFaceStencil(tree);
    descendBuiltWithBox(tree, context, root, tree.blockCube, BlockTaskSetter{tree, plan, work, context});
    plan.bindRoot(root, tree.blockCube, work);
}

// The solve needs every finest-level cell on a periodic side of an axis
// the domain does not fill to meet its image cell for cell; the balance
// splits the side cells until both ends match (periodicImageRequest), so a
// misfit is a fault of the tree, or of a deck without a balance sweep
// ("Neighborhood" other than 1 to 3): it stops the run rather than give a
// wrong answer.
template <typename Tree>
void checkPeriodicImages(const Tree& tree)
{
    if (tree.imageMisfits == 0) {
        return;
    }
    std::string axes;
    for (int a = 0; a < 3; ++a) {
        if (((tree.shortPeriodicAxes >> a) & 1u) != 0) {
            axes += std::string(axes.empty() ? "" : ", ") + "xyz"[a] + " (domain " +
                    std::to_string(tree.domain.lower[a]) + " to " + std::to_string(tree.domain.upper[a]) + ", cube " +
                    std::to_string(tree.cube.extent(a)) + ")";
        }
    }
    reportError(true, "The periodic image of the domain does not match cell for cell along " + axes + ": " +
                          std::to_string(tree.imageMisfits) + " cell sides differ");
}

// The store's visit lists for the levels below the binding level: one
// plan run in which every block's task walks its node's subtree once,
// gathering each level's cells in descent order into the block's own list;
// the lists are then joined in block order.
template <typename Tree>
void recordVisitOrder(StencilStore<typename Tree::Index>& store, Tree& tree)
{
    using Index = typename Tree::Index;
    StoredVisitOrder<Index>& order = store.order;
    order.clear();
    ParallelSweep<Tree> plan(tree, 1);
    const std::int16_t nodeLevel = plan.targetLevel();
    const auto low = std::max<std::int16_t>({tree.minLevel, 0, static_cast<std::int16_t>(nodeLevel + 1)});
    if (low > tree.maxLevel) {
        return;
    }
    const auto levels = static_cast<std::size_t>(tree.maxLevel - low + 1);
    const std::uint64_t blocks = tree.blockCount();
    std::vector<Index> nodes(blocks, Tree::none);
    std::vector<std::vector<std::vector<Index>>> lists(blocks);
    const Index base = store.base;
    bindCells(plan, [&nodes, &lists, low, levels, base](const Tree& t, SweepItemContext& state,
                                                         const CellRef<Index>& key) {
        if (state.nodeLevel != state.levelLimit) {
            return;
        }
        nodes[state.block] = key.cell;
        auto& mine = lists[state.block];
        mine.assign(levels, {});
        // Preorder with children in row order: each level's cells come in
        // the order of the stored descent to that level.
        const auto walk = [&t, &mine, low, base](const auto& self, Index cell, std::int16_t level) -> void {
            if (level >= low) {
                mine[static_cast<std::size_t>(level - low)].push_back(static_cast<Index>(cell - base));
            }
            if (level >= t.maxLevel) {
                return;
            }
            const ChildList& row = childLists(t.childPattern[cell]);
            const Index first = t.firstChild[cell];
            for (std::uint64_t k = 0; k < row.count; ++k) {
                self(self, static_cast<Index>(first + childOffset(row.entries[k])), static_cast<std::int16_t>(level + 1));
            }
        };
        walk(walk, key.cell, state.nodeLevel);
    });
    plan.prepare();
    plan.levelLimit = static_cast<Index>(nodeLevel);
    plan.run();
    order.runBegin.reserve(blocks * levels + 1);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        for (std::size_t l = 0; l < levels; ++l) {
            order.runBegin.push_back(order.cells.size());
            if (!lists[b].empty()) {
                order.cells.insert(order.cells.end(), lists[b][l].begin(), lists[b][l].end());
            }
        }
    }
    order.runBegin.push_back(order.cells.size());
    order.nodes = std::move(nodes);
    order.nodeLevel = nodeLevel;
    order.firstLevel = low;
    order.levelCount = static_cast<std::int16_t>(levels);
}

template <typename Index>
template <typename Tree>
void StencilStore<Index>::fill(Tree& tree)
{
    checkPeriodicImages(tree);
    // Bound to the tree as it stands now.
    auto* sweep = new ParallelSweep<Tree>(tree, 1);
    plan = PlanHandle(sweep, [](TaskGraph* graph) { delete static_cast<ParallelSweep<Tree>*>(graph); });
    const auto write = [target = this](const FaceStencil<Index>& s) { target->stencils[s.cell - target->base] = s; };
    bindFaceStencils(*sweep, [write](const Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        if (state.nodeLevel <= state.levelLimit) {
            descendBuilt(t, state, root, write);
        }
    });
    sweep->prepare();
    stencils.clear();
    order.clear();
    if (optimize) {
        const auto low = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
        const auto high = static_cast<std::size_t>(tree.maxLevel);
        base = tree.levelBegin[low];
        stencils.assign(static_cast<std::size_t>(tree.levelEnd[high] - base), FaceStencil<Index>{});
        // Levels above the plan's nodes are walked from the root (run()).
        for (std::size_t level = low; level <= high; ++level) {
            sweep->levelLimit = static_cast<Index>(level);
            sweep->run();
        }
        recordVisitOrder(*this, tree);
    }
    ready = true;
}

template <typename Index>
template <typename Tree>
StencilStore<Index>::StencilStore(Tree& tree, const SettingsNode& solver)
    : optimize(parseBool(solver.value("optimize", "true")))
{
    std::optional<RuntimeTimer> timer;
    if (optimize) {
        timer.emplace("Optimizing", "Input");
    }
    fill(tree);
}

// The cells of the target level below the stencil's cell with their voxel boxes.
template <typename Tree, typename Kernel>
void descendWithBoxes(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                      const Box& box, Kernel& kernel)
{
    if (state.nodeLevel == state.levelLimit) {
        kernel(state, stencil, box);
        return;
    }
    ++state.nodeLevel;
    const auto& row = childLists(tree.childPattern[stencil.cell]);
    FaceStencil<typename Tree::Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const Box child = box.half(neighbourDirections27[childPosition(row.entries[k])]);
        descendWithBoxes(tree, state, buildFaceStencil(buffer, tree, state, stencil, row.entries[k]), child, kernel);
    }
    --state.nodeLevel;
}

// As descendWithBoxes, entering only the children the part box reaches
// into; the part is non-empty and inside the node's box (callers cut it so).
template <typename Tree, typename Kernel>
void visitStencilLeavesInRegion(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                            const Box& box, const Box& part, Kernel& kernel)
{
    if (state.nodeLevel == state.levelLimit) {
        kernel(state, stencil, box);
        return;
    }
    ++state.nodeLevel;
    const auto& row = regionChildren(tree.childPattern[stencil.cell], box, part);
    FaceStencil<typename Tree::Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const Box child = box.half(neighbourDirections27[childPosition(row.entries[k])]);
        visitStencilLeavesInRegion(tree, state, buildFaceStencil(buffer, tree, state, stencil, row.entries[k]), child,
                                   part, kernel);
    }
    --state.nodeLevel;
}

// A face stencil with its cell's voxel box: the node record of writer and slab plans.
template <typename Index>
struct FaceStencilBoxRef {
    FaceStencil<Index> stencil;
    Box box;
};

// Binds a plan whose tasks start from a stencil and its voxel box:
// work(tree, context, node).
template <typename Tree, typename Work>
void bindStencilBoxes(ParallelSweep<Tree>& plan, const Work& work)
{
    using Index = typename Tree::Index;
    const Tree& tree = plan.tree();
    SweepItemContext context = plan.bindingContext();
    const BlockTaskSetter setter{tree, plan, work, context};
    // The walk carries the stencil; the bodies take it with its voxel box,
    // which follows from the block box: a node of level L spans cube / 2^L
    // voxels per block-box halving.
    const auto withBox = [&setter, &tree](const FaceStencil<Index>& stencil, const Box& blockBox) {
        Box box;
        const std::int32_t scale = tree.cube.upper[0] / tree.blockCube.upper[0];
        for (int a = 0; a < 3; ++a) {
            box.lower[a] = static_cast<std::int16_t>(blockBox.lower[a] * scale);
            box.upper[a] = static_cast<std::int16_t>(blockBox.upper[a] * scale);
        }
        setter(FaceStencilBoxRef<Index>{stencil, box}, blockBox);
    };
    descendBuiltWithBox(tree, context, rootFaceStencil(tree), tree.blockCube, withBox);
}

}  // namespace tessaro::Ramix
