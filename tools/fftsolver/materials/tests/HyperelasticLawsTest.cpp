/*
 * Checks finite-strain elastic laws against central differences, closed-form stresses and the
 * isotropic linear stiffness. Most laws are built from a small parameter XML through
 * createElasticLaw, while derived structs expose key names or plant a stiffness that the XML does
 * not supply. Stress and tangent are compared with each other first, then at zero strain, then
 * with formulas written out in the tests. The fibre law is also run on small grids, where
 * initialize must come before a voxel's matrix is looked up, because the lookup stops with a
 * message when the orientation is not cached.
 */
#include "tools/fftsolver/materials/AnisotropicPolynomialNeoHooke.h"
#include "tools/fftsolver/materials/ElasticLawFactory.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/KnowlesMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tessaro::fft {
namespace {

// Values go in by flat index, so the list may hold at most nine; entries not given stay at the
// zero a Tensor3x3 starts with.
Tensor3x3 tensor(std::initializer_list<double> v)
{
    Tensor3x3 t;
    int i = 0;
    for (double d : v)
        t[i++] = d;
    return t;
}

Tensor3x3 product(const Tensor3x3& a, const Tensor3x3& b)
{
    // The loop accumulates into c, so this relies on a default Tensor3x3 being zero.
    Tensor3x3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c(i, j) += a(i, k) * b(k, j);
    return c;
}

// dS/dE at E against the central differences of the stress (a shear step
// moves both off-diagonal entries by half).
void expectTangentIsCentralDifference(DiscretizedElasticMaterial& law, const Tensor3x3& E, const Matrix9x9& tangent)
{
    // The truncation error goes with h squared, about 1e-12, and rounding contributes about 1e-16
    // / h = 1e-10, so both stay well below the 1e-6 tolerance for stresses and moduli of order
    // one.
    const double h = 1e-6;
    // A strain is symmetric, so m starts at k and six steps cover it: columns 0, 1, 2, 4, 5 and 8
    // of the tangent are compared, the mirrored columns 3, 6 and 7 are not.
    for (int k = 0; k < 3; ++k)
        for (int m = k; m < 3; ++m) {
            Tensor3x3 plus = E, minus = E;
            // A shear step of h/2 on both entries changes the stress by h/2 times the sum of
            // columns (k, m) and (m, k). When these two columns are equal that is h times one of
            // them, so the same division by 2h serves normal and shear steps.
            const double d = k == m ? h : h / 2;
            plus(k, m) += d;
            minus(k, m) -= d;
            if (k != m) {
                plus(m, k) += d;
                minus(m, k) -= d;
            }
            Tensor3x3 sPlus, sMinus;
            law.SecondPK(0, 0, 0, 0, plus, sPlus);
            law.SecondPK(0, 0, 0, 0, minus, sMinus);
            for (int r = 0; r < 9; ++r)
                EXPECT_NEAR(tangent(r, 3 * k + m), (sPlus[r] - sMinus[r]) / (2 * h), 1e-6) << r;
        }
}

// A factory code with the XML for parameters beyond E and nu; lawOf inserts extra unchanged, so it
// must be well-formed elements.
struct Law
{
    const char* code;
    std::string extra;
};

// std::to_string writes six decimals, so moduli passed here should be exact to that many digits;
// otherwise the law gets a rounded value while the test's formulas use the full one.
std::unique_ptr<DiscretizedElasticMaterial> lawOf(const Law& law, double e = 3.0, double nu = 0.35)
{
    const XmlNode node = XmlNode::parse("<MaterParams><E><value>" + std::to_string(e) + "</value></E><nu><value>" +
                                            std::to_string(nu) + "</value></nu>" + law.extra + "</MaterParams>",
                                        "test");
    // The law gets no geometry here, so it suits checks that need no voxel data. The name "solid"
    // reappears in the error text expected for a missing Knowles exponent.
    const ElasticLawArguments arguments{"solid", node, 1, nullptr, nullptr, {}, {}, "", "", ""};
    return createElasticLaw(law.code, arguments);
}

// ClosedFormStresses picks entries 1 and 2 by index, so new laws belong at the end. The two
// Knowles entries put the exponent on either side of 1, where the factor g^(n-1) grows or falls
// with g.
const Law kLaws[] = {
    {"NH", ""},
    {"NHP", ""},
    {"KNOWLES", "<b><value>0.7</value></b><n><value>2.5</value></n>"},
    {"KNOWLES", "<b><value>2</value></b><n><value>0.5</value></n>"},
};

// dS/dE and dP/dF are the central differences of the stresses, the tangent
// is symmetric, and a rotated F gives the rotated P.
TEST(HyperelasticLawsTest, TangentsAreCentralDifferencesAndStressesFrameIndifferent)
{
    for (const Law& l : kLaws) {
        SCOPED_TRACE(std::string(l.code) + l.extra);
        const auto law = lawOf(l);
        // ASSERT rather than EXPECT, since the pointer is dereferenced right after.
        ASSERT_NE(law, nullptr);
        EXPECT_TRUE(law->allowsLargeDeformations());
        EXPECT_FALSE(law->isLinearDeformationGradient());
        // Symmetric with all six components non-zero, so couplings between normal and shear
        // strains show up in the tangent.
        const Tensor3x3 E = tensor({0.08, 0.03, -0.02, 0.03, -0.05, 0.04, -0.02, 0.04, 0.12});
        // The strain at which the tangent is wanted is the last argument; the zero tensor before
        // it must not influence the result, which is compared with SecondPK at E alone.
        const Matrix9x9 tangent = law->dSdE(0, 0, 0, 0, Tensor3x3(), E);
        EXPECT_TRUE(tangent.isApprox(tangent.transpose(), 1e-13));
        expectTangentIsCentralDifference(*law, E, tangent);
        const double h = 1e-6;
        const Tensor3x3 F = tensor({1.1, 0.05, -0.02, 0.03, 0.95, 0.04, -0.01, 0.02, 1.05});
        Matrix9x9 a;
        law->dPdF(0, 0, 0, 0, F, F, a);
        // F is not symmetric, so its nine entries are stepped independently and the whole 9 x 9
        // matrix is compared, with no halved shear steps.
        for (int m = 0; m < 9; ++m) {
            Tensor3x3 plus = F, minus = F;
            plus[m] += h;
            minus[m] -= h;
            Tensor3x3 pPlus, pMinus;
            law->FirstPK(0, 0, 0, 0, plus, pPlus);
            law->FirstPK(0, 0, 0, 0, minus, pMinus);
            for (int r = 0; r < 9; ++r)
                EXPECT_NEAR(a(r, m), (pPlus[r] - pMinus[r]) / (2 * h), 1e-6) << r << "," << m;
        }
        const double c = std::cos(0.6), s = std::sin(0.6);
        // The second factor has s as its cosine and c as its sine, so it turns by pi/2 - 0.6 about
        // the first axis, after 0.6 about the third. The product is a proper rotation not aligned
        // with an axis.
        const Tensor3x3 R = product(tensor({c, -s, 0, s, c, 0, 0, 0, 1}), tensor({1, 0, 0, 0, s, -c, 0, c, s}));
        Tensor3x3 P, rotated;
        law->FirstPK(0, 0, 0, 0, F, P);
        // F^T F is the same for F and R F, so the second Piola-Kirchhoff stress does not change,
        // and P = F S just picks up the factor R in front.
        law->FirstPK(0, 0, 0, 0, product(R, F), rotated);
        const Tensor3x3 expected = product(R, P);
        for (int m = 0; m < 9; ++m)
            EXPECT_NEAR(rotated[m], expected[m], 1e-12) << m;
    }
}

// At E = 0 no stress; the tangent is the isotropic linear stiffness for the
// neo-Hooke laws, and for the Knowles law the same with the bulk modulus
// lambda (lambda - 2 mu/3 in place of lambda).
TEST(HyperelasticLawsTest, ReferenceStateTangents)
{
    const double e = 3.0, nu = 0.35;
    // With E = 3 and nu = 0.35, lambda = 1.05 / 0.405 = 2.5926 and mu = 3 / 2.7 = 1.1111.
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    for (const Law& l : kLaws) {
        SCOPED_TRACE(std::string(l.code) + l.extra);
        const auto law = lawOf(l, e, nu);
        Tensor3x3 S;
        law->SecondPK(0, 0, 0, 0, Tensor3x3(), S);
        EXPECT_LT(S.norm(), 1e-15);
        const Matrix9x9 t = law->dSdE(0, 0, 0, 0, Tensor3x3(), Tensor3x3());
        // For Knowles this is 2.5926 - 0.7407 = 1.8519; adding 2 mu / 3 back gives a bulk modulus
        // of lambda, where the neo-Hooke laws have lambda + 2 mu / 3 = 3.3333.
        const double volumetric = std::string(l.code) == "KNOWLES" ? lambda - 2 * mu / 3 : lambda;
        // The comparisons act as Kronecker deltas of 0 or 1. For a neo-Hooke law entry (0, 0) is
        // lambda + 2 mu = 4.8148, and a shear entry such as (1, 1) is mu, as is its mirror (1, 3).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int m = 0; m < 3; ++m)
                        EXPECT_NEAR(t(3 * i + j, 3 * k + m),
                                    volumetric * (i == j) * (k == m) + mu * ((i == k) * (j == m) + (i == m) * (j == k)),
                                    1e-13);
        // The small-strain forms are the isotropic linear law's.
        VoigtVector strain, stress, linear;
        strain << 0.01, -0.02, 0.005, 0.004, 0.0, -0.003;
        law->S(0, 0, 0, 0, strain, stress);
        IsotropicLinearElasticMaterial reference;
        // The unreduced lambda applies to the Knowles law here too: its small-strain stress S
        // follows the linear law, although its dSdE at zero strain has the smaller volumetric
        // coefficient.
        reference.setLameParameters(lambda, mu);
        reference.S(0, 0, 0, 0, strain, linear);
        EXPECT_TRUE(stress.isApprox(linear, 1e-12));
    }
}

// Closed forms: the Knowles law under F = diag(s, 1, 1), its n = 1 form
// independent of b; the polynomial neo-Hooke law under a pure dilatation has
// no deviatoric stress.
TEST(HyperelasticLawsTest, ClosedFormStresses)
{
    const double e = 3.0, nu = 0.35;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double s = 1.3, b = 0.7, n = 2.5;
    const auto knowles = lawOf(kLaws[2], e, nu);
    Tensor3x3 S;
    // This entry point takes the deformation gradient itself rather than a strain, so J is simply
    // s = 1.3.
    knowles->SecondPKOfDeformation(0, 0, 0, 0, tensor({s, 0, 0, 0, 1, 0, 0, 0, 1}), S);
    // I1bar = J^(-2/3) tr C, with tr C = s^2 + 2 = 3.69, is about 3.098, which makes g about
    // 1.027.
    const double I1bar = std::pow(s, -2.0 / 3) * (s * s + 2), g = 1 + b / n * (I1bar - 3);
    // S = lambda J (J - 1) C^-1 + mu g^(n-1) (J^(-2/3) I - I1bar/3 C^-1). Along the stretch C^-1
    // is 1/s^2, which turns the volumetric part into lambda (s - 1)/s; across it C^-1 is 1, as in
    // the S(1, 1) check.
    EXPECT_NEAR(S(0, 0), lambda * (s - 1) / s + mu * std::pow(g, n - 1) * (std::pow(s, -2.0 / 3) - I1bar / (3 * s * s)),
                1e-13);
    EXPECT_NEAR(S(1, 1), lambda * s * (s - 1) + mu * std::pow(g, n - 1) * (std::pow(s, -2.0 / 3) - I1bar / 3), 1e-13);

    const Tensor3x3 E = tensor({0.08, 0.03, -0.02, 0.03, -0.05, 0.04, -0.02, 0.04, 0.12});
    Tensor3x3 a, c;
    // At n = 1 the factor g^(n-1) is 1 whatever b is, so b = 0.5 and b = 4 must give the same
    // stress. The temporary law lives until the end of the statement, long enough for the call.
    lawOf({"KNOWLES", "<b><value>0.5</value></b><n><value>1</value></n>"})->SecondPK(0, 0, 0, 0, E, a);
    lawOf({"KNOWLES", "<b><value>4</value></b><n><value>1</value></n>"})->SecondPK(0, 0, 0, 0, E, c);
    EXPECT_LT((a - c).norm(), 1e-15);

    // C = (1 + 2d) I = 1.08 I, hence J = 1.08^1.5 = 1.1224 and a diagonal stress of K J (J - 1) /
    // 1.08, about 0.424. K is the full bulk modulus 3.3333, not the lambda used for Knowles above.
    const double d = 0.04, J = std::pow(1 + 2 * d, 1.5), K = lambda + 2 * mu / 3;
    lawOf(kLaws[1], e, nu)->SecondPK(0, 0, 0, 0, tensor({d, 0, 0, 0, d, 0, 0, 0, d}), S);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(S(i, j), i == j ? K * J * (J - 1) / (1 + 2 * d) : 0.0, 1e-14);
}

// The fibre law: zero strain gives no stress; a dilatation C = s I only the
// bulk response K J (J - 1)/s, plus the fibre term on S_11; the tangent is
// the central difference of the stress, at E = 0 the isotropic linear
// stiffness of E2 and nu plus 4/9 E1 on the fibre entry; no small
// deformations.
TEST(HyperelasticLawsTest, FibreReinforcedNeoHookeLaw)
{
    const XmlNode node = XmlNode::parse("<MaterParams><E1><value>20</value></E1><E2><value>2</value></E2>"
                                        "<nu><value>0.25</value></nu></MaterParams>",
                                        "test");
    const ElasticLawArguments arguments{"fibre", node, 1, nullptr, nullptr, {}, {}, "", "", ""};
    const auto law = createElasticLaw("ANHP", arguments);
    ASSERT_NE(law, nullptr);
    EXPECT_FALSE(law->allowsSmallDeformations());
    EXPECT_TRUE(law->allowsLargeDeformations());
    EXPECT_FALSE(law->isIsotropic());
    EXPECT_FALSE(law->isSoft());
    // The matrix moduli come from E2 and nu alone: mu = E2 / (2 (1 + nu)) = 0.8, kappa = E2 / (3
    // (1 - 2 nu)) = 1.3333, and lambda = 0.8. E1 enters through the fibre term.
    const double mu = 2.0 / 2.5, kappa = 2.0 / 1.5, lambda = kappa - 2 * mu / 3;
    Tensor3x3 S;
    law->SecondPK(0, 0, 0, 0, Tensor3x3(), S);
    EXPECT_LT(S.norm(), 1e-15);
    const double s = 1.2, J = std::pow(s, 1.5);
    law->SecondPK(0, 0, 0, 0, tensor({(s - 1) / 2, 0, 0, 0, (s - 1) / 2, 0, 0, 0, (s - 1) / 2}), S);
    const double diagonal = kappa * J * (J - 1) / s;
    // The bulk part is about 0.459 and the fibre part 20/3 (1 - 1.2^(-2/3)) about 0.763; the other
    // two diagonal entries get the bulk part alone.
    EXPECT_NEAR(S(0, 0), diagonal + 20.0 / 3 * (1 - std::pow(s, -2.0 / 3)), 1e-13);
    EXPECT_NEAR(S(1, 1), diagonal, 1e-13);
    EXPECT_NEAR(S(2, 2), diagonal, 1e-13);
    EXPECT_NEAR(S(0, 1), 0.0, 1e-15);
    const Matrix9x9 t = law->dSdE(0, 0, 0, 0, Tensor3x3(), Tensor3x3());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) {
                    // The index sum is zero only when all four indices are, so the fibre term 80/9
                    // is added to entry (0, 0) alone, giving 1.6 + 0.8 + 8.8889 = 11.2889.
                    const double expected = mu * ((i == k) * (j == m) + (i == m) * (j == k)) +
                                            lambda * (i == j) * (k == m) +
                                            (i + j + k + m == 0 ? 4.0 / 9 * 20.0 : 0.0);
                    EXPECT_NEAR(t(3 * i + j, 3 * k + m), expected, 1e-13);
                }
    const Tensor3x3 E = tensor({0.08, 0.03, -0.02, 0.03, -0.05, 0.04, -0.02, 0.04, 0.12});
    const Matrix9x9 tangent = law->dSdE(0, 0, 0, 0, Tensor3x3(), E);
    expectTangentIsCentralDifference(*law, E, tangent);

