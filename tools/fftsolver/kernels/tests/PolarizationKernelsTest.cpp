/*
 * Tests the kernels of the polarization scheme at three levels: the algebra at a single point, the
 * loops that apply a law-dependent operation to each voxel and point, and the Fourier kernels that
 * apply a Green operator to each coefficient. PolarizationGrid supplies the fields, the two-phase
 * material and the dispatch that picks a voxel's law. The Fourier tests read the same doubles as
 * complex coefficients without any transform, which is enough because the kernels act on one
 * coefficient at a time. Results are checked against plain loops, hand-computed numbers or
 * combinations of simpler kernels, and for equal bits on different team sizes.
 */
#include "tools/fftsolver/kernels/PolarizationKernels.h"

#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"
#include "tools/fftsolver/kernels/tests/SmallStrainTestLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::IsotropicLaw;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;
using C = std::complex<double>;

// Both constants and the matrix entries built from them (3, 1.5 and 0.75) are exact in binary,
// which lets later tests compare for equality. c0 has to be defined before reference, which is
// computed from it.
const IsotropicLaw c0{1.5, 0.75};
const GreenConstants reference = GreenConstants::smallStrain(c0.lambda, c0.mu);

// The shear diagonal is μ and not 2μ, so the last three strain components are doubled shears, in
// the order yz, xz, xy. For c0 the normal block has 3 on its diagonal and 1.5 beside it.
Matrix6x6 stiffnessMatrix(const IsotropicLaw& law)
{
    Matrix6x6 m = Matrix6x6::Zero();
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            m(r, s) = law.lambda + (r == s ? 2 * law.mu : 0.0);
    for (int r = 3; r < 6; ++r)
        m(r, r) = law.mu;
    return m;
}

// A 7 × ny × 6 field of P points with rounding-sensitive values and a
// second field, plus a two-colour material table.
struct PolarizationGrid
{
    // The views and the law table hold pointers into this object. A plain copy therefore still
    // reads and writes the source's arrays until field.data and other.data are set again, and its
    // weights and laws keep pointing at the source, which must outlive it.
    std::vector<double> weights;
    FieldView field, other;
    std::vector<double> data, otherData;
    std::vector<unsigned char> colours;
    std::array<IsotropicLaw*, 256> laws{};
    IsotropicLaw phases[2] = {IsotropicLaw::fromYoung(1.0, 0.3), IsotropicLaw::fromYoung(9.0, 0.25)};

    PolarizationGrid(std::uint64_t ny, std::uint64_t points)
        : weights(points, 1.0 / points)
    {
        // Called without data to learn the storage size. The second view is copied at this stage
        // because it shares the layout but gets its own array.
        field = fftFieldLayout(nullptr, 6, 7, ny, 6, points, weights.data());
        other = field;
        data.resize(field.size);
        otherData.resize(field.size);
        for (std::uint64_t n = 0; n < field.size; ++n) {
            // Every fifth value is up to 1e7 and the rest are at most 1, so a change in the order
            // of additions shows up in the last bits.
            data[n] = std::sin(0.41 * n) * (n % 5 == 0 ? 1e7 : 1.0);
            otherData[n] = std::cos(0.23 * n);
        }
        field.data = data.data();
        other.data = otherData.data();
        colours.resize(7 * ny * 6);
        // One voxel in four gets colour 1, the others colour 0, so both phases occur within a row.
        for (std::size_t v = 0; v < colours.size(); ++v)
            colours[v] = v % 4 == 1;
        // The table has an entry for each value a colour byte can take; those not set here stay
        // null, so the colours must remain 0 or 1.
        laws[0] = &phases[0];
        laws[1] = &phases[1];
    }
    // The result refers to colours and laws of this grid, so the grid has to outlive it and must
    // not be resized. The colour image is packed without padding, six bytes to a row, unlike the
    // rows of the field.
    MaterialDispatch<IsotropicLaw> dispatch()
    {
        ByteImageView c;
        c.data = colours.data();
        c.rowStride = 6;
        c.sliceStride = 6 * field.rows;
        c.sliceEnd = 7;
        c.rows = field.rows;
        c.columns = 6;
        return {c, laws.data()};
    }
};

// The double update x + 2·M0·r with r the law's stress of x: a closed-form
// linear map per point.
auto doubleUpdate = [](const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                       std::uint64_t, const Vector6& x, Vector6& out) {
    Vector6 r;
    law->stress(x, r);
    out = PolarizationEigenstrainImage::responseDoubleUpdate(stiffnessMatrix(c0), x, r);
};

