#pragma once

#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The per-layer results of a layer reduction along the flow axis (the
// plan that fills them joins with the result plans).
struct ParallelReduction {
    std::vector<double> values;
    std::int64_t firstLayer = 0;

    // Turns the layer values v into the midpoint positions of the layers
    // along the path weighted by 1 - v: (w0 + ... + w(k-1) + wk / 2) / sum w.
    // All values 1 give 0 / 0.
    void toMidpointPositions();

    // The smoothing loop's flag: the largest edge, in voxels, of the cells
    // of the level that take part (kind 0 holds the others and the free slots).
    template <typename Tree>
    static std::int16_t runLargestFlag(const Tree& tree, std::int16_t level)
    {
        using Index = typename Tree::Index;
        const auto l = static_cast<std::size_t>(level);
        int largest = 0;
        for (Index c = tree.levelBegin[l]; c < tree.levelEnd[l]; ++c) {
            const std::uint32_t kind = tree.cellKind[c];
            for (int a = 0; a < 3 && kind != 0; ++a) {
                largest = std::max(largest, edgeExponent(tree.kindShape[kind], a));
            }
        }
        return static_cast<std::int16_t>(1 << largest);
    }

    // The domain's mean velocity over the cells of the level, in the order
    // x, y, z; defined with the mean-velocity reduction (ResultPlans.h).
    template <typename Reduction>
    static std::array<double, 3> runAndSumVector(Reduction& reduction, std::int16_t level);

    // Runs the plane reduction over the cells of the level and gives
    // sum(A) / sum(B) - sum(C) / sum(D) of its four sums; defined with the
    // plane reduction (ResultPlans.h).
    template <typename Reduction>
    static double runRatioDifference(Reduction& reduction, std::int16_t level);
};

}  // namespace tessaro::Ramix
