/*
 * Checks a 48-bit linear congruential generator and the draws built on it. Each unit() call
 * advances the state, and the uniform, integer and normal draws take their randomness from there.
 * Many tests copy a generator or keep a second one in step, then work out from its unit() draws
 * what the first must return, to the last bit. Normal deviates come in pairs, so a generator also
 * holds a spare besides its state, and seeding, copying and restoring are tested with that in
 * mind. The last tests do the same for the process-wide functions.
 */
#include "core/TSUtilityLib/RandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

namespace tessaro {
namespace {

constexpr double twoTo48 = 281474976710656.0;

TEST(RandomNumberGeneratorTest, FreshGeneratorStartsFromTheFixedState)
{
    RandomNumberGenerator generator;
    EXPECT_EQ(generator.state(), 0x1234ABCD330Eu);
    const double first = generator.unit();
    EXPECT_EQ(generator.state(), 0x657EB7255101u);
    EXPECT_DOUBLE_EQ(first, 0.39646477376027534);
    // The state is advanced first and then divided by 2^48, so the draw belongs to the new state.
    // The equality is exact because a double holds any 48-bit integer without rounding.
    EXPECT_EQ(first, static_cast<double>(generator.state()) / twoTo48);
}

TEST(RandomNumberGeneratorTest, StepEqualsTheFortyEightBitRecurrence)
{
    // X <- (0x5DEECE66D X + 0xB) mod 2^48; unsigned 64-bit wrap-around keeps
    // the low 48 bits exact.
    constexpr std::uint64_t mask = (std::uint64_t(1) << 48) - 1;
    for (const int start : {0, 1, -1, 12345, 0x7FFFFFFF}) {
        RandomNumberGenerator generator;
        generator.setSeed(start);
        // Only the start is taken from the generator; from here x follows its own recurrence, so
        // an error in any step shows up.
        std::uint64_t x = generator.state();
        for (int i = 0; i < 5000; ++i) {
            x = (0x5DEECE66Du * x + 0xBu) & mask;
            const double u = generator.unit();
            ASSERT_EQ(generator.state(), x) << "seed " << start << " step " << i;
            ASSERT_EQ(u, static_cast<double>(x) / twoTo48);
            // The largest state is 2^48 - 1, so the quotient stays below 1 even without rounding
            // care.
            ASSERT_LT(u, 1.0);
        }
    }
}

TEST(RandomNumberGeneratorTest, SeedingGivesTheKnownStatesAndDraws)
{
    struct Case
    {
        std::uint64_t seed;
        bool hashed;
        std::uint64_t state;
        double next;
    };
    const Case cases[] = {
        {0, false, 0xDED84B36171Eu, 0.9029838118693227},
        {42, false, 0x4C7A01E0171Eu, 0.6869118713764841},
        {42, true, 0x44C3BDE8330Eu, 0.5686291838801516},
        {0, true, 0x2B36EA7D330Eu, 0.4766469051401181},
    };
    for (const Case& c : cases) {
        RandomNumberGenerator generator;
        generator.unit(); // seeding must not depend on the earlier state
        generator.seed(c.seed, c.hashed);
        EXPECT_EQ(generator.state(), c.state) << c.seed << (c.hashed ? " hashed" : " direct");
        EXPECT_DOUBLE_EQ(generator.unit(), c.next) << c.seed << (c.hashed ? " hashed" : " direct");
    }
}

TEST(RandomNumberGeneratorTest, HighSeedBitsMatterOnlyWhenHashed)
{
    const std::uint64_t low = 77;
    // Differs from low only in bits 40 and 42, above the 32 bits that direct seeding uses.
    const std::uint64_t high = low | (std::uint64_t(5) << 40);
    RandomNumberGenerator a, b;
    a.seed(low, false);
    b.seed(high, false);
    EXPECT_EQ(a.state(), b.state());
    a.seed(low, true);
    b.seed(high, true);
    EXPECT_NE(a.state(), b.state());

    // A seed of -1 passed as an int means all 64 bits set.
    RandomNumberGenerator c, d;
    c.seed(static_cast<std::uint64_t>(-1), true);
    d.seed(0xFFFFFFFFFFFFFFFFu, true);
    EXPECT_EQ(c.state(), d.state());
}

TEST(RandomNumberGeneratorTest, SetSeedTakesTheLowThirtyTwoBitsWithoutWarmUp)
{
    RandomNumberGenerator generator;
    generator.setSeed(0x12345678);
    // The seed fills the upper 32 bits of the state, above a fixed low part of 0x330E; the seed -1
    // gives 0xFFFFFFFF there.
    EXPECT_EQ(generator.state(), 0x12345678330Eu);
    generator.setSeed(-1);
    EXPECT_EQ(generator.state(), 0xFFFFFFFF330Eu);
}

TEST(RandomNumberGeneratorTest, NormalUsesOnePairForTwoDeviates)
{
    RandomNumberGenerator generator;
    generator.seed(9, true);
    // The copy has the same state, so its draws show in advance which ones normal() will use.
    RandomNumberGenerator preview = generator;

    double d1, d2, s;
    // The polar method: pairs outside the unit circle are drawn again, and so is s = 0, for which
    // the logarithm and the division below have no value.
    do {
        d1 = 2.0 * preview.unit() - 1.0;
        d2 = 2.0 * preview.unit() - 1.0;
        s = d1 * d1 + d2 * d2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);

    // The second draw of the pair is returned first and the first kept as the spare. The products
    // are grouped as in the generator, since another order could round differently and break the
    // exact comparison.
    EXPECT_EQ(generator.normal(2.0), (d2 * 2.0) * f);
    // The spare is scaled by the sigma of the call that consumes it.
    EXPECT_EQ(generator.normal(5.0), 5.0 * (d1 * f));
    // One accepted pair served both calls, so the second call did not advance the state.
    EXPECT_EQ(generator.state(), preview.state());
}

TEST(RandomNumberGeneratorTest, SeedingDropsTheSpareAndSetSeedKeepsIt)
{
    RandomNumberGenerator a, b;
    a.normal(1.0);
    a.seed(3, true);
    b.seed(3, true);
    // The first call left a spare in a; had seeding kept it, a would return it here while b draws
    // a new pair.
    EXPECT_EQ(a.normal(1.0), b.normal(1.0));

    RandomNumberGenerator c, d;
    c.normal(1.0);
    d.normal(1.0);
    c.setSeed(5);
    EXPECT_EQ(c.normal(3.0), d.normal(3.0)); // both return the stored spare
}

TEST(RandomNumberGeneratorTest, NormalDeviatesHaveMeanZeroAndTheGivenSpread)
{
    RandomNumberGenerator generator;
    // A fixed seed gives the same sample in each run, so the statistical bounds below cannot fail
    // by chance now and then.
    generator.seed(2024, true);
    const int n = 200000;
    const double sigma = 3.0;
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = generator.normal(sigma);
        sum += x;
        sumSquares += x * x;
    }
    // For n = 200000 and sigma = 3 the bounds come to about 0.034 for the mean and 0.142 around
    // the variance of 9.
    const double mean = sum / n;
    const double variance = sumSquares / n - mean * mean;
    // Five standard errors: sigma / sqrt(n) for the mean, sigma^2 sqrt(2/n) for the variance.
    EXPECT_NEAR(mean, 0.0, 5 * sigma / std::sqrt(n));
    EXPECT_NEAR(variance, sigma * sigma, 5 * sigma * sigma * std::sqrt(2.0 / n));
}

TEST(RandomNumberGeneratorTest, IntegerCoversTheClosedRange)
{
    RandomNumberGenerator generator;
    EXPECT_EQ(generator.integer(7, 7), 7);

    for (int i = 0; i < 200; ++i) {
        // Copied anew in each pass, because the generator moves on by one draw each time.
        RandomNumberGenerator preview = generator;
        const double u = preview.unit();
        EXPECT_EQ(generator.integer(0, 1), u < 0.5 ? 0 : 1);
    }

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = generator.integer(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    // Every value was checked to lie in -3 to 3, so seven different ones mean that both ends are
    // reached.
    EXPECT_EQ(seen.size(), 7u);
}

TEST(RandomNumberGeneratorTest, UniformScalesTheUnitDraw)
{
    RandomNumberGenerator generator, preview;
    for (int i = 0; i < 100; ++i) {
        // A unit draw of 0.5 would give 0.5 * 7 - 2 = 1.5.
        const double expected = preview.unit() * (5.0 - -2.0) + -2.0;
        const double v = generator.uniform(-2.0, 5.0);
        EXPECT_EQ(v, expected);
        EXPECT_GE(v, -2.0);
        EXPECT_LT(v, 5.0);
    }
}

TEST(RandomNumberGeneratorTest, ProcessWideGeneratorFollowsTheSeedingSwitch)
{
    seedRandom(42, true);
    // The reference must make the same draws in the same order as the process-wide generator, or
    // the comparisons lose step.
    RandomNumberGenerator reference;
    reference.seed(42, true);
    EXPECT_EQ(randomUnit(), reference.unit());
    EXPECT_EQ(randomUniform(1.0, 2.0), reference.uniform(1.0, 2.0));
    EXPECT_EQ(randomInt(0, 99), reference.integer(0, 99));
    EXPECT_EQ(randomNormal(2.0), reference.normal(2.0));

    setRandomSeeding(false);
    seedRandom(42, true); // ignored: the sequence runs on
    EXPECT_EQ(randomUnit(), reference.unit());
    // The switch holds for the whole process, so it has to be turned on again for the seeding
    // below and for other tests.
    setRandomSeeding(true);

    seedRandom(42); // hashed by default
    reference.seed(42, true);
    EXPECT_EQ(randomUnit(), reference.unit());
}

TEST(RandomNumberGeneratorTest, RestoredProcessStateRepeatsTheDrawsWithTheSpare)
{
    seedRandom(7, true);
    randomNormal(1.0); // leaves the pair's second deviate as the spare
    const RandomNumberGenerator saved = randomGeneratorState();
    // The first draw uses up the spare, the second advances the state and the third needs a new
    // pair. Restoring the state without the spare would therefore already fail at the first. The
    // braces guarantee evaluation from left to right.
    const double first[3] = {randomNormal(2.0), randomUnit(), randomNormal(1.0)};
    setRandomGeneratorState(saved);
    EXPECT_EQ(randomGeneratorState().state(), saved.state());
    EXPECT_EQ(randomNormal(2.0), first[0]);
    EXPECT_EQ(randomUnit(), first[1]);
    EXPECT_EQ(randomNormal(1.0), first[2]);
}

} // namespace
} // namespace tessaro
