#pragma once

#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The outflow sums of the outlet faces: per block slot and sweep parity a
// flux sum and a minimum, written only by the tasks of that block; per
// parity the reduced total and minimum that the next sweep's outflow faces
// read. One sweep accumulates into parity p while the faces read 1 - p, so
// no task waits for the reduction of its own sweep.
class OutflowStatistics {
public:
    OutflowStatistics(std::uint64_t blocks, double area)
        : sums_(blocks, {0.0, 0.0})
        , minima_(blocks, {0.0, 0.0})
        , area_(area)
    {
    }

    // Adds value times weight to the block's sum of the sweep's parity and
    // keeps the smallest value (a NaN never replaces the minimum).
    void accumulate(std::uint64_t block, std::uint64_t sweep, double value, double weight)
    {
        const std::size_t b = sweep & 1u;
        sums_[block][b] += value * weight;
        if (value < minima_[block][b]) {
            minima_[block][b] = value;
        }
    }

    double reducedMinimum(std::uint64_t parity) const { return minimum_[parity & 1u]; }
    double reducedTotal(std::uint64_t parity) const { return total_[parity & 1u]; }
    double blockSum(std::uint64_t block, std::uint64_t parity) const { return sums_[block][parity & 1u]; }
    double blockMinimum(std::uint64_t block, std::uint64_t parity) const { return minima_[block][parity & 1u]; }
    double area() const { return area_; }

private:
    friend struct ParallelReduction;

    std::vector<std::array<double, 2>> sums_;
    std::vector<std::array<double, 2>> minima_;
    std::array<double, 2> total_{};
    std::array<double, 2> minimum_{};
    double area_;
};

// Reduces the sweep's parity: Q = the sum over the blocks / the area,
// m = the smallest minimum; stores m and Q - m and clears the parity's
// block entries.
template <typename Statistics>
void ParallelReduction::finishMeanMinusMinimum(Statistics& statistics, std::uint64_t parity)
{
    const std::size_t b = parity & 1u;
    double sum = 0.0;
    double m = 0.0;
    bool first = true;
    for (std::size_t k = 0; k < statistics.sums_.size(); ++k) {
        sum += statistics.sums_[k][b];
        if (first || statistics.minima_[k][b] < m) {
            m = statistics.minima_[k][b];
            first = false;
        }
        statistics.sums_[k][b] = 0.0;
        statistics.minima_[k][b] = 0.0;
    }
    statistics.minimum_[b] = m;
    statistics.total_[b] = sum / statistics.area_ - m;
}

inline void accumulateFaceTerm(OutflowStatistics& statistics, std::uint64_t block, std::uint64_t sweep, double value,
                               double weight)
{
    statistics.accumulate(block, sweep, value, weight);
}

// What the driver hands to every gather: the interpolation table for
// neighbours of another size, and the outflow sums (null without an
// outflow face).
struct TermsHolder {
    const InterpolationTable* interpolation = nullptr;
    OutflowStatistics* outflow = nullptr;
};

}  // namespace tessaro::Ramix