    // The small-strain path goes through the caches of a stiffness that is
    // never filled.
    const auto g = testing::makeGeometry(1, 1, 1, {1});
    const ElasticLawArguments placed{"fibre", node, 1, g.get(), nullptr, {}, {}, "", "", ""};
    const auto onGrid = createElasticLaw("ANHP", placed);
    onGrid->initialize();
    VoigtVector strain, stress;
    strain << 0.01, 0, 0, 0, 0, 0;
    // Starting from ones shows that S overwrites its output with zero, rather than leaving it
    // untouched or adding to it.
    stress.setConstant(1.0);
    onGrid->S(0, 0, 0, 0, strain, stress);
    EXPECT_EQ(stress.norm(), 0.0);
}

// The fibre law with a stiffness and compliance of its own, to see what its
// caches turn.
struct FilledFibre : AnisotropicNeoHookeMaterialPolynomial
{
    FilledFibre(Geometry* geometry, const VoigtMatrix& c, const VoigtMatrix& d)
        : AnisotropicNeoHookeMaterialPolynomial("fibre", XmlNode::parse("<MaterParams/>", "test"), 1, geometry,
                                                nullptr, nullptr, nullptr)
    {
        // Set after the base constructor and before initialize, which builds the caches from these
        // two members; a later change would not reach matrices already cached.
        m_stiffness = c;
        m_compliance = d;
    }
};