TEST(PolarizationKernelsTest, PointOperationsApplyTheChosenOperation)
{
    PolarizationGrid g(5, 2);
    const auto dispatch = g.dispatch();
    // The kernel works in place, so the inputs are saved first for the recomputation below.
    const std::vector<double> before = g.data;
    PolarizationEigenstrainImage::pointOperationKernel(g.field, dispatch, doubleUpdate);
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 6; ++k)
                for (std::uint64_t l = 0; l < 2; ++l) {
                    // The distance from the start of the storage finds the same point in the saved
                    // copy, with padding and point order already accounted for.
                    const std::uint64_t offset = g.field.point(i, j, k, l) - g.field.data;
                    const Vector6 x = load6(&before[offset]);
                    Vector6 r;
                    // Colours are numbered slice by slice, then row, then column; the index has no
                    // l because the points of a voxel share one material.
                    g.phases[g.colours[(i * 5 + j) * 6 + k]].stress(x, r);
                    const Matrix6x6 m0 = stiffnessMatrix(c0);
                    for (int a = 0; a < 6; ++a) {
                        // The product is summed from b = 0 upwards and doubled at the end. The
                        // comparison is exact, so this order of operations matters as much as the
                        // formula.
                        double t = 0;
                        for (int b = 0; b < 6; ++b)
                            t += m0(a, b) * r[b];
                        ASSERT_EQ(g.field.point(i, j, k, l)[a], x[a] + 2.0 * t);
                    }
                }
    // A zero response leaves the field unchanged; a null previous field reads as zeros.
    const std::vector<double> now = g.data;
    // The operation receives the previous value y before the current value x. With r = 0 the
    // update x + 2·M0·r returns x itself, so the whole storage must compare equal.
    PolarizationEigenstrainImage::pointOperationWithHistoryKernel(
        g.field, nullptr, dispatch,
        [](const IsotropicLaw*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
           const Vector6& y, const Vector6& x, Vector6& out) {
            EXPECT_EQ(y, Vector6{});
            out = PolarizationEigenstrainImage::doubleUpdateWithHistory(stiffnessMatrix(c0), x, Vector6{});
        });
    EXPECT_EQ(g.data, now);
    // Three inputs: z + M0·r with r = 0 gives the second field.
    PolarizationEigenstrainImage::linearisedPointOperationKernel(
        g.field, &g.other, g.other, dispatch,
        [](const IsotropicLaw*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
           const Vector6&, const Vector6& z, const Vector6&, Vector6& out) {
            out = PolarizationEigenstrainImage::linearisedUpdate(stiffnessMatrix(c0), z, Vector6{});
        });
    // A sample is enough here: the last row, last column and second point of each slice, where a
    // wrong stride would show.
    for (std::uint64_t i = 0; i < 7; ++i)
        EXPECT_EQ(g.field.point(i, 4, 5, 1)[3], g.other.point(i, 4, 5, 1)[3]);
}

