/*
 * Checks the inverse operations of the elastic kernels: the range of reciprocal stretches of a
 * deformation gradient field, and the strain or stress a linear law returns relative to the
 * reference medium. The first test overwrites the grid's gradients with one constant matrix at a
 * time and reads the range the kernel leaves. The second calls the per-point functions directly
 * with ShiftedLaw, whose answers are simple enough to be compared exactly.
 */
#include "tools/fftsolver/kernels/MaterialKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"
#include "tools/fftsolver/kernels/tests/LawGrid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;
using tessaro::fft::test::LawGrid;
using tessaro::fft::test::isotropicStiffness;


// F = diag(2, 0.5, 1) plus a rotation stretches by 2, 0.5 and 1: the
// reciprocal stretches range over [0.5, 2]; the identity gives [1, 1]; a
// singular F changes nothing.
TEST(MaterialKernelsTest, InverseStretchRangeOfKnownGradients)
{
    LawGrid g(5, 9);
    const double c = std::cos(0.4), s = std::sin(0.4);
    // R·diag(2, 0.5, 1) with R a turn about z, row by row.
    const double stretched[9] = {2 * c, -0.5 * s, 0, 2 * s, 0.5 * c, 0, 0, 0, 1};
    // Writes the same row-by-row matrix to every point, nine values at a time, so nothing of the
    // previous case remains in the field.
    auto fillWith = [&](const double* v) {
        for (std::uint64_t n = 0; n < g.a.size; n += 9)
            std::memcpy(&g.first[n], v, 9 * sizeof(double));
    };
    fillWith(stretched);
    for (int n : threadCounts) {
        TeamSize team(n);
        // A fresh range for each team; a reused one would already hold the right ends and hide a
        // team that finds none.
        MinMax r;
        DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, r);
        EXPECT_NEAR(r.minimum, 0.5, 1e-13);
        EXPECT_NEAR(r.maximum, 2.0, 1e-13);
    }
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    fillWith(identity);
    MinMax one;
    DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, one);
    EXPECT_NEAR(one.minimum, 1.0, 1e-15);
    EXPECT_NEAR(one.maximum, 1.0, 1e-15);
    // The second column is zero, so the stretches are √2, 1 and 0, and the last has no reciprocal.
    const double singular[9] = {1, 0, 0, 1, 0, 0, 0, 0, 1};
    fillWith(singular);
    // The ends start reversed, so a single accepted stretch would move both. Their staying put
    // shows that the point is left out whole, including its two non-zero stretches.
    MinMax start{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, start);
    EXPECT_EQ(start.minimum, std::numeric_limits<double>::max());
    EXPECT_EQ(start.maximum, std::numeric_limits<double>::lowest());
}

// A closed-form linear law C = C0 + I with a stress σ⁰ at zero strain, and
// its rigid and soft variants.
struct ShiftedLaw
{
    bool rigid = false, soft = false;
    // One half is exact in binary, which lets the tests compare with EXPECT_EQ.
    LinearElasticMaterial::Vector6 sigma0 = LinearElasticMaterial::Vector6::Constant(0.5);
    bool isRigid() const { return rigid; }
    bool isSoft() const { return soft; }
    // Ignores the voxel indices and the first vector, so a result depends on the last argument
    // alone. E undoes it exactly.
    template <typename V>
    void S(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const V&, const V& strain, V& out) const
    {
        out = strain + sigma0;
    }
    template <typename V>
    void E(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const V&, const V& stress, V& out) const
    {
        out = stress - sigma0;
    }
    Matrix6 getCVoigtMinusC0Inverse(int, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const
    {
        return Matrix6::Identity();
    }
    // Twice the identity, unlike the stiffness counterpart, so that using one matrix in place of
    // the other changes the result.
    Matrix6 getDVoigtMinusD0Inverse(int, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const
    {
        return 2.0 * Matrix6::Identity();
    }
};

TEST(MaterialKernelsTest, LinearLawInvertsRelativeToTheReference)
{
    using V = LinearElasticMaterial::Vector6;
    V tau;
    tau << 1, 2, 3, 4, 5, 6;
    ShiftedLaw law;
    V out;
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, tau, out);
    // Gives (0.5, 1.5, ..., 5.5). The V(...) evaluates the Eigen expression, so two plain vectors
    // are compared.
    EXPECT_EQ(out, V(tau - law.sigma0));
    // A polarization equal to the law's offset stress belongs to zero strain.
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, law.sigma0, out);
    EXPECT_EQ(out, V(V::Zero()));
    LinearElasticMaterial::stressFromEigenstrain(law, 0, 0, 1, 2, 3, tau, out);
    // Here the offset is added before the factor two: (3, 5, 7, 9, 11, 13).
    EXPECT_EQ(out, V(2.0 * (tau + law.sigma0)));
    // A rigid law yields no strain, whatever the polarization.
    law.rigid = true;
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(V::Zero()));
    // A soft law carries no stress. The rigid flag is still set from the step above.
    law.soft = true;
    LinearElasticMaterial::stressFromEigenstrain(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(V::Zero()));
}

}  // namespace
