/*
 * Derives from numbered sample lists how far back a row's history counts, how much it scatters and
 * how steeply it changes. The order found by rowOrder selects the lists maxRelativeDeviation
 * compares, and historyDepth bounds its scan. laggedSamples lays out abscissae and values in the
 * form dividedDifference takes.
 */
#include "tools/pdesolver/simple/ErrorBoundKernels.h"

#include <algorithm>
#include <cmath>

namespace tessaro::pdesolver {

namespace {

// list() returns a reference, so an index beyond the table needs an object that outlives the call.
const std::vector<double> kEmpty;

// last(L); 0 for an empty list.
double lastOf(const std::vector<double>& list)
{
    return list.empty() ? 0.0 : list.back();
}

// The order of row r: the highest k of 3, 2, 1 whose list 27 + k + 4 r ends
// above the row's newest sample.
int rowOrder(const ErrorBoundLists& c, std::uint64_t row)
{
    const std::vector<double>& samples = c.list(4 * row);
    // For row 0 with newest sample 40, list 30 ending at 35 and list 29 at 42, the order is 2; an
    // empty list is passed over.
    for (int k = 3; k >= 1; --k) {
        const std::vector<double>& test = c.list(27 + static_cast<std::uint64_t>(k) + 4 * row);
        if (!test.empty() && !samples.empty() && test.back() > samples.back())
            return k;
    }
    return 0;
}

} // namespace

const std::vector<double>& ErrorBoundLists::list(std::uint64_t index) const
{
    return index < lists.size() ? lists[index] : kEmpty;
}

std::uint64_t historyDepth(const ErrorBoundLists& c, std::uint64_t row, int order)
{
    const std::vector<double>& L = c.list(4 * row);
    const std::uint64_t N = L.size();
    std::uint64_t depth = std::min<std::uint64_t>(N, c.window + 1);
    if (order == 0)
        return depth;
    const double threshold = lastOf(L) - lastOf(c.list(31 + static_cast<std::uint64_t>(order) + 4 * row));
    // With window 2, samples 1 to 10 and a companion value of 5, the threshold is 5: the depth
    // starts at 3, takes in samples 7 and 6, and stops at 5.
    while (depth < N && L[N - 1 - depth] > threshold)
        ++depth;
    return depth;
}

DeviationRecord maxRelativeDeviation(const ErrorBoundLists& c, std::uint64_t row)
{
    DeviationRecord result;
    const int k = rowOrder(c, row);
    if (k == 0)
        return result;
    result.order = k;
    const std::uint64_t uk = static_cast<std::uint64_t>(k);
    // Order 1 takes a second pass whose reference lies four lists on: for row 0, lists 21 and 25.
    const int passes = k < 2 ? 2 : 1;
    const std::uint64_t t = c.currentRow;
    const std::uint64_t kt = static_cast<std::uint64_t>(rowOrder(c, t));
    const std::vector<double>& scanned = c.list(16 * row + 4);
    for (std::uint64_t j = 0; j < static_cast<std::uint64_t>(passes); ++j) {
        const double m = lastOf(c.list(20 + uk + 8 * row + 4 * j));
        const double scale = std::max(std::fabs(c.scaleFloor), std::fabs(lastOf(c.list(20 + kt + 4 * (j + 2 * t)))));
        // The depth is counted on list 4 r but the scan runs over list 16 r + 4, hence the clip to
        // that list's size.
        const std::uint64_t D = std::min<std::uint64_t>(historyDepth(c, row, k), scanned.size());
        for (std::uint64_t e = 0; e < D; ++e) {
            const double G = scanned[scanned.size() - 1 - e];
            result.toScale = std::max(result.toScale, std::fabs(m - G) / scale);
            result.toReference = std::max(result.toReference, std::fabs(m - G) / m);
        }
    }
    return result;
}

std::array<double, 8> laggedSamples(const ErrorBoundLists& c, std::uint64_t row, std::uint64_t list,
                                    std::uint64_t group)
{
    const std::vector<double>& S = c.list(list + 4 * row);
    const std::vector<double>& V = c.list(list + 4 * (4 * row + 1 + group));
    const std::uint64_t lag = c.lag;
    const double before = -static_cast<double>(lag) * static_cast<double>(c.abscissaStep);
    std::array<double, 8> r{};
    const std::uint64_t ns = S.size();
    r[0] = ns ? S.back() : before;
    r[1] = lag < ns ? S[ns - 1 - lag] : before;
    r[2] = 2 * lag < ns ? S[ns - 1 - 2 * lag] : 2.0 * r[1] - r[0];
    r[3] = 3 * lag < ns ? S[ns - 1 - 3 * lag] : 2.0 * r[2] - r[1];
    const std::uint64_t nv = V.size();
    // An empty value list has no newest value; 0 stands in for it.
    r[4] = nv ? V.back() : 0.0;
    // With a single value the fallback repeats it, so the extension stays flat instead of
    // following a slope.
    r[5] = lag < nv ? V[nv - 1 - lag] : r[4];
    r[6] = 2 * lag < nv ? V[nv - 1 - 2 * lag] : 2.0 * r[5] - r[4];
    r[7] = 3 * lag < nv ? V[nv - 1 - 3 * lag] : 2.0 * r[6] - r[5];
    return r;
}

std::pair<double, double> dividedDifference(const double* x, const double* y, int level, int start)
{
    if (level == 0)
        return {x[start], y[start]};
    const auto A = dividedDifference(x, y, level - 1, start);
    const auto B = dividedDifference(x, y, level - 1, start + 1);
    // Each quotient sits at a midpoint: x = 0, 1, 2 with y = 0, 1, 4 gives slopes 1 and 3 at 0.5
    // and 1.5, then 2 at 1 on level 2, which is the second derivative, not half of it. Level n
    // reads samples start to start + n, so the abscissae must differ.
    return {(A.first + B.first) * 0.5, (A.second - B.second) / (A.first - B.first)};
}

} // namespace tessaro::pdesolver
