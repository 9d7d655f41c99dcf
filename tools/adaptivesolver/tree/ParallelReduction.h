#pragma once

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
};

}  // namespace tessaro::Ramix
