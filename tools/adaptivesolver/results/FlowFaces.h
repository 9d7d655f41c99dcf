#pragma once

#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The inlet and outlet layers of the block grid along the flow axis: the
// blocks of the first and of the last layer (x fastest within a layer, as
// block numbers of the grid), one value slot per block of each layer, and
// one slot per block of the grid, for the flow quantities of the result
// stage. Each block's task writes only its own slots.
struct FlowFaces {
    FlowFaces(const Box& blockGrid, std::uint64_t flowAxis)
        : axis(static_cast<int>(flowAxis))
    {
        assertFailed(flowAxis > 2, "Flow direction");
        const int a = axis;
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        const auto number = [&](int i, int j, int k) {
            int p[3];
            p[a] = i;
            p[b] = j;
            p[c] = k;
            return static_cast<std::uint64_t>(
                ((p[2] - blockGrid.lower[2]) * static_cast<std::int64_t>(blockGrid.extent(1)) + (p[1] - blockGrid.lower[1])) *
                    blockGrid.extent(0) +
                (p[0] - blockGrid.lower[0]));
        };
        for (int k = blockGrid.lower[c]; k < blockGrid.upper[c]; ++k) {
            for (int j = blockGrid.lower[b]; j < blockGrid.upper[b]; ++j) {
                inletBlocks.push_back(number(blockGrid.lower[a], j, k));
                outletBlocks.push_back(number(blockGrid.upper[a] - 1, j, k));
            }
        }
        // Within a layer the blocks go x fastest.
        std::sort(inletBlocks.begin(), inletBlocks.end());
        std::sort(outletBlocks.begin(), outletBlocks.end());
        inletValues.assign(inletBlocks.size(), 0.0);
        outletValues.assign(outletBlocks.size(), 0.0);
        blockValues.assign(static_cast<std::size_t>(blockGrid.volume()), 0.0);
    }

    int axis = 0;
    std::vector<std::uint64_t> inletBlocks;
    std::vector<std::uint64_t> outletBlocks;
    std::vector<double> inletValues;
    std::vector<double> outletValues;
    std::vector<double> blockValues;
};

}  // namespace tessaro::Ramix
