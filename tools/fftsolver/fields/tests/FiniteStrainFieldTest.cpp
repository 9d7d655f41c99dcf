#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/FiniteStrainAverages.h"
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"
#include "tools/fftsolver/fields/HomogenizationWindow.h"
#include "tools/fftsolver/fields/FiniteStrainSteps.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/tests/SteppingNeoHooke.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"
#include "tools/fftsolver/tensors/tests/VoigtFrameSupport.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <complex>
#include <random>
#include <sstream>

namespace {

using tessaro::fft::test::turnedStiffness;

using namespace tessaro::fft;
using namespace tessaro::fft::test;
using Complex = std::complex<double>;

// C0 : H = lambda tr(H) I + 2 mu H on nine complex values.
void applyReference(double lambda, double mu, const Complex* h, Complex* out)
{
    const Complex trace = h[0] + h[4] + h[8];
    for (int m = 0; m < 9; ++m)
        out[m] = 2.0 * mu * h[m] + (m % 4 == 0 ? lambda * trace : 0.0);
}

// Every kind's operator is the projection onto compatible fields in the
// reference energy: Gamma C0 Gamma = Gamma, and a gradient g (x) v is
// reproduced from its reference stress. "Basic" is the closed form
// delta_ac xi_b xi_d / (2 mu |xi|^2) - lambda / (2 mu (2 mu + lambda))
// xi_a xi_b xi_c xi_d / |xi|^4; "CentralDifference" the same with sin(xi h)/h.
TEST(FiniteStrainGreenOperatorTest, ProjectsOntoCompatibleDisplacementGradients)
{
    const double lambda = 0.7, mu = 1.3;
    const double h[3] = {1.0, 0.5, 2.0};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int kind = 0; kind <= 5; ++kind)
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(kind);
            const double xi[3] = {2.0 * value(random), 2.0 * value(random), 2.0 * value(random)};
            AxisFactors factors[3];
            for (int d = 0; d < 3; ++d)
                ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, kind, true,
                                                                         d);
            Complex z[9], once[9], reference[9], twice[9];
            for (int m = 0; m < 9; ++m)
                z[m] = once[m] = Complex(value(random), value(random));
            finiteStrainGreenOperator(kind, xi, factors, lambda, mu, once);
            applyReference(lambda, mu, once, reference);
            std::copy(reference, reference + 9, twice);
            finiteStrainGreenOperator(kind, xi, factors, lambda, mu, twice);
            for (int m = 0; m < 9; ++m)
                EXPECT_LT(std::abs(twice[m] + once[m]), 1e-12) << m;

            if (kind == 0) {
                const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
                const double c4 = lambda / (2 * mu * (2 * mu + lambda));
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        Complex expected;
                        for (int c = 0; c < 3; ++c)
                            for (int d = 0; d < 3; ++d) {
                                const double g = (a == c) * xi[b] * xi[d] / (2 * mu * xi2) -
                                                 c4 * xi[a] * xi[b] * xi[c] * xi[d] / (xi2 * xi2);
                                expected -= g * z[3 * c + d];
                            }
                        EXPECT_LT(std::abs(once[3 * a + b] - expected), 1e-12);
                    }
            }
            if (kind == 2) {
                const double s[3] = {std::sin(xi[0] * h[0]) / h[0], std::sin(xi[1] * h[1]) / h[1],
                                     std::sin(xi[2] * h[2]) / h[2]};
                AxisFactors none[3];
                Complex basic[9];
                std::copy(z, z + 9, basic);
                finiteStrainGreenOperator(0, s, none, lambda, mu, basic);
                for (int m = 0; m < 9; ++m)
                    EXPECT_LT(std::abs(once[m] - basic[m]), 1e-12);
            }
        }
    // The trilinear elements' eight points: the same projection in the
    // rule's weighted sum over the points.
    const QuadratureRule rule(2);
    for (int trial = 0; trial < 5; ++trial) {
        const double xi[3] = {2.0 * value(random), 2.0 * value(random), 2.0 * value(random)};
        AxisFactors factors[3];
        for (int d = 0; d < 3; ++d)
            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 8, 6, true, d);
        std::array<Complex, 3> g[8];
        for (int q = 0; q < 8; ++q)
            g[q] = gradientSymbol(6, factors, xi, h, rule.x[q], rule.y[q], rule.z[q]);
        Complex once[72], twice[72];
        for (Complex& v : once)
            v = Complex(value(random), value(random));
        finiteStrainGreenOperator(g, rule.weights.data(), 8, xi, lambda, mu, once);
        for (int q = 0; q < 8; ++q)
            applyReference(lambda, mu, once + 9 * q, twice + 9 * q);
        finiteStrainGreenOperator(g, rule.weights.data(), 8, xi, lambda, mu, twice);
        for (int m = 0; m < 72; ++m)
            EXPECT_LT(std::abs(twice[m] + once[m]), 1e-12) << m;
    }

    // A frequency where the central difference vanishes gets no term.
    const double nyquist[3] = {3.141592653589793, 0.0, 0.0}, unit[3] = {1.0, 1.0, 1.0};
    AxisFactors factors[3];
    for (int d = 0; d < 3; ++d)
        ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, nyquist[d], unit[d], nullptr, 1, 2, true, d);
    Complex z[9];
    std::fill(z, z + 9, Complex(1.0, 1.0));
    finiteStrainGreenOperator(2, nyquist, factors, lambda, mu, z);
    for (const Complex& v : z)
        EXPECT_EQ(v, Complex());
}

// The 27 products A, B, C of the modified wave vector of a kind, as the
// frequency loops hand them to the closed forms ("Basic": zeros).
std::array<double, 27> waveProducts(int kind, const double* xi, const double* h, const AxisFactors* factors)
{
    std::array<double, 27> blocks{};
    if (kind == 0)
        return blocks;
    double kRe[3], kIm[3];
    pointFactors(factors, xi, h, nullptr, kRe, kIm, 1, kind, false);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            blocks[std::size_t(3 * x + y)] = kRe[x] * kRe[y];
            blocks[std::size_t(9 + 3 * x + y)] = kRe[x] * kIm[y];
            blocks[std::size_t(18 + 3 * x + y)] = kIm[x] * kIm[y];
        }
    return blocks;
}

// The closed-form matrices are the composition for every kind 0 to 5 (the
// trilinear element's k with its phase, which the operator does not feel),
// at random frequencies and values; the block form applies one matrix to
// each column alone; a kind without a closed form ends the run.
TEST(FiniteStrainGreenOperatorTest, SpecializedMatricesAreTheComposition)
{
    const double lambda = 0.7, mu = 1.3;
    const GreenConstants record = GreenConstants::finiteStrain(lambda, mu);
    const double h[3] = {1.0, 0.5, 2.0};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int kind = 0; kind <= 5; ++kind)
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(kind);
            const double xi[3] = {2.0 * value(random), 2.0 * value(random), 2.0 * value(random)};
            AxisFactors factors[3];
            for (int d = 0; d < 3; ++d)
                ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, kind, true,
                                                                         d);
            const std::array<double, 27> products = waveProducts(kind, xi, h, factors);
            Complex generic[27];
            Eigen::Matrix<double, 9, Eigen::Dynamic> blockRe(9, 3), blockIm(9, 3);
            for (int q = 0; q < 3; ++q)
                for (int m = 0; m < 9; ++m) {
                    generic[9 * q + m] = Complex(value(random), value(random));
                    blockRe(m, q) = generic[9 * q + m].real();
                    blockIm(m, q) = generic[9 * q + m].imag();
                }
            double singleRe[9], singleIm[9];
            for (int m = 0; m < 9; ++m) {
                singleRe[m] = blockRe(m, 0);
                singleIm[m] = blockIm(m, 0);
            }
            DeformationGradientImage::greenOperatorSpecialized(record, xi, products.data(), kind, singleRe, singleIm);
            DeformationGradientImage::greenOperatorSpecializedBlock(record, xi, products.data(), kind, blockRe,
                                                                    blockIm);
            for (int q = 0; q < 3; ++q)
                finiteStrainGreenOperator(kind, xi, factors, lambda, mu, generic + 9 * q);
            for (int q = 0; q < 3; ++q)
                for (int m = 0; m < 9; ++m) {
                    const Complex expected = generic[9 * q + m];
                    EXPECT_LT(std::abs(Complex(blockRe(m, q), blockIm(m, q)) - expected),
                              1e-13 * std::max(1.0, std::abs(expected)))
                        << q << " " << m;
                }
            for (int m = 0; m < 9; ++m) {
                EXPECT_NEAR(singleRe[m], blockRe(m, 0), 1e-15) << m;
                EXPECT_NEAR(singleIm[m], blockIm(m, 0), 1e-15) << m;
            }
        }

    // "CentralDifference" is the "Basic" matrix at sin(xi h)/h.
    const double xi[3] = {0.9, -1.7, 0.4};
    AxisFactors factors[3];
    double sine[3];
    for (int d = 0; d < 3; ++d) {
        ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, 2, true, d);
        sine[d] = std::sin(xi[d] * h[d]) / h[d];
    }
    const std::array<double, 27> central = waveProducts(2, xi, h, factors), none{};
    double centralRe[9], centralIm[9], basicRe[9], basicIm[9];
    for (int m = 0; m < 9; ++m) {
        centralRe[m] = basicRe[m] = value(random);
        centralIm[m] = basicIm[m] = value(random);
    }
    DeformationGradientImage::greenOperatorSpecialized(record, xi, central.data(), 2, centralRe, centralIm);
    DeformationGradientImage::greenOperatorSpecialized(record, sine, none.data(), 0, basicRe, basicIm);
    for (int m = 0; m < 9; ++m) {
        EXPECT_NEAR(centralRe[m], basicRe[m], 1e-14) << m;
        EXPECT_NEAR(centralIm[m], basicIm[m], 1e-14) << m;
    }

    double re[9] = {}, im[9] = {};
    try {
        DeformationGradientImage::greenOperatorSpecialized(record, xi, none.data(), 6, re, im);
        ADD_FAILURE() << "no stop";
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()), "Operator not specialized. ");
    }
}

// The field's inverse acoustic tensor inverts the system its Green operator
// solves: at one point per kind 0 to 5 (the staggered grid in its closed
// form), summed over weighted points, and with the hourglass medium split
// off the first point; a stored tensor comes back unpacked.
TEST(FiniteStrainGreenOperatorTest, InverseAcousticTensorInvertsTheFiniteStrainSystem)
{
    const double lambda = 0.7, mu = 1.3, lambdaHg = 0.2, muHg = 0.4;
    const GreenConstants record = GreenConstants::finiteStrain(lambda, mu, lambdaHg, muHg);
    const DeformationGradientImage field(2, 2, 2, std::make_shared<QuadratureRule>(),
                                         std::make_shared<QuadratureRule>(), "F");
    const double h[3] = {1.0, 0.5, 2.0};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const auto expectInverse = [](const Eigen::Matrix3cd& K, const frequency::Real3x3& nRe,
                                  const frequency::Real3x3& nIm) {
        Eigen::Matrix3cd N;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                N(i, k) = Complex(nRe[std::size_t(3 * i + k)], nIm[std::size_t(3 * i + k)]);
        EXPECT_LT((K * N - Eigen::Matrix3cd::Identity()).norm(), 1e-13);
        EXPECT_LT((N - N.adjoint()).norm(), 1e-15);
    };
    frequency::Real3x3 nRe{}, nIm{};
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        const double xi[3] = {2.0 * value(random), 2.0 * value(random), 2.0 * value(random)};
        AxisFactors factors[3];
        for (int d = 0; d < 3; ++d)
            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, kind, true, d);
        double kRe[3], kIm[3];
        pointFactors(factors, xi, h, nullptr, kRe, kIm, 1, kind, false);
        const frequency::WaveProducts q =
            frequency::productsOf({Complex(kRe[0], kIm[0]), Complex(kRe[1], kIm[1]), Complex(kRe[2], kIm[2])});
        const double unit = 1.0;
        field.inverseAcousticTensor(record, &q, &unit, 1, kind, nRe, nIm);
        Eigen::Matrix3cd K;
        ASSERT_TRUE(finiteStrainReferenceSystem(kind, xi, factors, lambda, mu, K));
        expectInverse(K, nRe, nIm);
    }

    // Three weighted points; the hourglass kind takes the first as its own.
    std::array<frequency::WaveProducts, 3> products;
    std::array<frequency::Vector3, 3> k;
    const double weights[3] = {0.5, 0.3, 0.2};
    for (std::size_t p = 0; p < 3; ++p) {
        for (auto& c : k[p])
            c = Complex(value(random), value(random));
        products[p] = frequency::productsOf(k[p]);
    }
    const auto system = [&](std::size_t p, double l, double m) {
        const Eigen::Vector3cd v(k[p][0], k[p][1], k[p][2]);
        return Eigen::Matrix3cd(weights[p] * (l * v.conjugate() * v.transpose() +
                                              2.0 * m * v.squaredNorm() * Eigen::Matrix3cd::Identity()));
    };
    field.inverseAcousticTensor(record, products.data(), weights, 3, 6, nRe, nIm);
    expectInverse(system(0, lambda, mu) + system(1, lambda, mu) + system(2, lambda, mu), nRe, nIm);
    field.inverseAcousticTensor(record, products.data(), weights, 3, 7, nRe, nIm);
    expectInverse(system(0, lambda - lambdaHg, mu - muHg) + system(1, lambdaHg, muHg) + system(2, lambdaHg, muHg),
                  nRe, nIm);

    const double stored[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    field.inverseAcousticTensor(record, products.data(), weights, 3, 7, nRe, nIm, stored);
    EXPECT_EQ(nRe, (frequency::Real3x3{1, 6, 5, 6, 2, 4, 5, 4, 3}));
    EXPECT_EQ(nIm, (frequency::Real3x3{0, -9, -8, 9, 0, -7, 8, 7, 0}));
}

class FiniteStrainFieldTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(3);
    }
};

// A grid of x-layers with neo-Hooke laws by colour (a soft phase for the
// moduli {0, 0}) and the deformation-gradient field's context.
struct FiniteStrainGrid
{
    SchemeGrid grid;
    std::unique_ptr<DeformationGradientImage> field;
    std::ostringstream log;
    std::unique_ptr<SoftMaterial> soft;
    // The laws by colour.
    std::vector<DiscretizedElasticMaterial*> phases;

    FiniteStrainGrid(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t lower,
                     const std::vector<std::pair<double, double>>& moduli, const KeyWordsTessaro& keywords,
                     double alpha = 0.0)
        : grid(nx, ny, nz)
    {
        layerAlongX(grid, lower);
        for (const auto& [e, nu] : moduli) {
            if (e == 0.0) {
                soft = std::make_unique<SoftMaterial>();
                phases.push_back(soft.get());
                continue;
            }
            if (alpha != 0.0) {
                // The thermal variant of the deck's form.
                const XmlNode node = XmlNode::parse("<P><E><value>" + std::to_string(e) + "</value></E><nu><value>" +
                                                        std::to_string(nu) + "</value></nu><alpha><value>" +
                                                        std::to_string(alpha) + "</value></alpha></P>",
                                                    "test");
                grid.laws.push_back(std::make_unique<NeoHookeMaterialWithThermalExpansion>(
                    "hot", node, 0, nullptr, nullptr, nullptr, nullptr));
                phases.push_back(grid.laws.back().get());
                continue;
            }
            auto law = std::make_unique<NeoHookeMaterial>();
            law->setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
            grid.laws.push_back(std::move(law));
            phases.push_back(grid.laws.back().get());
        }
        SchemeContext& c = grid.context;
        c.keywords = &keywords;
        c.strainBased = true;
        c.colours.data = grid.colours.data();
        c.colours.sliceStride = ny * nz;
        c.colours.rowStride = nz;
        c.colours.sliceEnd = nx;
        c.colours.rows = ny;
        c.colours.columns = nz;
        for (std::size_t k = 0; k < phases.size(); ++k) {
            SmallStrainLaw entry;
            entry.law = phases[k];
            c.lawStorage.push_back(entry);
            c.presentColours.push_back(static_cast<unsigned char>(k));
            c.voxelCounts.push_back(k == 0 ? lower * ny * nz : (nx - lower) * ny * nz);
        }
        for (std::size_t k = 0; k < phases.size(); ++k)
            c.laws[k] = &c.lawStorage[k];
        setSchemeControl(c, keywords);
        // The trilinear elements integrate over 2 x 2 x 2 points.
        auto rule = keywords.getGreenOperatorName() == "Q1FE" ? std::make_shared<QuadratureRule>(2)
                                                                : std::make_shared<QuadratureRule>();
        field = std::make_unique<DeformationGradientImage>(nx, ny, nz, rule, rule, "E");
        field->createPlans("Estimate");
        field->resetToZeroLoad();
        field->setupReferenceMaterial(c, keywords, log);
    }

    // Fixed-point steps until F changes by less than `tolerance` in the
    // squared norm; -1 when it never does.
    int solve(const std::vector<double>& load, double tolerance = 1e-26, int steps = 2000)
    {
        for (int i = 1; i <= steps; ++i) {
            const std::vector<double> before(field->data(), field->data() + field->size());
            field->linearSchemeStep(grid.context, load.data());
            double change = 0.0;
            for (std::size_t m = 0; m < before.size(); ++m)
                change += (field->data()[m] - before[m]) * (field->data()[m] - before[m]);
            if (change < tolerance)
                return i;
        }
        return -1;
    }
};

const char* const kStretch = "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
                             "output:Verbose 1\n";

// P11 of a neo-Hooke law under F = diag(f, 1, 1).
double firstPiolaKirchhoff11(double e, double nu, double f)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    return lambda * std::log(f) / f + mu * (f - 1 / f);
}

// Two neo-Hooke layers stretched along their normal: each layer takes a
// uniform stretch, their P11 agree (traction continuity), the mean F is the
// load and no shear appears. The exact stretches come from bisection.
TEST_F(FiniteStrainFieldTest, LaminateStretchedAlongItsNormalHasContinuousTraction)
{
    double a = 1.0, b = 1.2;
    const auto mismatch = [](double f1) {
        return firstPiolaKirchhoff11(1, 0.3, f1) - firstPiolaKirchhoff11(10, 0.2, 2.2 - f1);
    };
    for (int i = 0; i < 200; ++i) {
        const double c = 0.5 * (a + b);
        (mismatch(a) * mismatch(c) <= 0 ? b : a) = c;
    }
    const double soft = 0.5 * (a + b), stiff = 2.2 - soft;
    for (const char* scheme : {"Basic", "ForwardDifference", "CentralDifference", "StaggeredGrid", "TrilinearFE",
                               "Q1FE"}) {
        SCOPED_TRACE(scheme);
        const auto keywords = keywordsOf(std::string(kStretch) + "input:Scheme " + scheme + "\n");
        FiniteStrainGrid g(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        const std::vector<double> load{1.1, 0, 0, 0, 1, 0, 0, 0, 1};
        ASSERT_GT(g.solve(load), 0);
        DeformationGradientImage& f = *g.field;
        const std::uint64_t points = f.pointCount();
        double mean = 0.0;
        for (std::uint64_t q = 0; q < points; ++q)
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k) {
                        const double expected[9] = {i < 4 ? soft : stiff, 0, 0, 0, 1, 0, 0, 0, 1};
                        for (std::uint64_t m = 0; m < 9; ++m)
                            EXPECT_NEAR(f.valueAt(q, m, i, j, k), expected[m], 1e-9) << i << "," << m;
                        mean += f.primaryRule()->weights[q] * f.valueAt(q, 0, i, j, k) / 32.0;
                    }
        EXPECT_NEAR(mean, 1.1, 1e-12);
        f.applyMaterialLaw(g.grid.context);
        const double traction = f.valueAt(0, 0, 0, 0, 0);
        EXPECT_NEAR(traction, firstPiolaKirchhoff11(1, 0.3, soft), 1e-8);
        for (std::uint64_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(f.valueAt(points - 1, 0, i, 1, 1), traction, 1e-8) << i;
            EXPECT_NEAR(f.valueAt(points - 1, 3, i, 1, 1), 0.0, 1e-10) << i;
            EXPECT_NEAR(f.valueAt(points - 1, 6, i, 1, 1), 0.0, 1e-10) << i;
        }
        EXPECT_EQ(f.getStateCode(), SolutionBufferState::Derived);
    }
}

// The specialised operators and the precalculated factors solve the same
// problem: every step of the laminate gives the composition's field computed
// on the fly, and a homogeneous cube
// is exact after one step.
TEST_F(FiniteStrainFieldTest, SpecializedOperatorsGiveTheSameFields)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    for (const char* scheme : {"Basic", "ForwardDifference", "CentralDifference", "BackwardDifference",
                               "StaggeredGrid", "TrilinearFE", "Q1FE"}) {
        SCOPED_TRACE(scheme);
        const std::string deck = std::string(kStretch) + "input:Scheme " + scheme + "\n";
        const auto generic = keywordsOf(deck);
        const auto specialized = keywordsOf(deck + "input:Solution:SpecializeOperators 1\n");
        ASSERT_TRUE(specialized->getSpecializeOperators());
        const auto precalculated = keywordsOf(deck + "input:Solution:PrecalculateG0 1\n");
        ASSERT_TRUE(precalculated->getPrecalculateG0());
        FiniteStrainGrid a(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *generic);
        FiniteStrainGrid b(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *specialized);
        FiniteStrainGrid c(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *precalculated);
        for (int step = 0; step < 5; ++step) {
            a.field->linearSchemeStep(a.grid.context, load.data());
            b.field->linearSchemeStep(b.grid.context, load.data());
            c.field->linearSchemeStep(c.grid.context, load.data());
        }
        double largest = 0.0;
        for (std::size_t m = 0; m < a.field->size(); ++m)
            largest = std::max({largest, std::abs(a.field->data()[m] - b.field->data()[m]),
                                std::abs(a.field->data()[m] - c.field->data()[m])});
        EXPECT_LT(largest, 1e-14);

        FiniteStrainGrid cube(4, 4, 4, 2, {{1.0, 0.3}, {1.0, 0.3}}, *specialized);
        cube.field->linearSchemeStep(cube.grid.context, load.data());
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 4; ++j)
                for (std::uint64_t k = 0; k < 4; ++k)
                    for (std::uint64_t m = 0; m < 9; ++m)
                        EXPECT_NEAR(cube.field->valueAt(0, m, i, j, k), load[m], 1e-14) << i << j << k << m;
    }
}

