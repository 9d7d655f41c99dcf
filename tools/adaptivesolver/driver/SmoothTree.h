#pragma once

#include "tools/adaptivesolver/kernels/TransferKernels.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <cstdint>

namespace tessaro::Ramix {

// The "smooth" result action: while a finest cell is 4 voxels long or more,
// one cycle of the single-cycle runnable splits every leaf along its axes
// longer than half the largest edge, the new cells interpolated from the
// cells they replace; rebuild() then renews the position table. A cycle
// that changes nothing ends the loop too, as the size rule alone could
// repeat it forever.
template <typename Tree, typename Rebuild>
void smoothTree(Tree& tree, const TermsHolder& terms, const Rebuild& rebuild)
{
    const std::int16_t finest = tree.maxLevel;
    const InterpolationContext<Tree> interpolation = newCellInterpolation<Tree>(terms);
    // The runnable's tasks read the threshold at each cycle.
    std::int16_t threshold = 0;
    const auto runnable = makeSingleCycleRunnable(tree, threshold, &interpolation);
    for (;;) {
        bool changed = false;
        {
            const RuntimeTimer timer("", "Output");
            threshold = static_cast<std::int16_t>(ParallelReduction::runLargestFlag(tree, finest) >> 1);
            if (threshold < 2) {
                return;
            }
            changed = runnable->run();
        }
        if (!changed) {
            return;
        }
        rebuild();
    }
}

}  // namespace tessaro::Ramix
