/*
 * Tests scalar and integer value distributions by sampling them and comparing the results with
 * closed formulas. sample reduces a run of draws to mean and variance, stepsConsumed counts the
 * random values that a call takes, and phi supplies the normal probabilities for clamped and
 * truncated cases. All draws share one random stream, so seeding comes before sampling and the
 * order of the draws matters. Other tests cover reading and writing by type, the older read mode,
 * and the messages for refused parameters.
 */
#include "generators/distributions/ValueDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

struct Moments {
    double mean = 0.0;
    double variance = 0.0;
};

// Takes a callable instead of a distribution, so the same code serves both the real and the
// integer classes. Each draw advances the shared stream.
Moments sample(const std::function<double()>& draw, int n)
{
    double s = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = draw();
        s += x;
        s2 += x * x;
    }
    Moments m;
    m.mean = s / n;
    m.variance = s2 / n - m.mean * m.mean;
    return m;
}

// Number of generator steps a call consumes: the value that follows it is
// compared with the values of a fresh stream of the same seed.
int stepsConsumed(const std::function<void()>& call)
{
    // For a call that takes two values, next is the third of the stream and the replay meets it at
    // k = 2. A result of 0 means that nothing was drawn, and -1 means more than nine steps. The
    // stream is left reseeded, so earlier seeding is lost.
    seedRandom(77, true);
    call();
    const double next = randomUnit();
    seedRandom(77, true);
    for (int k = 0; k < 10; ++k) {
        if (randomUnit() == next)
            return k;
    }
    return -1;
}

