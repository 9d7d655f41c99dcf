/*
 * Checks the path from fibre directions to a direction tensor and on to the anisotropy parameters
 * and angles that describe it. Fibres are summed into a tensor, which is split into eigenvalues
 * and axes or inverted to a1, a2, phi, theta and psi; the forward function then has to give the
 * same tensor back. Tensors are six values in the order t_11, t_22, t_33, t_12, t_13, t_23. The
 * general inversion is a search that uses the shared random generator, so it is seeded before such
 * calls to make results repeatable.
 */
#include "generators/objectediting/ObjectDirections.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/distributions/DirectionTensor.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/TadGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace tessaro {
namespace {

using V = Vec3<double>;

constexpr double kDegree = std::numbers::pi / 180.0;

double dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The direction tensor of `count` unit fibres along each given direction.
std::vector<double> fibreTensor(const std::vector<std::pair<V, int>>& directions)
{
    // One accumulator for all fibres. Dividing by their total at the end makes the diagonal add up
    // to 1, so 6, 3 and 1 fibres on three perpendicular axes give 0.6, 0.3 and 0.1.
    DirectionDyadSums sums;
    for (const auto& [d, count] : directions)
        for (int i = 0; i < count; ++i) {
            FiniteFiberTAD f(V(0, 0, 0), d, 0, 0, std::make_unique<CircularFiberProfile>(0.1));
            EXPECT_TRUE(addDirectionDyads(f, 0, sums));
        }
    return normalizeDirectionDyads(sums, 0);
}

void expectTensorNear(const std::vector<double>& a, const std::vector<double>& b, double tolerance)
{
    // The sizes are asserted first because the loop below indexes six entries of both vectors.
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(a[std::size_t(k)], b[std::size_t(k)], tolerance) << k;
}

// Six fibres along u, three along v and one along w of a slightly turned
// frame: eigenvalues 0.6, 0.3 and 0.1 on the axes u, v, w, which lie
// closest to x, y and z.
TEST(DirectionAnalysis, FibreSetsDecomposeIntoTheirFrame)
{
    V u, v, w;
    eulerAnglesToAxes(10 * kDegree, 15 * kDegree, 5 * kDegree, u, v, w);
    const std::vector<double> t = fibreTensor({{u, 6}, {v, 3}, {w, 1}});
    std::array<double, 3> lambda{};
    std::array<std::array<double, 3>, 3> e{};
    eigenDecomposeDirectionTensor(t, lambda, e);
    EXPECT_NEAR(lambda[0], 0.6, 1e-12);
    EXPECT_NEAR(lambda[1], 0.3, 1e-12);
    EXPECT_NEAR(lambda[2], 0.1, 1e-12);
    // An eigenvector is defined up to its sign, so the absolute value of the dot product is
    // compared: 1 means parallel to the expected axis.
    const V axes[3] = {u, v, w};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::abs(dot(V(e[i][0], e[i][1], e[i][2]), axes[i])), 1.0, 1e-12) << i;
    // The first two turn towards +x and +y.
    EXPECT_GT(e[0][0], 0.0);
    EXPECT_GT(e[1][1], 0.0);

    // The eigenvalues follow the axes, not their size.
    eigenDecomposeDirectionTensor(fibreTensor({{V(1, 0, 0), 2}, {V(0, 1, 0), 7}, {V(0, 0, 1), 1}}), lambda, e);
    // Sorting by size would put 0.7 first. The value for the axis closest to x comes first
    // instead, here 2 of 10 fibres.
    EXPECT_NEAR(lambda[0], 0.2, 1e-15);
    EXPECT_NEAR(lambda[1], 0.7, 1e-15);
    EXPECT_NEAR(lambda[2], 0.1, 1e-15);

    // All along x: exactly diag(1, 0, 0) with the identity as axes.
    const std::vector<double> x = fibreTensor({{V(2, 0, 0), 10}});
    // Compared with ==, not with a tolerance: this case must come out without rounding.
    EXPECT_EQ(x, (std::vector<double>{1, 0, 0, 0, 0, 0}));
    eigenDecomposeDirectionTensor(x, lambda, e);
    EXPECT_EQ(lambda, (std::array<double, 3>{1, 0, 0}));
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(e[i][c], i == c ? 1.0 : 0.0) << i << c;
}