TEST(PolarizationKernelsTest, NormsAndPointKernelsGiveTheSameBitsOnEveryTeam)
{
    for (std::uint64_t ny : {5u, 1u}) {
        // The reference is set by the first team size and kept for the others. It starts empty
        // again for each ny because the fields differ; ny = 1 leaves a single row per slice to
        // share out.
        std::vector<double> referenceData;
        std::vector<double> referenceSums;
        for (int n : threadCounts) {
            TeamSize team(n);
            PolarizationGrid g(ny, 2);
            const auto dispatch = g.dispatch();
            auto withHistory = [](const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                                  std::uint64_t, const Vector6& y, const Vector6& x, Vector6& out) {
                // The law acts on the increment x − y, which makes the result depend on the
                // previous field as well as on the current one.
                Vector6 d;
                for (int m = 0; m < 6; ++m)
                    d[m] = x[m] - y[m];
                law->stress(d, out);
            };
            auto linearised = [](const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                                 std::uint64_t, const Vector6&, const Vector6& z, const Vector6& x, Vector6& out) {
                Vector6 s;
                for (int m = 0; m < 6; ++m)
                    s[m] = x[m] + 0.5 * z[m];
                law->stress(s, out);
            };
            // The first operation of the tangent norm is handed y and then z, so z takes the place
            // that withHistory calls x and the law sees z − y.
            auto first = [&](const IsotropicLaw* law, unsigned char c, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6& y, const Vector6& z, Vector6& out) {
                withHistory(law, c, l, i, j, k, y, z, out);
            };
            // The norms are taken before the updates below, because those overwrite g.field in
            // place and would change the input of the sums.
            const std::vector<double> sums{
                PolarizationEigenstrainImage::responseNormKernel(g.field, &g.other, dispatch, withHistory),
                PolarizationEigenstrainImage::tangentResponseNormKernel(g.field, &g.other, g.other, dispatch, first,
                                                                        linearised)};
            PolarizationEigenstrainImage::pointOperationKernel(g.field, dispatch, doubleUpdate);
            PolarizationEigenstrainImage::coupledGreenKernel(
                g.field, g.other, reference, stiffnessMatrix(c0), 1.5, -0.5, VoxelLengths{{1.0, 2.0, 0.5}}, 0, false,
                [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                   const CoefficientFactors&, PointMatrix& re, PointMatrix& im) {
                    // Each column of re and im is one point and the rows are its six components.
                    // The operator wants interleaved complex values, so a column is gathered,
                    // transformed and written back.
                    for (Eigen::Index l = 0; l < re.cols(); ++l) {
                        C v[6];
                        for (int m = 0; m < 6; ++m)
                            v[m] = {re(m, l), im(m, l)};
                        specializedGreenOperator(r, xi, v);
                        for (int m = 0; m < 6; ++m) {
                            re(m, l) = v[m].real();
                            im(m, l) = v[m].imag();
                        }
                    }
                },
                [](const GreenConstants&, const double*, std::uint64_t, std::uint64_t, std::uint64_t,
                   const CoefficientFactors&, PointMatrix& re, PointMatrix& im) {
                    // Scaling by a quarter stands in for the second operator: the test compares
                    // teams with each other, so a fixed linear map serves as well as a physical
                    // one.
                    re *= 0.25;
                    im *= 0.25;
                });
            if (referenceData.empty()) {
                referenceData = g.data;
                referenceSums = sums;
            }
            // The comparison takes in the complete storage, padding included, since the Fourier
            // kernel uses the doubles there as coefficients.
            EXPECT_EQ(std::memcmp(g.data.data(), referenceData.data(), referenceData.size() * sizeof(double)), 0) << n;
            EXPECT_EQ(std::memcmp(sums.data(), referenceSums.data(), sums.size() * sizeof(double)), 0) << n;
        }
    }
}

// The norms against the plain sums over slices, rows, columns and points:
// with out = x − y the response norm is Σ w_l |x − y|²; with v = z − y and
// u = x + z the tangent norm is Σ w_l |u − v|² = Σ w_l |x + y|².
TEST(PolarizationKernelsTest, NormsAreTheWeightedSquaredSumsOfTheOperations)
{
    TeamSize team(1);
    PolarizationGrid g(5, 2);
    // Unequal weights reveal points that are mixed up. The field was laid out with a pointer to
    // this vector, so the new list has the old length; a longer one could move the buffer.
    g.weights = {0.25, 0.75};
    const auto dispatch = g.dispatch();
    auto difference = [](const IsotropicLaw*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                         std::uint64_t, const Vector6& y, const Vector6& x, Vector6& out) {
        for (int m = 0; m < 6; ++m)
            out[m] = x[m] - y[m];
    };
    auto first = [](const IsotropicLaw*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                    const Vector6& y, const Vector6& z, Vector6& out) {
        for (int m = 0; m < 6; ++m)
            out[m] = z[m] - y[m];
    };
    auto second = [](const IsotropicLaw*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                     const Vector6&, const Vector6& z, const Vector6& x, Vector6& out) {
        for (int m = 0; m < 6; ++m)
            out[m] = x[m] + z[m];
    };
    // The plain sums run in another order than the kernels may use, hence the relative tolerance
    // of 1e-12 instead of equality.
    double response = 0.0, tangent = 0.0;
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 6; ++k)
                for (std::uint64_t l = 0; l < 2; ++l) {
                    const double* x = g.field.point(i, j, k, l);
                    const double* y = g.other.point(i, j, k, l);
                    for (int m = 0; m < 6; ++m) {
                        response += g.weights[l] * (x[m] - y[m]) * (x[m] - y[m]);
                        // The second field serves as both y and z below. In u − v = (x + z) − (z −
                        // y) z cancels, which leaves x + y.
                        tangent += g.weights[l] * (x[m] + y[m]) * (x[m] + y[m]);
                    }
                }
    EXPECT_NEAR(PolarizationEigenstrainImage::responseNormKernel(g.field, &g.other, dispatch, difference), response,
                1e-12 * response);
    EXPECT_NEAR(PolarizationEigenstrainImage::tangentResponseNormKernel(g.field, &g.other, g.other, dispatch, first,
                                                                        second),
                tangent, 1e-12 * tangent);

    // Without a previous step y is zero; a field whose every result is
    // zero has a norm of exactly 0.
    const double own = PolarizationEigenstrainImage::responseNormKernel(g.field, nullptr, dispatch, difference);
    // With y = 0 the difference operation returns x, so the norm is the weighted sum of the
    // squares of the field itself.
    double expected = 0.0;
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 6; ++k)
                for (std::uint64_t l = 0; l < 2; ++l)
                    for (int m = 0; m < 6; ++m)
                        expected += g.weights[l] * g.field.point(i, j, k, l)[m] * g.field.point(i, j, k, l)[m];
    EXPECT_NEAR(own, expected, 1e-12 * expected);
    // Passing the field as its own previous step makes x − y exactly zero at each point, so no
    // tolerance is needed.
    EXPECT_EQ(PolarizationEigenstrainImage::responseNormKernel(g.field, &g.field, dispatch, difference), 0.0);
}

