/*
 * Checks the 6 x 6 matrices that VoigtRotation fills for turns about X and Z, in a stress and a
 * strain form, against rotations of plain 3 x 3 tensors. The helper filled produces a matrix from
 * a filler and an angle, and toVoigt turns a tensor into the matching vector; the comparisons run
 * through these two. Further tests cover inverses, permutation of a stiffness by quarter turns,
 * symmetry, the written-out rows and the meaning of the transposed matrices. A last test pins the
 * scalar measures to hand-computed values.
 */
#include "tools/fftsolver/materials/VoigtRotation.h"

#include "tools/fftsolver/materials/ScalarMeasures.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::fft {
namespace {

constexpr double kPi = 3.14159265358979323846;

using Rotation = void (*)(Voigt6x6&, double);

// The change of basis of the coordinate axes turned by the angle about X or Z.
Eigen::Matrix3d axes(char axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Eigen::Matrix3d q;
    // The rows are the turned axes in the old coordinates, the transpose of the right-handed
    // rotation matrix. A quarter turn about Z has the first row (0, 1, 0). Any character other
    // than 'x' selects Z.
    if (axis == 'x')
        q << 1, 0, 0, 0, c, s, 0, -s, c;
    else
        q << c, s, 0, -s, c, 0, 0, 0, 1;
    return q;
}

// The order is 11, 22, 33, 23, 13, 12. A shear factor of 1 gives stress components and 2 gives
// engineering strains. Only the upper triangle is read, so the tensor must be symmetric.
Eigen::Matrix<double, 6, 1> toVoigt(const Eigen::Matrix3d& t, double shearFactor)
{
    Eigen::Matrix<double, 6, 1> v;
    v << t(0, 0), t(1, 1), t(2, 2), shearFactor * t(1, 2), shearFactor * t(0, 2),
        shearFactor * t(0, 1);
    return v;
}

// Six distinct nonzero components, so that swapped entries or a lost sign change the result.
Eigen::Matrix3d symmetricSample()
{
    Eigen::Matrix3d t;
    t << 3.0, -0.7, 1.3, -0.7, -2.0, 0.4, 1.3, 0.4, 5.0;
    return t;
}

// Returns the filled matrix by value for use inside an expression. Starting from a constant rather
// than zeros exposes a filler that skips its zero entries.
Voigt6x6 filled(Rotation rotation, double angle)
{
    Voigt6x6 m;
    m.setConstant(42.0);  // every entry must be overwritten
    rotation(m, angle);
    return m;
}

// Ties a filler to the axis and shear convention it is meant for, so one test body can cover the
// four of them.
struct Case
{
    const char* name;
    Rotation rotation;
    char axis;
    double shearFactor;
};

// Stress forms carry factor 1 and strain forms factor 2; a wrong pairing fails as soon as normal
// and shear parts mix.
const Case kCases[] = {
    {"aboutX", &VoigtRotation::aboutX, 'x', 1.0},
    {"aboutXStrain", &VoigtRotation::aboutXStrain, 'x', 2.0},
    {"aboutZ", &VoigtRotation::aboutZ, 'z', 1.0},
    {"aboutZStrain", &VoigtRotation::aboutZStrain, 'z', 2.0},
};

TEST(VoigtRotationTest, MatchesTheTensorChangeOfBasis)
{
    const Eigen::Matrix3d t = symmetricSample();
    for (const Case& c : kCases)
        for (double angle : {0.0, 0.3, kPi / 2, 2.1, -1.0}) {
            // The angles include zero, a quarter turn, one beyond it and a negative one, which
            // covers each sign combination of sine and cosine except both negative.
            const Eigen::Matrix3d q = axes(c.axis, angle);
            const Eigen::Matrix3d turned = q * t * q.transpose();
            const Eigen::Matrix<double, 6, 1> expected = toVoigt(turned, c.shearFactor);
            const Eigen::Matrix<double, 6, 1> got
                = filled(c.rotation, angle) * toVoigt(t, c.shearFactor);
            EXPECT_LT((got - expected).norm(), 1e-12) << c.name << " angle " << angle;
            // The equivalent stress is invariant under rotation.
            if (c.shearFactor == 1.0) {
                // Restricted to the stress forms because the measure takes shears as tensor
                // components; doubled strain shears would not give an invariant.
                EXPECT_NEAR(vonMisesEquivalent(got), vonMisesEquivalent(toVoigt(t, 1.0)), 1e-12)
                    << c.name;
            }
        }
}

TEST(VoigtRotationTest, ZeroAngleIsIdentityAndBackAndForthIsIdentity)
{
    for (const Case& c : kCases) {
        EXPECT_LT((filled(c.rotation, 0.0) - Voigt6x6::Identity()).norm(), 1e-15) << c.name;
        for (double angle : {0.4, kPi / 2, 3.0}) {
            const Voigt6x6 there = filled(c.rotation, angle);
            const Voigt6x6 back = filled(c.rotation, -angle);
            // The inverse of a turn is the same filler at the negative angle, not the transpose,
            // as these matrices are not orthogonal in general.
            EXPECT_LT((back * there - Voigt6x6::Identity()).norm(), 1e-14) << c.name;
        }
    }
    // The stress form is the inverse transpose of the strain form.
    for (double angle : {0.4, 1.9}) {
        // This relation keeps the work product: (A s) . (B e) = s^T A^T B e equals s . e when A^T
        // B is the identity.
        EXPECT_LT((filled(&VoigtRotation::aboutX, angle).transpose()
                       * filled(&VoigtRotation::aboutXStrain, angle)
                   - Voigt6x6::Identity())
                      .norm(),
                  1e-14);
        EXPECT_LT((filled(&VoigtRotation::aboutZ, angle).transpose()
                       * filled(&VoigtRotation::aboutZStrain, angle)
                   - Voigt6x6::Identity())
                      .norm(),
                  1e-14);
    }
}

TEST(VoigtRotationTest, QuarterTurnPermutesAnOrthotropicStiffness)
{
    // Distinct orthotropic entries so that every permutation shows.
    Voigt6x6 stiffness = Voigt6x6::Zero();
    stiffness(0, 0) = 11;
    stiffness(1, 1) = 22;
    stiffness(2, 2) = 33;
    stiffness(0, 1) = stiffness(1, 0) = 12;
    stiffness(0, 2) = stiffness(2, 0) = 13;
    stiffness(1, 2) = stiffness(2, 1) = 23;
    stiffness(3, 3) = 44;
    stiffness(4, 4) = 55;
    stiffness(5, 5) = 66;

    // About X: axes 2 and 3 swap, so 22 <-> 33, 12 <-> 13 and 55 <-> 66.
    const Voigt6x6 rx = filled(&VoigtRotation::aboutX, kPi / 2);
    // The stress form stands on both sides because a stiffness takes strain to stress: C' = A C
    // B^-1, and B^-1 is A^T for the strain form B.
    const Voigt6x6 cx = rx * stiffness * rx.transpose();
    // The 23 and 44 entries belong to the pair of swapped axes and stay in place. One shear axis
    // changes sign in the turn, but it enters its diagonal entry twice, so the sign cancels.
    Voigt6x6 expectedX = Voigt6x6::Zero();
    expectedX(0, 0) = 11;
    expectedX(1, 1) = 33;
    expectedX(2, 2) = 22;
    expectedX(0, 1) = expectedX(1, 0) = 13;
    expectedX(0, 2) = expectedX(2, 0) = 12;
    expectedX(1, 2) = expectedX(2, 1) = 23;
    expectedX(3, 3) = 44;
    expectedX(4, 4) = 66;
    expectedX(5, 5) = 55;
    EXPECT_LT((cx - expectedX).norm(), 1e-12);

    // About Z: axes 1 and 2 swap, so 11 <-> 22, 13 <-> 23 and 44 <-> 55.
    const Voigt6x6 rz = filled(&VoigtRotation::aboutZ, kPi / 2);
    const Voigt6x6 cz = rz * stiffness * rz.transpose();
    // Here 33, 12 and 66 stay, since the swapped pair is 1 and 2.
    Voigt6x6 expectedZ = Voigt6x6::Zero();
    expectedZ(0, 0) = 22;
    expectedZ(1, 1) = 11;
    expectedZ(2, 2) = 33;
    expectedZ(0, 1) = expectedZ(1, 0) = 12;
    expectedZ(0, 2) = expectedZ(2, 0) = 23;
    expectedZ(1, 2) = expectedZ(2, 1) = 13;
    expectedZ(3, 3) = 55;
    expectedZ(4, 4) = 44;
    expectedZ(5, 5) = 66;
    EXPECT_LT((cz - expectedZ).norm(), 1e-12);

    // A pure 22 stress lands on 33 under a quarter turn about X.
    Eigen::Matrix<double, 6, 1> s22 = Eigen::Matrix<double, 6, 1>::Zero();
    s22[1] = 7.0;
    const Eigen::Matrix<double, 6, 1> turned = rx * s22;
    EXPECT_NEAR(turned[2], 7.0, 1e-14);
    // The norm shows that nothing is left in the other components.
    EXPECT_NEAR(turned.norm(), 7.0, 1e-14);
}

TEST(VoigtRotationTest, TurnedGeneralStiffnessStaysSymmetric)
{
    Eigen::Matrix<double, 6, 6> a;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            a(r, c) = std::sin(1.0 + r * 6 + c);
    const Voigt6x6 stiffness = a * a.transpose() + 6.0 * Voigt6x6::Identity();
    // The turn about X acts first, then the one about Z.
    const Voigt6x6 r = filled(&VoigtRotation::aboutZ, 0.7) * filled(&VoigtRotation::aboutX, -1.2);
    const Voigt6x6 turned = r * stiffness * r.transpose();
    EXPECT_LT((turned - turned.transpose()).norm(), 1e-12);
    // Guards the symmetry check: a rotation that did nothing would leave the matrix symmetric as
    // well.
    EXPECT_GT((turned - stiffness).norm(), 1.0);
}

// The stored rows of the strain forms and the effective rows (the stored
// matrix read transposed) of the stress forms, written out term by term.
Voigt6x6 storedAboutX(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    Voigt6x6 m;
    // The square of the sine is written 1 - c * c and the cosine of the double angle 2 * c * c -
    // 1. The factor 2 in the normal rows against 1 in the shear row marks the stress convention.
    m << 1, 0, 0, 0, 0, 0,                      //
        0, c * c, 1 - c * c, 2 * c * s, 0, 0,   //
        0, 1 - c * c, c * c, -2 * c * s, 0, 0,  //
        0, -c * s, c * s, 2 * c * c - 1, 0, 0,  //
        0, 0, 0, 0, c, -s,                      //
        0, 0, 0, 0, s, c;
    return m;
}

Voigt6x6 storedAboutZ(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    Voigt6x6 m;
    // Same pattern as about X, with 11, 22 and 12 mixing while 23 and 13 turn into each other like
    // vector components.
    m << c * c, 1 - c * c, 0, 0, 0, 2 * c * s,   //
        1 - c * c, c * c, 0, 0, 0, -2 * c * s,   //
        0, 0, 1, 0, 0, 0,                        //
        0, 0, 0, c, -s, 0,                       //
        0, 0, 0, s, c, 0,                        //
        -c * s, c * s, 0, 0, 0, 2 * c * c - 1;
    return m;
}

Voigt6x6 effectiveAboutXStress(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    Voigt6x6 m;
    // These are the rows of storedAboutX with the sine negated, so the effective matrix is the
    // stress form of the opposite turn.
    m << 1, 0, 0, 0, 0, 0,                       //
        0, c * c, s * s, -2 * c * s, 0, 0,       //
        0, s * s, c * c, 2 * c * s, 0, 0,        //
        0, c * s, -c * s, c * c - s * s, 0, 0,   //
        0, 0, 0, 0, c, s,                        //
        0, 0, 0, 0, -s, c;
    return m;
}

Voigt6x6 effectiveAboutZStress(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    Voigt6x6 m;
    // Likewise storedAboutZ with the opposite sine.
    m << c * c, s * s, 0, 0, 0, -2 * c * s,      //
        s * s, c * c, 0, 0, 0, 2 * c * s,        //
        0, 0, 1, 0, 0, 0,                        //
        0, 0, 0, c, s, 0,                        //
        0, 0, 0, -s, c, 0,                       //
        c * s, -c * s, 0, 0, 0, c * c - s * s;
    return m;
}

TEST(VoigtRotationTest, FillsTheWrittenOutRows)
{
    for (double t : {0.3, -1.1}) {
        EXPECT_LT((filled(&VoigtRotation::aboutX, t) - storedAboutX(t)).cwiseAbs().maxCoeff(), 1e-15) << t;
        EXPECT_LT((filled(&VoigtRotation::aboutZ, t) - storedAboutZ(t)).cwiseAbs().maxCoeff(), 1e-15) << t;
        // The strain filler is read transposed to obtain stress rows, which follows from its being
        // the inverse transpose of the stress form.
        EXPECT_LT((filled(&VoigtRotation::aboutXStrain, t).transpose() - effectiveAboutXStress(t))
                      .cwiseAbs()
                      .maxCoeff(),
                  1e-15)
            << t;
        EXPECT_LT((filled(&VoigtRotation::aboutZStrain, t).transpose() - effectiveAboutZStress(t))
                      .cwiseAbs()
                      .maxCoeff(),
                  1e-15)
            << t;
    }
}

// Read transposed, each filler turns a symmetric tensor as R X R^T with the
// right-handed R of the angle, in its own shear convention.
TEST(VoigtRotationTest, ReadTransposedTurnsAsRXRt)
{
    Eigen::Matrix3d a;
    a << 0.81, -0.27, 0.44, 0.13, -0.92, 0.35, -0.61, 0.58, 0.07;  // fixed "random" draw
    // Adding the transpose makes the draw symmetric, as toVoigt requires.
    const Eigen::Matrix3d x = a + a.transpose();
    for (double t : {0.3, -1.1, 2.4}) {
        const double c = std::cos(t), s = std::sin(t);
        Eigen::Matrix3d rx, rz;
        // These are right-handed rotations, the transposes of what axes returns for the same
        // angle.
        rx << 1, 0, 0, 0, c, -s, 0, s, c;
        rz << c, -s, 0, s, c, 0, 0, 0, 1;
        // The shear factors are swapped against kCases: a stress filler read transposed acts on
        // strains, and a strain filler on stresses. The member r refers to rx or rz, which live as
        // long as the table in this loop pass.
        const struct
        {
            const char* name;
            Rotation rotation;
            const Eigen::Matrix3d& r;
            double shearFactor;
        } cases[] = {
            {"aboutX", &VoigtRotation::aboutX, rx, 2.0},
            {"aboutZ", &VoigtRotation::aboutZ, rz, 2.0},
            {"aboutXStrain", &VoigtRotation::aboutXStrain, rx, 1.0},
            {"aboutZStrain", &VoigtRotation::aboutZStrain, rz, 1.0},
        };
        for (const auto& k : cases) {
            const Eigen::Matrix<double, 6, 1> got
                = filled(k.rotation, t).transpose() * toVoigt(x, k.shearFactor);
            const Eigen::Matrix<double, 6, 1> expected = toVoigt(k.r * x * k.r.transpose(), k.shearFactor);
            EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-14) << k.name << " " << t;
        }
    }
}

TEST(ScalarMeasuresTest, KnownValues)
{
    VoigtVector uniaxial = VoigtVector::Zero();
    // A uniaxial stress gives its magnitude, and the negative sign checks that the result is not
    // signed.
    uniaxial[0] = -4.0;
    EXPECT_DOUBLE_EQ(vonMisesEquivalent(uniaxial), 4.0);
    VoigtVector shear = VoigtVector::Zero();
    shear[3] = 2.0;
    // Pure shear gives sqrt(3) times its value, so the square is 3 * 2 * 2 = 12.
    EXPECT_DOUBLE_EQ(vonMisesEquivalent(shear), 2.0 * std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(vonMisesEquivalentSquared(shear), 12.0);
    // A hydrostatic tensor has no deviatoric part.
    VoigtVector hydrostatic;
    hydrostatic << 5, 5, 5, 0, 0, 0;
    EXPECT_EQ(vonMisesEquivalent(hydrostatic), 0.0);
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_DOUBLE_EQ(euclideanNorm(Eigen::Vector3d(2, -3, 6)), 7.0);
    EXPECT_DOUBLE_EQ(componentMean(Eigen::Vector3d(1, 2, 6)), 3.0);
}

}  // namespace
}  // namespace tessaro::fft
