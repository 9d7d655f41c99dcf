#pragma once

#include "gui/plots/GraphWidget.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace tessaro {

// Appends (xs[i], ys[i]) for every i below the shorter length, so lists of
// different lengths are cut and never read past an end.
void appendCurvePoints(GraphWidget::Curve& points, const std::vector<double>& xs, const std::vector<double>& ys);
GraphWidget::Curve makeCurvePoints(const std::vector<double>& xs, const std::vector<double>& ys);

// Extremes over count values, one partial extreme per thread. An empty
// input gives the start value: -max double for the maximum, +max double for
// the minimum. A non-empty flag text reports progress per million values.
double parallelMax(const double* values, std::size_t count, const QString& progressFlag);
double parallelMin(const double* values, std::size_t count, const QString& progressFlag);

}  // namespace tessaro
