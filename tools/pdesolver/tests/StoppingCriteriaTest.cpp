#include "tools/pdesolver/StoppingCriteria.h"

#include "tools/pdesolver/SettingsNode.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro::pdesolver {
namespace {

TEST(StoppingCriteriaTest, SettingsTextOfTheErrorBoundCriterion)
{
    const SettingsNode root(QString(), "<use_tolerance>false</use_tolerance><use_error>true</use_error>"
                                       "<error>0.002</error><delta>50</delta><checks>100</checks>"
                                       "<cooldown>100</cooldown><step>1</step><name>Permeability</name>"
                                       "<reference>1e-12</reference>");
    testing::LogCapture log;
    const StoppingCriteria criteria(root);
    EXPECT_EQ(log.take(), ""); // not verbose: no chart captions
    EXPECT_FALSE(criteria.useTolerance());
    EXPECT_TRUE(criteria.useError());
    EXPECT_DOUBLE_EQ(criteria.getErrorBound(), 0.002);
    EXPECT_EQ(criteria.delta(), 50u);
    EXPECT_EQ(criteria.checks(), 100u);
    EXPECT_EQ(criteria.cooldown(), 100u);
    EXPECT_EQ(criteria.name(), "Permeability");
    EXPECT_DOUBLE_EQ(criteria.reference(), 1e-12);
    EXPECT_DOUBLE_EQ(criteria.getTolerance(), 1e-4); // default
    EXPECT_EQ(criteria.levelValues(1).size(), 50u);
}

TEST(StoppingCriteriaTest, DefaultsAndChartCaptions)
{
    const SettingsNode root(QString(), "<verbose>true</verbose><name>Flux</name><unit>W</unit>");
    testing::LogCapture log;
    const StoppingCriteria criteria(root);
    EXPECT_EQ(log.take(), "###PROGRESS### xCaption Iterations\n###PROGRESS### yCaption Flux [W]\n");
    EXPECT_TRUE(criteria.useTolerance());
    EXPECT_FALSE(criteria.useError());
    EXPECT_EQ(criteria.delta(), 1u);
    EXPECT_EQ(criteria.checks(), 2u);
    EXPECT_EQ(criteria.cooldown(), 3u);
    EXPECT_DOUBLE_EQ(criteria.getErrorBound(), 0.01);
}

StoppingCriteria monitor(const QString& settings)
{
    return StoppingCriteria(SettingsNode(QString(), settings));
}

TEST(StoppingCriteriaTest, EstimatesAreOneUntilTheWindowsOfTheFlowDriverAreFull)
{
    StoppingCriteria criteria = monitor("<use_tolerance>false</use_tolerance><use_error>true</use_error>"
                                        "<delta>50</delta><checks>100</checks><cooldown>100</cooldown>");
    criteria.recordCheck(0);
    for (int i = 0; i < 101; ++i)
        criteria.update(1.0 + std::exp(-0.05 * i), 1.0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(criteria.changeEstimates()[std::size_t(i)], 1.0) << i;
        EXPECT_EQ(criteria.errorEstimates()[std::size_t(i)], 1.0) << i;
    }
    // The 101st is measured (not necessarily below 1 this early).
    EXPECT_LT(criteria.changeEstimates().back(), 1.0);
    EXPECT_NE(criteria.lastResidual(), 1.0);
}

// y = A + B q^x: the kind-0 extrapolation is Aitken's limit A, the kind-1 one
// A + B q^n / 2; the error is the oldest of the checks + 1 newest values
// against A, the change that value against the newest.
TEST(StoppingCriteriaTest, MonotoneApproachIsMeasuredAgainstTheLimitsOfLevelZero)
{
    const double a = 2.0, b = 1e-3, q = 0.8;
    StoppingCriteria criteria = monitor("<delta>1</delta><checks>4</checks><cooldown>4</cooldown>");
    const int n = 29;
    for (int x = 0; x <= n; ++x)
        criteria.update(a + b * std::pow(q, x), 1.0);
    EXPECT_EQ(criteria.levelSteps(1).size(), 1u); // no inflection point
    EXPECT_EQ(criteria.settledLevel(), 0);
    EXPECT_NEAR(criteria.estimates(0, 0).back(), a, 1e-14);
    EXPECT_NEAR(criteria.estimates(1, 0).back(), a + 0.5 * b * std::pow(q, n), 1e-14);
    const double newest = a + b * std::pow(q, n);
    const double oldest = a + b * std::pow(q, n - 4);
    EXPECT_NEAR(criteria.errorEstimates().back(), (oldest - a) / a, 1e-12);
    EXPECT_NEAR(criteria.changeEstimates().back(), (oldest - newest) / newest, 1e-12);

    // Polynomials: kind 0 stops at the newest value when the curvature is 0,
    // kind 1 when the third difference is.
    struct Case
    {
        const char* name;
        double (*f)(double);
        bool kind0IsNewest;
    };
    const Case cases[] = {{"linear", [](double x) { return 3.0 + 2.0 * x; }, true},
                          {"quadratic", [](double x) { return 1.0 + x * x; }, false}};
    for (const Case& c : cases) {
        StoppingCriteria poly = monitor("<delta>2</delta>");
        for (int x = 0; x < 12; ++x)
            poly.update(c.f(x), 1.0);
        EXPECT_DOUBLE_EQ(poly.estimates(1, 0).back(), c.f(11)) << c.name;
        if (c.kind0IsNewest)
            EXPECT_DOUBLE_EQ(poly.estimates(0, 0).back(), c.f(11)) << c.name;
        else
            EXPECT_GT(poly.estimates(0, 0).back(), c.f(11)) << c.name;
    }
}

// A sine of period 20 has its inflection points 10 steps apart; once level 1
// holds 3 delta + 1 entries the period is found and level 1 counts as settled
// for three periods from the step of the detection.
TEST(StoppingCriteriaTest, SteadyOscillationSettlesLevelOne)
{
    StoppingCriteria criteria = monitor("<delta>1</delta>");
    int detectedAt = -1;
    for (int x = 0; x < 60 && detectedAt < 0; ++x) {
        const bool before = criteria.validUntil(0).empty();
        criteria.update(1.0 + 0.1 * std::sin(2.0 * std::numbers::pi * x / 20.0), 1.0);
        if (before && !criteria.validUntil(0).empty())
            detectedAt = x;
        else
            EXPECT_LT(criteria.levelSteps(1).size(), 4u) << x;
    }
    ASSERT_GE(detectedAt, 0);
    EXPECT_EQ(criteria.levelSteps(1).size(), 4u);
    ASSERT_EQ(criteria.periods(0).size(), 1u);
    EXPECT_NEAR(criteria.periods(0).front(), 10.0, 1e-9);
    EXPECT_NEAR(criteria.validUntil(0).front(), 3.0 * criteria.periods(0).front() + detectedAt, 1e-12);
    EXPECT_EQ(criteria.settledLevel(), 1);
}

TEST(StoppingCriteriaTest, DecisionsFollowTheEnabledCriteriaAndTheCheckMarks)
{
    EXPECT_TRUE(monitor("<use_tolerance>false</use_tolerance>").isReached());

    // The step limit compares the step position, which starts at 0.
    StoppingCriteria steps = monitor("<use_tolerance>false</use_tolerance><use_iterations>true</use_iterations>"
                                     "<iterations>3</iterations>");
    for (int i = 0; i < 3; ++i) {
        steps.update(1.0, 1.0);
        EXPECT_FALSE(steps.isReached()) << i;
    }
    steps.update(1.0, 1.0);
    EXPECT_TRUE(steps.isReached());

    // A change bound of 1 holds from the first update; the gate opens with
    // the second check mark, which also restarts the windows.
    StoppingCriteria gated = monitor("<tolerance>1</tolerance><refinements>1</refinements>");
    gated.recordCheck(0);
    for (int i = 0; i < 10; ++i)
        gated.update(1.0 + 1.0 / (i + 1), 1.0);
    EXPECT_FALSE(gated.isReached());
    EXPECT_EQ(gated.lastCheckIndex(), 0u);
    EXPECT_LT(gated.changeEstimates().back(), 1.0);
    gated.recordCheck(100);
    EXPECT_EQ(gated.lastCheckIndex(), 9u);
    EXPECT_TRUE(gated.isReached());
    for (int i = 10; i < 13; ++i)
        gated.update(1.0 + 1.0 / (i + 1), 1.0);
    // n = 10 and 11 lie below cooldown 3 + 9 entries.
    EXPECT_EQ(gated.changeEstimates()[10], 1.0);
    EXPECT_EQ(gated.changeEstimates()[11], 1.0);
    EXPECT_LT(gated.changeEstimates()[12], 1.0);
}

} // namespace
} // namespace tessaro::pdesolver
