/*
 * Draws frames of three directions d, e and f from an orientation distribution and compares the
 * mean of d d^T with tensors computed separately. sampleTensor gathers that mean and checks each
 * frame on the way, expectTensorNear compares the six entries, and stepsConsumed counts how far a
 * draw moves the shared random stream. Further tests convert between tensors and anisotropy
 * parameters in both directions, send settings through text, read older formats and compare the
 * messages of refused parameter sets. A tensor that was set directly goes through check before
 * frames are drawn from it.
 */
#include "generators/distributions/DirectionTensor.h"
#include "generators/distributions/OrientationDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

using V = Vec3<double>;

double dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V cross(const V& a, const V& b)
{
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Mean of d d^T over draws (xx, yy, zz, xy, xz, yz); every frame is checked to
// be orthonormal and right-handed on the way.
std::vector<double> sampleTensor(OrientationDistribution& o, int n)
{
    std::vector<double> t(6, 0.0);
    for (int i = 0; i < n; ++i) {
        V d;
        V e;
        V f;
        o.draw(d, e, f);
        EXPECT_NEAR(dot(d, d), 1.0, 1e-12);
        EXPECT_NEAR(dot(e, e), 1.0, 1e-12);
        EXPECT_NEAR(dot(d, e), 0.0, 1e-12);
        const V c = cross(d, e);
        // f has to point along d x e. A left-handed frame with f reversed would give -1 here.
        EXPECT_NEAR(dot(c, f), 1.0, 1e-12);
        // d is a unit vector, so the first three sums grow by 1 in total per draw and the
        // resulting tensor has trace 1.
        t[0] += d.x * d.x;
        t[1] += d.y * d.y;
        t[2] += d.z * d.z;
        t[3] += d.x * d.y;
        t[4] += d.x * d.z;
        t[5] += d.y * d.z;
    }
    for (double& v : t)
        v /= n;
    return t;
}

void expectTensorNear(const std::vector<double>& a, const std::vector<double>& b, double tolerance)
{
    // The sizes are asserted before the loop because it indexes six entries of both lists without
    // further checks.
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

// Counts the random values taken by a call. If the call takes three, the value drawn after it is
// the fourth of the stream, and the replay finds it at k = 3. A call that takes more than nine
// gives -1. The shared stream is reseeded twice, so a test must seed again before it samples.
int stepsConsumed(const std::function<void()>& call)
{
    seedRandom(99, true);
    call();
    const double next = randomUnit();
    seedRandom(99, true);
    for (int k = 0; k < 10; ++k) {
        if (randomUnit() == next)
            return k;
    }
    return -1;
}

TEST(OrientationDistributionTest, IsotropicFramesGiveTheIsotropicTensor)
{
    OrientationDistribution o;
    seedRandom(21, true);
    // With 100000 draws the mean of x^2 has a standard deviation of about 0.001, so the tolerance
    // of 0.005 is about five deviations.
    expectTensorNear(sampleTensor(o, 100000), {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0}, 0.005);
    EXPECT_EQ(stepsConsumed([&] {
                  V d, e, f;
                  o.draw(d, e, f);
              }),
              3);
}

TEST(OrientationDistributionTest, AnisotropicDirectionsMatchTheExactTensor)
{
    // Quadrature of the stretched uniform direction with a1 = 2, a2 = 3.
    const std::vector<double> exact{0.21655558, 0.70053629, 0.08290814, 0, 0, 0};
    expectTensorNear(directionTensorFromAnisotropy(2.0, 3.0, 0, 0, 0), exact, 1e-4);
    // With the second parameter at 1 the x and y entries are equal, and a first parameter below 1
    // gathers the directions towards z. Both at 1 give the isotropic tensor, which is expected
    // almost to machine precision.
    expectTensorNear(directionTensorFromAnisotropy(0.5, 1.0, 0, 0, 0), {0.23639986, 0.23639986, 0.52720028, 0, 0, 0},
                     1e-4);
    expectTensorNear(directionTensorFromAnisotropy(1.0, 1.0, 0, 0, 0), {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0}, 1e-15);

    OrientationDistribution o;
    o.setAnisotropicDirection(2.0, 3.0, V(0, 0, 0));
    seedRandom(22, true);
    expectTensorNear(sampleTensor(o, 100000), exact, 0.005);

    // Turned by Euler angles the sample follows the turned tensor.
    o.setAnisotropicDirection(2.0, 3.0, V(30, 40, 50));
    const std::vector<double> turned = directionTensorFromAnisotropy(2.0, 3.0, 30, 40, 50);
    // rotateDirectionTensor works in place, so it gets a copy. Passing the angles to the
    // conversion and turning the finished tensor are two routes that must give the same result.
    std::vector<double> byRotation = exact;
    rotateDirectionTensor(byRotation, 30, 40, 50);
    expectTensorNear(turned, byRotation, 1e-4);
    expectTensorNear(sampleTensor(o, 100000), turned, 0.005);
    // Exact equality holds only if the object passes its own parameters and angles through the
    // same calculation as the free function.
    EXPECT_EQ(o.directionTensor(), turned);
}

TEST(OrientationDistributionTest, TensorsConvertBackToTheirParameters)
{
    const std::vector<double> t = directionTensorFromAnisotropy(2.0, 3.0, 30, 40, 50);
    double a1 = 0, a2 = 0, phi = 0, theta = 0, psi = 0;
    seedRandom(23, true);
    // A turned tensor may come back as the same distribution with its axes
    // named differently, so the tensors are compared.
    ASSERT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, t, 1e-5, 1e-4));
    expectTensorNear(directionTensorFromAnisotropy(a1, a2, phi, theta, psi), t, 1e-4);
    // Without a rotation the axes have to keep their names, so here the parameters themselves can
    // be compared.
    ASSERT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, directionTensorFromAnisotropy(2.0, 3.0, 0, 0, 0),
                                              1e-5, 1e-4));
    EXPECT_NEAR(a1, 2.0, 0.01);
    EXPECT_NEAR(a2, 3.0, 0.01);
    // A half turn about z reverses x and y together. With xz and yz at zero this leaves the tensor
    // unchanged, so phi = 180 is as good as 0 and the remainder by 180 accepts both.
    EXPECT_NEAR(std::fmod(phi + 360.0, 180.0) + theta + psi, 0.0, 1e-6);

    // All directions along z.
    ASSERT_TRUE(anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, {0, 0, 1, 0, 0, 0}, 1e-5, 1e-4));
    // Directions purely along z are the limit of a first parameter going to zero. The conversion
    // returns 1e-6 for it, not 0, and 1 for the second parameter.
    EXPECT_EQ(a1, 1e-6);
    EXPECT_EQ(a2, 1.0);

    // A tensor set directly is turned into parameters by the check and
    // then drawn from.
    OrientationDistribution o;
    // The setter divides by the trace: 4 + 2 + 2 = 8 gives 0.5, 0.25 and 0.25. It only marks the
    // anisotropy parameters as pending, so check has to run before draw.
    o.setDirectionTensor({4, 2, 2, 0, 0, 0});
    EXPECT_EQ(o.directionTensorEntries, (std::vector<double>{0.5, 0.25, 0.25, 0, 0, 0}));
    EXPECT_TRUE(o.anisotropyPending);
    QString message;
    ASSERT_TRUE(o.check(message)) << message.toStdString();
    seedRandom(24, true);
    expectTensorNear(sampleTensor(o, 100000), {0.5, 0.25, 0.25, 0, 0, 0}, 0.005);
    EXPECT_FALSE(o.anisotropyPending);
}