// The inversion gives parameters and angles whose forward tensor is the
// fibres' tensor again, within the inversion's tolerance.
TEST(DirectionAnalysis, AnisotropyOfFibreSetsReproducesTheirTensor)
{
    V u, v, w;
    eulerAnglesToAxes(10 * kDegree, 15 * kDegree, 5 * kDegree, u, v, w);
    // A fixed seed gives the same set of directions in each run.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<V, int>> isotropic;
    for (int i = 0; i < 10000; ++i) {
        // Uniform directions need a uniform cosine of the polar angle, not a uniform angle, which
        // would crowd the poles. s is the matching sine, so the vector has length 1.
        const double c = 2.0 * unit(random) - 1.0;
        const double s = std::sqrt(1.0 - c * c);
        const double p = 2.0 * std::numbers::pi * unit(random);
        isotropic.push_back({V(s * std::cos(p), s * std::sin(p), c), 1});
    }
    std::vector<std::pair<V, int>> planar;
    // One direction per degree around the full circle in the x-y plane.
    for (int i = 0; i < 360; ++i)
        planar.push_back({V(std::cos(i * kDegree), std::sin(i * kDegree), 0), 1});

    struct Case
    {
        const char* name;
        std::vector<std::pair<V, int>> fibres;
    };
    const Case cases[] = {
        {"turned frame", {{u, 6}, {v, 3}, {w, 1}}},
        {"isotropic", isotropic},
        {"planar", planar},
        {"x and y", {{V(1, 0, 0), 3}, {V(0, 1, 0), 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> t = fibreTensor(c.fibres);
        double a1 = 0, a2 = 0, phi = 0, theta = 0, psi = 0;
        // Seeded anew in each case, so that a result does not depend on the cases run before it.
        seedRandom(11, true);
        EXPECT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, t, 1e-5, 1e-4));
        // The tensors are compared and not the parameters, since different angles can describe the
        // same tensor: turning the planar set within its plane changes nothing.
        expectTensorNear(directionTensorFromAnisotropy(a1, a2, phi, theta, psi), t, 1e-4);
    }

    // The known answers of the isotropic and planar sets.
    double a1 = 0, a2 = 0, phi = 0, theta = 0, psi = 0;
    const std::vector<double> iso = fibreTensor(isotropic);
    // The tolerance allows for random sampling: the mean of a squared component over 10000
    // directions scatters by about 0.003 around 1/3.
    expectTensorNear(iso, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0}, 0.01);
    seedRandom(11, true);
    anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, iso, 1e-5, 1e-4);
    // No preferred direction corresponds to a1 = a2 = 1.
    EXPECT_NEAR(a1, 1.0, 0.05);
    EXPECT_NEAR(a2, 1.0, 0.05);
    // The mean of the squared cosine over evenly spaced steps of a full circle is 1/2, so this set
    // needs no sampling tolerance.
    expectTensorNear(fibreTensor(planar), {0.5, 0.5, 0, 0, 0, 0}, 1e-12);
}

// From parameters to the tensor and back, and the exact special tensors.
TEST(DirectionAnalysis, ParametersSurviveTheRoundTrip)
{
    struct Case
    {
        double a1, a2;
    };
    for (const Case c : {Case{2.0, 3.0}, Case{0.5, 4.0}, Case{10.0, 0.1}, Case{1.0, 0.3}}) {
        SCOPED_TRACE(testing::Message() << c.a1 << " " << c.a2);
        const std::vector<double> t = directionTensorFromAnisotropy(c.a1, c.a2, 0, 0, 0);
        double a1 = 0, a2 = 0, phi = 0, theta = 0, psi = 0;
        seedRandom(12, true);
        ASSERT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, t, 1e-5, 1e-4));
        // Ratios are checked because the parameters range from 0.1 to 10; 0.01 is thus a relative
        // error of one percent.
        EXPECT_NEAR(a1 / c.a1, 1.0, 0.01);
        EXPECT_NEAR(a2 / c.a2, 1.0, 0.01);
    }

    struct Special
    {
        std::vector<double> tensor;
        double a1, a2;
    };
    // Limits 1e6 and 1e-6 take the place of infinite and vanishing ratios. In these rows a2 is 1e6
    // where t_22 stands against a zero t_11, 1e-6 the other way round and 1 where both are equal;
    // a1 is 1e6 where t_33 is 0.
    const Special specials[] = {
        {{1, 0, 0, 0, 0, 0}, 1e6, 1e-6},  {{0, 0, 1, 0, 0, 0}, 1e-6, 1.0},   {{0, 1, 0, 0, 0, 0}, 1e6, 1e6},
        {{0.5, 0.5, 0, 0, 0, 0}, 1e6, 1}, {{0.5, 0, 0.5, 0, 0, 0}, 1, 1e-6},
    };
    for (const Special& s : specials) {
        double a1 = 0, a2 = 0, phi = 0, theta = 0, psi = 0;
        EXPECT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, s.tensor, 1e-5, 1e-4));
        // Exact equality, since these tensors get their parameters assigned and not searched for;
        // no seed is needed either.
        EXPECT_EQ(a1, s.a1) << s.tensor[0] << s.tensor[1] << s.tensor[2];
        EXPECT_EQ(a2, s.a2) << s.tensor[0] << s.tensor[1] << s.tensor[2];
    }
    // All along x: the identity axes, so no turn at all.
    double a1 = 0, a2 = 0, phi = 7, theta = 7, psi = 7;
    ASSERT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, {1, 0, 0, 0, 0, 0}, 1e-5, 1e-4));
    EXPECT_NEAR(phi, 0.0, 1e-12);
    EXPECT_NEAR(theta, 0.0, 1e-12);
    EXPECT_NEAR(psi, 0.0, 1e-12);
    // No x component, no special case: the search sets a2 to 1e6 and the
    // refinement only nudges it.
    const std::vector<double> yz{0, 0.5, 0.5, 0, 0, 0};
    a1 = a2 = phi = theta = psi = 0;
    seedRandom(13, true);
    EXPECT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, yz, 1e-5, 1e-4));
    EXPECT_GT(a2, 0.99e6);
    expectTensorNear(directionTensorFromAnisotropy(a1, a2, phi, theta, psi), yz, 1e-4);
}