// The step relative to a previous field is the fixed-point step for a
// hyperelastic law (its stress does not see the previous state), also
// through the tangent-corrected stress once the previous field is the
// solution; its norm on a uniform F is the voxel count times |P(F)|^2.
TEST_F(FiniteStrainFieldTest, LinearizedStepOfAHyperelasticLawIsTheFixedPointStep)
{
    const auto keywords = keywordsOf(kStretch);
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    FiniteStrainGrid a(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    FiniteStrainGrid b(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    FiniteStrainGrid previous(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    for (int step = 0; step < 5; ++step) {
        a.field->linearSchemeStep(a.grid.context, load.data());
        b.field->nonlinearSchemeStep(b.grid.context, previous.field.get(), load.data(), false);
    }
    for (std::size_t m = 0; m < a.field->size(); ++m)
        ASSERT_NEAR(a.field->data()[m], b.field->data()[m], 1e-14) << m;

    // At the converged F the linearised response at F itself is P(F).
    ASSERT_GT(a.solve(load), 0);
    std::copy(a.field->data(), a.field->data() + a.field->size(), b.field->data());
    b.field->nonlinearSchemeStep(b.grid.context, a.field.get(), load.data(), true);
    for (std::size_t m = 0; m < a.field->size(); ++m)
        ASSERT_NEAR(a.field->data()[m], b.field->data()[m], 1e-12) << m;

    FiniteStrainGrid cube(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    const double f = 1.2, lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const std::vector<double> stretch{f, 0, 0, 0, 1, 0, 0, 0, 1};
    cube.field->nonlinearSchemeStep(cube.grid.context, nullptr, stretch.data(), false);
    for (std::uint64_t i = 0; i < 2; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t m = 0; m < 9; ++m)
                    EXPECT_NEAR(cube.field->valueAt(0, m, i, j, k), stretch[m], 1e-14) << i << j << k << m;
    const double p11 = lambda * std::log(f) / f + mu * (f - 1 / f), p22 = lambda * std::log(f);
    EXPECT_NEAR(cube.field->stressConvergenceMeasure(cube.grid.context, nullptr, false),
                8 * (p11 * p11 + 2 * p22 * p22), 1e-13);
}

// The zero-load wrappers of the homogenisation hand the linearisation flag
// of Postprocessing/UsingLinearizedMaterialLawForHomogenization to the step:
// set, they run the tangent-corrected step about the previous field, clear
// (and in the plain wrappers) the step with the laws' own stress.
TEST_F(FiniteStrainFieldTest, HomogenisationWrappersPassTheLinearisationFlag)
{
    const std::string flag = "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n";
    const std::vector<double> zero(9, 0.0);
    const std::vector<double> stretch{1.15, 0.05, 0, 0, 1, 0, 0, 0, 1};
    for (const bool linearised : {false, true}) {
        const auto keywords = keywordsOf((linearised ? flag : std::string()) + kStretch);
        FiniteStrainGrid previous(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        ASSERT_GT(previous.solve(stretch), 0);
        const std::vector<double> larger{1.25, 0.05, 0, 0, 1, 0, 0, 0, 1};
        FiniteStrainGrid start(6, 4, 2, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        ASSERT_GT(start.solve(larger), 0);
        start.grid.context.keywords = keywords.get();
        const auto copyOf = [&] {
            auto f = std::make_unique<DeformationGradientImage>(6, 4, 2, std::make_shared<QuadratureRule>(),
                                                                std::make_shared<QuadratureRule>(), "F");
            f->createPlans("Estimate");
            std::copy(start.field->data(), start.field->data() + start.field->size(), f->data());
            return f;
        };
        auto exact = copyOf(), tangent = copyOf(), unloaded = copyOf(), homogeneous = copyOf(), plain = copyOf();
        exact->nonlinearSchemeStep(start.grid.context, previous.field.get(), zero.data(), false);
        tangent->nonlinearSchemeStep(start.grid.context, previous.field.get(), zero.data(), true);
        unloaded->applyNonlinearSchemeStepUnloadedForHomogenization(start.grid.context, previous.field.get());
        homogeneous->applyNonlinearSchemeStepHomogeneousForHomogenization(start.grid.context, previous.field.get());
        plain->applyNonlinearSchemeStepUnloaded(start.grid.context, previous.field.get());
        const DeformationGradientImage& want = linearised ? *tangent : *exact;
        double apart = 0.0;
        for (std::size_t m = 0; m < exact->size(); ++m) {
            ASSERT_EQ(unloaded->data()[m], want.data()[m]) << m;
            ASSERT_EQ(homogeneous->data()[m], want.data()[m]) << m;
            ASSERT_EQ(plain->data()[m], exact->data()[m]) << m;
            apart = std::max(apart, std::fabs(exact->data()[m] - tangent->data()[m]));
        }
        // The tangent about a smaller stretch is not the stress itself.
        EXPECT_GT(apart, 1e-4);
    }
}

// The Stress measure of the homogenisation's laws: with the linearised-law
// flag the tangent-corrected stress about the previous field; about the
// identity a neo-Hooke law's tangent is the small-strain stiffness, so a
// stretch f gives P11 = (lambda + 2 mu)(f - 1), P22 = P33 = lambda (f - 1).
// Clear, or without a previous field, the law's own stress.
TEST_F(FiniteStrainFieldTest, StressMeasureOfTheLinearisedLawsExpandsAboutThePreviousField)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid cube(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    FiniteStrainGrid identity(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    const double f = 1.2, lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const std::vector<double> stretch{f, 0, 0, 0, 1, 0, 0, 0, 1};
    cube.field->assignComponents(stretch.data());
    const double p11 = lambda * std::log(f) / f + mu * (f - 1 / f), p22 = lambda * std::log(f);
    const double own = 8 * (p11 * p11 + 2 * p22 * p22);
    const double tangent = 8 * ((lambda + 2 * mu) * (lambda + 2 * mu) + 2 * lambda * lambda) * (f - 1) * (f - 1);
    ASSERT_GT(std::fabs(own - tangent), 1e-3);
    SchemeContext& c = cube.grid.context;
    EXPECT_NEAR(cube.field->stressConvergenceMeasureFrom(c, identity.field.get(), true), tangent, 1e-13);
    EXPECT_NEAR(cube.field->stressConvergenceMeasureFrom(c, identity.field.get(), false), own, 1e-13);
    // Without a previous field the expansion point is the identity.
    EXPECT_NEAR(cube.field->stressConvergenceMeasureFrom(c, nullptr, true), tangent, 1e-13);
    EXPECT_NEAR(cube.field->stressConvergenceMeasureFrom(c, nullptr, false), own, 1e-13);
}

// The Stress measure with the linearised-law flag clear evaluates the laws
// from the previous field, and from the identity without one.
TEST_F(FiniteStrainFieldTest, StressMeasureOfTheLawsStepsFromThePreviousField)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid cube(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    FiniteStrainGrid before(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    SteppingNeoHooke law;
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    law.setLameParameters(lambda, mu);
    SchemeContext& c = cube.grid.context;
    for (SmallStrainLaw& entry : c.lawStorage)
        entry.law = &law;
    const double f = 1.2, g = 1.05;
    const std::vector<double> stretch{f, 0, 0, 0, 1, 0, 0, 0, 1}, start{g, 0, 0, 0, 1, 0, 0, 0, 1};
    cube.field->assignComponents(stretch.data());
    before.field->assignComponents(start.data());
    const auto measure = [&](double h) {
        const double p11 = lambda * std::log(h) / h + mu * (h - 1 / h), p22 = lambda * std::log(h);
        return 8 * (p11 * p11 + 2 * p22 * p22);
    };
    const struct
    {
        ElasticityHyperelasticityImage* previous;
        double h;
    } rows[] = {{before.field.get(), 1 + f - g}, {nullptr, f}};
    for (const auto& row : rows)
        EXPECT_NEAR(cube.field->stressConvergenceMeasureFrom(c, row.previous, false), measure(row.h),
                    1e-12 * measure(row.h))
            << row.h;
    // The fixed point's own measure has no previous field: from the identity.
    EXPECT_NEAR(cube.field->stressConvergenceMeasure(c), measure(f), 1e-12 * measure(f));
}

// The equilibrium defect takes the laws' stress from the previous step's
// F, from the identity without one: with a law that sees the step F - Fref
// + I, F against a uniform previous G is the plain law at F - G + I, and F
// alone the plain law at F; a single step has no history.
TEST_F(FiniteStrainFieldTest, DivergenceTakesTheLawsStressFromThePreviousField)
{
    const auto keywords = keywordsOf(std::string(kStretch) +
                                     "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n");
    const auto single = keywordsOf(kStretch);
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6, g = 1.05;
    // F11 = 1.1 + 0.02 cos(2 pi x / 4): not in equilibrium under either law.
    const auto stretchAt = [](std::uint64_t x, double shift) {
        const double f = 1.1 + 0.02 * std::cos(2 * 3.141592653589793 * double(x) / 4.0) - shift;
        return std::vector<double>{f, 0, 0, 0, 1, 0, 0, 0, 1};
    };
    const auto fill = [](DeformationGradientImage& field, const auto& valueAt) {
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z) {
                    const std::vector<double> F = valueAt(x);
                    for (std::uint64_t m = 0; m < 9; ++m)
                        field.valueAt(0, m, x, y, z) = F[m];
                }
    };
    // The plain law's defect of F - shift along x.
    const auto plain = [&](double shift) {
        FiniteStrainGrid cube(4, 2, 2, 2, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
        fill(*cube.field, [&](std::uint64_t x) { return stretchAt(x, shift); });
        return cube.field->relativeDivergence(cube.grid.context);
    };
    SteppingNeoHooke law;
    law.setLameParameters(lambda, mu);
    const struct
    {
        const KeyWordsTessaro* keys;
        bool withPrevious;
        double expected;
    } rows[] = {{keywords.get(), true, plain(g - 1)}, {keywords.get(), false, plain(0.0)}, {single.get(), true, plain(0.0)}};
    EXPECT_GT(std::fabs(rows[0].expected - rows[1].expected), 1e-3 * rows[1].expected);
    for (const auto& row : rows) {
        FiniteStrainGrid cube(4, 2, 2, 2, {{1.0, 0.3}, {1.0, 0.3}}, *row.keys);
        FiniteStrainGrid before(4, 2, 2, 2, {{1.0, 0.3}, {1.0, 0.3}}, *row.keys);
        for (SmallStrainLaw& entry : cube.grid.context.lawStorage)
            entry.law = &law;
        fill(*cube.field, [&](std::uint64_t x) { return stretchAt(x, 0.0); });
        const std::vector<double> start{g, 0, 0, 0, 1, 0, 0, 0, 1};
        before.field->assignComponents(start.data());
        const double r = cube.field->relativeDivergence(cube.grid.context, row.withPrevious ? before.field.get() : nullptr);
        EXPECT_GT(r, 1e-3);
        EXPECT_NEAR(r, row.expected, 1e-12 * row.expected) << row.withPrevious;
    }
}

// Newton's increment from the uniform load in two neo-Hooke layers stretched
// along their normal: the increment steps converge to the layers' d and -d
// with P11(f) + A(f) d continuous, A = dP11/dF11 = lambda (1 - ln f) / f^2
// + mu (1 + 1 / f^2); with all of F prescribed its mean is zero. The
// linearised norm is sum w |A dF|^2, dF11 also loading P22 and P33 by
// lambda / f.
TEST_F(FiniteStrainFieldTest, IncrementStepGivesTheNewtonCorrectionOfALaminate)
{
    const auto keywords = keywordsOf(kStretch);
    const double f = 1.1;
    const std::vector<double> load{f, 0, 0, 0, 1, 0, 0, 0, 1}, zero(9, 0.0);
    FiniteStrainGrid base(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    FiniteStrainGrid increment(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    base.field->assignComponents(load.data());
    increment.field->assignComponents(zero.data());
    for (int i = 0; i < 2000; ++i) {
        const std::vector<double> before(increment.field->data(), increment.field->data() + increment.field->size());
        increment.field->linearizedSchemeStep(increment.grid.context, nullptr, *base.field, zero.data());
        double change = 0.0;
        for (std::size_t m = 0; m < before.size(); ++m)
            change += std::pow(increment.field->data()[m] - before[m], 2);
        if (change < 1e-28)
            break;
    }
    const auto layer = [&](double e, double nu) {
        const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
        const double tangent = lambda * (1 - std::log(f)) / (f * f) + mu * (1 + 1 / (f * f));
        return std::tuple{firstPiolaKirchhoff11(e, nu, f), tangent, lambda / f};
    };
    const auto [p1, a1, l1] = layer(1.0, 0.3);
    const auto [p2, a2, l2] = layer(10.0, 0.2);
    const double d = (p2 - p1) / (a1 + a2);
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t m = 0; m < 9; ++m)
            EXPECT_NEAR(increment.field->valueAt(0, m, i, 1, 0), m == 0 ? (i < 4 ? d : -d) : 0.0, 1e-10) << i << m;
    EXPECT_NEAR(increment.field->linearizedStressConvergenceMeasure(increment.grid.context, nullptr, *base.field),
                16 * (a1 * a1 + 2 * l1 * l1 + a2 * a2 + 2 * l2 * l2) * d * d, 1e-8);
}

// Under uniaxial stress (F11 prescribed, the rest stress-free) Newton's
// increment from F = diag(f, 1, 1) keeps dF11 = 0, ignores the load's own
// F11, and makes the lateral linearised stress vanish:
// P22 + (dP22/dF22 + dP22/dF33) delta = 0, i.e.
// delta = -lambda ln f / (lambda (2 - ln f) + 2 mu).
TEST_F(FiniteStrainFieldTest, IncrementStepUnderMixedControlZeroesTheLinearisedFreeStress)
{
    const auto keywords =
        keywordsOf(std::string("input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n") + kStretch);
    const double f = 1.2, lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const std::vector<double> base{f, 0, 0, 0, 1, 0, 0, 0, 1}, load{f, 0, 0, 0, 0, 0, 0, 0, 0}, zero(9, 0.0);
    FiniteStrainGrid b(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    FiniteStrainGrid increment(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
    ASSERT_FALSE(increment.grid.context.loadMatchesFormulation);
    b.field->assignComponents(base.data());
    increment.field->assignComponents(zero.data());
    for (int i = 0; i < 500; ++i)
        increment.field->linearizedSchemeStep(increment.grid.context, nullptr, *b.field, load.data());
    const double delta = -lambda * std::log(f) / (lambda * (2 - std::log(f)) + 2 * mu);
    for (std::uint64_t m = 0; m < 9; ++m)
        EXPECT_NEAR(increment.field->valueAt(0, m, 1, 0, 1), m == 4 || m == 8 ? delta : 0.0, 1e-12) << m;
}

// Tikhonov regularisation acts on the soft and rigid phases only. Two
// neo-Hooke layers solve their own equations with it on: the same field as
// with it off. A soft layer (a quarter of the grid: with halves, a
// regulariser on either layer gives the same field) carries alpha C0
// (F - Fbar) alone, so that traction, 2 alpha mu0 (f - 1.1) in its 11 entry
// (lambda0 = 0), meets the neo-Hooke layer's P11 at the stretch f' with
// f + 3 f' = 4.4; without the regularisation that layer would be
// stress-free (f' = 1).
TEST_F(FiniteStrainFieldTest, RegularisationActsOnTheSoftLayerOnly)
{
    const double alpha = 0.5;
    const auto plainKeys = keywordsOf(kStretch);
    const auto keywords = keywordsOf(std::string(kStretch) +
                                     "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n");
    const std::vector<double> load{1.1, 0, 0, 0, 1, 0, 0, 0, 1};
    {
        SCOPED_TRACE("two neo-Hooke layers");
        FiniteStrainGrid plain(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *plainKeys);
        FiniteStrainGrid regularised(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        ASSERT_GT(plain.solve(load), 0);
        ASSERT_GT(regularised.solve(load), 0);
        double largest = 0.0;
        for (std::size_t m = 0; m < plain.field->size(); ++m)
            largest = std::max(largest, std::abs(plain.field->data()[m] - regularised.field->data()[m]));
        EXPECT_LT(largest, 1e-12);
        // The layers do differ: the regulariser would have had a fluctuation to act on.
        EXPECT_GT(std::abs(plain.field->valueAt(0, 0, 0, 1, 0) - plain.field->valueAt(0, 0, 7, 1, 0)), 1e-2);
    }
    SCOPED_TRACE("soft and neo-Hooke layers");
    FiniteStrainGrid g(8, 2, 2, 2, {{0.0, 0.0}, {10.0, 0.2}}, *keywords);
    const double mu0 = g.grid.context.reference.mu0;
    ASSERT_GT(mu0, 0.0);
    ASSERT_EQ(g.grid.context.reference.lambda0, 0.0);
    ASSERT_GT(g.solve(load), 0);
    const auto solid = [](double f) { return (4.4 - f) / 3; };
    const auto mismatch = [&](double f) {
        return 2 * alpha * mu0 * (f - 1.1) - firstPiolaKirchhoff11(10, 0.2, solid(f));
    };
    double a = 1.1, b = 1.4;
    for (int i = 0; i < 200; ++i) {
        const double c = 0.5 * (a + b);
        (mismatch(a) * mismatch(c) <= 0 ? b : a) = c;
    }
    const double soft = 0.5 * (a + b);
    ASSERT_GT(solid(soft) - 1.0, 1e-3);
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t m = 0; m < 9; ++m)
            EXPECT_NEAR(g.field->valueAt(0, m, i, 1, 0), m == 0 ? (i < 2 ? soft : solid(soft)) : m % 4 == 0, 1e-9)
                << i << " " << m;
}

// Under a mixed load (F11 prescribed, the other first Piola-Kirchhoff
// components 0) the soft layer's regularised polarization alpha C0 (F - Fbar)
// compares F with the stress values of the load; the mean correction takes that part
// out of the free components' mean again, so the laws' mean stress there is
// the prescribed 0 (exactly with lambda0 = 0, which couples no prescribed
// component to a free one) and the mean F11 the load.
TEST_F(FiniteStrainFieldTest, RegularisedMixedLoadKeepsTheLawsMeanStress)
{
    const auto keywords = keywordsOf("input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n"
                                     "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n" +
                                     std::string(kStretch));
    FiniteStrainGrid g(8, 2, 2, 4, {{0.0, 0.0}, {10.0, 0.2}}, *keywords);
    ASSERT_FALSE(g.grid.context.loadMatchesFormulation);
    ASSERT_EQ(g.grid.context.reference.lambda0, 0.0);
    const std::vector<double> load{1.1, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GT(g.solve(load, 1e-28, 4000), 0);
    const auto mean = [&](std::uint64_t m) {
        double s = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i)
            for (std::uint64_t j = 0; j < 2; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    s += g.field->valueAt(0, m, i, j, k) / 32.0;
        return s;
    };
    EXPECT_NEAR(mean(0), 1.1, 1e-12);
    // The free stretches move off 1: the load is felt.
    EXPECT_LT(mean(4), 1.0 - 1e-3);
    g.field->convertToStress(g.grid.context);
    EXPECT_GT(std::abs(mean(0)), 1e-2);
    for (std::uint64_t m = 1; m < 9; ++m)
        EXPECT_NEAR(mean(m), 0.0, 1e-11) << m;
}

// The homogeneous cube under a prescribed F is exact after one step; the
// reference medium of one law is (smallest + largest eigenvalue of dP/dF)/2
// with lambda0 = 0, the smallest being 0 at F = I (no skew stiffness).
TEST_F(FiniteStrainFieldTest, HomogeneousCubeIsExactAfterOneStep)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid g(4, 3, 2, 4, {{1.0, 0.3}}, *keywords);
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    EXPECT_NEAR(g.grid.context.reference.mu0, (3 * lambda + 2 * mu) / 2, 1e-12);
    EXPECT_EQ(g.grid.context.reference.lambda0, 0.0);
    EXPECT_NE(g.log.str().find("Reference Material:\nLambda = 0\n    Mu = "), std::string::npos) << g.log.str();
    const std::vector<double> load{1.2, 0.05, 0, -0.03, 0.95, 0.02, 0, 0.01, 1.1};
    g.field->linearSchemeStep(g.grid.context, load.data());
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t m = 0; m < 9; ++m)
                    EXPECT_NEAR(g.field->valueAt(0, m, i, j, k), load[m], 1e-12);
    // The stress measure: the voxels' squared first Piola-Kirchhoff norm.
    Tensor3x3 P;
    g.grid.laws[0]->FirstPK(0, 0, 0, 0, Tensor3x3(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(load.data())), P);
    EXPECT_NEAR(g.field->stressConvergenceMeasure(g.grid.context), 24 * P.squaredNorm(), 1e-12);
    // The field's norm of F - I, the identity's zero norm, the scaling of
    // the displacement gradient.
    double expected = 0.0;
    for (int m = 0; m < 9; ++m)
        expected += 24 * std::pow(load[m] - (m % 4 == 0), 2);
    EXPECT_NEAR(g.field->squaredDistanceFromZeroLoad(), expected, 1e-12);
    const double zero[9] = {};
    g.field->scaleComponents(zero);
    EXPECT_EQ(g.field->squaredDistanceFromZeroLoad(), 0.0);
    EXPECT_EQ(g.field->valueAt(0, 4, 3, 2, 1), 1.0);
}

// The reference medium of two laws from the spread of dP/dF at F = I (the
// largest eigenvalue 3K of the stiffer law, the smallest 0): a quarter of
// the sum, half the largest for "slowCG" (with its restart lines, also when
// not noisy), the opposite sign for the accelerated Newton fixed point,
// and the hourglass medium of the eight-point element.
TEST_F(FiniteStrainFieldTest, ReferenceMediumOfTheMethods)
{
    const double largest = 10.0 / (1 - 2 * 0.2);
    struct Case
    {
        const char* keys;
        double mu0;
        const char* text;
    };
    const Case cases[] = {
        {"", largest / 4, "Reference Material:\nLambda = 0\n    Mu = 4.16667\n     K = 2.77778\n"},
        {"output:Verbose 0\ninput:IterativeMethod slowCG\ninput:RestartMinIterationNumber 7\n"
         "input:RestartMaxIterationNumber 40\n",
         largest / 2, "restart_min= 7\nrestart_max= 40\n"},
        {"input:Solution:accelerateWithEyreMilton 1\ninput:Solution:linearizeWithNR 1\n", -largest / 4,
         "    Mu = -4.16667\n"},
        // The hourglass medium: half the control factor times the smallest
        // largest eigenvalue, 3K = 2.5 of the softer law.
        {"input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", largest / 4,
         "Hourglass Control Stiffness:\nLambda_hg = 0\n    Mu_hg = 0.625\n     K_hg = 0.416667\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto keywords = keywordsOf(std::string(c.keys) + kStretch);
        FiniteStrainGrid g(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        EXPECT_NEAR(g.grid.context.reference.mu0, c.mu0, 1e-12);
        EXPECT_EQ(g.grid.context.reference.lambda0, 0.0);
        EXPECT_NE(g.log.str().find(c.text), std::string::npos) << g.log.str();
    }
}

// With the regularisation on and a soft phase beside two laws of different
// spreads, mu0 is the largest eigenvalue over 2 (2 - alpha); without the
// soft phase the flag changes nothing.
TEST_F(FiniteStrainFieldTest, RegularisedMediumBesideASoftPhase)
{
    const double largest = 10.0 / (1 - 2 * 0.2);
    const auto keywords = keywordsOf(std::string(kStretch) +
                                     "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n");
    FiniteStrainGrid g(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    EXPECT_NEAR(g.grid.context.reference.mu0, largest / 4, 1e-12);

    SoftMaterial soft;
    SchemeContext& c = g.grid.context;
    g.grid.at(0, 0, 0) = 2;
    SmallStrainLaw entry;
    entry.law = &soft;
    c.lawStorage.push_back(entry);
    for (std::size_t k = 0; k < c.lawStorage.size(); ++k)
        c.laws[k] = &c.lawStorage[k];
    c.presentColours.push_back(2);
    c.voxelCounts = {7, 8, 1};
    g.field->setupReferenceMaterial(c, *keywords, g.log);
    EXPECT_NEAR(c.reference.mu0, largest / (2 * (2 - 0.5)), 1e-12);
    EXPECT_EQ(c.reference.lambda0, 0.0);
}

// A later step chooses its medium from the field it starts at, with the
// laws stepping from the identity as the steps evaluate them: for a law
// that reads the previous gradient the spread is that of dP/dF(I, F), not
// of dP/dF(F, F) (here the bare stiffness, 3K = 2.5 and 0).
TEST_F(FiniteStrainFieldTest, LaterStepMediumTakesTheTangentTheStepsSolveWith)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid g(2, 2, 2, 2, {{1.0, 0.3}}, *keywords);
    SteppingNeoHooke law;
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    law.setLameParameters(lambda, mu);
    g.grid.context.lawStorage[0].law = &law;
    const std::vector<double> load{1.3, 0.1, 0, 0, 1, 0, 0, 0, 1};
    g.field->linearSchemeStep(g.grid.context, load.data());
    ASSERT_NEAR(g.field->valueAt(0, 0, 1, 1, 1), 1.3, 1e-12);
    g.field->setupReferenceMaterial(g.grid.context, *keywords, g.log);

    NeoHookeMaterial plain;
    plain.setLameParameters(lambda, mu);
    Matrix9x9 t;
    plain.dPdF(0, 0, 0, 0, Tensor3x3::identity(), Tensor3x3(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(load.data())),
               t);
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 9, 9>> eig(Eigen::Matrix<double, 9, 9>(t),
                                                                    Eigen::EigenvaluesOnly);
    const double expected = (eig.eigenvalues()[0] + eig.eigenvalues()[8]) / 2;
    ASSERT_GT(std::abs(expected - (3 * lambda + 2 * mu) / 2), 0.05);
    EXPECT_NEAR(g.grid.context.reference.mu0, expected, 1e-12);
}

// The accelerated step d -> (A - C0)^-1 (z - P), z the reflection of
// x = P + (A + C0) d. On a homogeneous cell at a stretched F under a
// prescribed F the Green term vanishes and z = x: d = 0 (the exact
// increment) stays 0 and any uniform d maps to (A - C0)^-1 (A + C0) d, A
// here from central differences of the law's P. The reference is the
// negated one of the accelerated Newton route.
TEST_F(FiniteStrainFieldTest, EyreMiltonStepOfAHomogeneousCell)
{
    const auto keywords = keywordsOf(std::string("input:Solution:accelerateWithEyreMilton 1\n"
                                                 "input:Solution:linearizeWithNR 1\n") +
                                     kStretch);
    const std::vector<double> stretch{1.2, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<double> zero(9, 0.0);
    const std::vector<double> uniform{0.01, -0.02, 0.005, 0.015, -0.01, 0.0, 0.02, 0.01, 0.03};
    FiniteStrainGrid base(4, 3, 2, 4, {{1.0, 0.3}}, *keywords);
    FiniteStrainGrid d(4, 3, 2, 4, {{1.0, 0.3}}, *keywords);
    ASSERT_LT(d.grid.context.reference.mu0, 0.0);
    base.field->assignComponents(stretch.data());

    using Vector9 = Eigen::Matrix<double, 9, 1>;
    using Matrix9 = Eigen::Matrix<double, 9, 9>;
    const Vector9 F = Eigen::Map<const Vector9>(stretch.data());
    const auto firstPK = [&](const Vector9& f) {
        Tensor3x3 p;
        base.grid.laws[0]->FirstPK(0, 0, 0, 0, Tensor3x3(f), p);
        return Vector9(p);
    };
    Matrix9 A;
    const double h = 1e-5;
    for (int c = 0; c < 9; ++c) {
        Vector9 e = Vector9::Zero();
        e[c] = h;
        A.col(c) = (firstPK(F + e) - firstPK(F - e)) / (2 * h);
    }
    const double mu0 = d.grid.context.reference.mu0;
    const Matrix9 C0 = 2 * mu0 * Matrix9::Identity();
    const Vector9 u = Eigen::Map<const Vector9>(uniform.data());
    const Vector9 expected = (A - C0).partialPivLu().solve((A + C0) * u);

    d.field->assignComponents(zero.data());
    d.field->linearizedSchemeStepEyreMilton(d.grid.context, nullptr, *base.field, zero.data());
    for (std::size_t m = 0; m < d.field->size(); ++m)
        ASSERT_NEAR(d.field->data()[m], 0.0, 1e-14) << m;

    d.field->assignComponents(uniform.data());
    d.field->linearizedSchemeStepEyreMilton(d.grid.context, nullptr, *base.field, zero.data());
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t m = 0; m < 9; ++m)
                EXPECT_NEAR(d.field->valueAt(0, m, i, j, 1), expected[m], 1e-8) << i << j << m;
}

// A laminate of neo-Hooke layers (E 1 and 10) at the uniform F =
// diag(1.1, 1, 1), out of equilibrium: the increment that the basic
// increment step (with the medium itself) reaches is a fixed point of the
// accelerated step (with the negated medium), under a prescribed F and
// under a stretch with free lateral stress, and the accelerated steps
// reach it from zero.
TEST_F(FiniteStrainFieldTest, EyreMiltonStepHasTheIncrementStepsFixedPoint)
{
    const std::string accelerated = "input:Solution:accelerateWithEyreMilton 1\ninput:Solution:linearizeWithNR 1\n";
    const std::string mixed = "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n";
    const std::vector<double> base{1.1, 0, 0, 0, 1, 0, 0, 0, 1};
    struct Case
    {
        const char* name;
        std::string keys;
        std::vector<double> load;
    };
    const Case cases[] = {{"prescribed F", "", std::vector<double>(9, 0.0)},
                          {"free lateral stress", mixed, {1.1, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plainKeys = keywordsOf(c.keys + kStretch);
        const auto acceleratedKeys = keywordsOf(accelerated + c.keys + kStretch);
        FiniteStrainGrid state(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *plainKeys);
        FiniteStrainGrid plain(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *plainKeys);
        FiniteStrainGrid fast(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *acceleratedKeys);
        ASSERT_GT(plain.grid.context.reference.mu0, 0.0);
        ASSERT_EQ(fast.grid.context.reference.mu0, -plain.grid.context.reference.mu0);
        state.field->assignComponents(base.data());
        const std::size_t n = plain.field->size();
        const auto change = [&](DeformationGradientImage& f, const auto& step) {
            const std::vector<double> before(f.data(), f.data() + n);
            step();
            double sum = 0.0;
            for (std::size_t m = 0; m < n; ++m)
                sum += (f.data()[m] - before[m]) * (f.data()[m] - before[m]);
            return sum;
        };
        const auto plainStep = [&] {
            plain.field->linearizedSchemeStep(plain.grid.context, nullptr, *state.field, c.load.data());
        };
        const auto fastStep = [&] {
            fast.field->linearizedSchemeStepEyreMilton(fast.grid.context, nullptr, *state.field, c.load.data());
        };
        plain.field->assignScalar(0.0);
        int plainSteps = 1;
        for (; plainSteps < 5000 && change(*plain.field, plainStep) > 1e-28; ++plainSteps) {
        }
        ASSERT_LT(plainSteps, 5000);
        // The layers take different increments.
        ASSERT_GT(std::abs(plain.field->valueAt(0, 0, 0, 0, 0) - plain.field->valueAt(0, 0, 7, 0, 0)), 1e-3);

        fast.field->copyValuesFrom(*plain.field);
        fastStep();
        for (std::size_t m = 0; m < n; ++m)
            ASSERT_NEAR(fast.field->data()[m], plain.field->data()[m], 1e-11) << m;

        fast.field->assignScalar(0.0);
        int fastSteps = 1;
        for (; fastSteps < 5000 && change(*fast.field, fastStep) > 1e-28; ++fastSteps) {
        }
        ASSERT_LT(fastSteps, 5000);
        for (std::size_t m = 0; m < n; ++m)
            ASSERT_NEAR(fast.field->data()[m], plain.field->data()[m], 1e-11) << m;
    }
}

// The step's end temperature reaches the laws: the free thermal dilation
// F = sqrt(1 + 2 alpha dT) I is stress-free, F = I carries the stress of
// the mechanical strain -alpha dT I.
TEST_F(FiniteStrainFieldTest, StepTemperatureReachesTheThermalLaw)
{
    const auto keywords = keywordsOf(kStretch);
    const double alpha = 0.01, dT = 2.0, e = 2.0, nu = 0.25;
    FiniteStrainGrid g(3, 2, 2, 3, {{e, nu}}, *keywords, alpha);
    g.field->updateElasticity(0.0, dT);
    const double s = std::sqrt(1 + 2 * alpha * dT);
    const std::vector<double> free{s, 0, 0, 0, s, 0, 0, 0, s};
    g.field->linearSchemeStep(g.grid.context, free.data());
    g.field->applyMaterialLaw(g.grid.context);
    for (std::uint64_t m = 0; m < 9; ++m)
        EXPECT_NEAR(g.field->valueAt(0, m, 2, 1, 1), 0.0, 1e-14) << m;
    const std::vector<double> clamped{1, 0, 0, 0, 1, 0, 0, 0, 1};
    g.field->resetToZeroLoad();
    g.field->linearSchemeStep(g.grid.context, clamped.data());
    g.field->applyMaterialLaw(g.grid.context);
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu)), c = 1 - 2 * alpha * dT;
    const double expected = lambda * std::log(std::pow(c, 1.5)) / c + mu * (1 - 1 / c);
    for (std::uint64_t m = 0; m < 9; ++m)
        EXPECT_NEAR(g.field->valueAt(0, m, 1, 0, 1), m % 4 == 0 ? expected : 0.0, 1e-14) << m;
}

// The heated neo-Hooke law under F = diag(f, 1, 1), its elastic part
// C - 2 alpha dT I of C = F^T F in the plain law: the tangent's column
// dP/dF11, {dP11/dF11, dP22/dF11 (= dP33/dF11)}.
std::array<double, 2> heatedStretchTangent(double e, double nu, double s, double f)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double c11 = f * f - 2 * s, c22 = 1 - 2 * s, logJ = 0.5 * std::log(c11) + std::log(c22);
    const double g = lambda * logJ / c11 + mu * (1 - 1 / c11);
    const double dg = lambda * (f / (c11 * c11) - 2 * f * logJ / (c11 * c11)) + 2 * mu * f / (c11 * c11);
    return {g + f * dg, lambda * f / (c11 * c22)};
}

// The linearised forms are taken at the temperature changes of the field
// they linearise at, whatever pair the increment carries (a Krylov work
// field may carry none). Two heated layers held at F = I and a uniform
// increment dF11 = d: the stress measure is the sum of |A dF|^2 with the
// heated tangents A, and the correction's divergence does not depend on
// the increment's pair.
TEST_F(FiniteStrainFieldTest, LinearisedFormsTakeTheBasesTemperatureChanges)
{
    const auto keywords = keywordsOf(kStretch);
    const double alpha = 0.01, dT = 5.0, s = alpha * dT, d = 1e-3;
    const std::pair<double, double> moduli[2] = {{1.0, 0.3}, {10.0, 0.2}};
    const std::vector<std::pair<double, double>> layers(std::begin(moduli), std::end(moduli));
    FiniteStrainGrid base(8, 2, 2, 4, layers, *keywords, alpha);
    base.field->updateElasticity(0.0, dT);
    const auto increment = [&](double end) {
        auto g = std::make_unique<FiniteStrainGrid>(8, 2, 2, 4, layers, *keywords, alpha);
        const std::vector<double> stretch{d, 0, 0, 0, 0, 0, 0, 0, 0};
        g->field->assignComponents(stretch.data());
        g->field->updateElasticity(0.0, end);
        return g;
    };
    double heated = 0.0, cold = 0.0;
    for (const auto& [e, nu] : moduli) {
        const auto a = heatedStretchTangent(e, nu, s, 1.0), b = heatedStretchTangent(e, nu, 0.0, 1.0);
        heated += 16 * (a[0] * a[0] + 2 * a[1] * a[1]) * d * d;
        cold += 16 * (b[0] * b[0] + 2 * b[1] * b[1]) * d * d;
    }
    ASSERT_GT(std::fabs(heated - cold), 0.01 * heated);
    for (const double end : {0.0, dT}) {
        SCOPED_TRACE(end);
        EXPECT_NEAR(increment(end)->field->linearizedStressConvergenceMeasure(base.grid.context, nullptr,
                                                                               *base.field),
                    heated, 1e-12 * heated);
    }
    const double divergence =
        increment(dT)->field->relativeDivergenceOfCorrection(base.grid.context, nullptr, *base.field);
    ASSERT_TRUE(std::isfinite(divergence));
    EXPECT_GT(divergence, 1e-3);
    EXPECT_NEAR(increment(0.0)->field->relativeDivergenceOfCorrection(base.grid.context, nullptr, *base.field),
                divergence, 1e-12 * divergence);
}

// A voxel whose F has a non-positive determinant ends the run before the
// solve; the same start field in a soft phase passes.
TEST_F(FiniteStrainFieldTest, NonPositiveDeterminantEndsTheRun)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid g(2, 2, 2, 1, {{1.0, 0.3}, {2.0, 0.3}}, *keywords);
    g.field->valueAt(0, 0, 1, 1, 1) = -1.0;
    try {
        g.field->setupReferenceMaterial(g.grid.context, *keywords, g.log);
        ADD_FAILURE() << "no stop";
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()), "The material-laws lead to a nonphysical solution for the chosen load case:\n"
                                         "Deformation gradient has non-positive determinant.");
    }
    FiniteStrainGrid soft(2, 2, 2, 1, {{0.0, 0.0}, {2.0, 0.3}}, *keywords);
    soft.field->valueAt(0, 0, 0, 1, 1) = -1.0;
    EXPECT_NO_THROW(soft.field->setupReferenceMaterial(soft.grid.context, *keywords, soft.log));
}


// Load cases of a small increment from F = I: the effective tangent of two
// neo-Hooke layers is the small-strain laminate stiffness (Voigt order 11,
// 22, 33, 23, 13, 12), by energy and by strain; in a turned load frame it is
// that stiffness turned into the frame.
TEST_F(FiniteStrainFieldTest, EffectiveTangentAtTheIdentityIsTheLaminateStiffness)
{
    // The exact laminate: M = lambda + 2 mu, r = <lambda / M>, C11 = 1/<1/M>,
    // C12 = r C11, C22 = <M - lambda^2/M> + r^2 C11, C23 = <lambda - lambda^2/M>
    // + r^2 C11, C44 = <mu>, C55 = 1/<1/mu> (2.401372, 0.814751, 6.034217,
    // 1.482935, 2.275641, 0.704225).
    Voigt6x6 laminate = Voigt6x6::Zero();
    laminate(0, 0) = 2.4013722126929675;
    laminate(0, 1) = laminate(0, 2) = laminate(1, 0) = laminate(2, 0) = 0.8147512864493998;
    laminate(1, 1) = laminate(2, 2) = 6.034217354972071;
    laminate(1, 2) = laminate(2, 1) = 1.4829353036900206;
    laminate(3, 3) = 2.2756410256410255;
    laminate(4, 4) = laminate(5, 5) = 0.7042253521126761;
    const double a = M_PI / 6, b = 0.7;
    const Eigen::Matrix3d turn =
        (Eigen::Matrix3d() << 1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b)).finished() *
        (Eigen::Matrix3d() << std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1).finished();
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "grid frame");
        std::ostringstream frame;
        frame.precision(17);
        if (turned) {
            frame << "input:CoordinateSystem ";
            for (int i = 0; i < 9; ++i)
                frame << turn(i / 3, i % 3) << (i < 8 ? "," : "\n");
        }
        auto keywords = keywordsOf(std::string(kStretch) + frame.str() +
                                   "input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n"
                                   "input:MacroscopicDeformationGradientIncrement 1e-8\n"
                                   "output:ComputeAllLoadCases 1\n");
        // The keyword table switches the effective matrices off for large
        // deformations; the field computes them when asked.
        keywords->setWriteEffectiveMatrix(true);
        FiniteStrainGrid g(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        const auto file = [](int k) { return "case" + std::to_string(k) + ".zuz"; };
        for (int k = 0; k < 6; ++k) {
            std::vector<double> load(9);
            keywords->getLoadCaseLoad(k, 0.0, load.data());
            g.field->resetToZeroLoad();
            g.solve(load, 1e-30, 3000);
            g.field->writeToFile(file(k));
        }
        const Voigt6x6 expected = turned ? turnedStiffness(laminate, turn) : laminate;
        if (turned) {
            ASSERT_GT((expected - laminate).cwiseAbs().maxCoeff(), 0.5);
        }
        const Voigt6x6 energy = g.field->computeEffectiveTensorByEnergy(g.grid.context, *keywords, file, false);
        const Voigt6x6 strain = g.field->computeEffectiveTensorByStrain(g.grid.context, *keywords, file, false);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                EXPECT_NEAR(energy(r, c), expected(r, c), 1e-6) << r << "," << c;
                EXPECT_NEAR(strain(r, c), expected(r, c), 1e-6) << r << "," << c;
            }
        EXPECT_EQ(g.field->getStateCode(), SolutionBufferState::Derived);
        for (int k = 0; k < 6; ++k) {
            EXPECT_FALSE(std::filesystem::exists(file(k) + ".strain"));
            EXPECT_FALSE(std::filesystem::exists(file(k) + ".stress"));
        }
        // Without the thermal case the thermal quantity is zero.
        EXPECT_EQ(g.field->computeEffectiveThermalExpansion(g.grid.context, *keywords, file, false,
                                                            Voigt6x6::Identity()),
                  (std::array<double, 6>{}));
    }
}

// A homogeneous neo-Hooke cell about F = I has the isotropic stiffness also
// over a centred sub-volume: the window sums are not means, so the energy
// principle scales by the window's voxel count (16 of the 64 here) and the
// strain principle's ratio has no count in it.
TEST_F(FiniteStrainFieldTest, HomogeneousCellGivesItsStiffnessOverAnyWindow)
{
    const double e = 2.0, nu = 0.3, lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    Voigt6x6 expected = Voigt6x6::Zero();
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b)
            expected(a, b) = lambda + (a == b ? 2 * mu : 0.0);
        expected(a + 3, a + 3) = mu;
    }
    for (const char* window : {"", "Postprocessing:UseSubvolumeForHomogenization 1\n"
                                   "Postprocessing:SubvolumeForHomogenizationSizeX 0.5\n"
                                   "Postprocessing:SubvolumeForHomogenizationSizeZ 0.5\n"}) {
        SCOPED_TRACE(window);
        auto keywords = keywordsOf(std::string(kStretch) + window +
                                   "input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n"
                                   "input:MacroscopicDeformationGradientIncrement 1e-8\n"
                                   "output:ComputeAllLoadCases 1\n");
        keywords->setWriteEffectiveMatrix(true);
        FiniteStrainGrid g(8, 2, 4, 4, {{e, nu}, {e, nu}}, *keywords);
        ASSERT_EQ(homogenization::fullWindowVoxels(*g.field, *keywords), *window ? 16.0 : 64.0);
        const auto file = [](int k) { return "window" + std::to_string(k) + ".zuz"; };
        for (int k = 0; k < 6; ++k) {
            std::vector<double> load(9);
            keywords->getLoadCaseLoad(k, 0.0, load.data());
            g.field->resetToZeroLoad();
            ASSERT_GT(g.solve(load, 1e-30, 3000), 0) << k;
            g.field->writeToFile(file(k));
        }
        const Voigt6x6 energy = g.field->computeEffectiveTensorByEnergy(g.grid.context, *keywords, file, false);
        const Voigt6x6 strain = g.field->computeEffectiveTensorByStrain(g.grid.context, *keywords, file, false);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                EXPECT_NEAR(energy(r, c), expected(r, c), 1e-6) << r << "," << c;
                EXPECT_NEAR(strain(r, c), expected(r, c), 1e-6) << r << "," << c;
            }
        for (int k = 0; k < 6; ++k)
            std::filesystem::remove(file(k));
    }
}

// The thermal stress of a homogeneous thermoelastic neo-Hooke cell per unit
// temperature, -C alpha (1, 1, 1, 0, 0, 0) with 3 lambda + 2 mu = E / (1 - 2 nu)
// on the normals, two ways: the case held at F = I carries the stress
// alone, the case expanding freely, F = (1 + alpha dT) I, the strain alone
// (its stress vanishes), which C turns into the same thermal stress.
TEST_F(FiniteStrainFieldTest, ThermalStressOfAHomogeneousCellIsMinusItsStiffnessTimesItsExpansion)
{
    const double e = 10.0, nu = 0.2, alpha = 1e-3, dT = 1e-3;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    std::ostringstream keys;
    keys.precision(17);
    keys << kStretch << "input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\noutput:ComputeThermalExpansion 1\n"
         << "input:MacroscopicTemperatureChangeIncrement " << dT
         << "\n";
    auto keywords = keywordsOf(keys.str());
    keywords->setWriteEffectiveMatrix(true);
    ASSERT_TRUE(keywords->isMacroscopicLoadZero());
    FiniteStrainGrid g(4, 2, 2, 2, {{e, nu}, {e, nu}}, *keywords, alpha);
    Voigt6x6 c = Voigt6x6::Zero();
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b)
            c(a, b) = lambda + (a == b ? 2 * mu : 0.0);
        c(a + 3, a + 3) = mu;
    }
    const auto file = [](int k) { return "thermal" + std::to_string(k) + ".zuz"; };
    const double expected = -(3 * lambda + 2 * mu) * alpha;
    for (const double f : {1.0, 1.0 + alpha * dT}) {
        SCOPED_TRACE(f);
        const std::vector<double> F{f, 0, 0, 0, f, 0, 0, 0, f};
        g.field->assignComponents(F.data());
        g.field->updateElasticity(0.0, dT);
        g.field->writeToFile(file(6));
        const std::array<double, 6> t =
            g.field->computeEffectiveThermalExpansion(g.grid.context, *keywords, file, false, c);
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(t[std::size_t(m)], m < 3 ? expected : 0.0, 1e-5 * std::fabs(expected)) << m;
        EXPECT_EQ(g.field->getStateCode(), SolutionBufferState::Derived);
    }
    std::filesystem::remove(file(6));
}

