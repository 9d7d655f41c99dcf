// The case sums' dual of a strain under plain isotropic laws, formed from the
// stiffness entries instead of the law's call: the same bits as the field's
// own law dual, and refused where a law is anything else.

#include "tools/fftsolver/fields/LoadCaseSums.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::SchemeGrid;

// Three laws far apart in stiffness and Poisson ratio, in a grid of every
// colour; strains over many magnitudes and both signs, where a product or
// sum taken in another order changes low bits.
TEST(LoadCaseSumsTest, IsotropicDualIsTheLawDualBitForBit)
{
    const auto keywords = keywordsOf("input:Scheme Basic\n");
    SchemeGrid g(5, 3, 7);
    g.laws.push_back(isotropic(1.0, 0.3));
    g.laws.push_back(isotropic(100.0, 0.2));
    g.laws.push_back(isotropic(0.37, 0.4999));
    for (std::uint64_t i = 0; i < g.nx; ++i)
        for (std::uint64_t j = 0; j < g.ny; ++j)
            for (std::uint64_t k = 0; k < g.nz; ++k)
                g.at(i, j, k) = static_cast<unsigned char>((i + 2 * j + 3 * k) % 3);
    g.finish(*keywords);
    auto field = g.field(*keywords);
    auto& strain = dynamic_cast<StrainStressImage&>(*field);

    std::vector<IsotropicRowEntries> table;
    ASSERT_TRUE(plainIsotropicStiffness(g.context, table));
    std::mt19937_64 random(94);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 3);
    std::uint64_t differing = 0;
    for (std::uint64_t i = 0; i < g.nx; ++i)
        for (std::uint64_t j = 0; j < g.ny; ++j)
            for (std::uint64_t k = 0; k < g.nz; ++k)
                for (int repeat = 0; repeat < 40; ++repeat) {
                    double e[6];
                    for (double& v : e)
                        v = mantissa(random) * std::ldexp(1.0, exponent(random));
                    double expected[6], got[6];
                    strain.lawDualOfValue(g.context, 0, i, j, k, e, expected);
                    isotropicStress(table[g.at(i, j, k)], e, got);
                    ASSERT_EQ(std::memcmp(expected, got, sizeof got), 0)
                        << "voxel " << i << " " << j << " " << k << " colour " << int(g.at(i, j, k));
                    // The naive sum in another order: the data must be able to tell.
                    const IsotropicRowEntries& c = table[g.at(i, j, k)];
                    if (c.normal[0] * e[0] + (c.normal[1] * e[1] + c.normal[2] * e[2]) != got[0])
                        ++differing;
                }
    EXPECT_GT(differing, 0u);
}

TEST(LoadCaseSumsTest, IsotropicTableRefusesOtherLaws)
{
    const auto keywords = keywordsOf("input:Scheme Basic\n");
    // The same stiffness through a derived class, which may answer otherwise.
    struct Derived : IsotropicLinearElasticMaterial
    {
        bool isSoft() const override { return false; }
    };
    SchemeGrid g(2, 2, 2);
    g.laws.push_back(isotropic(1.0, 0.3));
    auto derived = std::make_unique<Derived>();
    derived->setLameParameters(0.5, 0.8);
    g.laws.push_back(std::move(derived));
    g.at(1, 1, 1) = 1;
    g.finish(*keywords);
    std::vector<IsotropicRowEntries> table;
    EXPECT_FALSE(plainIsotropicStiffness(g.context, table));
    // A colour outside the present ones still answers its voxels (a
    // composite voxel's law).
    g.context.presentColours = {0};
    EXPECT_FALSE(plainIsotropicStiffness(g.context, table));
    // Colours without a law do not count.
    g.context.laws[1] = nullptr;
    EXPECT_TRUE(plainIsotropicStiffness(g.context, table));
}

}  // namespace
}  // namespace tessaro::fft
