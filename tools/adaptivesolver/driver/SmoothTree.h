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
// cells they replace; rebuild() then renews the position table.
template <typename Tree, typename Rebuild>
void smoothTree(Tree& tree, const TermsHolder& terms, const Rebuild& rebuild)
{
    const InterpolationContext<Tree> interpolation = newCellInterpolation<Tree>(terms);
    FlagSweepLoop<Tree> loop{tree, tree.maxLevel, rebuild, nullptr};
    // The runnable's tasks read the loop's threshold at each cycle.
    const auto runnable = makeSingleCycleRunnable(tree, loop.half, &interpolation);
    loop.step = [&runnable] { return runnable->run(); };
    loop.run();
}

}  // namespace tessaro::Ramix