TEST(PolarizationKernelsTest, MeanRulesAndReferenceScaling)
{
    PolarizationGrid g(5, 1);
    const double voxels = 7 * 5 * 6;
    const Vector6 mean{1, 2, 3, 4, 5, 6}, otherMean{0.5, 0, 0, 0, 0, -1};
    for (int m = 0; m < 6; ++m) {
        // The zero frequency of an unscaled transform is the sum over the voxels, so a mean of 1
        // is stored as 210. Real parts sit at the even places, imaginary parts at the odd ones.
        g.field.coefficient(0, 0, 0)[2 * m] = voxels * mean[m];
        g.field.coefficient(0, 0, 0)[2 * m + 1] = 99.0;  // never read
        g.other.coefficient(0, 0, 0)[2 * m] = voxels * otherMean[m];
    }
    const Matrix6x6 m0 = stiffnessMatrix(c0);
    auto near = [](const Vector6& a, const Vector6& b) {
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(a[m], b[m], 1e-13) << m;
    };
    // The blend is mean + s·M0·(E − otherMean). It returns the mean for s = 0 whatever E is, and
    // for E = otherMean whatever s is; the two calls cover one case each.
    near(PolarizationEigenstrainImage::blendMeanValue(g.field, g.other, m0, {7, 7, 7, 7, 7, 7}, 0.0, voxels), mean);
    near(PolarizationEigenstrainImage::blendMeanValue(g.field, g.other, m0, otherMean, 3.0, voxels), mean);
    near(PolarizationEigenstrainImage::shiftMeanValue(g.field, m0, Vector6{}, voxels), mean);
    // E = e_xx: M0·E = (λ + 2μ, λ, λ, 0, 0, 0) = (3, 1.5, 1.5, 0, 0, 0).
    near(PolarizationEigenstrainImage::shiftMeanValue(g.field, m0, {1, 0, 0, 0, 0, 0}, voxels),
         {1 - 6.0, 2 - 3.0, 3 - 3.0, 4, 5, 6});
    // E − otherMean = (1, 0, 0, 0, 0, 1), which M0 maps to (3, 1.5, 1.5, 0, 0, 0.75); half of that
    // is added to the mean, giving 6.375 in the last place.
    near(PolarizationEigenstrainImage::blendMeanValue(g.field, g.other, m0, {1.5, 0, 0, 0, 0, 0}, 0.5, voxels),
         {1 + 1.5, 2 + 0.75, 3 + 0.75, 4, 5, 6 + 0.5 * 0.75 * 1.0});
    // Only the xy shear is set, so the result is -1.5 · 0.75 · 2 = -2.25 there and zero elsewhere.
    near(PolarizationEigenstrainImage::scaleByReferenceStiffness(m0, {0, 0, 0, 0, 0, 2}, -1.5),
         {0, 0, 0, 0, 0, -1.5 * 0.75 * 2});
}