// A neo-Hooke law that answers as a law with memory: the effective tensors
// read the stress and strain its solves stored instead of forming them from
// the solutions.
class NeoHookeWithMemory : public NeoHookeMaterial
{
public:
    bool isLinearElastic() const override { return false; }
};

// The load cases of a stretched state F = diag(1.1, 1, 1) with their
// increment: the step's solve, its stored fields, one solve per case from
// the step's solution and the case's stored fields, then both effective
// tensors. With memory selects the twin law in every layer.
std::pair<Voigt6x6, Voigt6x6> stretchedTangent(const KeyWordsTessaro& keywords,
                                               const std::vector<std::pair<double, double>>& moduli, bool memory,
                                               const std::string& name)
{
    FiniteStrainGrid g(8, 2, 2, 4, moduli, keywords);
    std::vector<std::unique_ptr<NeoHookeWithMemory>> twins;
    if (memory)
        for (std::size_t k = 0; k < moduli.size(); ++k) {
            const auto [e, nu] = moduli[k];
            twins.push_back(std::make_unique<NeoHookeWithMemory>());
            twins.back()->setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
            g.grid.context.lawStorage[k].law = twins.back().get();
        }
    // A case's solution goes to the run's restart file of the case.
    const StoredFieldFile stored = [name, &keywords](int loadCase, int kind) {
        if (kind == 0 && loadCase >= 0)
            return getRestartFileName(keywords, loadCase, Companion::None);
        return name + "_" + std::to_string(loadCase) + "_" + std::to_string(kind) + ".zuz";
    };
    std::vector<double> load(9);
    keywords.getLoadCaseLoad(-1, 0.0, load.data());
    EXPECT_GT(g.solve(load, 1e-30, 3000), 0);
    g.field->saveStepRestartData(g.grid.context, stored, true, false);
    for (int k = 0; k < 6; ++k) {
        g.field->readFromFile(stored(-1, 0));
        keywords.getLoadCaseLoad(k, 0.0, load.data());
        EXPECT_GT(g.solve(load, 1e-30, 3000), 0) << k;
        g.field->saveLoadCaseRestartData(g.grid.context, stored, !memory, k);
    }
    const auto solution = [&](int loadCase) { return stored(loadCase, 0); };
    const Voigt6x6 energy =
        g.field->computeEffectiveTensorByEnergy(g.grid.context, keywords, solution, false, stored);
    const Voigt6x6 strain =
        g.field->computeEffectiveTensorByStrain(g.grid.context, keywords, solution, false, stored);
    // The stored fields of the law with memory stay for the run's clean-up;
    // those formed from the solutions are removed.
    EXPECT_EQ(std::filesystem::exists(stored(0, 1)), memory);
    EXPECT_TRUE(std::filesystem::exists(stored(-1, 1)));
    return {energy, strain};
}

