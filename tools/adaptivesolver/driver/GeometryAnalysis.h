#pragma once

#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/Adaptation.h"

#include <algorithm>
#include <cstdint>

namespace tessaro::Ramix {

namespace detail {

// Partition axis rule: the longest axes while they exceed the partition edge.
struct PartitionRule {
    std::int16_t edge[3]{};

    template <typename Tree>
    static std::uint32_t& request(void* user, std::uint32_t& result, const Tree&, const SweepItemContext&,
                                  const PlacedBoxCellRef<typename Tree::Index>& cell)
    {
        const auto* rule = static_cast<const PartitionRule*>(user);
        const std::int16_t longest = std::max({cell.box.extent(0), cell.box.extent(1), cell.box.extent(2)});
        result = 0;
        for (int a = 0; a < 3; ++a) {
            if (cell.box.extent(a) == longest && cell.box.extent(a) > rule->edge[a]) {
                result |= 1u << a;
            }
        }
        return result;
    }
};

// Geometry axis rule: axes along which a cell that is not solid throughout
// sees the material change within the embed margin, all axes on a regular
// grid, and every axis longer than the largest cell size.
struct GeometryRule {
    const GeometryInput* input = nullptr;
    Box domain;
    bool regular = false;
    std::int16_t largest = 64;
    // Cells on a side of these axes are one voxel thin along it, on both
    // ends; the balance then splits them until each meets its periodic
    // image cell for cell.
    std::uint8_t shortPeriodicAxes = 0;
    // Bit a: axis a has a periodic side.
    std::uint8_t periodicAxes = 0;

    template <typename Tree>
    static std::uint32_t& request(void* user, std::uint32_t& result, const Tree&, const SweepItemContext&,
                                  const PlacedBoxCellRef<typename Tree::Index>& cell)
    {
        const auto* rule = static_cast<const GeometryRule*>(user);
        Box clipped;
        for (int a = 0; a < 3; ++a) {
            clipped.lower[a] = std::max(cell.box.lower[a], rule->domain.lower[a]);
            clipped.upper[a] = std::min(cell.box.upper[a], rule->domain.upper[a]);
        }
        std::uint32_t candidates = 0;
        for (int a = 0; a < 3; ++a) {
            if (clipped.extent(a) > 1) {
                candidates |= 1u << a;
            }
        }
        std::uint32_t shortSides = 0;
        for (int a = 0; a < 3; ++a) {
            if (((rule->shortPeriodicAxes >> a) & 1u) != 0 &&
                (clipped.lower[a] == rule->domain.lower[a] || clipped.upper[a] == rule->domain.upper[a])) {
                shortSides |= 1u << a;
            }
        }
        const std::uint32_t forced = candidates & shortSides;
        if (!rule->regular && candidates != 0) {
            // A cell solid throughout keeps only its size splits. The
            // change tests look across the embed margins, periodic sides
            // included: an open cell beside a closed voxel is split like one
            // holding it, so no coarse cell faces finer cells of which some
            // are solid (such a face carries no wall share and the flow
            // would come out too high).
            const GeometryInput& input = *rule->input;
            if (input.isBlank(clipped)) {
                candidates = 0;
            } else {
                for (int a = 0; a < 3; ++a) {
                    if (!input.changesNear(clipped, rule->domain, rule->periodicAxes, a)) {
                        candidates &= ~(1u << a);
                    }
                }
            }
        }
        candidates |= forced;
        for (int a = 0; a < 3; ++a) {
            if (cell.box.extent(a) > rule->largest) {
                candidates |= 1u << a;
            }
        }
        result = candidates;
        return result;
    }
};

// Blank-children rule: the octants whose child of the natural split (halves
// on every axis longer than a voxel), clipped into the domain, is solid
// throughout. Those children are left out, so solid voxels hold no cell and
// the cells beside them see a wall. Children outside the domain are the
// tree's own concern.
struct BlankChildrenRule {
    const GeometryInput* input = nullptr;
    Box domain;

