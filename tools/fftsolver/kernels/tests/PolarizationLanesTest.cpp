// The plain isotropic polarization of a row in the lanes against the scalar
// form bit for bit, and the scalar form against the law's own stress.

#include "tools/fftsolver/kernels/PolarizationLanes.h"

#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace tessaro::fft {
namespace {

struct Phases
{
    std::vector<std::unique_ptr<IsotropicLinearElasticMaterial>> laws;
    std::vector<IsotropicLanes> table = std::vector<IsotropicLanes>(256);

    Phases()
    {
        const double moduli[][2] = {{1.0, 0.3}, {100.0, 0.2}, {0.37, 0.4999}, {3.0, -0.5}};
        for (const auto& m : moduli) {
            auto law = std::make_unique<IsotropicLinearElasticMaterial>();
            law->setLameParameters(m[0] * m[1] / ((1 + m[1]) * (1 - 2 * m[1])), m[0] / (2 * (1 + m[1])));
            const VoigtMatrix stiffness = law->getCVoigt();
            const auto& c = stiffness.entries();
            double normal[9], shear[3];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    normal[3 * i + j] = c(i, j);
                shear[i] = c(3 + i, 3 + i);
            }
            table[laws.size() * 3 + 1] = isotropicLanesOf(normal, shear);
            laws.push_back(std::move(law));
        }
    }
};

// Rows of every length from 1 to 13 voxels (a voxel past the end written or
// a lane dropped shows), colours changing voxel by voxel, strains over many
// magnitudes, several reference media; each row between guard values that
// must stay.
TEST(PolarizationLanesTest, LanesGiveTheScalarRowBitForBit)
{
    ASSERT_TRUE(polarizationLanesAvailable()) << "the lane form is what this test checks";
    const Phases phases;
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-10, 4), phase(0, 3);
    const double media[][2] = {{1.5, 0.75}, {0.0, 42.0}, {1e-3, 7.0}};
    for (const auto& medium : media)
        for (std::uint64_t columns = 1; columns <= 13; ++columns)
            for (int repeat = 0; repeat < 20; ++repeat) {
                std::vector<double> e(6 * columns);
                for (double& v : e)
                    v = unit(random) * std::ldexp(1.0, exponent(random));
                std::vector<unsigned char> colours(columns);
                for (unsigned char& c : colours)
                    c = static_cast<unsigned char>(3 * phase(random) + 1);
                std::vector<double> lanes(6 * columns + 2, 12345.0), plain(6 * columns + 2, 12345.0);
                isotropicPolarizationRowLanes(e.data(), colours.data(), phases.table.data(), medium[0], medium[1],
                                              columns, lanes.data() + 1);
                isotropicPolarizationRowPlain(e.data(), colours.data(), phases.table.data(), medium[0], medium[1],
                                              columns, plain.data() + 1);
                ASSERT_EQ(std::memcmp(lanes.data(), plain.data(), lanes.size() * sizeof(double)), 0)
                    << columns << " voxels";
                EXPECT_EQ(lanes.front(), 12345.0);
                EXPECT_EQ(lanes.back(), 12345.0);
            }
}

// The scalar form is the law's stress less the reference medium's, the
// law's products and sums in their order: equal to the bit.
TEST(PolarizationLanesTest, ScalarRowIsTheLawsStressLessTheReference)
{
    const Phases phases;
    const double lambda0 = 2.5, mu0 = 1.25;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int n = 0; n < 500; ++n) {
        double e[6], tau[6];
        for (double& v : e)
            v = unit(random);
        const std::size_t law = std::size_t(n % 4);
        const unsigned char colour = static_cast<unsigned char>(3 * law + 1);
        isotropicPolarizationRowPlain(e, &colour, phases.table.data(), lambda0, mu0, 1, tau);
        VoigtVector strain, stress;
        for (int m = 0; m < 6; ++m)
            strain[m] = e[m];
        phases.laws[law]->stressFromStrain(strain, stress);
        const double trace = e[0] + e[1] + e[2];
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(tau[m], stress[m] - (lambda0 * trace + 2.0 * mu0 * e[m])) << m;
        for (int m = 3; m < 6; ++m)
            EXPECT_EQ(tau[m], stress[m] - mu0 * e[m]) << m;
    }
}

}  // namespace
}  // namespace tessaro::fft