// The per-point compositions with M0 = C0 (λ = 1.5, μ = 0.75): for
// r = (1, 0, 0, 0, 0, 2) M0·r = (3, 1.5, 1.5, 0, 0, 1.5), all exact.
TEST(PolarizationKernelsTest, PerPointOperationsComposeTheResponseWithTheReferenceMatrix)
{
    using P = PolarizationEigenstrainImage;
    const Matrix6x6 m0 = stiffnessMatrix(c0);
    // z and r are zero in different places from x, so each expected row shows which inputs an
    // operation uses: the double linearised update is x + z + 2·M0·r, with first entry 1 + 10 + 6
    // = 17.
    const Vector6 x{1, 2, 3, 4, 5, 6}, z{10, 0, 0, 0, 0, -1}, r{1, 0, 0, 0, 0, 2};
    const struct
    {
        const char* name;
        Vector6 got, expected;
    } cases[] = {
        {"responseUpdate", P::responseUpdate(m0, x, r), {4, 3.5, 4.5, 4, 5, 7.5}},
        {"responseDoubleUpdate", P::responseDoubleUpdate(m0, x, r), {7, 5, 6, 4, 5, 9}},
        {"updateWithHistory", P::updateWithHistory(m0, x, r), {4, 3.5, 4.5, 4, 5, 7.5}},
        {"doubleUpdateWithHistory", P::doubleUpdateWithHistory(m0, x, r), {7, 5, 6, 4, 5, 9}},
        {"linearisedUpdate", P::linearisedUpdate(m0, z, r), {13, 1.5, 1.5, 0, 0, 0.5}},
        {"doubleLinearisedUpdate", P::doubleLinearisedUpdate(m0, x, z, r), {17, 5, 6, 4, 5, 8}},
    };
    // Exact comparison is possible because the inputs and products are small multiples of powers
    // of two.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    // A zero response leaves the value (or the second field's) as it is.
    EXPECT_EQ(P::responseDoubleUpdate(m0, x, Vector6{}), x);
    EXPECT_EQ(P::linearisedUpdate(m0, z, Vector6{}), z);
}

// The Δ0 of a compatible strain vanishes; a strain whose reference stress
// carries no traction along ξ passes as its stress.
TEST(PolarizationKernelsTest, StressGreenOperatorOfKnownStrains)
{
    const double xi[3] = {0.4, 1.1, -0.8};
    const C u[3] = {{1.0, 0.5}, {-0.2, 0.3}, {0.7, -1.0}};
    // The symmetric product of ξ and u, with the shears doubled to match the stiffness matrix. The
    // last entry, for example, is 0.4·(-0.2 + 0.3i) + 1.1·(1 + 0.5i) = 1.02 + 0.67i. The factor i
    // of a true derivative can be dropped, since the operator is linear and the result is zero.
    C eps[6] = {xi[0] * u[0], xi[1] * u[1], xi[2] * u[2], xi[1] * u[2] + xi[2] * u[1], xi[0] * u[2] + xi[2] * u[0],
                xi[0] * u[1] + xi[1] * u[0]};
    specializedStressGreenOperator(reference, xi, eps);
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(std::abs(eps[m]), 0.0, 1e-14) << m;
    // A pure shear in the plane normal to ξ = e_z: σ = C0 ε has σ·e_z = 0.
    const double z[3] = {0.0, 0.0, 2.0};
    // The xy shear gives the stress 0.75·(0.3 − 0.1i) = 0.225 − 0.075i and no component along z,
    // so the operator has nothing to take away and returns the plain stress.
    C shear[6] = {0, 0, 0, 0, 0, {0.3, -0.1}};
    specializedStressGreenOperator(reference, z, shear);
    EXPECT_NEAR(std::abs(shear[5] - c0.mu * C(0.3, -0.1)), 0.0, 1e-15);
    for (int m = 0; m < 5; ++m)
        EXPECT_NEAR(std::abs(shear[m]), 0.0, 1e-15);
}