TEST(OrientationDistributionTest, GivenAndInPlaneDirections)
{
    OrientationDistribution o;
    o.type = OrientationDistribution::GivenDirection;
    seedRandom(25, true);
    // Takes the first value of the stream as the spin angle. After reseeding, draw must use that
    // same value, which lets the test predict e exactly.
    const double beta = randomUniform(0.0, 2.0 * std::numbers::pi);
    seedRandom(25, true);
    V d, e, f;
    o.draw(d, e, f);
    EXPECT_EQ(d, V(0, 0, 1));
    // The perpendicular of z is (1, -1, 0)/sqrt 2, spun by beta about z.
    const double r = std::sqrt(0.5);
    // Turning (r, -r) by beta gives x = r cos beta + r sin beta and y = r sin beta - r cos beta;
    // for beta = 0 it is the untouched perpendicular.
    EXPECT_NEAR(e.x, r * std::cos(beta) + r * std::sin(beta), 1e-12);
    EXPECT_NEAR(e.y, -r * std::cos(beta) + r * std::sin(beta), 1e-12);
    EXPECT_NEAR(e.z, 0.0, 1e-12);
    // The direction is fixed and costs nothing; the single step is the spin about it.
    EXPECT_EQ(stepsConsumed([&] { o.draw(d, e, f); }), 1);

    // Along (1, 1, -1) the formula vanishes; a valid perpendicular replaces it.
    o.setGivenDirection(V(1, 1, -1));
    const V p = orientation::perpendicular(o.givenDirection);
    EXPECT_NEAR(dot(p, p), 1.0, 1e-12);
    EXPECT_NEAR(dot(p, o.givenDirection), 0.0, 1e-12);
    // The returned tensor is ignored. The call is made for the checks on each frame, which cover
    // the replacement perpendicular too.
    sampleTensor(o, 10);

    ValueDistribution angle;
    angle.setConstant(30.0);
    o.setInXYPlane(angle);
    o.draw(d, e, f);
    // The angle is in degrees and measured from x towards y: cos 30 is sqrt(3)/2 and sin 30 is
    // 0.5.
    EXPECT_NEAR(d.x, std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(d.y, 0.5, 1e-12);
    EXPECT_EQ(d.z, 0.0);
    // A constant angle takes no random value, so only the spin is counted. The uniform angle below
    // adds one step.
    EXPECT_EQ(stepsConsumed([&] { o.draw(d, e, f); }), 1);
    angle.setUniform(0.0, 360.0);
    o.setInXYPlane(angle);
    EXPECT_EQ(stepsConsumed([&] { o.draw(d, e, f); }), 2);
    seedRandom(26, true);
    // Over a full turn the means of cos^2 and sin^2 are both 0.5 and the mean of their mixed
    // product is zero, while z stays empty.
    expectTensorNear(sampleTensor(o, 50000), {0.5, 0.5, 0, 0, 0, 0}, 0.005);
}

TEST(OrientationDistributionTest, AnisotropicOrientationTurnsTheProfile)
{
    ValueDistribution angle;
    angle.setConstant(0.0);
    OrientationDistribution o;
    o.setAnisotropicOrientation(1.0, 1.0, angle, V(0, 0, 0));
    seedRandom(27, true);
    for (int i = 0; i < 100; ++i) {
        V d, e, f;
        o.draw(d, e, f);
        // Angle 0: the second direction lies in the XY-plane.
        EXPECT_NEAR(e.z, 0.0, 1e-12);
    }
    angle.setUniform(0.0, 10.0);
    o.setAnisotropicOrientation(1.0, 1.0, angle, V(0, 0, 0));
    V d, e, f;
    // One of the four steps is the uniform angle. The case below leaves it out and comes to three.
    EXPECT_EQ(stepsConsumed([&] { o.draw(d, e, f); }), 4);
    // Anisotropy1 = 0 draws only along z and never the angle.
    o.setAnisotropicOrientation(0.0, 1.0, angle, V(0, 0, 0));
    EXPECT_EQ(stepsConsumed([&] {
                  o.draw(d, e, f);
                  // Both +z and -z are valid results, so the sign is dropped before the
                  // comparison.
                  EXPECT_EQ(std::abs(d.z), 1.0);
              }),
              3);
}

TEST(OrientationDistributionTest, ReadsAndWritesEveryType)
{
    ValueDistribution angle;
    angle.setUniform(-10.0, 10.0);
    // The first element keeps its default settings, so the default type goes through the round
    // trip as well.
    std::vector<OrientationDistribution> all(5);
    all[1].setAnisotropicDirection(2.0, 0.5, V(10, 20, 30));
    all[2].setAnisotropicOrientation(3.0, 1.5, angle, V(1, 2, 3));
    all[3].setGivenDirection(V(0, 3, 4));
    all[4].setInXYPlane(angle);
    OrientationDistribution tensor;
    tensor.setDirectionTensor({0.5, 0.3, 0.2, 0.1, 0, 0});
    all.push_back(tensor);
    // All fields are compared for each type. This works because a field that the type does not
    // write has the default value on both sides. The comparisons are exact, so the text has to
    // carry each number without loss.
    for (const OrientationDistribution& o : all) {
        SettingsMap map;
        map.push(QStringLiteral("OrientationDistribution"));
        o.write(map);
        map.pop(1);
        SettingsMap back;
        back.readString(map.toText(false, false));
        back.push(QStringLiteral("OrientationDistribution"));
        OrientationDistribution r;
        r.read(back, 6);
        EXPECT_EQ(r.type, o.type);
        EXPECT_EQ(r.directionMode, o.directionMode);
        EXPECT_EQ(r.anisotropy1, o.anisotropy1);
        EXPECT_EQ(r.anisotropy2, o.anisotropy2);
        EXPECT_EQ(r.phi, o.phi);
        EXPECT_EQ(r.psi, o.psi);
        EXPECT_EQ(r.directionTensorEntries, o.directionTensorEntries);
        EXPECT_EQ(r.orientationAnisotropy1, o.orientationAnisotropy1);
        EXPECT_EQ(r.orientationTheta, o.orientationTheta);
        EXPECT_EQ(r.angleDistribution.upperBound, o.angleDistribution.upperBound);
        EXPECT_EQ(r.inPlaneAngle.lowerBound, o.inPlaneAngle.lowerBound);
        EXPECT_EQ(r.givenDirection, o.givenDirection);
        EXPECT_EQ(r.anisotropyPending, o.anisotropyPending);
    }
    // The setter scales the direction to length 1: (0, 3, 4) has length 5.
    EXPECT_EQ(all[3].givenDirection, V(0, 0.6, 0.8));

    // Release 2012R2: a diagonal tensor turned by its rotation angle, written
    // back in the current form.
    SettingsMap old;
    old.readString(QStringLiteral("Type 1\nDirectionMode 1\nRotationAngle 90\nDirectionTensor11 2\n"
                                  "DirectionTensor22 1\nDirectionTensor33 1\n"));
    OrientationDistribution r;
    r.read(old, 1);
    EXPECT_TRUE(r.anisotropyPending);
    // The diagonal 2, 1, 1 is divided by its trace 4 to 0.5, 0.25, 0.25, and the quarter turn
    // about z then exchanges xx and yy.
    expectTensorNear(r.directionTensorEntries, {0.25, 0.5, 0.25, 0, 0, 0}, 1e-12);
    SettingsMap now;
    r.write(now);
    // The rotation is already contained in the six tensor entries, so writing the angle again
    // would turn the tensor twice on the next read. The type is now written as a name.
    EXPECT_EQ(now.getString(QStringLiteral("Type")), QStringLiteral("AnisotropicDirection"));
    EXPECT_EQ(now.getDoubleVector(QStringLiteral("DirectionTensor")).size(), 6u);
    EXPECT_FALSE(now.contains(QStringLiteral("RotationAngle")));
    EXPECT_FALSE(now.contains(QStringLiteral("Anisotropy1")));

    SettingsMap first;
    first.readString(QStringLiteral("Type 1\nAnisotropy1 4\nAnisotropy2 2\nPhi 7\n"));
    r.read(first, 0);
    EXPECT_EQ(r.anisotropy1, 4.0);
    // This oldest format has no rotation, so the Phi key in the text is ignored and the angle is
    // 0.
    EXPECT_EQ(r.phi, 0.0);

    // From 2015 on the type is a name.
    SettingsMap named;
    named.readString(QStringLiteral("Type InXYPlane\n"));
    r.read(named, 4);
    EXPECT_EQ(r.type, 4);
    named.readString(QStringLiteral("Type Sideways\n"));
    r.read(named, 4);
    // An unknown name is not an error while reading. It leaves -1, which checkType refuses
    // afterwards.
    EXPECT_EQ(r.type, -1);
}

TEST(OrientationDistributionTest, BadParameterSetsAreRefused)
{
    // Sets the fields directly instead of calling the setters, so values such as a tensor with a
    // negative diagonal reach check unchanged.
    const auto direction = [](int mode, double a1, double a2, std::vector<double> tensor) {
        OrientationDistribution o;
        o.type = 1;
        o.directionMode = mode;
        o.anisotropy1 = a1;
        o.anisotropy2 = a2;
        o.directionTensorEntries = tensor;
        return o;
    };
    OrientationDistribution orientationMode;
    orientationMode.type = 2;
    orientationMode.orientationMode = 3;
    OrientationDistribution orientationNegative;
    orientationNegative.setAnisotropicOrientation(1.0, -1.0, ValueDistribution(), V(0, 0, 0));
    struct Case {
        OrientationDistribution o;
        QString message;
    };
    // In the fifth case t_23 = 0.3 exceeds sqrt(0.25 * 0.25) = 0.25. The tensor with 0.21 and
    // -0.21 passes that test, since sqrt(0.1 * 0.45) is about 0.212, but for v = (-1, 1, -1) the
    // product v^T t v is -0.74. A mean of squares cannot be negative, so no set of directions has
    // this tensor.
    const Case cases[] = {
        {direction(2, 1, 1, {}), QStringLiteral("The direction-mode of the orientation-distribution must be 0 or 1.")},
        {direction(0, -1, 1, {}),
         QStringLiteral("The anisotropy1 of the orientation-distribution is not allowed to be negative.")},
        {direction(0, 1, -1, {}),
         QStringLiteral("The anisotropy2 of the orientation-distribution is not allowed to be negative.")},
        {direction(1, 1, 1, {0.5, -0.1, 0.6, 0, 0, 0}),
         QStringLiteral("The diagonal tensor-element t_22 must be positive.")},
        {direction(1, 1, 1, {0.5, 0.25, 0.25, 0, 0, 0.3}),
         QStringLiteral("The modulus of the off-diagonal tensor-element t_23 cannot be larger than "
                        "sqrt(|t_22*t_33|).")},
        // Admitted entry by entry, but no direction distribution has it.
        {direction(1, 1, 1, {0.1, 0.45, 0.45, 0.21, -0.21, 0.45}),
         QStringLiteral("No corresponding anisotropy parameters for the tensor found.\nThe given tensor is probably "
                        "illegal!")},
        {orientationMode, QStringLiteral("The orientation-mode of the orientation-distribution must be 0 or 1.")},
        {orientationNegative,
         QStringLiteral("The anisotropy2 of the orientation-distribution is not allowed to be negative.")},
    };
    // Each case is copied because check may change the object, for example when it turns a tensor
    // into parameters.
    for (Case c : cases) {
        QString message;
        EXPECT_FALSE(c.o.check(message));
        EXPECT_EQ(message, c.message);
    }
    OrientationDistribution bad;
    bad.type = -1;
    QString message;
    EXPECT_FALSE(bad.checkType(message));
    EXPECT_EQ(message, QStringLiteral("The 'Type' of the orientation-distribution must be 'Isotropic', "
                                      "'AnisotropicDirection', 'AnisotropicOrientation', 'GivenDirection' or "
                                      "'InXYPlane'."));
    bad.type = 4;
    EXPECT_TRUE(bad.checkType(message));
}

}  // namespace
}  // namespace tessaro