// Under a stretch the load cases give the tangent dS/dE of the stretched
// state: on a homogeneous cube the closed form of the neo-Hooke law (with
// c = C^-1 = diag(1/1.21, 1, 1), C_ijkl = lambda c_ij c_kl + (mu - lambda
// ln J)(c_ik c_jl + c_il c_jk)) to the increment's order, by energy and by
// strain; on a laminate the law with memory gives the tensors of its
// stateless twin.
TEST_F(FiniteStrainFieldTest, LoadCasesOfAStretchGiveTheTangentWithAndWithoutMemory)
{
    auto keywords = keywordsOf(std::string(kStretch) + "input:MacroscopicLoad 1.1,0,0,0,1,0,0,0,1\n"
                                                       "input:MacroscopicDeformationGradientIncrement 1e-6\n"
                                                       "output:ComputeAllLoadCases 1\n");
    keywords->setWriteEffectiveMatrix(true);
    const double e = 2.0, nu = 0.3, lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double c[3] = {1.0 / 1.21, 1.0, 1.0}, shear = mu - lambda * std::log(1.1);
    Voigt6x6 expected = Voigt6x6::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            expected(i, j) = lambda * c[i] * c[j];
        expected(i, i) += 2.0 * shear * c[i] * c[i];
    }
    expected(3, 3) = shear * c[1] * c[2];
    expected(4, 4) = shear * c[0] * c[2];
    expected(5, 5) = shear * c[0] * c[1];
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "with memory" : "stateless");
        const auto [energy, strain] =
            stretchedTangent(*keywords, {{e, nu}, {e, nu}}, memory, memory ? "cubeMemory" : "cube");
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 6; ++col) {
                EXPECT_NEAR(energy(r, col), expected(r, col), 1e-5) << r << "," << col;
                EXPECT_NEAR(strain(r, col), expected(r, col), 1e-5) << r << "," << col;
            }
    }

    const std::vector<std::pair<double, double>> layers{{1.0, 0.3}, {10.0, 0.2}};
    const auto plain = stretchedTangent(*keywords, layers, false, "laminate");
    const auto twin = stretchedTangent(*keywords, layers, true, "laminateMemory");
    const double scale = plain.first.cwiseAbs().maxCoeff();
    EXPECT_GT(plain.first(0, 0), 0.0);
    EXPECT_LT((twin.first - plain.first).cwiseAbs().maxCoeff(), 1e-10 * scale) << twin.first << "\n" << plain.first;
    EXPECT_LT((twin.second - plain.second).cwiseAbs().maxCoeff(), 1e-10 * scale)
        << twin.second << "\n" << plain.second;
}

