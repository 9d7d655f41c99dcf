#include "tools/fftsolver/kernels/NodalRowKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace tessaro::fft;

// Values of both signs over sixteen decades: a sum taken in another order,
// or a term taken from the wrong lane, changes the bits.
std::vector<double> spread(std::size_t n, std::mt19937& random)
{
    std::uniform_real_distribution<double> mantissa(1.0, 2.0), exponent(-8.0, 8.0);
    std::bernoulli_distribution negative(0.5);
    std::vector<double> v(n);
    for (double& x : v)
        x = (negative(random) ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent(random));
    return v;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Three laws of distinct entries (a full normal block, unequal shears) for
// the colours 0-2, in the plain and the lane table.
void threeLaws(std::mt19937& random, std::vector<IsotropicRowEntries>& table,
               std::vector<IsotropicLaneEntries>& laneTable)
{
    table.assign(256, IsotropicRowEntries{});
    laneTable.assign(256, IsotropicLaneEntries{});
    for (std::size_t c = 0; c < 3; ++c) {
        const std::vector<double> v = spread(12, random);
        for (std::size_t m = 0; m < 9; ++m)
            table[c].normal[m] = v[m];
        for (std::size_t m = 0; m < 3; ++m)
            table[c].shear[m] = v[9 + m];
        laneTable[c] = laneEntriesOf(table[c].normal, table[c].shear);
    }
}

class NodalRowKernelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!nodalLanesAvailable())
            GTEST_SKIP() << "no AVX2 on this processor: only the plain forms run";
    }
};

// Row lengths below, at and beyond one register, odd and not a multiple of
// four columns (the element tails), and one column (the column before and
// after is the column itself).
const std::uint64_t kLengths[] = {1, 2, 3, 4, 5, 7, 8, 13, 32};

// Each row's four neighbours with distinct values; scratch filled with NaN
// so that a value the lanes leave unformed shows.
TEST_F(NodalRowKernelsTest, ForceRowLanesGiveThePlainBits)
{
    std::mt19937 random(3);
    for (std::uint64_t nz : kLengths) {
        SCOPED_TRACE(nz);
        std::vector<double> t[2][2];
        for (auto& pair : t)
            for (auto& row : pair)
                row = spread(6 * nz, random);
        const double* const rows[2][2] = {{t[0][0].data(), t[0][1].data()}, {t[1][0].data(), t[1][1].data()}};
        const double k[3] = {0.75, -1.25, 3.5};
        // The force at the scratch field's stride of three and at a wider one.
        for (std::uint64_t F : {3, 4}) {
            std::vector<double> plain(F * nz, -7.0), lanes(F * nz, -7.0);
            std::vector<double> scratch(centreForceScratch(nz), std::numeric_limits<double>::quiet_NaN());
            centreForceRowPlain(rows, 6, plain.data(), F, nz, k);
            centreForceRowLanes(rows, lanes.data(), F, nz, k, scratch.data());
            EXPECT_TRUE(sameBits(plain, lanes)) << "stride " << F;
            // The columns between the force's three components are left alone.
            for (std::uint64_t z = 0; F > 3 && z < nz; ++z)
                EXPECT_EQ(lanes[F * z + 3], -7.0);
        }
    }
}

TEST_F(NodalRowKernelsTest, StrainRowLanesGiveThePlainBits)
{
    std::mt19937 random(5);
    for (std::uint64_t nz : kLengths) {
        SCOPED_TRACE(nz);
        std::vector<double> t[2][2];
        for (auto& pair : t)
            for (auto& row : pair)
                row = spread(3 * nz, random);
        const double* const rows[2][2] = {{t[0][0].data(), t[0][1].data()}, {t[1][0].data(), t[1][1].data()}};
        const double k[3] = {-0.5, 2.25, 1.0 / 3.0};
        const std::vector<double> means = spread(6, random);
        std::vector<double> plain(6 * nz), lanes(6 * nz);
        std::vector<double> scratch(centreStrainScratch(nz), std::numeric_limits<double>::quiet_NaN());
        centreStrainRowPlain(rows, plain.data(), nz, k, means.data());
        centreStrainRowLanes(rows, lanes.data(), nz, k, means.data(), scratch.data());
        EXPECT_TRUE(sameBits(plain, lanes));
    }
}

// Three laws of distinct entries (a full normal block, unequal shears) on
// colours drawn per column, read at the colour image's stride of one and of
// two; the output row ends at the row's last point (the lanes store nothing
// beyond it).
TEST_F(NodalRowKernelsTest, PolarizationRowLanesGiveThePlainBits)
{
    std::mt19937 random(7);
    std::vector<IsotropicRowEntries> table;
    std::vector<IsotropicLaneEntries> laneTable;
    threeLaws(random, table, laneTable);
    std::uniform_int_distribution<int> colour(0, 2);
    for (std::uint64_t nz : kLengths)
        for (std::uint64_t stride : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << nz << " columns, colour stride " << stride);
            const std::vector<double> e = spread(6 * nz, random);
            std::vector<unsigned char> colours(stride * nz);
            for (unsigned char& c : colours)
                c = static_cast<unsigned char>(colour(random));
            std::vector<double> plain(6 * nz + 4, 9.0), lanes(6 * nz + 4, 9.0);
            isotropicPolarizationRowPlain(e.data(), colours.data(), stride, table.data(), 0.7, 0.45, nz,
                                          plain.data());
            isotropicPolarizationRowLanes(e.data(), colours.data(), stride, laneTable.data(), 0.7, 0.45, nz,
                                          lanes.data());
            EXPECT_TRUE(sameBits(plain, lanes));
            for (std::uint64_t m = 6 * nz; m < lanes.size(); ++m)
                EXPECT_EQ(lanes[m], 9.0);
        }
}