// The Fourier kernels keep the zero frequency; a zero force and α = β = 0
// change nothing; with y = 0 the coupled operation adds α·M0·G0(x), which
// is the reflection for α = 2; the general kernel with per-point
// specialised operators equals the specialised kernel for P = 1.
TEST(PolarizationKernelsTest, FourierKernelsOfThePolarizationScheme)
{
    const Matrix6x6 m0 = stiffnessMatrix(c0);
    const VoxelLengths h{{0.5, 1.0, 2.0}};
    // These wrappers fit the point operators to the kernels' callback signature. The three indices
    // and the coefficient factors are not needed, as the wave vector already comes as xi.
    auto g0 = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                 const CoefficientFactors&, C* v) { specializedGreenOperator(r, xi, v); };
    auto d0 = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                 const CoefficientFactors&, C* v) { specializedStressGreenOperator(r, xi, v); };
    auto g0Points = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                       const CoefficientFactors&, PointMatrix& re, PointMatrix& im) {
        for (Eigen::Index l = 0; l < re.cols(); ++l) {
            C v[6];
            for (int m = 0; m < 6; ++m)
                v[m] = {re(m, l), im(m, l)};
            specializedGreenOperator(r, xi, v);
            for (int m = 0; m < 6; ++m) {
                re(m, l) = v[m].real();
                im(m, l) = v[m].imag();
            }
        }
    };
    PolarizationGrid base(5, 1);
    // Six complex components of a single point make the 12 doubles of the zero frequency.
    const std::vector<double> zeroBefore(base.field.coefficient(0, 0, 0), base.field.coefficient(0, 0, 0) + 12);
    auto zeroKept = [&](const PolarizationGrid& g) {
        return std::equal(zeroBefore.begin(), zeroBefore.end(), g.field.coefficient(0, 0, 0));
    };

    PolarizationGrid none = base;
    // The copied views still point at base, so they are turned to the copy's own arrays before a
    // kernel writes; otherwise base would change and the comparisons with it would mean nothing.
    none.field.data = none.data.data();
    none.other.data = none.otherData.data();
    PolarizationEigenstrainImage::coupledGreenSpecializedKernel(none.field, none.other, reference, m0, 0.0, 0.0, h, 0,
                                                                false, g0, d0);
    EXPECT_EQ(none.data, base.data);
    // Three components instead of six need half the storage of the strain field.
    std::vector<double> zeroForce(none.field.size / 2, 0.0);
    FieldView force = fftFieldLayout(zeroForce.data(), 3, 7, 5, 6);
    PolarizationEigenstrainImage::scaledExternalForceSpecializedKernel(
        none.field, force, reference, m0, PolarizationImage::forceScale, h, 0, false,
        [](const GreenConstants&, const double*, std::uint64_t, std::uint64_t, std::uint64_t, const CoefficientFactors&,
           const double* fRe, const double* fIm, C* v) {
            // The callback passes the force straight through, so the field stays unchanged because
            // the force is zero, not because the callback ignores it.
            for (int m = 0; m < 6; ++m)
                v[m] = {fRe[m % 3], fIm[m % 3]};
        });
    EXPECT_EQ(none.data, base.data);

    // Coupled with α = 2, y = 0 equals the reflection.
    PolarizationGrid coupled = base, reflected = base, general = base;
    for (PolarizationGrid* g : {&coupled, &reflected, &general}) {
        g->field.data = g->data.data();
        g->other.data = g->otherData.data();
    }
    // Filling in place keeps the view valid. With y = 0 the second operator contributes nothing,
    // so β = 0.7 in the next call must have no influence.
    std::fill(coupled.otherData.begin(), coupled.otherData.end(), 0.0);
    PolarizationEigenstrainImage::coupledGreenSpecializedKernel(coupled.field, coupled.other, reference, m0, 2.0, 0.7,
                                                                h, 0, false, g0, d0);
    PolarizationEigenstrainImage::greenReflectionSpecializedKernel(reflected.field, reference, m0, h, 0, false, g0);
    PolarizationEigenstrainImage::greenReflectionKernel(general.field, reference, m0, h, 0, false, g0Points);
    double worst = 0.0, worstGeneral = 0.0;
    // The whole storage is compared. The bound of 1e-6 against values near 1e7 is a relative
    // 1e-13, room for a different order of operations but not for a different formula.
    for (std::size_t n = 0; n < base.data.size(); ++n) {
        worst = std::max(worst, std::abs(coupled.data[n] - reflected.data[n]));
        worstGeneral = std::max(worstGeneral, std::abs(general.data[n] - reflected.data[n]));
    }
    EXPECT_LT(worst, 1e-6);          // values up to 1e7
    EXPECT_LT(worstGeneral, 1e-6);
    EXPECT_TRUE(zeroKept(coupled));
    EXPECT_TRUE(zeroKept(reflected));
    EXPECT_TRUE(zeroKept(general));
    // Rules out that the three results agree simply because no kernel changed anything.
    EXPECT_NE(reflected.data, base.data);
}