// User-given tensors: the first violated bound names its entry; the
// off-diagonal bounds allow 1e-4 of slack.
TEST(DirectionAnalysis, GivenTensorsAreCheckedAndNormalised)
{
    const QString t12 = QStringLiteral(
        "The modulus of the off-diagonal tensor-element t_12 cannot be larger than sqrt(|t_11*t_22|).");
    struct Case
    {
        std::vector<double> tensor;
        QString message;
    };
    // With t_11 = t_22 = 0.25 the bound on t_12 is 0.25: 0.25005 exceeds it by 0.00005 and passes,
    // -0.2502 by 0.0002 and fails. A diagonal entry of 0 is accepted. Where two entries are out of
    // bounds, as with t_12 and t_23 both 0.9, the first in the order of the checks is named.
    const Case cases[] = {
        {{0.25, 0.25, 0.5, 0.25005, 0, 0}, QString()},
        {{0.25, 0.25, 0.5, -0.2502, 0, 0}, t12},
        {{0, 0.5, 0.5, 0, 0, 0.5}, QString()},
        {{-0.1, -0.1, 1.2, 0, 0, 0}, QStringLiteral("The diagonal tensor-element t_11 must be positive.")},
        {{0.5, -0.1, 0.6, 0, 0, 0}, QStringLiteral("The diagonal tensor-element t_22 must be positive.")},
        {{0.6, 0.5, -0.1, 0, 0, 0}, QStringLiteral("The diagonal tensor-element t_33 must be positive.")},
        {{0.5, 0.5, 0, 0, 0.01, 0},
         QStringLiteral("The modulus of the off-diagonal tensor-element t_13 cannot be larger than "
                        "sqrt(|t_11*t_33|).")},
        {{0.2, 0.3, 0.5, 0.9, 0, 0.9}, t12},
        {{0.2, 0.3, 0.5, 0, 0, 0.4},
         QStringLiteral("The modulus of the off-diagonal tensor-element t_23 cannot be larger than "
                        "sqrt(|t_22*t_33|).")},
    };
    for (const Case& c : cases) {
        // The message is written on failure only; an accepted tensor must leave the caller's text
        // alone.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(checkDirectionTensor(c.tensor, message), c.message.isEmpty()) << c.message.toStdString();
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message);
    }

    // Missing entries are filled up with zeros to six, and the trace 2 is divided out.
    std::vector<double> short3{2, 0, 0};
    EXPECT_TRUE(normalizeByTrace(short3));
    EXPECT_EQ(short3, (std::vector<double>{1, 0, 0, 0, 0, 0}));
    // A trace of 0 cannot be divided by, so the call reports failure.
    std::vector<double> noTrace{0, 0, 0, 1, 0, 0};
    EXPECT_FALSE(normalizeByTrace(noTrace));
    // The trace is 4 + 2 + 2 = 8 and divides the off-diagonal entries too: 1 / 8 = 0.125.
    std::vector<double> scaled{4, 2, 2, 1, 0, 0};
    EXPECT_TRUE(normalizeByTrace(scaled));
    EXPECT_EQ(scaled, (std::vector<double>{0.5, 0.25, 0.25, 0.125, 0, 0}));
}

}  // namespace
}  // namespace tessaro
