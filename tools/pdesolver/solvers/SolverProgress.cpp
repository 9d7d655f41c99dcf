/*
 * Turns the state of a running solve into one percentage for the progress display. Each enabled
 * stopping criterion yields its own percentage, and the most advanced one is shown, since any of
 * them may end the solve. Both entry functions build their terms and pass them to report, which
 * also records the point in the chart.
 */
#include "tools/pdesolver/solvers/SolverProgress.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaro::pdesolver {

namespace {

// The quotient is computed even for a disabled criterion, so a zero limit or a tolerance of 1 can
// arrive here as infinity or NaN; such a term counts as 0.
std::int32_t percentTerm(bool enabled, double quotient)
{
    if (!enabled || !std::isfinite(quotient))
        return 0;
    const double truncated = std::trunc(quotient);
    // Converting a double outside the int32 range is undefined, so the range is tested before the
    // cast.
    if (truncated < std::numeric_limits<std::int32_t>::min()
        || truncated > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(truncated);
}

void report(FieldInfo& chart, const std::int32_t* terms, int termCount, std::int32_t iteration,
            double value)
{
    std::int32_t percent = terms[0];
    for (int i = 1; i < termCount; ++i) {
        if (terms[i] > percent)
            percent = terms[i];
    }
    if (percent > 100)
        percent = 100;
    // A change above 1 with a tolerance below 1 gives a negative term.
    if (percent <= 0)
        percent = 0;
    logProgress(percent, static_cast<double>(iteration), value);
    // Both lists grow together, so equal indexes belong to the same point.
    chart.iterations.push_back(iteration);
    chart.values.push_back(value);
}

} // namespace

void reportSolverProgress(FieldInfo& chart, double change, double tolerance, double elapsed,
                          double maxTime, std::int32_t iteration, std::int32_t maxIterations,
                          bool useTolerance, bool useMaxIterations, bool useMaxTime, double value)
{
    // Logarithms make the percentage follow the digits gained: a change of 1e-3 against 1e-6 is
    // about half way. Iteration 30 of 200 gives 15.
    const std::int32_t terms[3] = {
        percentTerm(useTolerance, std::log(change) * 100.0 / std::log(tolerance)),
        percentTerm(useMaxIterations,
                    static_cast<double>(iteration) * 100.0 / static_cast<double>(maxIterations)),
        percentTerm(useMaxTime, elapsed * 100.0 / maxTime)};
    report(chart, terms, 3, iteration, value);
}

void reportSolverProgressWithCriteria(FieldInfo& chart, double residual, double errorBound,
                                      double change, double tolerance, double elapsed,
                                      double maxTime, std::int32_t iteration,
                                      std::int32_t maxIterations, bool useCriteria,
                                      bool useTolerance, bool useMaxIterations, bool useMaxTime,
                                      double value)
{
    const std::int32_t terms[4] = {
        percentTerm(useCriteria, std::log(residual) * 100.0 / std::log(errorBound)),
        percentTerm(useTolerance, std::log(change) * 100.0 / std::log(tolerance)),
        percentTerm(useMaxIterations,
                    static_cast<double>(iteration) * 100.0 / static_cast<double>(maxIterations)),
        percentTerm(useMaxTime, elapsed * 100.0 / maxTime)};
    report(chart, terms, 4, iteration, value);
}

} // namespace tessaro::pdesolver