// Tikhonov regularisation adds alpha C0 : E to the tangent on the soft and
// rigid phases only. Under a stretch the homogeneous neo-Hooke cube's load
// cases keep F uniform, at their loads, and with no such phase the
// regularised tangent is the law's closed form, by energy and by strain.
TEST_F(FiniteStrainFieldTest, RegularisedEffectiveTangentOfAStretchedSolidCubeIsTheLaws)
{
    const double alpha = 0.5;
    auto keywords = keywordsOf(std::string(kStretch) +
                               "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                               "input:MacroscopicLoad 1.1,0,0,0,1,0,0,0,1\n"
                               "input:MacroscopicDeformationGradientIncrement 1e-6\noutput:ComputeAllLoadCases 1\n");
    keywords->setWriteEffectiveMatrix(true);
    const double e = 2.0, nu = 0.3, lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const FiniteStrainGrid medium(8, 2, 2, 4, {{e, nu}, {e, nu}}, *keywords);
    const double mu0 = medium.grid.context.reference.mu0;
    ASSERT_EQ(medium.grid.context.reference.lambda0, 0.0);
    const double c[3] = {1.0 / 1.21, 1.0, 1.0}, shear = mu - lambda * std::log(1.1);
    Voigt6x6 expected = Voigt6x6::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            expected(i, j) = lambda * c[i] * c[j];
        expected(i, i) += 2.0 * shear * c[i] * c[i];
    }
    expected(3, 3) = shear * c[1] * c[2];
    expected(4, 4) = shear * c[0] * c[2];
    expected(5, 5) = shear * c[0] * c[1];
    // Well above the tolerance, the term the regulariser would have added.
    ASSERT_GT(alpha * mu0, 1e-2);
    const auto [energy, strain] = stretchedTangent(*keywords, {{e, nu}, {e, nu}}, false, "regularisedCube");
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col) {
            EXPECT_NEAR(energy(r, col), expected(r, col), 1e-5) << r << "," << col;
            EXPECT_NEAR(strain(r, col), expected(r, col), 1e-5) << r << "," << col;
        }
}

// F = I + M + grad u of a known periodic u integrates back to u plus the
// affine part of M at positions i - n/2 ("Average"), or to u less its value
// at voxel (0, 0, 0) ("SingleVoxel" with a voxel outside the grid).
TEST_F(FiniteStrainFieldTest, DisplacementOfAKnownGradient)
{
    const std::uint64_t n[3] = {8, 6, 4};
    const double h[3] = {1.0, 0.5, 2.0};
    const double pi = 3.141592653589793;
    const double L[3] = {n[0] * h[0], n[1] * h[1], n[2] * h[2]};
    const Tensor9 M{0.1, 0.02, 0, 0, -0.05, 0, 0.03, 0, 0.2};
    const auto u = [&](double x, double y, double z) {
        return std::array<double, 3>{0.3 * std::sin(2 * pi * y / L[1]) + 0.1 * std::cos(2 * pi * x / L[0]),
                                     0.2 * std::sin(2 * pi * z / L[2]), 0.0};
    };
    for (const char* calibration : {"Average", "SingleVoxel"}) {
        SCOPED_TRACE(calibration);
        auto rule = std::make_shared<QuadratureRule>();
        DeformationGradientImage field(n[0], n[1], n[2], rule, rule, "E");
        field.createPlans("Estimate");
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const double x = i * h[0], y = j * h[1], z = k * h[2];
                    double H[9] = {};
                    H[0] = -0.1 * 2 * pi / L[0] * std::sin(2 * pi * x / L[0]);
                    H[1] = 0.3 * 2 * pi / L[1] * std::cos(2 * pi * y / L[1]);
                    H[5] = 0.2 * 2 * pi / L[2] * std::cos(2 * pi * z / L[2]);
                    for (std::uint64_t m = 0; m < 9; ++m)
                        field.valueAt(0, m, i, j, k) = (m % 4 == 0 ? 1.0 : 0.0) + M[m] + H[m];
                }
        kernels::VoxelLengths lengths;
        for (int d = 0; d < 3; ++d)
            lengths.h[d] = h[d];
        // The step's save is still pending: it is written before the
        // integration spoils the buffer, so that the solution comes back.
        const std::vector<double> solution(field.data(), field.data() + field.size());
        field.setStepFile("displacementF.zuz", false);
        SchemeContext context;
        context.lengths = lengths;
        const Tensor9 mean = field.computeDisplacement(calibration, {99, 0, 0}, context);
        for (int m = 0; m < 9; ++m)
            EXPECT_NEAR(mean[m], M[m], 1e-14) << m;
        EXPECT_EQ(field.getStateCode(), SolutionBufferState::Displacement);
        // A second call answers the kept mean and leaves the displacement.
        const std::vector<double> displacement(field.data(), field.data() + field.size());
        EXPECT_EQ(field.computeDisplacement(lengths, calibration, {99, 0, 0}), mean);
        EXPECT_EQ(std::vector<double>(field.data(), field.data() + field.size()), displacement);
        const std::array<double, 3> origin = u(0, 0, 0);
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const std::array<double, 3> exact = u(i * h[0], j * h[1], k * h[2]);
                    const double position[3] = {i - n[0] / 2.0, j - n[1] / 2.0, k - n[2] / 2.0};
                    for (int r = 0; r < 3; ++r) {
                        double expected = exact[r];
                        if (std::string(calibration) == "Average")
                            for (int a = 0; a < 3; ++a)
                                expected += M[3 * r + a] * h[a] * position[a];
                        else
                            expected -= origin[r];
                        EXPECT_NEAR(field.valueAt(0, r, i, j, k), expected, 1e-12) << i << j << k << r;
                    }
                }
        EXPECT_FALSE(field.stepSavePending());
        field.ensureSolutionInBuffer();
        EXPECT_EQ(std::vector<double>(field.data(), field.data() + field.size()), solution);
        std::filesystem::remove("displacementF.zuz");
    }
}