// The force pass's lane road (the polarization of four rows in the force
// layout, the force from those) against the plain road (the polarization
// in the field's layout, the plain force row): three laws on colours drawn
// per column at colour strides one and two, the force at strides three and
// four, nothing stored between a column's three components and the next's
// or past the row's last column.
TEST_F(NodalRowKernelsTest, ForceFromGroupedPolarizationGivesThePlainBits)
{
    std::mt19937 random(13);
    std::vector<IsotropicRowEntries> table;
    std::vector<IsotropicLaneEntries> laneTable;
    threeLaws(random, table, laneTable);
    std::uniform_int_distribution<int> colour(0, 2);
    const double k[3] = {0.75, -1.25, 3.5};
    for (std::uint64_t nz : kLengths)
        for (std::uint64_t stride : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << nz << " columns, colour stride " << stride);
            std::vector<double> t[2][2], g[2][2];
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const std::vector<double> e = spread(6 * nz, random);
                    std::vector<unsigned char> colours(stride * nz);
                    for (unsigned char& c : colours)
                        c = static_cast<unsigned char>(colour(random));
                    t[a][b].assign(6 * nz, 0.0);
                    g[a][b].assign(kForceGroupValues * nz, std::numeric_limits<double>::quiet_NaN());
                    isotropicPolarizationRowPlain(e.data(), colours.data(), stride, table.data(), 0.7, 0.45, nz,
                                                  t[a][b].data());
                    isotropicPolarizationGroupsLanes(e.data(), colours.data(), stride, laneTable.data(), 0.7, 0.45,
                                                     nz, g[a][b].data());
                }
            const double* const plainRows[2][2] = {{t[0][0].data(), t[0][1].data()}, {t[1][0].data(), t[1][1].data()}};
            const double* const groupRows[2][2] = {{g[0][0].data(), g[0][1].data()}, {g[1][0].data(), g[1][1].data()}};
            for (std::uint64_t F : {3, 4}) {
                std::vector<double> plain(F * nz + 4, -7.0), lanes(F * nz + 4, -7.0);
                centreForceRowPlain(plainRows, 6, plain.data(), F, nz, k);
                centreForceRowGroupsLanes(groupRows, lanes.data(), F, nz, k);
                EXPECT_TRUE(sameBits(plain, lanes)) << "stride " << F;
                for (std::uint64_t z = 0; F > 3 && z < nz; ++z)
                    EXPECT_EQ(lanes[F * z + 3], -7.0);
                for (std::uint64_t m = F * nz; m < lanes.size(); ++m)
                    EXPECT_EQ(lanes[m], -7.0);
            }
        }
}

// The image and its three sums from running sums that are not zero (the
// row's terms are added to them one point after the other).
TEST_F(NodalRowKernelsTest, ImageRowLanesGiveThePlainBits)
{
    std::mt19937 random(11);
    for (std::uint64_t nz : kLengths) {
        SCOPED_TRACE(nz);
        const std::vector<double> p = spread(6 * nz, random), w = spread(6 * nz, random), start = spread(3, random);
        std::vector<double> plain = w, lanes = w;
        std::vector<double> plainSums = start, laneSums = start;
        imageRowSumsPlain(p.data(), plain.data(), nz, 0.625, plainSums.data());
        imageRowSumsLanes(p.data(), lanes.data(), nz, 0.625, laneSums.data());
        EXPECT_TRUE(sameBits(plain, lanes));
        EXPECT_TRUE(sameBits(plainSums, laneSums));
    }
}

// Known sums of the plain image: p = 1 and w = 3 everywhere give the image
// -2 and per point <p, -2> = -12, <p, p> = 6, <-2, -2> = 24.
TEST(NodalRowKernelsPlainTest, ImageRowOfConstantRows)
{
    const std::uint64_t nz = 5;
    const std::vector<double> p(6 * nz, 1.0);
    std::vector<double> w(6 * nz, 3.0);
    double s[3] = {1.0, 2.0, 3.0};
    imageRowSumsPlain(p.data(), w.data(), nz, 0.5, s);
    for (double v : w)
        EXPECT_EQ(v, -2.0);
    EXPECT_EQ(s[0], 1.0 + 0.5 * -12.0 * double(nz));
    EXPECT_EQ(s[1], 2.0 + 0.5 * 6.0 * double(nz));
    EXPECT_EQ(s[2], 3.0 + 0.5 * 24.0 * double(nz));
}

// A known answer of the plain polarization: tau = C e - C0 e for C = C0
// (lambda, mu) vanishes, for C = 2 C0 it is C0 e.
TEST(NodalRowKernelsPlainTest, PolarizationRowOfAnIsotropicLaw)
{
    const double lambda = 0.7, mu = 0.45;
    IsotropicRowEntries entries{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            entries.normal[3 * i + j] = 2.0 * (lambda + (i == j ? 2.0 * mu : 0.0));
        entries.shear[i] = 2.0 * mu;
    }
    std::vector<IsotropicRowEntries> table(256, entries);
    const double e[6] = {0.25, -0.5, 1.0, 0.125, -0.75, 2.0};
    const unsigned char colours[1] = {0};
    double out[6];
    isotropicPolarizationRowPlain(e, colours, 1, table.data(), lambda, mu, 1, out);
    const double trace = e[0] + e[1] + e[2];
    // 2 C0 e less C0 e: rounding of the larger terms.
    for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(out[m], lambda * trace + 2.0 * mu * e[m], 1e-15);
    for (int m = 3; m < 6; ++m)
        EXPECT_NEAR(out[m], mu * e[m], 1e-15);
}

}  // namespace
