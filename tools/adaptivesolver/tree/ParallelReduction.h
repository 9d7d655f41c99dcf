#pragma once

#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

    // The largest entry of each of the four per-partition maxima that the
    // gradient sweep gives at the level, in the order pressure, velocity z,
    // y, x; a later partition replaces the current value only when strictly
    // greater, so the first of equal maxima holds.
    template <typename Sweep>
    static std::array<double, 4> runMaxima(const Sweep& sweep, std::int16_t level)
    {
        const auto partitions = sweep(level);
        std::array<double, 4> largest{};
        for (std::size_t k = 0; k < largest.size(); ++k) {
            bool first = true;
            for (const auto& partition : partitions) {
                if (first || partition[k] > largest[k]) {
                    largest[k] = partition[k];
                    first = false;
                }
            }
        }
        return largest;
    }

    // Runs the layer profile along its axis over the cells of the level:
    // gives the profile's mean and leaves the profile in the values;
    // defined with the profile reduction (ResultPlans.h).
    template <typename Reduction>
    static double run(Reduction& reduction, std::int16_t level);

    // Reduces the parity of a finished sweep in the outflow sums (it runs
    // no plan: the sweep has filled them); defined with them
    // (OutflowStatistics.h).
    template <typename Statistics>
    static void finishMeanMinusMinimum(Statistics& statistics, std::uint64_t parity);

    // The domain's mean velocity over the cells of the level, in the order
    // z, y, x; defined with the mean-velocity reduction (ResultPlans.h).
    template <typename Reduction>
    static std::array<double, 3> runAndSumVector(Reduction& reduction, std::int16_t level);

    // Runs the plane reduction over the cells of the level and gives
    // sum(A) / sum(B) - sum(C) / sum(D) of its four sums; defined with the
    // plane reduction (ResultPlans.h).
    template <typename Reduction>
    static double runRatioDifference(Reduction& reduction, std::int16_t level);
};

// The loop of the "smooth" action: while the largest edge of the level's
// cells (runLargestFlag) is 4 voxels or more, store half of it, which the
// step's tasks read, run the step (timed in "Output") and rebuild the
// stencil tables. The level stays fixed, even when a step adds levels. A
// step that changes nothing ends the loop too, as the size rule alone
// could repeat it forever.
template <typename Tree>
struct FlagSweepLoop {
    const Tree& tree;
    std::int16_t level = 0;
    std::function<void()> rebuild;
    std::function<bool()> step;
    std::int16_t half = 0;

    void run()
    {
        for (;;) {
            bool changed = false;
            {
                const RuntimeTimer timer("", "Output");
                half = static_cast<std::int16_t>(ParallelReduction::runLargestFlag(tree, level) >> 1);
                if (half < 2) {
                    return;
                }
                changed = step();
            }
            if (!changed) {
                return;
            }
            rebuild();
        }
    }
};

}  // namespace tessaro::Ramix