// The finite-strain field with a slab of its own choosing: a process that
// holds only part of the x planes.
struct SlabDeformationGradient : DeformationGradientImage
{
    using DeformationGradientImage::DeformationGradientImage;
    void keepSlab(std::uint64_t begin, std::uint64_t end) { setSlab(getGlobalExtentX(), begin, end); }
};

// Fixing the reference of a given displacement (two sub-points, a mean of
// its own each): "Average" takes every sub-point's grid mean off before the
// affine part of M goes on; "SingleVoxel" takes the reference voxel's value
// off, and a process whose slab lacks that voxel's plane takes nothing off
// on its own.
TEST_F(FiniteStrainFieldTest, DisplacementReferenceOfAGivenDisplacement)
{
    const std::uint64_t n[3] = {4, 3, 2};
    const Tensor9 M{0.1, 0.0, 0.2, 0.0, -0.3, 0.0, 0.05, 0.0, 0.0};
    kernels::VoxelLengths lengths;
    lengths.h[0] = 0.5;
    lengths.h[1] = 1.0;
    lengths.h[2] = 2.0;
    const auto u = [](std::uint64_t q, std::uint64_t r, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        return double(1 + q) * (0.7 + 0.1 * double(r)) + 0.01 * double((5 * i + 3 * j + 7 * k + 2 * r) % 9);
    };
    struct Case { const char* calibration; std::uint64_t slabEnd; std::vector<std::int64_t> voxel; };
    for (const Case& c : {Case{"Average", 4, {}}, Case{"SingleVoxel", 4, {3, 1, 1}},
                          Case{"SingleVoxel", 3, {3, 1, 1}}}) {
        SCOPED_TRACE(std::string(c.calibration) + " slab end " + std::to_string(c.slabEnd));
        auto rule = std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                     std::vector<double>{0.5, 0.5}, std::vector<double>{0.5, 0.5});
        SlabDeformationGradient field(n[0], n[1], n[2], rule, rule, "U");
        for (std::uint64_t q = 0; q < 2; ++q)
            for (std::uint64_t i = 0; i < n[0]; ++i)
                for (std::uint64_t j = 0; j < n[1]; ++j)
                    for (std::uint64_t k = 0; k < n[2]; ++k)
                        for (std::uint64_t r = 0; r < 3; ++r)
                            field.valueAt(q, r, i, j, k) = u(q, r, i, j, k);
        field.keepSlab(0, c.slabEnd);
        field.fixDisplacementReference(c.calibration, c.voxel, M, lengths);
        for (std::uint64_t q = 0; q < 2; ++q)
            for (std::uint64_t r = 0; r < 3; ++r) {
                double mean = 0.0;
                for (std::uint64_t i = 0; i < n[0]; ++i)
                    for (std::uint64_t j = 0; j < n[1]; ++j)
                        for (std::uint64_t k = 0; k < n[2]; ++k)
                            mean += u(q, r, i, j, k) / double(n[0] * n[1] * n[2]);
                for (std::uint64_t i = 0; i < c.slabEnd; ++i)
                    for (std::uint64_t j = 0; j < n[1]; ++j)
                        for (std::uint64_t k = 0; k < n[2]; ++k) {
                            double expected = u(q, r, i, j, k);
                            if (std::string(c.calibration) == "Average") {
                                const double position[3] = {i - n[0] / 2.0, j - n[1] / 2.0, k - n[2] / 2.0};
                                expected -= mean;
                                for (int a = 0; a < 3; ++a)
                                    expected += M[3 * r + a] * lengths.h[a] * position[a];
                            } else if (c.slabEnd == n[0]) {
                                expected -= u(q, r, 3, 1, 1);
                            }
                            EXPECT_NEAR(field.valueAt(q, r, i, j, k), expected, 1e-14) << q << r << i << j << k;
                        }
            }
    }
}

// A uniform F = I + M on a grid of one voxel along y and z: the affine part
// runs along x alone, and F = I leaves no displacement in either mode.
TEST_F(FiniteStrainFieldTest, UniformGradientMovesOnlyAlongAxesOfSeveralVoxels)
{
    kernels::VoxelLengths lengths;
    lengths.h[0] = 0.5;
    lengths.h[1] = 2.0;
    lengths.h[2] = 3.0;
    for (const double g : {0.1, 0.0})
        for (const char* calibration : {"Average", "SingleVoxel"}) {
            SCOPED_TRACE(std::string(calibration) + (g == 0.0 ? " identity" : " stretched"));
            auto rule = std::make_shared<QuadratureRule>();
            DeformationGradientImage field(4, 1, 1, rule, rule, "E");
            field.createPlans("Estimate");
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t m = 0; m < 9; ++m)
                    field.valueAt(0, m, i, 0, 0) = (m % 4 == 0 ? 1.0 : 0.0) + g;
            field.computeDisplacement(lengths, calibration, {0, 0, 0});
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t r = 0; r < 3; ++r) {
                    const double expected = std::string(calibration) == "Average" ? g * 0.5 * (i - 2.0) : 0.0;
                    EXPECT_NEAR(field.valueAt(0, r, i, 0, 0), expected, 1e-14) << i << r;
                }
        }
}

// The stored fields of a non-uniform F over two neo-Hooke layers: kind 1 is
// the closed-form S = lambda ln J C^-1 + mu (I - C^-1) in Voigt order, kind 2
// the Green-Lagrange strain with doubled shear, and F is back in the buffer.
// Without the effective matrices nothing is written; linear laws write F alone.
TEST_F(FiniteStrainFieldTest, StoredFieldsAreTheStressAndStrainOfTheSolution)
{
    const auto keywords = keywordsOf(std::string("output:SaveRestartFile gradientStored.zuz\n") + kStretch);
    const std::vector<std::pair<double, double>> moduli{{1.0, 0.3}, {10.0, 0.2}};
    FiniteStrainGrid g(3, 2, 2, 1, moduli, *keywords);
    DeformationGradientImage& field = *g.field;
    for (std::uint64_t i = 0; i < 3; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t m = 0; m < 9; ++m)
                    field.valueAt(0, m, i, j, k) =
                        (m % 4 == 0 ? 1.0 : 0.0) + 0.01 * double((3 * i + 5 * j + 7 * k + 2 * m) % 11) - 0.04;
    const std::vector<double> solution(field.data(), field.data() + field.size());
    const auto file = [](int loadCase, int kind) {
        return restartFileName("gradientStored.zuz", loadCase, static_cast<Companion>(kind));
    };
    const auto sameSolution = [&] {
        for (std::size_t m = 0; m < solution.size(); ++m)
            ASSERT_EQ(field.data()[m], solution[m]) << m;
    };
    const int voigt[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const auto checkDerived = [&](int loadCase) {
        DeformationGradientImage stored(3, 2, 2, field.primaryRule(), field.primaryRule(), "S");
        stored.readFromFile(file(loadCase, 1));
        DeformationGradientImage strain(3, 2, 2, field.primaryRule(), field.primaryRule(), "E");
        strain.readFromFile(file(loadCase, 2));
        for (std::uint64_t i = 0; i < 3; ++i)
            for (std::uint64_t j = 0; j < 2; ++j)
                for (std::uint64_t k = 0; k < 2; ++k) {
                    Eigen::Matrix3d F;
                    for (int m = 0; m < 9; ++m)
                        F(m / 3, m % 3) = field.valueAt(0, m, i, j, k);
                    const Eigen::Matrix3d C = F.transpose() * F, Ci = C.inverse();
                    const auto [e, nu] = moduli[i < 1 ? 0 : 1];
                    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
                    const Eigen::Matrix3d S =
                        lambda * std::log(std::sqrt(C.determinant())) * Ci + mu * (Eigen::Matrix3d::Identity() - Ci);
                    const Eigen::Matrix3d E = (C - Eigen::Matrix3d::Identity()) / 2;
                    for (int m = 0; m < 6; ++m) {
                        const int a = voigt[m][0], b = voigt[m][1];
                        EXPECT_NEAR(stored.valueAt(0, m, i, j, k), S(a, b), 1e-14) << i << j << k << m;
                        EXPECT_NEAR(strain.valueAt(0, m, i, j, k), (m < 3 ? 1.0 : 2.0) * E(a, b), 1e-14)
                            << i << j << k << m;
                    }
                    for (int m = 6; m < 9; ++m) {
                        EXPECT_EQ(stored.valueAt(0, m, i, j, k), 0.0);
                        EXPECT_EQ(strain.valueAt(0, m, i, j, k), 0.0);
                    }
                }
    };

    field.saveStepRestartData(g.grid.context, file, false, false);
    EXPECT_TRUE(field.stepSavePending());
    EXPECT_FALSE(std::filesystem::exists(file(-1, 0)));
    EXPECT_FALSE(std::filesystem::exists(file(-1, 1)));

    field.saveStepRestartData(g.grid.context, file, true, false);
    EXPECT_FALSE(field.stepSavePending());
    EXPECT_EQ(field.getStateCode(), SolutionBufferState::Solution);
    sameSolution();
    checkDerived(-1);

    field.saveLoadCaseRestartData(g.grid.context, file, false, 3);
    EXPECT_EQ(field.getStateCode(), SolutionBufferState::LoadCaseSolution);
    EXPECT_TRUE(field.loadCaseMode());
    sameSolution();
    checkDerived(3);
    DeformationGradientImage saved(3, 2, 2, field.primaryRule(), field.primaryRule(), "F");
    saved.readFromFile(file(3, 0));
    for (std::size_t m = 0; m < solution.size(); ++m)
        ASSERT_EQ(saved.data()[m], solution[m]) << m;

    field.saveLoadCaseRestartData(g.grid.context, file, true, 4);
    EXPECT_TRUE(std::filesystem::exists(file(4, 0)));
    EXPECT_FALSE(std::filesystem::exists(file(4, 1)));
    EXPECT_FALSE(std::filesystem::exists(file(4, 2)));
}

// The strain conversion gives every point the nine components of
// (F^T F - I) / 2 of its F, the buffer then holding a derived field.
TEST_F(FiniteStrainFieldTest, StrainConversionGivesTheGreenLagrangeStrainOfEveryPoint)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid g(4, 3, 2, 1, {{2.0, 0.25}, {5.0, 0.3}}, *keywords);
    const std::vector<double> values{1.1, 0.05, 0, 0.02, 0.97, 0.03, 0, -0.01, 1.04};
    g.field->assignComponents(values.data());
    g.field->valueAt(0, 1, 3, 2, 1) = -0.04;
    const auto greenLagrange = [](const std::vector<double>& f) {
        const Eigen::Matrix3d F = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(f.data());
        return Eigen::Matrix3d(0.5 * (F.transpose() * F - Eigen::Matrix3d::Identity()));
    };
    std::vector<double> other = values;
    other[1] = -0.04;
    g.field->convertToStrain(g.grid.context);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t z = 0; z < 2; ++z) {
                const Eigen::Matrix3d E = greenLagrange(x == 3 && y == 2 && z == 1 ? other : values);
                for (std::uint64_t m = 0; m < 9; ++m)
                    EXPECT_NEAR(g.field->valueAt(0, m, x, y, z), E(int(m / 3), int(m % 3)), 1e-15)
                        << x << y << z << m;
            }
    EXPECT_EQ(g.field->getStateCode(), SolutionBufferState::Derived);
}

// A uniform F: the face forces are the stress columns of the normals times
// the plane areas, opposite on opposite planes.
TEST_F(FiniteStrainFieldTest, SurfaceForcesOfAUniformState)
{
    const auto keywords = keywordsOf(kStretch);
    FiniteStrainGrid g(4, 3, 2, 4, {{2.0, 0.25}}, *keywords);
    const std::vector<double> F{1.1, 0.05, 0, 0.02, 0.97, 0.03, 0, -0.01, 1.04};
    g.field->assignComponents(F.data());
    Tensor3x3 S;
    const Tensor3x3 f(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(F.data()));
    g.grid.laws[0]->SecondPKOfDeformation(0, 0, 0, 0, f, S);
    g.grid.context.lengths.h[0] = 1.0;
    g.grid.context.lengths.h[1] = 0.5;
    g.grid.context.lengths.h[2] = 2.0;
    const auto forces = g.field->computeAverageSurfaceForces(g.grid.context, g.grid.context.lengths);
    // Each plane has (voxels in the plane) x (face area) = the cell's cross section.
    const double section[3] = {3 * 0.5 * 2 * 2.0, 4 * 1.0 * 2 * 2.0, 4 * 1.0 * 3 * 0.5};
    for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(forces[2 * axis][c], -S(c, axis) * section[axis], 1e-13) << axis << c;
            EXPECT_NEAR(forces[2 * axis + 1][c], S(c, axis) * section[axis], 1e-13) << axis << c;
        }
}

