/*
 * Checks how a convergence chart is turned into settings text, how the largest relative change
 * over recent values is found, and what progress the solvers print. The first two tests fill the
 * chart by hand. In the progress tests the reporting calls append the iteration and the value to
 * the chart themselves, so these tests compare both the captured stdout line and the recorded
 * point.
 */
#include "tools/pdesolver/solvers/FieldInfo.h"

#include "core/settings/SettingsMap.h"
#include "tools/pdesolver/solvers/SolverProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tessaro::pdesolver {
namespace {

TEST(FieldInfoTest, WritesTheConvergenceLogOnlyWhenPointsWereRecorded)
{
    FieldInfo chart;
    chart.xCaption = QStringLiteral("Iterations");
    chart.yCaption = QStringLiteral("Residual");
    SettingsMap empty;
    chart.writeTo(empty);
    EXPECT_TRUE(empty.keys(true).isEmpty());

    chart.iterations = {1, 2, 3};
    chart.values = {0.5, 0.25, 1.5e-7};
    SettingsMap map;
    chart.writeTo(map);
    EXPECT_EQ(map.getString(QStringLiteral("ConvergenceNames")), QStringLiteral("Iterations,Residual"));
    EXPECT_EQ(map.getString(QStringLiteral("ConvergenceSteps")), QStringLiteral("1,2,3"));
    // The lists are compared as text, so the number format matters: 0.5 gets no trailing zeros and
    // the exponent of 1.5e-7 is written with two digits.
    EXPECT_EQ(map.getString(QStringLiteral("ConvergenceValues")), QStringLiteral("0.5,0.25,1.5e-07"));
}

TEST(FieldInfoTest, RelativeChangeLooksBackOverTheWindowAndMovesTheReference)
{
    FieldInfo chart;
    chart.values = {10.0, 12.0, 9.0, 11.0};

    // Fewer values than the window: only the current value counts.
    double reference = 10.0;
    // |10.5 - 10| / 10 = 0.05. No stored value is used, so none replaces the reference.
    EXPECT_DOUBLE_EQ(chart.maxRelativeChange(5, 10.5, 10.0, reference), 0.05);
    EXPECT_EQ(reference, 10.0);

    // Window 3 over 12, 9, 11 against d = 10 (scale 10, so e = 10): |9-10| and
    // |11-10| give 0.1, |12-10| gives 0.2; d becomes 12, the oldest of them.
    reference = 10.0;
    EXPECT_DOUBLE_EQ(chart.maxRelativeChange(3, 10.1, 10.0, reference), 0.2);
    EXPECT_EQ(reference, 12.0);

    // A separate scale: e = sqrt(|d| * |scale|) = sqrt(10 * 40) = 20.
    reference = 10.0;
    // The window holds just the last value, 11: |11 - 10| / 20 = 0.05, and 11 becomes the new
    // reference.
    EXPECT_DOUBLE_EQ(chart.maxRelativeChange(1, 10.0, 40.0, reference), 0.05);
    EXPECT_EQ(reference, 11.0);

    // A window of zero behaves like one that is too long: |13 - 10| / 10 = 0.3 comes from the
    // current value alone, and the reference stays.
    reference = 10.0;
    EXPECT_DOUBLE_EQ(chart.maxRelativeChange(0, 13.0, 10.0, reference), 0.3);
    EXPECT_EQ(reference, 10.0);
}

// One set of inputs with the percent expected from it. The terms are ln(change) / ln(tolerance),
// iteration / maxIterations and elapsed / maxTime, each switched on by its own flag.
struct ProgressCase
{
    double change, tolerance, elapsed, maxTime;
    int iteration, maxIterations;
    bool useTolerance, useIterations, useTime;
    int percent;
};

TEST(FieldInfoTest, ProgressReportsTheLargestTermWithinZeroToHundred)
{
    // A change of 0 makes ln(change) minus infinity and the term plus infinity; that must report
    // 0, not the cap of 100.
    const ProgressCase cases[] = {
        {1e-2, 1e-4, 0.0, 1.0, 5, 100, true, false, false, 50},     // two of four decades
        {1e-2, 1e-4, 0.0, 1.0, 80, 100, true, true, false, 80},     // iterations ahead
        {1e-2, 1e-4, 30.0, 40.0, 5, 100, true, true, true, 75},     // time ahead
        {1e-2, 1e-4, 0.0, 1.0, 150, 100, false, true, false, 100},  // capped
        {5.0, 1e-4, 0.0, 1.0, 5, 100, true, false, false, 0},       // negative term
        {1e-2, 1e-4, 0.0, 1.0, 5, 100, false, false, false, 0},     // nothing enabled
        {0.0, 1e-4, 0.0, 1.0, 5, 100, true, false, false, 0},       // infinite term
        {std::nan(""), 1e-4, 0.0, 1.0, 5, 100, true, false, false, 0},
    };
    for (const ProgressCase& c : cases) {
        FieldInfo chart;
        ::testing::internal::CaptureStdout();
        reportSolverProgress(chart, c.change, c.tolerance, c.elapsed, c.maxTime, c.iteration,
                             c.maxIterations, c.useTolerance, c.useIterations, c.useTime, 0.125);
        const std::string out = ::testing::internal::GetCapturedStdout();
        char expected[128];
        std::snprintf(expected, sizeof expected, "###PROGRESS### %d %le %le\n", c.percent,
                      double(c.iteration), 0.125);
        EXPECT_EQ(out, expected) << "change " << c.change << " iteration " << c.iteration;
        // ASSERT leaves the test on a mismatch, so the indexing below cannot read an empty list.
        ASSERT_EQ(chart.iterations.size(), 1u);
        EXPECT_EQ(chart.iterations[0], c.iteration);
        EXPECT_EQ(chart.values[0], 0.125);
    }
}

TEST(FieldInfoTest, ProgressWithCriteriaAddsTheErrorBoundTerm)
{
    FieldInfo chart;
    ::testing::internal::CaptureStdout();
    // ln(1e-3)/ln(1e-4) gives 75 against 50 from the change term.
    reportSolverProgressWithCriteria(chart, 1e-3, 1e-4, 1e-2, 1e-4, 0.0, 1.0, 7, 100, true, true,
                                     false, false, 2.0);
    // With the error bound switched off, ln(1e-2) / ln(1e-4) gives 50 again. The second point
    // joins the first in the same chart.
    reportSolverProgressWithCriteria(chart, 1e-3, 1e-4, 1e-2, 1e-4, 0.0, 1.0, 8, 100, false, true,
                                     false, false, 3.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "###PROGRESS### 75 7.000000e+00 2.000000e+00\n"
              "###PROGRESS### 50 8.000000e+00 3.000000e+00\n");
    EXPECT_EQ(chart.iterations, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(chart.values, (std::vector<double>{2.0, 3.0}));
}

} // namespace
} // namespace tessaro::pdesolver