// The coupled operation against its parts: with z = x + M0·y it is
// x + (α/2)·(refl(z) − z) + β·(refl'(y) − y), refl the reflection kernel
// and refl' the reflection with D0 and M0 = I/2; the scaled force term is
// x + k·M0·(F(x) − x), F the unscaled term. Both paths, one and two points.
TEST(PolarizationKernelsTest, CoupledOperationAndScaledForceAgreeWithTheirParts)
{
    const Matrix6x6 m0 = stiffnessMatrix(c0);
    // The reflection is x + 2·M·G(x) for its matrix M and operator G. With M = I/2 the factor 2
    // cancels, and refl'(y) − y is D0(y) alone.
    const Matrix6x6 half = 0.5 * Matrix6x6::Identity();
    const VoxelLengths h{{0.5, 1.0, 2.0}};
    const double alpha = 1.3, beta = -0.6, k = PolarizationImage::forceScale;
    auto g0 = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                 const CoefficientFactors&, C* v) { specializedGreenOperator(r, xi, v); };
    auto d0 = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                 const CoefficientFactors&, C* v) { specializedStressGreenOperator(r, xi, v); };
    auto force = [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                    const CoefficientFactors&, const double* fRe, const double* fIm, C* v) {
        specializedForceStrain(r, xi, fRe, fIm, v);
    };
    // The point callbacks below capture this pointer by reference. It is null until the loop sets
    // it for the current grid, so they must not be called before that.
    const double* weights = nullptr;
    auto g0Points = [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                        const CoefficientFactors& f, PointMatrix& re, PointMatrix& im) {
        specializedGreenOperatorPoints(r, xi, f, 0, weights, std::uint64_t(re.cols()), re.data(), im.data());
    };
    auto d0Points = [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                        const CoefficientFactors& f, PointMatrix& re, PointMatrix& im) {
        specializedStressGreenOperatorPoints(r, xi, f, 0, weights, std::uint64_t(re.cols()), re.data(), im.data());
    };
    auto forcePoints = [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                           const CoefficientFactors& f, const double* fRe, const double* fIm, PointMatrix& re,
                           PointMatrix& im) {
        specializedForceStrainPoints(r, xi, f, 0, weights, std::uint64_t(re.cols()), fRe, fIm, re.data(),
                                     im.data());
    };
    // out ← a + s·M·(b − c) at every coefficient and point, parts apart.
    auto combine = [](const FieldView& out, const FieldView& a, const FieldView& b, const FieldView& c,
                      const Matrix6x6& m, double s) {
        for (std::uint64_t i = 0; i < out.slices; ++i)
            for (std::uint64_t j = 0; j < out.rows; ++j)
                for (std::uint64_t kc = 0; kc < out.fourierColumns(); ++kc)
                    for (std::uint64_t l = 0; l < out.pointCount; ++l) {
                        const double *pa = a.coefficient(i, j, kc, l), *pb = b.coefficient(i, j, kc, l),
                                     *pc = c.coefficient(i, j, kc, l);
                        // The result is collected here before anything is written, so out may be
                        // the same field as a, b or c; the second of the two combine calls for the
                        // coupled operation relies on this.
                        double r[12];
                        // M is real, so real and imaginary parts go through the same product
                        // without mixing.
                        for (int part = 0; part < 2; ++part)
                            for (int p = 0; p < 6; ++p) {
                                double v = 0.0;
                                for (int q = 0; q < 6; ++q)
                                    v += m(p, q) * (pb[2 * q + part] - pc[2 * q + part]);
                                r[2 * p + part] = pa[2 * p + part] + s * v;
                            }
                        std::copy(r, r + 12, out.coefficient(i, j, kc, l));
                    }
    };
    // Gives the copy its own data pointers. Returning it moves the vectors at most, which keeps
    // their buffers, so the pointers stay valid. Weights and laws still belong to the source.
    auto copyOf = [](const PolarizationGrid& g) {
        PolarizationGrid c = g;
        c.field.data = c.data.data();
        c.other.data = c.otherData.data();
        return c;
    };
    auto worstDifference = [](const std::vector<double>& a, const std::vector<double>& b) {
        double worst = 0.0;
        for (std::size_t n = 0; n < a.size(); ++n)
            worst = std::max(worst, std::abs(a[n] - b[n]));
        return worst;
    };
    // The specialised kernels take one vector per coefficient and are run with one point. The
    // general ones take a matrix of points and are run with one and with two.
    for (const auto& [points, specialised] : {std::pair{1u, true}, std::pair{1u, false}, std::pair{2u, false}}) {
        SCOPED_TRACE(testing::Message() << points << " points, " << (specialised ? "specialised" : "general"));
        // Four rows give this axis an even length, so index 2 falls on the half-axis frequency -2,
        // which an axis of five rows does not have.
        const PolarizationGrid base(4, points);
        weights = base.weights.data();
        // z = x + M0·y in the field of a copy, y in its second field.
        PolarizationGrid z = copyOf(base), zRefl = copyOf(base), yRefl = copyOf(base), coupled = copyOf(base);
        PolarizationGrid zero = copyOf(base);
        std::fill(zero.data.begin(), zero.data.end(), 0.0);
        // The zero grid fills the subtracted place, so combine yields x + M0·(y − 0).
        combine(z.field, base.field, base.other, zero.field, m0, 1.0);
        // Assigning vectors of equal size refills the existing buffers, so the views set by copyOf
        // remain right. yRefl now holds y in its first field, where the reflection kernel works.
        zRefl.data = z.data;
        yRefl.data = base.otherData;
        if (specialised) {
            PolarizationEigenstrainImage::greenReflectionSpecializedKernel(zRefl.field, reference, m0, h, 0, false, g0);
            PolarizationEigenstrainImage::greenReflectionSpecializedKernel(yRefl.field, reference, half, h, 0, false,
                                                                           d0);
            PolarizationEigenstrainImage::coupledGreenSpecializedKernel(coupled.field, coupled.other, reference, m0,
                                                                        alpha, beta, h, 0, false, g0, d0);
        } else {
            PolarizationEigenstrainImage::greenReflectionKernel(zRefl.field, reference, m0, h, 0, false, g0Points);
            PolarizationEigenstrainImage::greenReflectionKernel(yRefl.field, reference, half, h, 0, false, d0Points);
            PolarizationEigenstrainImage::coupledGreenKernel(coupled.field, coupled.other, reference, m0, alpha, beta,
                                                             h, 0, false, g0Points, d0Points);
        }
        PolarizationGrid expected = copyOf(base);
        const Matrix6x6 identity = Matrix6x6::Identity();
        // For α = 1.3 this adds 0.65·(refl(z) − z), which equals α·M0·G0(z). The next call adds
        // β·(refl'(y) − y) on top, reading and writing the same field.
        combine(expected.field, base.field, zRefl.field, z.field, identity, alpha / 2);
        combine(expected.field, expected.field, yRefl.field, base.other, identity, beta);
        EXPECT_LT(worstDifference(coupled.data, expected.data), 1e-6);  // values up to 1e7
        // The second field is an input to the coupled operation and must come back unchanged.
        EXPECT_EQ(coupled.otherData, base.otherData);
        // Keeps the agreement above from being met by kernels that do nothing.
        EXPECT_GT(worstDifference(coupled.data, base.data), 1e-3);

        // The force: three complex values per voxel, none of them zero.
        std::vector<double> forceData(fftFieldLayout(nullptr, 3, 7, 4, 6).size);
        // The values start at the zero frequency, which therefore carries a force too; the last
        // check of the loop shows that it still has no effect there.
        for (std::size_t n = 0; n < forceData.size(); ++n)
            forceData[n] = 0.3 + std::sin(0.7 * double(n));
        const FieldView forceView = fftFieldLayout(forceData.data(), 3, 7, 4, 6);
        PolarizationGrid plain = copyOf(base), scaled = copyOf(base);
        if (specialised) {
            PolarizationEigenstrainImage::externalForceSpecializedKernel(plain.field, forceView, reference, h, 0,
                                                                         false, force);
            PolarizationEigenstrainImage::scaledExternalForceSpecializedKernel(scaled.field, forceView, reference, m0,
                                                                               k, h, 0, false, force);
        } else {
            PolarizationEigenstrainImage::externalForceKernel(plain.field, forceView, reference, h, 0, false,
                                                              forcePoints);
            PolarizationEigenstrainImage::scaledExternalForceKernel(scaled.field, forceView, reference, m0, k, h, 0,
                                                                    false, forcePoints);
        }
        PolarizationGrid expectedForce = copyOf(base);
        // plain holds F(x), so F(x) − x is the bare force term; it is multiplied by M0 and k and
        // added to the untouched field.
        combine(expectedForce.field, base.field, plain.field, base.field, m0, k);
        EXPECT_LT(worstDifference(scaled.data, expectedForce.data), 1e-6);
        EXPECT_GT(worstDifference(plain.data, base.data), 1e-3);
        // The points of a coefficient lie side by side, so the zero frequency takes the first 12
        // doubles for one point and 24 for two.
        EXPECT_TRUE(std::equal(base.data.begin(), base.data.begin() + 12 * points, scaled.data.begin()));
    }
}

}  // namespace
