/*
 * Tests the 6 x 6 Voigt matrix: isotropic setters, conversion to and from fourth-order tensors,
 * rotations, pseudo-inverse, derived constants, and the Euler angles of a rotation matrix.
 * Rotations are checked against an independent route that expands to a 9 x 9 tensor, turns all
 * four indices and packs the result again. Stiffness and compliance rotations are also checked
 * against each other through their product. The helpers at the top and between the tests supply
 * sample matrices, reference rotations and the largest entrywise difference, on which most matrix
 * comparisons rest.
 */
#include "tools/fftsolver/tensors/EulerAngleSet.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tessaro::fft {
namespace {

// Starts from a zero matrix, which matters because the setter leaves the coupling entries alone.
VoigtMatrix isotropic(double lambda, double mu)
{
    VoigtMatrix c;
    c.setIsotropicStiffness(lambda, mu);
    return c;
}

// A full anisotropic, symmetric sample.
VoigtMatrix anisotropicSample()
{
    // The diagonal runs from 10 to 15 and the other entries stay below 1 in size, for instance 0.3
    // - 0.51 = -0.21 at (0, 1). The matrix is therefore diagonally dominant and can be inverted,
    // which the compliance tests need.
    VoigtMatrix c;
    for (int k = 0; k < 6; ++k)
        for (int l = k; l < 6; ++l)
            c(k, l) = c(l, k) = (k == l ? 10.0 + k : 0.3 * (k + 1) - 0.17 * (l + 2));
    return c;
}

// Largest absolute difference of any entry, so one wrong entry cannot hide in an average.
double maxDifference(const VoigtMatrix& a, const VoigtMatrix& b)
{
    return (a.entries() - b.entries()).cwiseAbs().maxCoeff();
}

TEST(VoigtMatrixTest, IsotropicStiffnessAndComplianceAreInverse)
{
    VoigtMatrix c;
    c(0, 3) = 9.0;  // untouched by the setters
    c.setIsotropicStiffness(1.0, 1.0);
    for (int k = 0; k < 3; ++k) {
        // With lambda = mu = 1 the normal diagonal is lambda + 2 mu = 3, the shear diagonal mu = 1
        // and the normal coupling lambda = 1.
        EXPECT_EQ(c(k, k), 3.0);
        EXPECT_EQ(c(k + 3, k + 3), 1.0);
        // The modulo visits (0, 1), (1, 2) and (2, 0), one entry for each pair of normal
        // directions.
        EXPECT_EQ(c(k, (k + 1) % 3), 1.0);
    }
    EXPECT_EQ(c(0, 3), 9.0);
    EXPECT_EQ(c(3, 4), 0.0);

    VoigtMatrix s;
    s.setIsotropicCompliance(2.0, 0.25);
    // For E = 2 and nu = 0.25: 1 / E = 0.5, -nu / E = -0.125 and 2 (1 + nu) / E = 1.25, the last
    // for engineering shear.
    EXPECT_EQ(s(1, 1), 0.5);
    EXPECT_EQ(s(1, 2), -0.125);
    EXPECT_EQ(s(5, 5), 1.25);

    // lambda 2, mu 3: E = mu (3 lambda + 2 mu) / (lambda + mu) = 7.2, nu = 0.2.
    const VoigtMatrix stiff = isotropic(2.0, 3.0);
    VoigtMatrix compliance;
    compliance.setIsotropicCompliance(7.2, 0.2);
    const Eigen::Matrix<double, 6, 6> product = stiff.entries() * compliance.entries();
    EXPECT_LT((product - Eigen::Matrix<double, 6, 6>::Identity()).cwiseAbs().maxCoeff(), 1e-14);
}

TEST(VoigtMatrixTest, ExpandsToFourthOrderTensorsAndBack)
{
    VoigtMatrix shear;
    // Voigt index 3 is the YZ pair, which tensor rows 3 i + j hold twice: (1, 2) at 5 and (2, 1)
    // at 7.
    shear(3, 3) = 1.0;
    Matrix9x9 t;
    shear.toTensor9x9(t);
    // ((1,2),(1,2)), ((1,2),(2,1)), ((2,1),(1,2)), ((2,1),(2,1)).
    EXPECT_EQ(t(5, 5), 1.0);
    EXPECT_EQ(t(5, 7), 1.0);
    EXPECT_EQ(t(7, 5), 1.0);
    EXPECT_EQ(t(7, 7), 1.0);
    // The four entries above already make up 4, so the rest adds up to zero.
    EXPECT_EQ(t.sum(), 4.0);
    // The shear variant puts 2 on the two diagonal places instead of 1 on four. Since t still held
    // the earlier expansion, the sum of 4 also shows that the old entries at (5, 7) and (7, 5) are
    // gone.
    shear.toTensor9x9Shear(t);
    EXPECT_EQ(t(5, 5), 2.0);
    EXPECT_EQ(t(7, 7), 2.0);
    EXPECT_EQ(t.sum(), 4.0);

    // lambda delta_ij delta_kl + mu (delta_ik delta_jl + delta_il delta_jk).
    const double lambda = 2.0, mu = 3.0;
    // Small whole numbers keep the arithmetic exact, which allows EXPECT_EQ against the closed
    // form.
    isotropic(lambda, mu).toTensor9x9(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    EXPECT_EQ(t(3 * i + j, 3 * k + l),
                              lambda * (i == j) * (k == l) + mu * ((i == k) * (j == l) + (i == l) * (j == k)));

    const VoigtMatrix c = anisotropicSample();
    c.toTensor9x9(t);
    VoigtMatrix back;
    back.fromTensor9x9MinMagnitude(t);
    EXPECT_EQ(maxDifference(back, c), 0.0);
    // Both entries feed Voigt entry (5, 3). They differ in sign and size, so the expected -0.01
    // shows that the smaller magnitude wins and keeps its sign.
    t(1, 5) = -0.01;  // ((0,1),(1,2)) is smaller in magnitude than ((1,0),(2,1))
    t(3, 7) = 0.02;
    t(0, 0) = -9.0;   // its own mirror: taken as it is
    back.fromTensor9x9MinMagnitude(t);
    EXPECT_EQ(back(5, 3), -0.01);
    EXPECT_EQ(back(0, 0), -9.0);
}

TEST(VoigtMatrixTest, UnpacksTwentyOneComponentsSymmetrically)
{
    PackedSymmetric6 packed;
    // Each component holds its own 1-based number, so an expected value tells which component it
    // came from.
    for (int i = 0; i < 21; ++i)
        packed[i] = i + 1.0;
    VoigtMatrix c;
    c.fromPacked21(packed);
    // The packed form carries a factor sqrt 2 for each off-diagonal entry and another for each
    // shear index. Unpacking divides them out: (1, 2) by sqrt 2, (3, 3) and (0, 3) by 2, and (4,
    // 5) by 2 sqrt 2.
    const double r2 = std::sqrt(2.0);
    // 1-based Voigt entries of the packed numbers 1, 4, 7, 10, 13, 18, 19, 21.
    EXPECT_EQ(c(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(c(1, 2), 4.0 / r2);
    EXPECT_EQ(c(3, 3), 3.5);
    EXPECT_EQ(c(0, 3), 5.0);
    EXPECT_EQ(c(2, 3), 6.5);
    EXPECT_EQ(c(0, 5), 9.0);
    EXPECT_DOUBLE_EQ(c(4, 5), 19.0 / (2 * r2));
    EXPECT_DOUBLE_EQ(c(3, 4), 21.0 / (2 * r2));
    EXPECT_EQ(c.entries(), c.entries().transpose());

    c.init();
    EXPECT_EQ(c.entries(), VoigtMatrix::Entries::Zero()) << "init gives the zero matrix of a fresh one";
}

// The change of basis of the axes turned by the angle, as the Voigt
// rotations define it.
Eigen::Matrix3d axes(char axis, double angle)
{
    // The rows of q are the turned axes written in the old ones. Any axis character other than 'x'
    // means z.
    const double co = std::cos(angle), si = std::sin(angle);
    Eigen::Matrix3d q;
    if (axis == 'x')
        q << 1, 0, 0, 0, co, si, 0, -si, co;
    else
        q << co, si, 0, -si, co, 0, 0, 0, 1;
    return q;
}

// Reference result for the Voigt rotations: applies q to each of the four tensor indices, without
// using any Voigt rotation formula.
VoigtMatrix turnedAsTensor(const VoigtMatrix& c, const Eigen::Matrix3d& q)
{
    Matrix9x9 t, turned;
    c.toTensor9x9(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    // Each of the 81 entries sums 81 products; index pairs map to rows and columns
                    // as 3 * i + j.
                    double sum = 0.0;
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b)
                            for (int cc = 0; cc < 3; ++cc)
                                for (int d = 0; d < 3; ++d)
                                    sum += q(i, a) * q(j, b) * q(k, cc) * q(l, d) * t(3 * a + b, 3 * cc + d);
                    turned(3 * i + j, 3 * k + l) = sum;
                }
    VoigtMatrix out;
    // The turned tensor keeps its symmetries up to rounding, so taking the smaller of mirrored
    // entries changes nothing of substance.
    out.fromTensor9x9MinMagnitude(turned);
    return out;
}

TEST(VoigtMatrixTest, RotationsTurnTheStiffnessAsTheFourthOrderTensor)
{
    const VoigtMatrix c = anisotropicSample();
    // Covers both signs and an angle beyond a quarter turn, where the cosine is negative.
    for (double angle : {0.4, -1.3, 2.5}) {
        VoigtMatrix x = c, z = c;
        x.rotateAboutX(angle);
        z.rotateAboutZ(angle);
        // The stiffness turns with the axes turned back by the angle.
        EXPECT_LT(maxDifference(x, turnedAsTensor(c, axes('x', -angle))), 1e-12) << angle;
        EXPECT_LT(maxDifference(z, turnedAsTensor(c, axes('z', -angle))), 1e-12) << angle;
    }

    VoigtMatrix iso = isotropic(2.0, 3.0);
    // An isotropic stiffness is the same in every frame, so three arbitrary turns must give it
    // back.
    iso.rotateEuler(0.3, 1.1, -0.7);
    EXPECT_LT(maxDifference(iso, isotropic(2.0, 3.0)), 1e-13);
    VoigtMatrix same = c;
    same.rotateEuler(0.0, 0.0, 0.0);
    // Zero angles must reproduce the matrix bit for bit, without a tolerance.
    EXPECT_EQ(maxDifference(same, c), 0.0);

    // A quarter turn about X trades y and z.
    VoigtMatrix ortho;
    ortho(0, 0) = 1;
    ortho(1, 1) = 2;
    ortho(2, 2) = 3;
    ortho(3, 3) = 4;
    ortho(4, 4) = 5;
    ortho(5, 5) = 6;
    ortho(0, 1) = ortho(1, 0) = 0.5;
    // The first argument is the turn about X, the second, here 0, the one about Z. The normal
    // entries 2 and 3 change places, the shear entries 5 and 6 as well, and the coupling 0.5 moves
    // from (0, 1) to (0, 2).
    ortho.rotateZX(std::acos(-1.0) / 2, 0.0);
    EXPECT_NEAR(ortho(1, 1), 3, 1e-14);
    EXPECT_NEAR(ortho(2, 2), 2, 1e-14);
    EXPECT_NEAR(ortho(4, 4), 6, 1e-14);
    EXPECT_NEAR(ortho(5, 5), 5, 1e-14);
    EXPECT_NEAR(ortho(0, 2), 0.5, 1e-14);
    EXPECT_NEAR(ortho(0, 1), 0.0, 1e-14);
}

// Turned by the same angles, the compliance stays the inverse of the stiffness.
TEST(VoigtMatrixTest, ComplianceRotationsKeepTheInverse)
{
    const VoigtMatrix c = anisotropicSample();
    // A compliance acts on stresses and returns engineering shear, so it needs rotations of its
    // own; the exact inverse of c is the natural partner to test them with.
    const VoigtMatrix d(VoigtMatrix::Entries(c.entries().inverse()));
    // Pairs the stiffness and compliance form of one turn. The lambdas capture nothing, so they
    // convert to plain function pointers, and both must use the same angles.
    struct Turn
    {
        const char* what;
        void (*stiffness)(VoigtMatrix&);
        void (*compliance)(VoigtMatrix&);
    };
    const Turn turns[] = {
        {"x", [](VoigtMatrix& m) { m.rotateAboutX(0.7); }, [](VoigtMatrix& m) { m.rotateComplianceAboutX(0.7); }},
        {"z", [](VoigtMatrix& m) { m.rotateAboutZ(-1.9); }, [](VoigtMatrix& m) { m.rotateComplianceAboutZ(-1.9); }},
        {"euler", [](VoigtMatrix& m) { m.rotateEuler(0.3, 1.1, -0.7); },
         [](VoigtMatrix& m) { m.rotateComplianceEuler(0.3, 1.1, -0.7); }},
        {"zx", [](VoigtMatrix& m) { m.rotateZX(2.1, 0.4); },
         [](VoigtMatrix& m) { m.rotateComplianceZX(2.1, 0.4); }},
    };
    for (const Turn& t : turns) {
        VoigtMatrix turnedC = c, turnedD = d;
        t.stiffness(turnedC);
        t.compliance(turnedD);
        EXPECT_TRUE((turnedC.entries() * turnedD.entries()).isIdentity(1e-12)) << t.what;
        // Without this check, rotations that did nothing would pass, as the product would remain
        // the identity.
        EXPECT_GT((turnedD.entries() - d.entries()).norm(), 1e-3) << t.what;
    }
}

// A strain-to-strain matrix M = D C (a compliance after a stiffness) turns
// as the product of the two turned by the same angles: T(-t) D R(t) R(-t)
// C T(t) = T(-t) M T(t), step by step in the Euler order.
TEST(VoigtMatrixTest, SymmetricEulerTurnIsTheTurnOfAStrainToStrainProduct)
{
    const VoigtMatrix c = anisotropicSample();
    VoigtMatrix d = isotropic(0.8, 1.7);
    // eval() puts the inverse into a temporary first; source and target are the same matrix, and
    // writing in place would overwrite entries still being read.
    d.entries() = d.entries().inverse().eval();
    // Breaks the isotropy of d, whose rotation would otherwise change nothing and test nothing.
    d(0, 4) = d(4, 0) = 0.05;
    // The product of two symmetric matrices is in general not symmetric, so m exercises the turn
    // on a full matrix.
    const VoigtMatrix m(VoigtMatrix::Entries(d.entries() * c.entries()));
    // The triples cover a general turn, one with no middle turn and one with the middle turn
    // alone.
    for (const auto& angles : {std::array<double, 3>{0.4, 1.3, -0.8}, std::array<double, 3>{-2.1, 0.0, 0.7},
                               std::array<double, 3>{0.0, 0.9, 0.0}}) {
        VoigtMatrix turned = m, turnedC = c, turnedD = d;
        VoigtMatrix::rotateEulerSymmetric(turned, angles[0], angles[1], angles[2]);
        turnedC.rotateEuler(angles[0], angles[1], angles[2]);
        turnedD.rotateComplianceEuler(angles[0], angles[1], angles[2]);
        const VoigtMatrix expected(VoigtMatrix::Entries(turnedD.entries() * turnedC.entries()));
        EXPECT_LT(maxDifference(turned, expected), 1e-12) << angles[0] << " " << angles[1] << " " << angles[2];
        EXPECT_GT(maxDifference(turned, m), 1e-3);
    }
    VoigtMatrix same = m;
    VoigtMatrix::rotateEulerSymmetric(same, 0.0, 0.0, 0.0);
    EXPECT_EQ(maxDifference(same, m), 0.0);
}

TEST(VoigtMatrixTest, PseudoInverseDropsTheIllConditionedPart)
{
    // Puts the values on the diagonal in order; places not listed stay zero.
    auto diagonal = [](std::initializer_list<double> values) {
        VoigtMatrix m;
        int i = 0;
        for (double v : values) {
            m(i, i) = v;
            ++i;
        }
        return m;
    };
    struct Case
    {
        VoigtMatrix input, expected;
    };
    // Singular values are dropped relative to the largest one. Next to 1 the value 1e-5 becomes 0,
    // and next to 1e6 even the five ones do, while 0.5 next to 10 is kept and inverts to 2. The
    // zero matrix gives zero.
    const Case cases[] = {
        {VoigtMatrix(), VoigtMatrix()},
        {diagonal({1, 1, 1, 1, 1, 1e-5}), diagonal({1, 1, 1, 1, 1, 0})},
        {diagonal({1e6, 1, 1, 1, 1, 1}), diagonal({1e-6, 0, 0, 0, 0, 0})},
        {diagonal({2, 4, 5, 8, 10, 0.5}), diagonal({0.5, 0.25, 0.2, 0.125, 0.1, 2})},
    };
    for (const Case& c : cases) {
        VoigtMatrix out;
        c.input.pseudoInverse(out);
        EXPECT_LT(maxDifference(out, c.expected), 1e-15);
        // The in-place form must agree with the one that writes to a separate output.
        VoigtMatrix inPlace = c.input;
        inPlace.invertInPlace();
        EXPECT_LT(maxDifference(inPlace, c.expected), 1e-15);
    }
    const VoigtMatrix stiff = isotropic(2.0, 3.0);
    VoigtMatrix compliance, out;
    compliance.setIsotropicCompliance(7.2, 0.2);
    stiff.pseudoInverse(out);
    EXPECT_LT(maxDifference(out, compliance), 1e-14);

    // All singular values below 1 still invert.
    Matrix9x9 small;
    for (int i = 0; i < 9; ++i)
        small(i, i) = 0.01 * (i + 1);
    // One entry above the diagonal makes the inverse unsymmetric, so a swap of rows and columns
    // would show.
    small(0, 8) = 0.003;
    // The call below overwrites small, so the original is kept for the product and for the static
    // form.
    const Eigen::Matrix<double, 9, 9> original = small;
    small.pseudoInverse();
    EXPECT_LT((small * original - Eigen::Matrix<double, 9, 9>::Identity()).cwiseAbs().maxCoeff(), 1e-12);
    const auto rows = Matrix9x9::pseudoInverse(Matrix9x9(original));
    // The inverse has about -3.33 at (0, 8) and 0 at (8, 0), so position 8 of the flat result
    // tells the two orders apart.
    EXPECT_NEAR(rows[8], small(0, 8), 1e-15);  // row by row
    EXPECT_NEAR(rows[0], 100.0, 1e-12);
}

TEST(VoigtMatrixTest, VonMisesAndEngineeringConstants)
{
    EXPECT_EQ(VoigtMatrix::vonMises(VoigtVector(Eigen::Matrix<double, 6, 1>(1, 0, 0, 0, 0, 0))), 1.0);
    // A unit shear gives sqrt 3, so the shear entries count as tensor shear, as in a stress.
    EXPECT_DOUBLE_EQ(VoigtMatrix::vonMises(VoigtVector(Eigen::Matrix<double, 6, 1>(0, 0, 0, 1, 0, 0))),
                     std::sqrt(3.0));
    // Three equal normal values cancel out, leaving the shear part: 3 * (4 + 4 + 4) = 36, whose
    // root is 6.
    EXPECT_EQ(VoigtMatrix::vonMises(VoigtVector(2.0)), std::sqrt(36.0));

    // Orthotropic, every constant distinct from its neighbours in the row.
    VoigtMatrix s;
    // A compliance holds the reciprocal moduli on its diagonal and -nu / E beside it: E = 200,
    // 100, 50 and nu = 0.25, 0.3, 0.2.
    s(0, 0) = 1.0 / 200.0;
    s(1, 1) = 1.0 / 100.0;
    s(2, 2) = 1.0 / 50.0;
    s(0, 1) = s(1, 0) = -0.25 / 200.0;
    s(0, 2) = s(2, 0) = -0.3 / 200.0;
    s(1, 2) = s(2, 1) = -0.2 / 100.0;
    // The printed shear moduli run 80, 40, 50, that is from (5, 5) back to (3, 3).
    s(3, 3) = 1.0 / 50.0;
    s(4, 4) = 1.0 / 40.0;
    s(5, 5) = 1.0 / 80.0;
    testing::internal::CaptureStdout();
    s.printEngineeringConstants("steel");
    // Printing 0.33 here shows that fixed notation with two decimals outlives the call; the next
    // two lines restore the defaults for later output.
    std::cout << 1.0 / 3.0;  // the format stays
    std::cout.unsetf(std::ios_base::floatfield);
    std::cout.precision(6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "steel & 200.00 & 100.00 & 50.00 & 80.00 & 40.00 & 50.00 & 0.25 & 0.30 & 0.20\\\\\n0.33");
}

TEST(VoigtMatrixTest, EulerAnglesOfARotationMatrix)
{
    // Packs a rotation row by row into a 4 x 4 homogeneous matrix with 1 in the last corner.
    auto homogeneous = [](const Eigen::Matrix3d& r) {
        std::array<double, 16> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[4 * i + j] = r(i, j);
        m[15] = 1.0;
        return m;
    };
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    // Static x-y-z (code 0): R = Rz(c) Ry(b) Rx(a).
    const Eigen::Matrix3d r = (AngleAxisd(0.3, Vector3d::UnitZ()) * AngleAxisd(0.2, Vector3d::UnitY())
                               * AngleAxisd(0.1, Vector3d::UnitX()))
                                  .toRotationMatrix();
    // The angles come back in the order in which the turns are applied: x first, z last.
    const EulerAngleSet e(homogeneous(r), 0);
    EXPECT_NEAR(e.angles[0], 0.1, 1e-14);
    EXPECT_NEAR(e.angles[1], 0.2, 1e-14);
    EXPECT_NEAR(e.angles[2], 0.3, 1e-14);
    EXPECT_EQ(e.order, 0);
    // Rotating frame (code 1) reads the same product the other way round.
    const EulerAngleSet rotating(homogeneous(r), 1);
    // The same matrix read in the rotating frame yields the outer angles swapped, 0.3 first and
    // 0.1 last.
    EXPECT_NEAR(rotating.angles[0], 0.3, 1e-14);
    EXPECT_NEAR(rotating.angles[2], 0.1, 1e-14);
    // Static z-x-z: inner axis z (bits 3-4), first axis repeated (bit 1).
    const int zxzStatic = (2 << 3) | (1 << 1);
    // The code value is 16 + 2 = 18. The rightmost factor acts first, so the expected angles are
    // 0.25, 0.4, 0.5.
    const Eigen::Matrix3d rz = (AngleAxisd(0.5, Vector3d::UnitZ()) * AngleAxisd(0.4, Vector3d::UnitX())
                                * AngleAxisd(0.25, Vector3d::UnitZ()))
                                   .toRotationMatrix();
    const EulerAngleSet zxz(homogeneous(rz), zxzStatic);
    EXPECT_NEAR(zxz.angles[0], 0.25, 1e-14);
    EXPECT_NEAR(zxz.angles[1], 0.4, 1e-14);
    EXPECT_NEAR(zxz.angles[2], 0.5, 1e-14);
    // Gimbal lock: b = pi/2 folds a and c into one angle, the last set to 0.
    const Eigen::Matrix3d locked = (AngleAxisd(0.3, Vector3d::UnitZ()) * AngleAxisd(M_PI / 2, Vector3d::UnitY())
                                    * AngleAxisd(0.1, Vector3d::UnitX()))
                                       .toRotationMatrix();
    const EulerAngleSet g(homogeneous(locked), 0);
    // Exactly 0, because the last angle is assigned here and not computed.
    EXPECT_EQ(g.angles[2], 0.0);
    EXPECT_NEAR(g.angles[1], M_PI / 2, 1e-7);
    // At b = pi/2 the matrix depends only on a - c, so the first angle takes the whole difference
    // of -0.2. The tolerances are wider because rounding is magnified near the lock.
    EXPECT_NEAR(g.angles[0], 0.1 - 0.3, 1e-7);
    const EulerAngleSet zero;
    EXPECT_EQ(zero.angles[0] + zero.angles[1] + zero.angles[2] + zero.order, 0.0);
}

}  // namespace
}  // namespace tessaro::fft