    template <typename Tree>
    static std::uint32_t& absent(void* user, std::uint32_t& result, const Tree&,
                                 const PlacedBoxCellRef<typename Tree::Index>& cell)
    {
        const auto* rule = static_cast<const BlankChildrenRule*>(user);
        result = 0;
        const AxisSet axes = cell.box.splittableAxes(1);
        // Octants that share a natural child share its answer.
        int tested = -1;
        bool blank = false;
        for (int o = 0; o < 8; ++o) {
            const int key = (axes[0] ? o & 1 : 0) | (axes[1] ? o & 2 : 0) | (axes[2] ? o & 4 : 0);
            if (key != tested) {
                const DirectionTriple d{static_cast<std::int8_t>(axes[0] ? (o & 1 ? 1 : -1) : 0),
                                        static_cast<std::int8_t>(axes[1] ? (o & 2 ? 1 : -1) : 0),
                                        static_cast<std::int8_t>(axes[2] ? (o & 4 ? 1 : -1) : 0), 0};
                const Box child = cell.box.half(d);
                Box clipped;
                bool overlaps = true;
                for (int a = 0; a < 3; ++a) {
                    clipped.lower[a] = std::max(child.lower[a], rule->domain.lower[a]);
                    clipped.upper[a] = std::min(child.upper[a], rule->domain.upper[a]);
                    overlaps = overlaps && clipped.lower[a] < clipped.upper[a];
                }
                blank = overlaps && rule->input->isBlank(clipped);
                tested = key;
            }
            if (blank) {
                result |= 1u << o;
            }
        }
        return result;
    }
};

}  // namespace detail

// A refinement pass of the tree build: a plan over the tree's blocks, bound
// to the tree as it is when the pass is made, that asks the split rule and
// the blank-children rule of every cell. Calling the pass runs the plan and
// commits the splits up to depth times, stopping after a run that changed
// nothing; true when some run changed the tree.
template <typename Tree, typename Rule>
class RefinementPass {
public:
    RefinementPass(Tree& tree, Rule& rule, detail::BlankChildrenRule& blank, std::uint64_t depth)
        : tree_(tree)
        , plan_(tree, 1)
        , depth_(depth)
    {
        AdaptationParameter<Tree> parameter;
        parameter.request = {&Rule::template request<Tree>, &rule};
        parameter.mask = {&detail::BlankChildrenRule::template absent<Tree>, &blank};
        makeAdaptationPlan(plan_, parameter);
    }

    bool operator()() { return balanceLoop(tree_, plan_, depth_); }

private:
    Tree& tree_;
    ParallelSweep<Tree> plan_;
    std::uint64_t depth_;
};

// Refines a tree that holds the root alone down to the partitions of the
// parallel domain, then down to voxel size wherever the geometry needs it:
// one pass per level, ending early after a pass that changes nothing. The
// children outside the domain stay absent (the adaptation pass drops them);
// children that are solid throughout are left out as well.
template <typename Tree>
void GeometryAnalysis(const GeometryInput& input, Tree& tree)
{
    RuntimeTimer timer("GeometryAnalysis", "Input");
    if (input.resistivitySource) {
        input.resistivitySource->load();
    }
    detail::BlankChildrenRule blank;
    blank.input = &input;
    blank.domain = tree.domain;
    if (tree.cellCount() == 1) {
        detail::PartitionRule partition;
        for (int a = 0; a < 3; ++a) {
            const std::int16_t blocks = tree.blockCube.extent(a);
            partition.edge[a] = blocks > 0 ? static_cast<std::int16_t>(tree.cube.extent(a) / blocks) : tree.cube.extent(a);
        }
        for (std::int64_t pass = 0; pass < input.levels; ++pass) {
            RefinementPass<Tree, detail::PartitionRule>(tree, partition, blank, 1)();
        }
    }
    detail::GeometryRule geometry;
    geometry.input = &input;
    geometry.domain = tree.domain;
    geometry.regular = tree.regular;
    geometry.shortPeriodicAxes = tree.shortPeriodicAxes;
    for (int a = 0; a < 3; ++a) {
        if (tree.boundary.faceType[static_cast<std::size_t>(2 * a)] <= 2 ||
            tree.boundary.faceType[static_cast<std::size_t>(2 * a + 1)] <= 2) {
            geometry.periodicAxes |= static_cast<std::uint8_t>(1u << a);
        }
    }
    geometry.largest = static_cast<std::int16_t>(1 << (6 - input.maxCellSize));
    for (std::int64_t pass = input.levels; pass < tree.maxLevel; ++pass) {
        // Each level's pass is bound to the tree the last one left.
        if (!RefinementPass<Tree, detail::GeometryRule>(tree, geometry, blank, 1)()) {
            break;
        }
    }
}

}  // namespace tessaro::Ramix
