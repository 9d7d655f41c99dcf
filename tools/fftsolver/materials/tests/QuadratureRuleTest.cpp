/*
 * Checks QuadratureRule on the unit cube, where the weights sum to 1. Small rules are compared
 * with known nodes and weights, larger ones with the exact integrals of monomials, so a wrong node
 * or weight shows without a stored table. Rules built from an order and rules built from four
 * lists must keep pointCount, the coordinates and the weights in step. Failing inputs are tested
 * by the error they raise.
 */
#include "tools/fftsolver/materials/QuadratureRule.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

namespace tessaro::fft {
namespace {

// Integral over the unit cube of x^a y^b z^c.
double exactMonomial(int a, int b, int c)
{
    // The integral splits by axis, and x^a gives 1/(a+1). For x z^2 that is 1/(2*1*3) = 1/6.
    return 1.0 / ((a + 1.0) * (b + 1.0) * (c + 1.0));
}

double ruleMonomial(const QuadratureRule& rule, int a, int b, int c)
{
    // With all exponents 0 each power is 1, so the sum is that of the weights.
    double sum = 0.0;
    for (std::uint64_t p = 0; p < rule.pointCount; ++p)
        sum += rule.weights[p] * std::pow(rule.x[p], a) * std::pow(rule.y[p], b)
               * std::pow(rule.z[p], c);
    return sum;
}

TEST(QuadratureRuleTest, DefaultRuleIsTheCentreAndEqualsOrderOne)
{
    const QuadratureRule centre;
    const QuadratureRule one(1);
    for (const QuadratureRule* rule : {&centre, &one}) {
        ASSERT_EQ(rule->pointCount, 1u);
        EXPECT_EQ(rule->x, std::vector<double>{0.5});
        EXPECT_EQ(rule->y, std::vector<double>{0.5});
        EXPECT_EQ(rule->z, std::vector<double>{0.5});
        EXPECT_EQ(rule->weights, std::vector<double>{1.0});
    }
}

TEST(QuadratureRuleTest, PointAndWeightReadOnePointOfTheLists)
{
    // All eight values differ, so a mixed-up coordinate list or point index changes the answer.
    const QuadratureRule rule({0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.25, 0.75});
    double p[3] = {};
    rule.point(1, p);
    EXPECT_EQ(p[0], 0.2);
    EXPECT_EQ(p[1], 0.4);
    EXPECT_EQ(p[2], 0.6);
    EXPECT_EQ(rule.weight(0), 0.25);
    EXPECT_EQ(rule.weight(1), 0.75);
}

TEST(QuadratureRuleTest, OrderZeroIsEmpty)
{
    const QuadratureRule rule(0);
    EXPECT_EQ(rule.pointCount, 0u);
    EXPECT_TRUE(rule.x.empty());
    EXPECT_TRUE(rule.weights.empty());
}

TEST(QuadratureRuleTest, OrderWhoseCubeOverflowsIsAnAllocationError)
{
    // The cube of 2^22 is 2^66, which wraps to 0 in 64 bits. Without an overflow check the order
    // would look like the empty rule of order zero.
    EXPECT_THROW(QuadratureRule(std::uint64_t{1} << 22), std::bad_alloc);
}

TEST(QuadratureRuleTest, KnownNodesOfOrdersTwoAndThree)
{
    // The two-point Gauss nodes -1/sqrt(3) and 1/sqrt(3) on [-1, 1] move to [0, 1] by (1 + t)/2,
    // giving about 0.2113 and 0.7887.
    const double a = (1.0 - 1.0 / std::sqrt(3.0)) / 2.0;
    const double b = (1.0 + 1.0 / std::sqrt(3.0)) / 2.0;
    const QuadratureRule two(2);
    ASSERT_EQ(two.pointCount, 8u);
    // Each row is a point index and its x, y, z. Index 1 moves x and index 2 moves y, so x runs
    // fastest; 7 = 1 + 2 + 4 has all three at the upper node.
    const double expected[4][4] = {{0, a, a, a}, {1, b, a, a}, {2, a, b, a}, {7, b, b, b}};
    for (const auto& row : expected) {
        const auto p = static_cast<std::size_t>(row[0]);
        EXPECT_NEAR(two.x[p], row[1], 1e-15) << p;
        EXPECT_NEAR(two.y[p], row[2], 1e-15) << p;
        EXPECT_NEAR(two.z[p], row[3], 1e-15) << p;
    }
    for (double w : two.weights)
        EXPECT_NEAR(w, 0.125, 1e-15);

    std::vector<double> t;
    std::vector<double> v;
    gaussLegendreUnitInterval(3, t, v);
    // Half the node sqrt(3/5) of [-1, 1]; the weights 5/9, 8/9, 5/9 are halved too, so they sum to
    // 1.
    const double r = std::sqrt(3.0 / 5.0) / 2.0;
    EXPECT_NEAR(t[0], 0.5 - r, 1e-15);
    EXPECT_EQ(t[1], 0.5);
    EXPECT_NEAR(t[2], 0.5 + r, 1e-15);
    EXPECT_NEAR(v[0], 5.0 / 18.0, 1e-15);
    EXPECT_NEAR(v[1], 8.0 / 18.0, 1e-15);
    EXPECT_NEAR(v[2], 5.0 / 18.0, 1e-15);
}

// Orders past the classic table (6, 9, 20) get real nodes too, not n^3
// copies of the centre.
TEST(QuadratureRuleTest, WeightsSumToOneAndPolynomialsUpToTheDegreeIntegrateExactly)
{
    for (std::uint64_t n : {1u, 2u, 3u, 4u, 5u, 6u, 9u, 20u}) {
        const QuadratureRule rule(n);
        ASSERT_EQ(rule.pointCount, n * n * n);
        ASSERT_EQ(rule.x.size(), rule.pointCount);
        double sum = 0.0;
        for (std::uint64_t p = 0; p < rule.pointCount; ++p) {
            sum += rule.weights[p];
            EXPECT_GT(rule.weights[p], 0.0);
            EXPECT_GT(rule.x[p], 0.0);
            EXPECT_LT(rule.x[p], 1.0);
        }
        EXPECT_NEAR(sum, 1.0, 1e-13) << n;
        // An n-point Gauss rule is exact up to degree 2n - 1 in each variable separately: for n =
        // 2, even x^3 y^3 z^3.
        const int degree = static_cast<int>(2 * n - 1);
        for (int a : {0, degree / 2, degree})
            for (int b : {0, 1, degree})
                for (int c : {0, degree - 1 < 0 ? 0 : degree - 1, degree})
                    EXPECT_NEAR(ruleMonomial(rule, a, b, c), exactMonomial(a, b, c), 1e-13)
                        << "n " << n << " x^" << a << " y^" << b << " z^" << c;
        // One degree more is no longer exact: the rule has exactly its degree
        // (for large n that error sinks below rounding).
        const double beyond
            = ruleMonomial(rule, degree + 1, 0, 0) - exactMonomial(degree + 1, 0, 0);
        // For n = 2, x^4 gives 7/36 instead of 1/5, an error of 1/180. At n = 9 it is still about
        // 2e-11, but at n = 20 about 1e-24, which doubles cannot show.
        if (n <= 9) {
            EXPECT_GT(std::fabs(beyond), 1e-12) << n;
        }
    }
}

TEST(QuadratureRuleTest, ListRuleCopiesItsPointsAndSwapExchanges)
{
    QuadratureRule list({0.1, 0.9}, {0.2, 0.8}, {0.3, 0.7}, {0.25, 0.75});
    EXPECT_EQ(list.pointCount, 2u);
    EXPECT_EQ(list.z, (std::vector<double>{0.3, 0.7}));
    QuadratureRule centre;
    list.swap(centre);
    EXPECT_EQ(list.pointCount, 1u);
    EXPECT_EQ(list.x, std::vector<double>{0.5});
    EXPECT_EQ(centre.pointCount, 2u);
    EXPECT_EQ(centre.weights, (std::vector<double>{0.25, 0.75}));
    QuadratureRule copy;
    // The target already holds the one-point centre, so assignment has to replace the old lists
    // and count.
    copy = centre;
    EXPECT_EQ(copy.pointCount, 2u);
    EXPECT_EQ(copy.y, (std::vector<double>{0.2, 0.8}));
}

TEST(QuadratureRuleTest, ListsOfUnequalLengthAreFatal)
{
    const std::vector<double> two{0.1, 0.9};
    const std::vector<double> one{0.5};
    // Each pass shortens one list: 2 gives z one value and the others two.
    for (int shortList = 0; shortList < 4; ++shortList) {
        try {
            QuadratureRule(shortList == 0 ? one : two, shortList == 1 ? one : two,
                           shortList == 2 ? one : two, shortList == 3 ? one : two);
            ADD_FAILURE() << "accepted short list " << shortList;
        } catch (const FatalInputError& e) {
            EXPECT_EQ(e.exitCode(), 1);
            EXPECT_NE(std::string(e.what()).find(
                          "For the quadrature points, the same number of values has to be "
                          "provided for each coordinate and the weights"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
