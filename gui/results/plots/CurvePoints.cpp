/*
 * Pairs x and y lists into plot curves and finds the largest or smallest value of an array with
 * several threads. Both extremes share one template that differs only in start value and
 * comparison. Each thread scans its part into a local value and merges it once at the end. Without
 * OpenMP the same loop runs in a single thread.
 */
#include "gui/results/plots/CurvePoints.h"

#include "core/TSUtilityLib/ProgressScope.h"

#include <memory>

#include <algorithm>
#include <cstdint>
#include <limits>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace tessaro {

void appendCurvePoints(GraphWidget::Curve& points, const std::vector<double>& xs, const std::vector<double>& ys)
{
    const std::size_t n = std::min(xs.size(), ys.size());
    // Counts the points already present, so appending needs at most one new allocation.
    points.reserve(points.size() + n);
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({xs[i], ys[i]});
}

GraphWidget::Curve makeCurvePoints(const std::vector<double>& xs, const std::vector<double>& ys)
{
    GraphWidget::Curve points;
    appendCurvePoints(points, xs, ys);
    return points;
}

namespace {

constexpr std::int64_t kProgressStep = 1000000;

template <typename Better>
double parallelExtreme(const double* values, std::size_t count, const QString& progressFlag, double start,
                       const char* title, Better better)
{
    const bool progress = !progressFlag.isEmpty();
    const auto n = static_cast<std::int64_t>(count);
    std::unique_ptr<ProgressScope> level;
    // The whole-number division gives 2 as the range for 2,500,000 values.
    if (progress)
        level = std::make_unique<ProgressScope>(QString::fromLatin1(title), n / kProgressStep);
    double result = start;
#pragma omp parallel
    {
        double local = start;
        bool first = true;
#ifdef _OPENMP
        // Without OpenMP the flag stays true, as the only thread may report.
        first = omp_get_thread_num() == 0;
#endif
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < n; ++i) {
            // A comparison with NaN is false, so NaN values are passed over.
            if (better(values[i], local))
                local = values[i];
            // Only the first thread touches the progress object.
            if (progress && first && i % kProgressStep == 0)
                ProgressData::instance().setValue(i / kProgressStep);
        }
#pragma omp critical(tessaro_parallel_extreme)
        // The result is shared, so threads merge one at a time. A thread without values brings the
        // start value, which changes nothing.
        if (better(local, result))
            result = local;
    }
    return result;
}

}  // namespace

double parallelMax(const double* values, std::size_t count, const QString& progressFlag)
{
    // numeric_limits::min() would be the smallest positive double and hide the maximum of a field
    // with only negative values.
    return parallelExtreme(values, count, progressFlag, -std::numeric_limits<double>::max(), "Analyzing Volume Field",
                           [](double a, double b) { return a > b; });
}

double parallelMin(const double* values, std::size_t count, const QString& progressFlag)
{
    return parallelExtreme(values, count, progressFlag, std::numeric_limits<double>::max(), "Analizing Volume Field",
                           [](double a, double b) { return a < b; });
}

}  // namespace tessaro