double phi(double x)
{
    // Probability that a standard normal value lies below x, for example about 0.841 for x = 1.
    // The complementary error function keeps its precision for strongly negative x.
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

TEST(ValueDistributionTest, MomentsMatchTheDistributions)
{
    // One seed serves all the samples in this test, so an added or removed draw shifts the samples
    // that come after it.
    seedRandom(1, true);
    constexpr int n = 200000;

    ValueDistribution uniform;
    uniform.setUniform(2.0, 5.0);
    Moments m = sample([&] { return uniform.draw(); }, n);
    EXPECT_NEAR(m.mean, 3.5, 0.01);
    EXPECT_NEAR(m.variance, 9.0 / 12.0, 0.01);

    ValueDistribution gauss;
    // The third parameter is the largest distance from the mean. At 1e9 clamping has no effect and
    // the plain variance 2^2 = 4 remains.
    gauss.setGaussian(10.0, 2.0, 1e9);
    m = sample([&] { return gauss.draw(); }, n);
    EXPECT_NEAR(m.mean, 10.0, 0.02);
    EXPECT_NEAR(m.variance, 4.0, 0.05);

    // Clamping at one standard deviation: E g^2 = 1 - 2(phi(1)... ) known.
    gauss.setGaussian(0.0, 1.0, 1.0);
    m = sample([&] { return gauss.draw(); }, n);
    const double pdf1 = std::exp(-0.5) / std::sqrt(2.0 * std::numbers::pi);
    const double inside = 2.0 * phi(1.0) - 1.0;
    // The first term is the integral of g^2 between -1 and 1, about 0.683 - 0.484 = 0.199. The
    // values outside are moved to -1 or 1 and each contributes 1, which adds about 0.317. The sum
    // is about 0.516.
    const double clampedVariance = (inside - 2.0 * pdf1) + (1.0 - inside);
    EXPECT_NEAR(m.mean, 0.0, 0.01);
    EXPECT_NEAR(m.variance, clampedVariance, 0.01);

    // Log-normal: the parameters are the arithmetic mean and deviation.
    ValueDistribution logNormal;
    logNormal.setLogNormal(3.0, 1.5, 0.0, 1e9);
    m = sample([&] { return logNormal.draw(); }, n);
    EXPECT_NEAR(m.mean, 3.0, 0.02);
    EXPECT_NEAR(std::sqrt(m.variance), 1.5, 0.03);
}

TEST(ValueDistributionTest, TruncatedLogNormalStaysInsideWithTheTruncatedMean)
{
    seedRandom(2, true);
    ValueDistribution d;
    d.setLogNormal(1.0, 0.5, 0.8, 1.5);
    // The setter selects the clamped type, so the truncated one has to be chosen after it.
    d.type = ValueDistribution::TruncatedLogNormal;
    double lo = 1e9;
    double hi = -1e9;
    const Moments m = sample(
        [&] {
            const double x = d.draw();
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            return x;
        },
        100000);
    EXPECT_GE(lo, 0.8);
    EXPECT_LE(hi, 1.5);
    // Shows that the samples came from ordinary draws and not from the fallback used when no value
    // inside the bounds is found.
    EXPECT_FALSE(d.drawFailed());
    // Converts the arithmetic mean 1 and deviation 0.5 to the parameters of the logarithm: s =
    // sqrt(ln 1.25), about 0.472, and mu = ln 1 - s^2 / 2, about -0.112.
    const double s = std::sqrt(std::log(0.25 + 1.0));
    const double mu = -s * s / 2.0;
    const double a = (std::log(0.8) - mu) / s;
    const double b = (std::log(1.5) - mu) / s;
    // Mean of a log-normal value restricted to the interval. The bounds lie at about -0.24 and
    // 1.09 deviations, which gives about 1.08. Clamping would give a different mean, so the two
    // types cannot be confused.
    const double expected = std::exp(mu + s * s / 2.0) * (phi(b - s) - phi(a - s)) / (phi(b) - phi(a));
    EXPECT_NEAR(m.mean, expected, 0.003);

    // Clamped: values beyond the bounds pile up on them.
    d.type = ValueDistribution::LogNormal;
    // A clamped value is set to the bound itself, so it can be counted with an exact comparison.
    // The share above 1.5 is about 0.137.
    int atUpper = 0;
    for (int i = 0; i < 20000; ++i)
        atUpper += d.draw() == 1.5 ? 1 : 0;
    EXPECT_NEAR(atUpper / 20000.0, 1.0 - phi(b), 0.01);
}

TEST(ValueDistributionTest, TablesDrawByProbabilityAfterNormalizing)
{
    SettingsMap map;
    map.readString(QStringLiteral("Type 3\nProbability 1,3\nValue 7,9\n"));
    ValueDistribution d;
    d.read(map);
    ASSERT_EQ(d.probabilities.size(), 2u);
    EXPECT_DOUBLE_EQ(d.probabilities[0], 0.25);
    EXPECT_DOUBLE_EQ(d.probabilities[1], 0.75);
    // The running sum reaching u exactly selects that entry.
    EXPECT_EQ(distribution::tableIndex(d.probabilities, 2, 0.25), 0);
    EXPECT_EQ(distribution::tableIndex(d.probabilities, 2, 0.2500001), 1);
    // The entries add up to 0.9 only, so 0.95 is never reached. The answer is then -1, not the
    // last entry.
    EXPECT_EQ(distribution::tableIndex({0.5, 0.4}, 2, 0.95), -1);

    seedRandom(3, true);
    int sevens = 0;
    for (int i = 0; i < 40000; ++i)
        sevens += d.draw() == 7.0 ? 1 : 0;
    EXPECT_NEAR(sevens / 40000.0, 0.25, 0.01);

    ValueDistribution empty;
    empty.setTable({}, {});
    // With no entry to select, the draw returns 0 and does not touch the empty lists.
    EXPECT_EQ(empty.draw(), 0.0);
}

TEST(ValueDistributionTest, OlderReadModeKeepsTablesAsWrittenAndZeroesUnknownTypes)
{
    SettingsMap map;
    // Probabilities 0.2 and 0.3 as written: a draw above 0.5 reaches no entry.
    map.readString(QStringLiteral("Type 3\nProbability 0.2,0.3\nValue 7,9\n"));
    ValueDistribution table;
    table.read(map, ValueDistribution::ReadMode::Older);
    ASSERT_EQ(table.probabilities.size(), 2u);
    EXPECT_DOUBLE_EQ(table.probabilities[0], 0.2);
    EXPECT_DOUBLE_EQ(table.probabilities[1], 0.3);
    seedRandom(5, true);
    int zeros = 0;
    for (int i = 0; i < 20000; ++i)
        zeros += table.draw() == 0.0 ? 1 : 0;
    // The probabilities are not scaled to a sum of 1 in this mode. About half of the draws go past
    // their sum of 0.5 and return 0.
    EXPECT_NEAR(zeros / 20000.0, 0.5, 0.015);

    // Log-normal is clamped to its bounds as in the current mode.
    map.readString(QStringLiteral("Type 4\nMeanValue 1\nStandardDeviation 1\nLowerBound 0.9\nUpperBound 1.1\n"));
    ValueDistribution logNormal;
    logNormal.read(map, ValueDistribution::ReadMode::Older);
    EXPECT_EQ(logNormal.type, ValueDistribution::LogNormal);
    for (int i = 0; i < 200; ++i) {
        const double x = logNormal.draw();
        EXPECT_GE(x, 0.9);
        EXPECT_LE(x, 1.1);
    }

    // Truncated log-normal and unknown types are a constant 0 that draws nothing.
    for (const char* text : {"Type 5\nMeanValue 1\nStandardDeviation 1\nLowerBound 0.9\nUpperBound 1.1\n",
                             "Type 9\nValue 4\n", "Type -1\nValue 4\n"}) {
        map.readString(QString::fromLatin1(text));
        ValueDistribution d;
        // The earlier value must not survive the read. If it did, the draw below would return 3
        // instead of 0.
        d.value = 3.0;
        d.read(map, ValueDistribution::ReadMode::Older);
        // The state is saved before the draw and restored afterwards. The next random value is the
        // same both times only if the draw took nothing from the stream.
        const RandomNumberGenerator before = randomGeneratorState();
        EXPECT_EQ(d.draw(), 0.0) << text;
        const double afterDraw = randomUnit();
        setRandomGeneratorState(before);
        EXPECT_EQ(afterDraw, randomUnit()) << text;
    }
}

TEST(ValueDistributionTest, DrawsConsumeTheirFixedNumberOfSteps)
{
    // The step counts are part of the behaviour: if one of them changed, all later values of a
    // seeded run would shift.
    ValueDistribution d;
    d.setConstant(4.0);
    EXPECT_EQ(stepsConsumed([&] { EXPECT_EQ(d.draw(), 4.0); }), 0);
    d.setUniform(0.0, 1.0);
    EXPECT_EQ(stepsConsumed([&] { d.draw(); }), 1);
    d.setGaussian(3.0, 1.0, 0.0);
    // A bound of 0 forces the result to the mean, but the two random values are taken all the
    // same.
    EXPECT_EQ(stepsConsumed([&] { EXPECT_EQ(d.draw(), 3.0); }), 2);
    d.setTable({1.0}, {2.0});
    EXPECT_EQ(stepsConsumed([&] { d.draw(); }), 1);
    d.setLogNormal(1.0, 0.1, 0.0, 10.0);
    EXPECT_EQ(stepsConsumed([&] { d.draw(); }), 2);

    IntValueDistribution i;
    i.setConstant(5);
    EXPECT_EQ(stepsConsumed([&] { EXPECT_EQ(i.draw(), 5); }), 0);
    i.setUniform(3, 5);
    EXPECT_EQ(stepsConsumed([&] { i.draw(); }), 1);
    i.setGaussian(2.0, 1.0, 3.0);
    EXPECT_EQ(stepsConsumed([&] { i.draw(); }), 2);
}

TEST(ValueDistributionTest, GaussianFollowsBoxMullerOnTheStream)
{
    ValueDistribution d;
    d.setGaussian(1.0, 2.0, 1e9);
    seedRandom(5, true);
    std::vector<double> drawn;
    // Every draw uses a pair of its own. Box-Muller could supply a second deviate from the same
    // pair, but keeping it for the next call would break the match with the replay below.
    for (int i = 0; i < 5; ++i)
        drawn.push_back(d.draw());
    seedRandom(5, true);
    for (int i = 0; i < 5; ++i) {
        // The order matters: the first value sets the radius and the second the angle. The result
        // is then scaled by the deviation 2 and shifted by the mean 1.
        const double u1 = randomUnit();
        const double u2 = randomUnit();
        EXPECT_DOUBLE_EQ(drawn[i], std::cos(2.0 * std::numbers::pi * u2) * std::sqrt(-2.0 * std::log(u1)) * 2.0 + 1.0);
    }
}

TEST(ValueDistributionTest, IntegerDistributions)
{
    seedRandom(6, true);
    IntValueDistribution u;
    u.setUniform(3, 5);
    std::map<int, int> counts;
    for (int i = 0; i < 30000; ++i)
        ++counts[u.draw()];
    // Exactly three keys means that both ends, 3 and 5, are reached and that nothing outside them
    // is drawn.
    ASSERT_EQ(counts.size(), 3u);
    for (int v = 3; v <= 5; ++v)
        EXPECT_NEAR(counts[v] / 30000.0, 1.0 / 3.0, 0.01) << v;

    IntValueDistribution g;
    g.setGaussian(4.0, 1.0, 1e9);
    const Moments m = sample([&] { return double(g.draw()); }, 100000);
    EXPECT_NEAR(m.mean, 4.0, 0.02);
    // Rounding adds the variance 1/12 of a unit step.
    EXPECT_NEAR(m.variance, 1.0 + 1.0 / 12.0, 0.03);
    g.setGaussian(2.5, 1.0, 0.0);
    // With a bound of 0 the draw is the rounded mean. Halves go away from zero, so 2.5 becomes 3
    // and -2.5 becomes -3.
    EXPECT_EQ(g.draw(), 3);
    g.setGaussian(-2.5, 1.0, 0.0);
    EXPECT_EQ(g.draw(), -3);
    // The range has to be rounded in the same way as the draws, otherwise a drawn value could lie
    // outside it.
    EXPECT_EQ(g.minValue(), -3);

    IntValueDistribution t;
    t.setTable({0.5, 0.5}, {8, 2});
    // The minimum is found by value, not by position: 2 is the second entry.
    EXPECT_EQ(t.minValue(), 2);
    for (int i = 0; i < 10; ++i) {
        const int v = t.draw();
        EXPECT_TRUE(v == 8 || v == 2);
    }
}

TEST(ValueDistributionTest, RangesAndTransform)
{
    ValueDistribution d;
    // The bounds are given in reverse. The reported range still has the smaller one as its
    // minimum.
    d.setUniform(5.0, 2.0);
    EXPECT_EQ(d.minValue(), 2.0);
    EXPECT_EQ(d.maxValue(), 5.0);
    d.setGaussian(-3.0, 1.0, 2.0);
    // The range of a Gaussian is the mean plus and minus the bound: -3 - 2 = -5 and -3 + 2 = -1.
    // The largest magnitude therefore comes from the lower end.
    EXPECT_EQ(d.minValue(), -5.0);
    EXPECT_EQ(d.maxValue(), -1.0);
    EXPECT_EQ(d.maxMagnitude(), 5.0);
    d.setTable({0.5, 0.5}, {-4.0, -1.0});
    EXPECT_EQ(d.maxMagnitude(), 0.0);
    EXPECT_EQ(d.minValue(), -4.0);

    ValueDistribution g;
    g.setGaussian(4.0, 2.0, 6.0);
    g.setConstant(3.0);
    // Replaces v by 0.5 * v^2 in all parameters, including those the current type does not use:
    // the value goes from 3 to 4.5, the mean from 4 to 8, the deviation from 2 to 2 and the bound
    // from 6 to 18.
    g.transform(0.5, 2.0);
    EXPECT_EQ(g.value, 4.5);
    EXPECT_EQ(g.mean, 8.0);
    EXPECT_EQ(g.standardDeviation, 2.0);
    EXPECT_EQ(g.bound, 18.0);
    g.setTable({0.2, 0.8}, {1.0, 2.0});
    g.transform(3.0, 1.0);
    EXPECT_EQ(g.values, (std::vector<double>{3.0, 6.0}));
    // Only the values of a table are transformed. Scaling the probabilities too would change how
    // often each entry is drawn.
    EXPECT_EQ(g.probabilities, (std::vector<double>{0.2, 0.8}));
}

TEST(ValueDistributionTest, ReadsAndWritesOnlyTheKeysOfItsType)
{
    ValueDistribution table;
    table.setTable({0.25, 0.75}, {1e-5, 2e-5});
    ValueDistribution logNormal;
    logNormal.setLogNormal(2.0, 0.5, 1.0, 4.0);
    logNormal.type = ValueDistribution::TruncatedLogNormal;
    ValueDistribution gauss;
    gauss.setGaussian(1.0, 0.25, 0.5);
    ValueDistribution uniform;
    uniform.setUniform(1.5, 2.5);
    ValueDistribution constant;
    constant.setConstant(6e-6);

    // One distribution per type is written and read back. All fields are compared, because those
    // that the type does not write have the same defaults in both objects.
    for (const ValueDistribution& d : {table, logNormal, gauss, uniform, constant}) {
        SettingsMap map;
        map.push(QStringLiteral("DiameterDistribution"));
        d.write(map);
        map.pop(1);
        // The text is made only after the block is closed. Equality below is exact, so numbers
        // like 6e-6 must survive as text without loss.
        const QString text = map.toText(false, false);

        SettingsMap back;
        back.readString(text);
        back.push(QStringLiteral("DiameterDistribution"));
        ValueDistribution r;
        r.read(back);
        EXPECT_EQ(r.type, d.type) << text.toStdString();
        EXPECT_EQ(r.value, d.value);
        EXPECT_EQ(r.lowerBound, d.lowerBound);
        EXPECT_EQ(r.upperBound, d.upperBound);
        EXPECT_EQ(r.mean, d.mean);
        EXPECT_EQ(r.standardDeviation, d.standardDeviation);
        EXPECT_EQ(r.bound, d.bound);
        EXPECT_EQ(r.probabilities, d.probabilities);
        EXPECT_EQ(r.values, d.values);
        EXPECT_EQ(r.logMean, d.logMean);
        EXPECT_EQ(r.logStandardDeviation, d.logStandardDeviation);
        EXPECT_EQ(r.logLowerBound, d.logLowerBound);
        EXPECT_EQ(r.logUpperBound, d.logUpperBound);
        // An error recorded while reading would show up here even when the values happen to match.
        EXPECT_FALSE(back.hasError());
    }

    SettingsMap map;
    gauss.write(map);
    EXPECT_TRUE(map.contains(QStringLiteral("Bound")));
    EXPECT_FALSE(map.contains(QStringLiteral("Value")));
    EXPECT_FALSE(map.contains(QStringLiteral("LowerBound")));

    // Reading a type keeps the other types' parameters.
    SettingsMap uniformMap;
    uniformMap.readString(QStringLiteral("Type 1\nLowerBound 1\nUpperBound 2\n"));
    // A copy is used, with a Gaussian type and a mean of 1. Reading a uniform block changes the
    // type and the two bounds but leaves that mean alone.
    ValueDistribution kept = gauss;
    kept.read(uniformMap);
    EXPECT_EQ(kept.type, 1);
    EXPECT_EQ(kept.mean, 1.0);
    EXPECT_EQ(kept.upperBound, 2.0);

    IntValueDistribution it;
    it.setTable({0.5, 0.5}, {3, 4});
    SettingsMap im;
    it.write(im);
    IntValueDistribution ir;
    ir.read(im);
    EXPECT_EQ(ir.type, 3);
    EXPECT_EQ(ir.values, (std::vector<int>{3, 4}));
    EXPECT_EQ(ir.probabilities, (std::vector<double>{0.5, 0.5}));
}

TEST(ValueDistributionTest, BadParameterSetsAreRefused)
{
    struct Case {
        ValueDistribution d;
        QString message;
    };
    // The values are all 1 and match the probabilities in number, so only the probabilities can be
    // the reason for a refusal.
    const auto table = [](std::vector<double> p) {
        ValueDistribution d;
        d.setTable(p, std::vector<double>(p.size(), 1.0));
        return d;
    };
    const auto logNormal = [](double m, double s, double lo, double hi, int type) {
        ValueDistribution d;
        d.setLogNormal(m, s, lo, hi);
        // Set after setLogNormal, which would otherwise put its own type back. Type 4 clamps to
        // the bounds and type 5 draws again until a value lies inside.
        d.type = type;
        return d;
    };
    // Each case breaks one rule; the first one still has the positive sum 1. In the last, s is
    // about 0.0998, so the lower bound 5 lies some 16 standard deviations above the center of the
    // logarithm.
    const Case cases[] = {
        {table({0.5, -0.1, 0.6}), QStringLiteral("Length: The probabilities must not be negative")},
        {table({0.0, 0.0}), QStringLiteral("Length: The probabilities must have a positive sum")},
        {table({}), QStringLiteral("Length: The probability table must not be empty")},
        {logNormal(0.0, 1.0, 1.0, 2.0, 4), QStringLiteral("Length: The mean value must be positive")},
        {logNormal(1.0, 0.0, 1.0, 2.0, 4), QStringLiteral("Length: The standard deviation must be positive")},
        {logNormal(1.0, 1.0, 0.0, 2.0, 5), QStringLiteral("Length: The lower bound must be positive")},
        {logNormal(1.0, 1.0, 1.0, -2.0, 4), QStringLiteral("Length: The upper bound must be positive")},
        {logNormal(1.0, 1.0, 3.0, 2.0, 5),
         QStringLiteral("Length: The lower bound must not be larger than the upper bound")},
        {logNormal(1.0, 0.1, 5.0, 6.0, 5),
         QStringLiteral("Length: The interval between the lower and the upper bound is too far in the tail of the "
                        "log-normal distribution to be drawn from")},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_FALSE(c.d.check(QStringLiteral("Length"), message));
        EXPECT_EQ(message, c.message);
    }
    QString message;
    // The same far interval is accepted for the clamped type, because it moves a value to the
    // bound and does not depend on hitting the interval.
    EXPECT_TRUE(logNormal(1.0, 0.1, 5.0, 6.0, 4).check(QStringLiteral("Length"), message));
    // Single entries of zero are fine as long as the sum is positive.
    EXPECT_TRUE(table({0.0, 2.0}).check(QStringLiteral("Length"), message));

    // A zero probability sum is left unnormalized, never turned into NaN.
    SettingsMap map;
    map.readString(QStringLiteral("Type 3\nProbability 0,0\nValue 1,2\n"));
    ValueDistribution zero;
    zero.read(map);
    EXPECT_EQ(zero.probabilities, (std::vector<double>{0.0, 0.0}));

    IntValueDistribution it;
    // The sum is 1 here, so the negative entry alone must cause the refusal, with the same message
    // as for real values.
    it.setTable({-1.0, 2.0}, {1, 2});
    EXPECT_FALSE(it.check(QStringLiteral("Edges"), message));
    EXPECT_EQ(message, QStringLiteral("Edges: The probabilities must not be negative"));

    ValueDistribution p;
    p.setUniform(0.0, 1.0);
    // The lower end is exactly 0, which does not count as positive. The next case has a lower end
    // of 1, so its infinite upper end is what gets reported.
    EXPECT_FALSE(p.checkPositive(QStringLiteral("Scale"), message));
    EXPECT_EQ(message, QStringLiteral("Scale must always be positive"));
    p.setUniform(1.0, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(p.checkPositive(QStringLiteral("Scale"), message));
    EXPECT_EQ(message, QStringLiteral("Scale cannot be infinite."));
    p.setUniform(1.0, 2.0);
    EXPECT_TRUE(p.checkPositive(QStringLiteral("Scale"), message));
}

TEST(ValueDistributionTest, UnreachableTruncatedDrawGivesUpAndSaysSo)
{
    ValueDistribution d;
    // The spread of the logarithm is about 0.01 while ln 50 is about 3.9, so the interval is some
    // 390 deviations away and repeated drawing cannot reach it.
    d.setLogNormal(1.0, 0.01, 50.0, 60.0);
    d.type = ValueDistribution::TruncatedLogNormal;
    const double x = d.draw();
    // The returned number still lies inside the bounds, so a caller can recognise the failure only
    // by asking drawFailed after the draw.
    EXPECT_TRUE(d.drawFailed());
    EXPECT_GE(x, 50.0);
    EXPECT_LE(x, 60.0);
}

TEST(ValueDistributionTest, BoxMullerNeverTakesTheLogarithmOfZero)
{
    // A zero step counts as the smallest step 2^-48.
    EXPECT_DOUBLE_EQ(distribution::boxMullerDeviate(0.0, 0.0), std::sqrt(96.0 * std::numbers::ln2));
    // Here the radius is sqrt(-2 ln 0.5) = sqrt(2 ln 2), and the angle of half a turn has the
    // cosine -1.
    EXPECT_DOUBLE_EQ(distribution::boxMullerDeviate(0.5, 0.5), -std::sqrt(2.0 * std::numbers::ln2));
}

}  // namespace
}  // namespace tessaro
