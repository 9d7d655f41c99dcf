/*
 * Pins down how sphere counts are shared out over diameter types. Weights become count
 * probabilities, a draw turns these into whole numbers, the achieved shares are computed back from
 * those numbers, and the result is written as a size distribution file. The expected values are
 * small enough to work out by hand, with a flag that switches between shares by count and shares
 * by solid volume. Only the seeded draw needs a statistical tolerance.
 */
#include "generators/external/SphereNumbers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <numeric>

namespace tessaro {
namespace {

// Starting from 0u keeps the running sum unsigned, so the result compares with the std::uint32_t
// totals without a sign mismatch.
std::uint32_t sum(const std::vector<std::int32_t>& numbers)
{
    return std::accumulate(numbers.begin(), numbers.end(), 0u);
}

TEST(SphereNumbersTest, CountProbabilitiesNormaliseWeights)
{
    // The fourth weight has no diameter and must not enter the sum: 1 + 3 + 4 = 8 gives 1/8, 3/8
    // and 4/8.
    const auto counts = countProbabilities(false, {1e-4, 2e-4, 3e-4}, {1.0, 3.0, 4.0, 99.0});
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_DOUBLE_EQ(counts[0], 0.125);
    EXPECT_DOUBLE_EQ(counts[1], 0.375);
    EXPECT_DOUBLE_EQ(counts[2], 0.5);

    // Equal solid volume: eight small spheres for each large one.
    const auto volumes = countProbabilities(true, {2.0, 1.0}, {0.5, 0.5});
    EXPECT_DOUBLE_EQ(volumes[0], 1.0 / 9.0);
    EXPECT_DOUBLE_EQ(volumes[1], 8.0 / 9.0);

    // Dividing a volume share by the cube of a zero diameter has no finite result, so that type
    // must get 0 and the other one the whole share.
    const auto zeroDiameter = countProbabilities(true, {0.0, 1.0}, {0.5, 0.5});
    EXPECT_EQ(zeroDiameter[0], 0.0);
    EXPECT_DOUBLE_EQ(zeroDiameter[1], 1.0);

    // Weights that add up to zero cannot be normalised; the result must be zeros and not the NaN
    // of 0/0.
    const auto allZero = countProbabilities(false, {1.0, 1.0}, {0.0, 0.0});
    EXPECT_EQ(allZero, (std::vector<double>{0.0, 0.0}));
}

struct DeterministicCase
{
    std::uint32_t total;
    std::vector<double> diameters;
    std::vector<double> shares; // count probabilities
    bool volume;
    std::vector<std::int32_t> expected;
};

TEST(SphereNumbersTest, DeterministicDrawCorrectsTowardsLeastError)
{
    const std::vector<DeterministicCase> cases = {
        {100, {1.0, 2.0}, {0.5, 0.5}, false, {50, 50}},
        // 3.33 each rounds to 3; equal errors: the first type gains.
        {10, {1.0, 2.0, 3.0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}, false, {4, 3, 3}},
        // 0.67 each rounds to 1; equal errors: the first type loses.
        {2, {1.0, 2.0, 3.0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}, false, {0, 1, 1}},
        {9, {2.0, 1.0}, {1.0 / 9, 8.0 / 9}, true, {1, 8}},
        // 3.3, 3.3, 3.4 round to 3 each. By count the most under-represented
        // type gains; by volume the sphere goes where it adds least volume
        // error, to a small type (r^3 weights 1/8, 1/8, 1).
        {10, {1.0, 1.0, 2.0}, {0.33, 0.33, 0.34}, false, {3, 3, 4}},
        {10, {1.0, 1.0, 2.0}, {0.33, 0.33, 0.34}, true, {4, 3, 3}},
    };
    for (const auto& c : cases) {
        // The 1 asks for the deterministic draw, where the random test below passes 0; the last
        // argument is the seed.
        const auto numbers = drawSphereNumbers(c.total, c.diameters, c.shares, 1, c.volume, 0);
        EXPECT_EQ(numbers, c.expected) << "total " << c.total << " volume " << c.volume;
        EXPECT_EQ(sum(numbers), c.total);
    }
}

TEST(SphereNumbersTest, RandomDrawRepeatsWithSeedAndKeepsTotal)
{
    const std::vector<double> d = {1e-4, 2e-4, 3e-4};
    const std::vector<double> f = {0.2, 0.3, 0.5};
    // Seeds 17 and 18 differ only in the last argument, so equal and unequal results can only come
    // from the seed.
    const auto first = drawSphereNumbers(1000, d, f, 0, false, 17);
    const auto again = drawSphereNumbers(1000, d, f, 0, false, 17);
    const auto other = drawSphereNumbers(1000, d, f, 0, false, 18);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(sum(first), 1000u);
    // Binomial spread of 1000 draws is about 15; 5 sigma.
    EXPECT_NEAR(first[0], 200, 65);
    // The spread is sqrt(1000 * 0.5 * 0.5), about 15.8, so 80 is again about 5 sigma.
    EXPECT_NEAR(first[2], 500, 80);
}

TEST(SphereNumbersTest, AchievedProbabilitiesInCountsAndVolume)
{
    // One sphere of diameter 2 has the volume of eight of diameter 1, so the volume shares are
    // equal; by count, 1 and 3 spheres give 1/4 and 3/4.
    const auto byVolume = achievedProbabilities(true, {2.0, 1.0}, {1, 8});
    EXPECT_DOUBLE_EQ(byVolume[0], 0.5);
    EXPECT_DOUBLE_EQ(byVolume[1], 0.5);
    const auto byCount = achievedProbabilities(false, {2.0, 1.0}, {1, 3});
    EXPECT_DOUBLE_EQ(byCount[0], 0.25);
    EXPECT_DOUBLE_EQ(byCount[1], 0.75);
}

TEST(SphereNumbersTest, SizeDistributionFileHasOneLinePerType)
{
    // The diameter is written with up to 20 significant digits, which shows the binary rounding of
    // 1e-4.
    EXPECT_EQ(sizeDistributionLine(1e-4, 50, 1), "0.00010000000000000000479 50 1\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("run.tsd");
    QString error;
    // The third list has one entry more than there are types: its entry 0 is skipped, so the first
    // type gets 7 and the second 9.
    ASSERT_TRUE(writeSizeDistributionFile(path, {1e-4, 2.5e-4}, {400, 3}, {0, 7, 9}, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "0.00010000000000000000479 400 7\n0.0002500000000000000052 3 9\n");

    // The directory "missing" was never created, so the file cannot be opened and the error has to
    // name the path.
    EXPECT_FALSE(writeSizeDistributionFile(dir.filePath("missing/run.tsd"), {1e-4}, {1}, {0, 1},
                                           &error));
    EXPECT_TRUE(error.contains("missing/run.tsd"));
}

} // namespace
} // namespace tessaro