// The averages of a uniform non-symmetric F over two laws: F comes back
// column by column (F(r, c) at 3c + r), P row by row, both per colour and
// volume-weighted over the cell; the Green-Lagrange and second
// Piola-Kirchhoff forms are those of the averages. In the "User" frame both
// turn to Q X Q^T (Q orthogonal, 30 degrees about z).
TEST_F(FiniteStrainFieldTest, AveragesHoldFByColumnsAndPByRows)
{
    using M3 = Eigen::Matrix3d;
    const double c30 = std::cos(3.141592653589793 / 6), s30 = std::sin(3.141592653589793 / 6);
    std::ostringstream axes;
    axes.precision(17);
    axes << "input:CoordinateSystem " << c30 << "," << s30 << ",0," << -s30 << "," << c30 << ",0,0,0,1\n";
    M3 Q;
    Q << c30, s30, 0, -s30, c30, 0, 0, 0, 1;
    const std::vector<double> values{1.1, 0.05, 0, 0.02, 0.97, 0.03, 0, -0.01, 1.04};
    const M3 F = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(values.data());
    for (const bool user : {false, true}) {
        SCOPED_TRACE(user ? "User" : "Reference");
        const auto keywords = keywordsOf(std::string(kStretch) + axes.str() +
                                         "Postprocessing:AverageStrainStressCoordinateSystem " +
                                         (user ? "User" : "Reference") + "\n");
        FiniteStrainGrid g(4, 3, 2, 1, {{2.0, 0.25}, {5.0, 0.3}}, *keywords);
        g.field->assignComponents(values.data());
        const Tensor3x3 f(Eigen::Map<const Eigen::Matrix<double, 9, 1>>(values.data()));
        M3 P[2];
        for (int k = 0; k < 2; ++k) {
            Tensor3x3 S;
            g.grid.laws[std::size_t(k)]->SecondPKOfDeformation(0, 0, 0, 0, f, S);
            M3 s;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    s(i, j) = S(i, j);
            P[k] = F * s;
        }
        // One of four x-layers is colour 0.
        const M3 meanP = 0.25 * P[0] + 0.75 * P[1];
        ASSERT_GT((meanP - meanP.transpose()).norm(), 1e-3);
        const auto frame = [&](const M3& X) { return user ? M3(Q * X * Q.transpose()) : X; };
        const FiniteStrainAverages a = g.field->computeAverageStrainStress(g.grid.context, *keywords);
        const auto expectColumnsAndRows = [&](const Tensor9& columnsF, const Tensor9& rowsP, const M3& p) {
            const M3 fF = frame(F), fP = frame(p);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(columnsF[std::size_t(3 * c + r)], fF(r, c), 1e-14) << r << c;
                    EXPECT_NEAR(rowsP[std::size_t(3 * r + c)], fP(r, c), 1e-12) << r << c;
                }
            const M3 E = 0.5 * (fF.transpose() * fF - M3::Identity()), S = fF.inverse() * fP;
            return std::pair<M3, M3>(E, S);
        };
        const auto expectVoigt = [](const std::array<double, 6>& v, const M3& m) {
            const double want[6] = {m(0, 0), m(1, 1), m(2, 2), m(1, 2), m(0, 2), m(0, 1)};
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(v[i], want[i], 1e-12) << i;
        };
        const auto [E, S] = expectColumnsAndRows(a.F, a.P, meanP);
        expectVoigt(a.strain, E);
        expectVoigt(a.stress, S);
        ASSERT_EQ(a.FByColour.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const auto [Ek, Sk] = expectColumnsAndRows(a.FByColour[k], a.PByColour[k], P[k]);
            expectVoigt(a.strainByColour[k], Ek);
            expectVoigt(a.stressByColour[k], Sk);
        }
    }
}

// The averages and face forces report the stress the steps solved for:
// the laws answer from the identity, as in the steps (the route keeps no
// previous field), not from F itself, which would give a law that sees its
// step zero stress. Two such neo-Hooke layers stretched along their normal
// have the closed-form laminate's P11 in both layers and S11 = P11 / F11 on
// the x faces.
TEST_F(FiniteStrainFieldTest, AveragesAndFaceForcesTakeTheStressTheStepsSolved)
{
    double a = 1.0, b = 1.2;
    const auto mismatch = [](double f1) {
        return firstPiolaKirchhoff11(1, 0.3, f1) - firstPiolaKirchhoff11(10, 0.2, 2.2 - f1);
    };
    for (int i = 0; i < 200; ++i) {
        const double c = 0.5 * (a + b);
        (mismatch(a) * mismatch(c) <= 0 ? b : a) = c;
    }
    const double soft = 0.5 * (a + b), stiff = 2.2 - soft, traction = firstPiolaKirchhoff11(1, 0.3, soft);
    const auto keywords = keywordsOf(std::string(kStretch) + "Postprocessing:AverageStrainStressCoordinateSystem "
                                                             "Reference\n");
    FiniteStrainGrid g(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
    SteppingNeoHooke laws[2];
    const std::pair<double, double> moduli[2] = {{1.0, 0.3}, {10.0, 0.2}};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto [e, nu] = moduli[k];
        laws[k].setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
        g.grid.context.lawStorage[k].law = &laws[k];
    }
    const std::vector<double> load{1.1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_GT(g.solve(load), 0);
    EXPECT_NEAR(g.field->valueAt(0, 0, 0, 0, 0), soft, 1e-9);
    EXPECT_NEAR(g.field->valueAt(0, 0, 7, 0, 0), stiff, 1e-9);
    std::vector<double> solved(g.field->data(), g.field->data() + g.field->size());

    const FiniteStrainAverages averages = g.field->computeAverageStrainStress(g.grid.context, *keywords);
    ASSERT_EQ(averages.PByColour.size(), 2u);
    EXPECT_NEAR(averages.P[0], traction, 1e-8);
    for (const Tensor9& P : averages.PByColour)
        EXPECT_NEAR(P[0], traction, 1e-8);
    EXPECT_NEAR(averages.stressByColour[0][0], traction / soft, 1e-8);
    EXPECT_NEAR(averages.stressByColour[1][0], traction / stiff, 1e-8);

    std::copy(solved.begin(), solved.end(), g.field->data());
    g.field->setBufferState(SolutionBufferState::Solution);
    g.grid.context.lengths.h[0] = g.grid.context.lengths.h[1] = g.grid.context.lengths.h[2] = 1.0;
    const auto forces = g.field->computeAverageSurfaceForces(g.grid.context, g.grid.context.lengths);
    // Each x plane holds 2 x 2 unit faces.
    EXPECT_NEAR(forces[0][0], -4 * traction / soft, 1e-8);
    EXPECT_NEAR(forces[1][0], 4 * traction / stiff, 1e-8);
}

// All nine components F-controlled: the rotated load itself; none, with an
// invertible C: C^-1 q.
TEST(FiniteStrainLoadTest, ResolvedMacroscopicLoad)
{
    const double a = 0.4;
    kernels::MixedControlInputs control;
    control.coordinateSystem = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
    Matrix9x9 C;
    for (int m = 0; m < 9; ++m)
        for (int k = 0; k < 9; ++k)
            C(m, k) = (m == k ? 4.0 + m : 0.0) + 0.1 * ((m + 2 * k) % 5);
    const std::array<double, 9> T{1.2, 0.1, 0, 0.05, 0.9, 0.02, 0, 0.03, 1.1};
    Eigen::Matrix<double, 3, 3, Eigen::RowMajor> Q, t;
    for (int m = 0; m < 9; ++m) {
        Q(m / 3, m % 3) = control.coordinateSystem[std::size_t(m)];
        t(m / 3, m % 3) = T[std::size_t(m)];
    }
    const Eigen::Matrix<double, 3, 3, Eigen::RowMajor> q = Q.transpose() * t * Q;
    std::array<bool, 9> all;
    all.fill(true);
    kernels::mixedControlOperators(all, control.coordinateSystem, control.P, control.Q);
    std::array<double, 9> r = DeformationGradientImage::resolveMacroscopicLoad(control, C, T);
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(r[std::size_t(m)], q(m / 3, m % 3), 1e-14) << m;
    all.fill(false);
    kernels::mixedControlOperators(all, control.coordinateSystem, control.P, control.Q);
    r = DeformationGradientImage::resolveMacroscopicLoad(control, C, T);
    Eigen::Matrix<double, 9, 1> qv;
    for (int m = 0; m < 9; ++m)
        qv[m] = q(m / 3, m % 3);
    const Eigen::Matrix<double, 9, 1> expected = Eigen::Matrix<double, 9, 9>(C).partialPivLu().solve(qv);
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(r[std::size_t(m)], expected[m], 1e-12) << m;

    // The field's own slot, which the Krylov solves call, follows the same
    // rule with the reference stiffness: under a mixed load in the turned
    // frame the F-controlled part is the rotated load's and the linear
    // response meets the stress-controlled part.
    SchemeContext context;
    context.loadMatchesFormulation = false;
    context.control.coordinateSystem = control.coordinateSystem;
    context.control.K = C;
    const std::array<bool, 9> mask{true, false, false, true, true, false, false, false, true};
    kernels::mixedControlOperators(mask, control.coordinateSystem, context.control.P, context.control.Q);
    auto field = std::make_unique<DeformationGradientImage>(1, 1, 1, std::make_shared<QuadratureRule>(),
                                                            std::make_shared<QuadratureRule>(), "F");
    ElasticityHyperelasticityImage& slot = *field;
    slot.macroscopicMeanValue(context, T.data(), r.data());
    const Eigen::Matrix<double, 9, 9> P = Eigen::Matrix<double, 9, 9>(context.control.P);
    const Eigen::Matrix<double, 9, 9> S = Eigen::Matrix<double, 9, 9>(context.control.Q);
    const Eigen::Matrix<double, 9, 1> rv = Eigen::Map<const Eigen::Matrix<double, 9, 1>>(r.data());
    const Eigen::Matrix<double, 9, 1> controlled = P * rv - P * qv;
    const Eigen::Matrix<double, 9, 1> balanced = S * (Eigen::Matrix<double, 9, 9>(C) * rv) - S * qv;
    EXPECT_LT(controlled.cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT(balanced.cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_GT((rv - qv).cwiseAbs().maxCoeff(), 1e-3);
}

// The field with a start value in every entry, and the one of a name alone,
// which has no storage until its layout is set up (nine components a point).
TEST(FiniteStrainConstructionTest, StartValueAndNameOnlyForms)
{
    const auto rule = std::make_shared<QuadratureRule>();
    const DeformationGradientImage filled(3, 2, 2, rule, rule, 0.25, "E_old");
    EXPECT_EQ(filled.name(), "E_old");
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t m = 0; m < 9; ++m)
                    EXPECT_EQ(filled.valueAt(0, m, x, y, z), 0.25) << x << y << z << m;

    DeformationGradientImage named("deltaE");
    EXPECT_EQ(named.name(), "deltaE");
    EXPECT_EQ(named.size(), 0u);
    EXPECT_EQ(named.getFieldName(), "GreenLagrangeStrain");
    named.setupLayout(9, 3, 2, 2);
    EXPECT_EQ(named.size(), filled.size());
}

TEST(FiniteStrainGridTest, DeformedGridSizeAndOrigin)
{
    const std::array<std::uint64_t, 3> n{10, 4, 6};
    const std::array<double, 3> h{1.0, 2.0, 0.5};
    const Tensor9 stretch{0.2, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DeformationGradientImage::deformedGridSize(stretch, n, h), (std::array<std::uint64_t, 3>{12, 4, 6}));
    EXPECT_EQ(DeformationGradientImage::deformedGridSize(Tensor9{}, n, h), n);
    // Shear of x along y: the x edge grows by M12 ny hy; a collapse gives 0.
    const Tensor9 shear{0, 0.25, 0, 0, 0, 0, 0, 0, -1.5};
    EXPECT_EQ(DeformationGradientImage::deformedGridSize(shear, n, h), (std::array<std::uint64_t, 3>{12, 4, 0}));
    const std::array<double, 3> origin = DeformationGradientImage::deformedGridOrigin(shear, n, h, {1.0, 2.0, 3.0});
    EXPECT_DOUBLE_EQ(origin[0], 1.0 - 0.25 * 8 / 2);
    EXPECT_DOUBLE_EQ(origin[1], 2.0);
    EXPECT_DOUBLE_EQ(origin[2], 3.0 + 1.5 * 3 / 2);
}

// One and four threads give the same bits.
TEST_F(FiniteStrainFieldTest, ThreadCountDoesNotChangeTheResult)
{
    const auto keywords = keywordsOf(kStretch);
    std::vector<std::vector<double>> results;
    for (int threads : {1, 4}) {
        setFftThreadCount(threads);
        FiniteStrainGrid g(6, 4, 5, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        for (std::uint64_t i = 0; i < 6; ++i)
            for (std::uint64_t j = 0; j < 4; ++j)
                for (std::uint64_t k = 0; k < 5; ++k)
                    g.grid.at(i, j, k) = (i * 7 + j * 3 + k * k) % 3 == 0 ? 1 : 0;
        const std::vector<double> load{1.05, 0.02, 0, 0, 0.98, 0, 0.01, 0, 1.03};
        for (int step = 0; step < 20; ++step)
            g.field->linearSchemeStep(g.grid.context, load.data());
        results.emplace_back(g.field->data(), g.field->data() + g.field->size());
        // Newton's increment at the field reached, through its own steps.
        FiniteStrainGrid increment(6, 4, 5, 3, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        const std::vector<double> zero(9, 0.0);
        increment.field->assignComponents(zero.data());
        for (int step = 0; step < 20; ++step)
            increment.field->linearizedSchemeStep(g.grid.context, nullptr, *g.field, zero.data());
        results.emplace_back(increment.field->data(), increment.field->data() + increment.field->size());
    }
    setFftThreadCount(3);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
}

}  // namespace
