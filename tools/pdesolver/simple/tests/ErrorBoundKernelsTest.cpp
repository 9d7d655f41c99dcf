#include "tools/pdesolver/simple/ErrorBoundKernels.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver {
namespace {

TEST(ErrorBoundKernels, DividedDifferencesOfAQuadraticAreItsDerivatives)
{
    // y = x^2: slopes at the midpoints are 2x, the change of slope is 2.
    const double x[4] = {0.0, 1.0, 3.0, 6.0};
    const double y[4] = {0.0, 1.0, 9.0, 36.0};
    const auto first = dividedDifference(x, y, 1, 1);
    EXPECT_DOUBLE_EQ(first.first, 2.0);
    EXPECT_DOUBLE_EQ(first.second, 4.0);
    const auto second = dividedDifference(x, y, 2, 0);
    EXPECT_DOUBLE_EQ(second.first, 1.25);
    EXPECT_DOUBLE_EQ(second.second, 2.0);
    EXPECT_DOUBLE_EQ(dividedDifference(x, y, 3, 0).second, 0.0);
}

TEST(ErrorBoundKernels, HistoryDepthExtendsOnlyWithAnOrder)
{
    ErrorBoundLists c;
    c.window = 2;
    c.lists.resize(40);
    c.lists[4] = {9.0, 8.0, 7.0, 6.0, 5.0, 1.0}; // row 1 samples
    c.lists[31 + 1 + 4] = {4.5};                 // threshold 1 - 4.5 = -3.5 for order 1
    EXPECT_EQ(historyDepth(c, 1, 0), 3u);
    EXPECT_EQ(historyDepth(c, 1, 1), 6u);
    c.lists[31 + 1 + 4] = {-3.5}; // threshold 4.5: the older samples 7, 8, 9 lie above it
    EXPECT_EQ(historyDepth(c, 1, 1), 6u);
    c.lists[31 + 1 + 4] = {-6.5}; // threshold 7.5: samples 5, 6, 7 are not above it
    EXPECT_EQ(historyDepth(c, 1, 1), 3u);
    c.lists[4] = {2.0};
    EXPECT_EQ(historyDepth(c, 1, 0), 1u);
}

TEST(ErrorBoundKernels, LaggedSamplesExtrapolateShortLists)
{
    ErrorBoundLists c;
    c.lag = 2;
    c.abscissaStep = 5;
    c.lists.resize(40);
    // Row 0, list 3: abscissae in list 3, values of group 0 in list 7.
    c.lists[3] = {10.0, 20.0, 30.0};
    c.lists[7] = {4.0, 5.0};
    const auto s = laggedSamples(c, 0, 3, 0);
    EXPECT_DOUBLE_EQ(s[0], 30.0);
    EXPECT_DOUBLE_EQ(s[1], 10.0);
    EXPECT_DOUBLE_EQ(s[2], -10.0);
    EXPECT_DOUBLE_EQ(s[3], -30.0);
    EXPECT_DOUBLE_EQ(s[4], 5.0);
    EXPECT_DOUBLE_EQ(s[5], 5.0);
    EXPECT_DOUBLE_EQ(s[6], 5.0);
    EXPECT_DOUBLE_EQ(s[7], 5.0);
    c.lists[3].clear();
    EXPECT_DOUBLE_EQ(laggedSamples(c, 0, 3, 0)[0], -10.0);
}

TEST(ErrorBoundKernels, MaxRelativeDeviationScansTheRecentSamples)
{
    ErrorBoundLists c;
    c.window = 1;
    c.scaleFloor = 0.5;
    c.lists.resize(64);
    c.lists[0] = {1.0, 2.0};         // row 0 samples
    EXPECT_EQ(maxRelativeDeviation(c, 0).order, 0);
    c.lists[27 + 2] = {3.0};         // order 2 test list ends above the newest sample
    c.lists[20 + 2] = {4.0};         // reference m of pass 0
    c.lists[4] = {3.0, 5.0, 2.0};    // scanned samples, newest last
    const DeviationRecord d = maxRelativeDeviation(c, 0);
    EXPECT_EQ(d.order, 2);
    // One pass over historyDepth = 2 samples, 2 and 5; the scale is the
    // larger of the floor and |last of list 22| = 4 of the current row.
    EXPECT_DOUBLE_EQ(d.toScale, 2.0 / 4.0);
    EXPECT_DOUBLE_EQ(d.toReference, 2.0 / 4.0);
}

} // namespace
} // namespace tessaro::pdesolver
