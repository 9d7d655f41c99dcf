#pragma once

#include <cstdint>

namespace tessaro::pdesolver {

class FieldInfo;

// Progress of an iterative solve for the launcher's chart: the percentage is
// the largest of the enabled terms 100*ln(change)/ln(tolerance),
// 100*iteration/maxIterations and 100*elapsed/maxTime, each truncated, a
// non-finite or out-of-range term counting as 0, limited to 0...100. Prints
// "###PROGRESS### %d %le %le" (percentage, iteration, value) and appends the
// point (iteration, value) to the chart.
void reportSolverProgress(FieldInfo& chart, double change, double tolerance, double elapsed,
                          double maxTime, std::int32_t iteration, std::int32_t maxIterations,
                          bool useTolerance, bool useMaxIterations, bool useMaxTime, double value);

// The same with a first term 100*ln(residual)/ln(errorBound) when useCriteria.
void reportSolverProgressWithCriteria(FieldInfo& chart, double residual, double errorBound,
                                      double change, double tolerance, double elapsed,
                                      double maxTime, std::int32_t iteration,
                                      std::int32_t maxIterations, bool useCriteria,
                                      bool useTolerance, bool useMaxIterations, bool useMaxTime,
                                      double value);

} // namespace tessaro::pdesolver
