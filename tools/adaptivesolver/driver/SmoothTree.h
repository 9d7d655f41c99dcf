#pragma once

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <cstdint>

namespace tessaro::Ramix {

// The "smooth" result action. The tree-building passes that it runs split
// cells of 4 voxels or more at the finest level and so need the transfer
// of values into new cells: a tree without such cells is left as it is, on
// others the run ends naming the pass.
template <typename Tree>
void smoothTree(const Tree& tree)
{
    using Index = typename Tree::Index;
    const RuntimeTimer timer("", "Output");
    const auto finest = static_cast<std::size_t>(tree.maxLevel);
    int largest = 0;
    // Kind 0 holds the cells that take no part and the free slots.
    for (Index c = tree.levelBegin[finest]; c < tree.levelEnd[finest]; ++c) {
        const std::uint32_t kind = tree.cellKind[c];
        for (int a = 0; a < 3 && kind != 0; ++a) {
            largest = std::max(largest, edgeExponent(tree.kindShape[kind], a));
        }
    }
    const int edge = 1 << largest;
    reportError((edge >> 1) >= 2, "The tree smoothing pass is not available yet");
}

}  // namespace tessaro::Ramix
