#include "tools/adaptivesolver/tree/ParallelReduction.h"

namespace tessaro::Ramix {

void ParallelReduction::toMidpointPositions()
{
    for (double& v : values) {
        v = 1.0 - v;
    }
    double total = 0.0;
    for (const double w : values) {
        total += w;
    }
    // From the last layer down, so that each sum still reads weights; the
    // order of the sums is kept, K^2 work for K layers.
    for (std::size_t k = values.size(); k-- > 0;) {
        double below = 0.0;
        for (std::size_t j = k + 1; j-- > 0;) {
            below += values[j];
        }
        values[k] = (below - 0.5 * values[k]) / total;
    }
}

}  // namespace tessaro::Ramix
