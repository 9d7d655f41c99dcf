#pragma once

#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// A plan that carries one count and one slot per partition beside its
// graph, both zero when made. The builder's tasks read the count and write
// only their own block's slot; the user sets the count before a run and
// combines the slots on the calling thread after it. Destruction frees the
// slots before the plan's own arrays and graph.
template <typename Tree>
class ArraySweep : public ParallelSweep<Tree> {
public:
    ArraySweep(Tree& tree, std::uint64_t passes)
        : ParallelSweep<Tree>(tree, passes)
        , partitionValues(tree.blockCount(), 0.0)
    {
    }

    std::uint64_t value = 0;
    std::vector<double> partitionValues;
};

}  // namespace tessaro::Ramix
