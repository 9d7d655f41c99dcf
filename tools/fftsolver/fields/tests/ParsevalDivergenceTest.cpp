#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tessaro::fft;

// Odd and even extents on every axis, so that Nyquist planes (and the
// Nyquist column of the half spectrum) appear on some axes and not others.
const std::array<std::array<std::uint64_t, 3>, 5> kGrids{{{4, 5, 6}, {5, 5, 5}, {6, 4, 3}, {3, 6, 8}, {7, 2, 1}}};

void fillRandom(ElasticityHyperelasticityImage& f, std::mt19937& random, double mean)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const FieldView v = f.pointView();
    for (std::uint64_t i = v.sliceBegin; i < v.sliceEnd; ++i)
        for (std::uint64_t j = 0; j < v.rows; ++j)
            for (std::uint64_t k = 0; k < v.columns; ++k)
                for (std::uint64_t l = 0; l < v.pointCount; ++l)
                    for (std::uint64_t m = 0; m < v.componentsPerPoint; ++m)
                        v.point(i, j, k, l)[m] = (m == 0 ? mean : 0.0) + 0.1 * u(random);
}

// Two isotropic phases on a random colour grid.
struct TwoPhaseGrid
{
    std::vector<unsigned char> colours;
    IsotropicLinearElasticMaterial soft, stiff;
    SchemeContext context;

    TwoPhaseGrid(const std::array<std::uint64_t, 3>& n, std::mt19937& random)
        : colours(n[0] * n[1] * n[2])
    {
        for (unsigned char& c : colours)
            c = static_cast<unsigned char>(random() % 2);
        soft.setLameParameters(0.5, 0.4);
        stiff.setLameParameters(8.0, 5.0);
        context.colours.data = colours.data();
        context.colours.sliceStride = n[1] * n[2];
        context.colours.rowStride = n[2];
        context.colours.sliceEnd = n[0];
        context.colours.rows = n[1];
        context.colours.columns = n[2];
        context.presentColours = {0, 1};
        context.lawStorage.resize(2);
        context.lawStorage[0] = {&soft, soft.getCVoigt().entries(), soft.getCVoigtInverse().entries()};
        context.lawStorage[1] = {&stiff, stiff.getCVoigt().entries(), stiff.getCVoigtInverse().entries()};
        context.laws[0] = &context.lawStorage[0];
        context.laws[1] = &context.lawStorage[1];
        context.lengths.h[0] = 0.5;
        context.lengths.h[1] = 1.0;
        context.lengths.h[2] = 2.0;
    }
};

// Parseval over the half spectrum: the weighted squares of the coefficients
// of a random real field (Nyquist planes included, where they are not zero)
// are N times the weighted squares of its values, on one and on eight
// quadrature points per voxel.
TEST(ParsevalDivergenceTest, HalfSpectrumSumIsTheWholeSpectrumOfARealField)
{
    std::mt19937 random(7);
    for (const auto& n : kGrids)
        for (std::uint64_t order : {0, 2}) {
            auto rule = order == 0 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(order);
            StressImage f(n[0], n[1], n[2], rule, rule, "S");
            f.createPlans("Estimate");
            fillRandom(f, random, 0.3);
            const double real = f.totalWeightedComponentSum();
            f.forwardFFT();
            const FieldView v = f.pointView();
            const double spectrum = kernels::sumOverHalfSpectrum(
                v, [&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, std::uint64_t l) {
                    const double* c = v.coefficient(i, j, kc, l);
                    double s = 0.0;
                    for (std::uint64_t m = 0; m < 2 * v.componentsPerPoint; ++m)
                        s += c[m] * c[m];
                    return v.weights[l] * s;
                });
            const double voxels = double(n[0] * n[1] * n[2]);
            EXPECT_NEAR(spectrum / voxels, real, 1e-13 * real) << n[0] << "x" << n[1] << "x" << n[2] << " " << order;
        }
}

// The divergence of a strain field's stress from the forward coefficients
// equals the one through the backward transform on random two-phase fields;
// the source stays as it was, the scratch takes its step times.
TEST(ParsevalDivergenceTest, DivergenceFromTheCoefficientsIsTheRealSpaceOne)
{
    std::mt19937 random(11);
    for (const auto& n : kGrids)
        for (std::uint64_t order : {0, 2}) {
            auto rule = order == 0 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(order);
            TwoPhaseGrid grid(n, random);
            StrainImage source(n[0], n[1], n[2], rule, rule, "E");
            StrainImage copy(n[0], n[1], n[2], rule, rule, "copy");
            StrainImage scratch(n[0], n[1], n[2], rule, rule, "scratch");
            for (StrainImage* f : {&source, &copy, &scratch})
                f->createPlans("Estimate");
            fillRandom(source, random, 0.01);
            source.updateElasticity(0.25, 0.75);
            fillRandom(scratch, random, 5.0);
            const std::vector<double> before(source.data(), source.data() + source.size());
            copy = source;
            const double real = relativeDivergence(copy, grid.context);
            const double parseval = relativeDivergence(source, scratch, grid.context);
            EXPECT_GT(real, 1e-3);
            EXPECT_NEAR(parseval, real, 1e-12 * real) << n[0] << "x" << n[1] << "x" << n[2] << " " << order;
            EXPECT_EQ(std::vector<double>(source.data(), source.data() + source.size()), before);
            EXPECT_EQ(scratch.getStateCode(), SolutionBufferState::Derived);
            double start = 0.0, end = 0.0;
            scratch.getStepTimes(start, end);
            EXPECT_EQ(start, 0.25);
            EXPECT_EQ(end, 0.75);
        }
}

// A uniform strain gives a uniform stress per phase: one phase is in
// equilibrium (exactly zero, not 0/0 for a zero strain); a strain whose
// stress is uniform across two phases too.
TEST(ParsevalDivergenceTest, EquilibratedStressesHaveNoDivergence)
{
    std::mt19937 random(3);
    const std::array<std::uint64_t, 3> n{4, 3, 5};
    TwoPhaseGrid grid(n, random);
    auto rule = std::make_shared<QuadratureRule>();
    StrainImage source(4, 3, 5, rule, rule, "E"), scratch(4, 3, 5, rule, rule, "scratch");
    scratch.createPlans("Estimate");
    std::fill(grid.colours.begin(), grid.colours.end(), 1);
    const double e[6] = {0.01, -0.002, 0.003, 0.001, 0.0, 0.004};
    source.assignComponents(e);
    EXPECT_NEAR(relativeDivergence(source, scratch, grid.context), 0.0, 1e-14);
    source.assignScalar(0.0);
    EXPECT_EQ(relativeDivergence(source, scratch, grid.context), 0.0);
}

}  // namespace
