#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro::pdesolver {

// The numbered lists and scalars of the error-bound estimate that its
// kernels read. List 4 r holds the samples of row r; the other lists are
// addressed by the formulas of each kernel. A list beyond the table is empty.
struct ErrorBoundLists
{
    std::vector<std::vector<double>> lists;
    double scaleFloor = 0.0;
    std::uint64_t currentRow = 0;
    std::uint64_t abscissaStep = 1;
    std::uint64_t lag = 1;
    std::uint64_t window = 1;

    const std::vector<double>& list(std::uint64_t index) const;
};

struct DeviationRecord
{
    double toScale = 0.0;
    double toReference = 0.0;
    int order = 0;
};

// How many recent samples of row r belong to the current stretch: at least
// min(N, window + 1); for order k > 0 it extends while older samples lie above
// last(samples) - last(companion list 31 + k + 4 r).
std::uint64_t historyDepth(const ErrorBoundLists& c, std::uint64_t row, int order);

// The largest deviation of the recent samples of list 16 r + 4 from the
// reference of each pass, relative to the scale and to the reference.
DeviationRecord maxRelativeDeviation(const ErrorBoundLists& c, std::uint64_t row);

// Four abscissae and four values, each `lag` entries apart from the newest,
// extended linearly where the lists are too short: x0..x3, y0..y3.
std::array<double, 8> laggedSamples(const ErrorBoundLists& c, std::uint64_t row, std::uint64_t list,
                                    std::uint64_t group);

// Divided difference of level n from sample i: (midpoint, quotient).
std::pair<double, double> dividedDifference(const double* x, const double* y, int level, int start);

} // namespace tessaro::pdesolver