// initialize caches the stiffness and the compliance turned by each
// distinct Euler-angle triple among the law's voxels (the compliance by the
// same rule as the stiffness); the per-voxel matrices and S, E use them.
TEST(HyperelasticLawsTest, FibreLawCachesItsMatricesPerOrientation)
{
    Eigen::Matrix<double, 6, 6> a = Eigen::Matrix<double, 6, 6>::Zero();
    // Symmetric and diagonally dominant, hence invertible, with no material symmetry that could
    // hide a rotation. For example a(0, 0) = 10, a(1, 1) = 11.5 and a(0, 5) = 2.5.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            a(i, j) = (i == j ? 10.0 + i : 0.0) + 0.5 * (i + j) / (1.0 + i * j);
    const VoigtMatrix c{VoigtMatrix::Entries(a)}, d{VoigtMatrix::Entries(a.inverse())};
    // Takes the matrix by value because rotateEuler changes it in place, and c is needed unturned
    // for the next triple.
    const auto turned = [](VoigtMatrix m, const std::array<double, 3>& t) {
        m.rotateEuler(t[0], t[1], t[2]);
        return m;
    };
    // The turned compliance is the inverse of the turned stiffness.
    const auto turnedCompliance = [&](const std::array<double, 3>& t) {
        return VoigtMatrix(VoigtMatrix::Entries(turned(c, t).entries().inverse()));
    };

    // Voxels 0 and 1 share a triple, voxel 2 is another colour's, voxel 3
    // has two angles given (the third reads 0).
    const std::array<double, 3> first{0.3, 1.1, -0.7}, last{0.5, -0.2, 0.0};
    const auto g = testing::makeGeometry(4, 1, 1, {1, 1, 2, 1});
    EulerAnglesImage& angles = g->eulerAnglesImage();
    angles.resize(2, 4, 1, 1);
    angles.setSlab(0, 4);
    const double given[4][2] = {{0.3, 1.1}, {0.3, 1.1}, {0.9, 0.2}, {0.5, -0.2}};
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 2; ++k)
            angles.at(k, x, 0, 0) = given[x][k];
    FilledFibre twoAngles(g.get(), c, d);
    twoAngles.initialize();
    // Three voxels carry the law's colour 1 but only two triples, (0.3, 1.1, 0) and (0.5, -0.2,
    // 0); the triple of voxel 2 must not be cached.
    EXPECT_EQ(twoAngles.rotatedCVoigtCache().size(), 2u);
    EXPECT_EQ(twoAngles.rotatedCVoigtInverseCache().size(), 2u);
    // The image stores two angles per voxel, so the -0.7 in first is not seen here and the cache
    // key has 0 in its place.
    const std::array<double, 3> twoOfFirst{first[0], first[1], 0.0};
    for (const auto& [x, t] : {std::pair{0, twoOfFirst}, std::pair{1, twoOfFirst}, std::pair{3, last}}) {
        EXPECT_TRUE(twoAngles.getCVoigtOfVoxel(0, x, 0, 0).entries().isApprox(turned(c, t).entries(), 1e-14)) << x;
        EXPECT_TRUE(
            twoAngles.getCVoigtInverseOfVoxel(0, x, 0, 0).entries().isApprox(turnedCompliance(t).entries(), 1e-12))
            << x;
        // Compared exactly, since the per-voxel lookup should return the cached entry, not a
        // matrix turned afresh. The key is looked up by the same double values that were written
        // to the image.
        EXPECT_EQ(twoAngles.rotatedCVoigtCache().at(t).entries(), twoAngles.getCVoigtOfVoxel(0, x, 0, 0).entries());
    }
    // Guards against a rotation that does nothing, which the lookups could otherwise pass if
    // turned were the identity as well.
    EXPECT_FALSE(twoAngles.getCVoigtOfVoxel(0, 3, 0, 0).entries().isApprox(c.entries(), 1e-3));
    VoigtVector e, out;
    e << 0.01, -0.02, 0.005, 0.003, 0.0, -0.004;
    twoAngles.S(0, 3, 0, 0, e, out);
    EXPECT_TRUE(out.isApprox(VoigtVector(turned(c, last).entries() * e), 1e-14));
    // E is the inverse path, stress to strain, so it must use the turned compliance; the tolerance
    // is looser because the expected matrix comes from a numerical inverse.
    twoAngles.E(0, 3, 0, 0, e, out);
    EXPECT_TRUE(out.isApprox(VoigtVector(turnedCompliance(last).entries() * e), 1e-12));
    // A lookup does not fill the cache: voxel 2 belongs to another colour, so its orientation was
    // skipped by initialize and the call stops.
    EXPECT_EQ(testing::stopMessage([&] { twoAngles.getCVoigtOfVoxel(0, 2, 0, 0); }),
              "The material fibre has no stiffness for the orientation (0.9, 0.2, 0) of voxel (2, 0, 0)");

    // All three angles read.
    const auto one = testing::makeGeometry(1, 1, 1, {1});
    EulerAnglesImage& three = one->eulerAnglesImage();
    three.resize(3, 1, 1, 1);
    three.setSlab(0, 1);
    for (int k = 0; k < 3; ++k)
        three.at(k, 0, 0, 0) = first[k];
    FilledFibre threeAngles(one.get(), c, d);
    threeAngles.initialize();
    EXPECT_TRUE(threeAngles.getCVoigtOfVoxel(0, 0, 0, 0).entries().isApprox(turned(c, first).entries(), 1e-14));

    // Without orientation data one entry each: the unturned matrices.
    const auto plainGrid = testing::makeGeometry(3, 1, 1, {1, 2, 1});
    FilledFibre plain(plainGrid.get(), c, d);
    // Before initialize the caches are empty, so even the zero orientation used without angle data
    // is missing.
    EXPECT_EQ(testing::stopMessage([&] { plain.getCVoigtOfVoxel(0, 0, 0, 0); }),
              "The material fibre has no stiffness for the orientation (0, 0, 0) of voxel (0, 0, 0)");
    plain.initialize();
    EXPECT_EQ(plain.rotatedCVoigtCache().size(), 1u);
    EXPECT_EQ(plain.rotatedCVoigtInverseCache().size(), 1u);
    EXPECT_TRUE(plain.getCVoigtOfVoxel(0, 2, 0, 0).entries().isApprox(c.entries(), 1e-15));
    EXPECT_TRUE(plain.getCVoigtInverseOfVoxel(0, 0, 0, 0).entries().isApprox(d.entries(), 1e-15));

    // Angles that are not numbers end the set-up naming law and voxel.
    angles.at(1, 3, 0, 0) = std::nan("");
    // Needs a new law because the angles are read during initialize. Voxel 3 is of colour 1, so
    // its NaN is met; this comes last as it spoils the shared image.
    FilledFibre broken(g.get(), c, d);
    EXPECT_EQ(testing::stopMessage([&] { broken.initialize(); }),
              "The orientation of voxel (3, 0, 0) of the material fibre is not finite");
}

// The keys the fibre law reads, seen from inside.
struct FibreKeys : AnisotropicNeoHookeMaterialPolynomial
{
    using AnisotropicNeoHookeMaterialPolynomial::AnisotropicNeoHookeMaterialPolynomial;
    // Joined with spaces, so empty names remain visible as the bare separators: two spaces for the
    // default-constructed law.
    std::string names() const { return m_e1Name + " " + m_e2Name + " " + m_nuName; }
};

TEST(HyperelasticLawsTest, FibreLawNamesItsKeysAndSettingThemAgainKeepsTheModuli)
{
    EXPECT_EQ(FibreKeys().names(), "  ");
    FibreKeys law("fibre",
                  XmlNode::parse("<MaterParams><E1><value>20</value></E1><E2><value>2</value></E2>"
                                 "<nu><value>0.25</value></nu></MaterParams>",
                                 "test"),
                  1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(law.names(), "E1 E2 nu");
    // The constructor has already named the keys and read the moduli. A repeated call must leave
    // them alone: moduli reset to a common value would make isIsotropic true below.
    law.setParameterNames();
    EXPECT_EQ(law.names(), "E1 E2 nu");
    EXPECT_FALSE(law.isIsotropic());
    EXPECT_FALSE(law.isIncompressible());
}

// Soft when either modulus is 0 (a missing one reads as 0), incompressible at
// nu = 0.5, isotropic when E1 equals E2, although the fibre term then still
// stresses S_11 under a dilatation.
TEST(HyperelasticLawsTest, FibreLawPredicatesFollowItsModuli)
{
    // The first row is the baseline with no special property, and the others change one parameter
    // from it. The row without E1 is soft but not isotropic, because 0 differs from E2 = 2.
    const struct
    {
        const char* parameters;
        bool soft, incompressible, isotropic;
    } cases[] = {
        {"<E1><value>20</value></E1><E2><value>2</value></E2><nu><value>0.25</value></nu>", false, false, false},
        {"<E1><value>2</value></E1><E2><value>2</value></E2><nu><value>0.25</value></nu>", false, false, true},
        {"<E1><value>0</value></E1><E2><value>2</value></E2><nu><value>0.25</value></nu>", true, false, false},
        {"<E1><value>20</value></E1><E2><value>0</value></E2><nu><value>0.25</value></nu>", true, false, false},
        {"<E2><value>2</value></E2><nu><value>0.25</value></nu>", true, false, false},
        {"<E1><value>20</value></E1><E2><value>2</value></E2><nu><value>0.5</value></nu>", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        const XmlNode node =
            XmlNode::parse(std::string("<MaterParams>") + c.parameters + "</MaterParams>", "test");
        const auto law = createElasticLaw("ANHP", {"fibre", node, 1, nullptr, nullptr, {}, {}, "", "", ""});
        ASSERT_NE(law, nullptr);
        EXPECT_EQ(law->isSoft(), c.soft);
        EXPECT_EQ(law->isIncompressible(), c.incompressible);
        EXPECT_EQ(law->isIsotropic(), c.isotropic);
        // Holds for the isotropic row too: the two predicates do not exclude each other.
        EXPECT_TRUE(law->isTransversalIsotropic());
        if (c.isotropic) {
            Tensor3x3 S;
            law->SecondPK(0, 0, 0, 0, tensor({0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1}), S);
            EXPECT_NEAR(S(0, 0) - S(1, 1), 2.0 / 3 * (1 - std::pow(1.2, -2.0 / 3)), 1e-13);
        }
    }
}

struct KnowlesKeys : KnowlesMaterial
{
    using KnowlesMaterial::KnowlesMaterial;
    // One separator between two names, so a law whose keys are not set yet gives a single space.
    std::string names() const { return m_bName + " " + m_nName; }
};

TEST(HyperelasticLawsTest, KnowlesLawNamesItsKeysAndSettingThemAgainKeepsItsParameters)
{
    KnowlesKeys empty;
    EXPECT_EQ(empty.names(), " ");
    EXPECT_EQ(empty.b(), 0.0);
    // A default-constructed law has no key names until this call, whereas the constructor taking
    // XML sets them itself.
    empty.setParameterNames();
    EXPECT_EQ(empty.names(), "b n");

    KnowlesKeys law("solid",
                    XmlNode::parse("<MaterParams><E><value>10</value></E><nu><value>0.25</value></nu>"
                                   "<b><value>0.5</value></b><n><value>2</value></n></MaterParams>",
                                   "test"),
                    1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(law.names(), "b n");
    law.setParameterNames();
    EXPECT_EQ(law.names(), "b n");
    // The values read from the XML must survive the second naming call.
    EXPECT_EQ(law.b(), 0.5);
    EXPECT_EQ(law.n(), 2.0);
}

TEST(HyperelasticLawsTest, KnowlesLawWithoutExponentIsRefused)
{
    // A missing n reads as 0, so both inputs end in the same message. The law divides b by n in
    // its stress factor, which is why construction stops instead of leaving the division to the
    // first stress call.
    for (const char* extra : {"<b><value>1</value></b>", "<b><value>1</value></b><n><value>0</value></n>"}) {
        const std::string message = testing::stopMessage([&] { lawOf({"KNOWLES", extra}); });
        EXPECT_EQ(message, "The Knowles exponent n of material solid is 0 or missing") << extra;
    }
}

}  // namespace
}  // namespace tessaro::fft
