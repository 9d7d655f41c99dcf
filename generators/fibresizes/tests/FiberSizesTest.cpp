/*
 * Checks the conversion from linear density to radius, the profile factory, the size ranges, the
 * random offsets and the messages of the size checks. Most expectations are exact areas or lengths
 * in micrometres that can be recomputed by hand, and the messages are compared word for word, so
 * rewording one means changing it here too. Small helpers build the domains and shapes, and tables
 * of cases run through the same call. The offset test is statistical but seeded, so it repeats.
 */
#include "generators/fibresizes/FiberSizes.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {
namespace {

constexpr double pi = std::numbers::pi;
// Four radii for three angles: the first belongs to angle 0, the others to 90, 180 and 270
// degrees.
const std::vector<double> kValues{1, 0.5, 1, 0.5};
const std::vector<double> kAngles{90, 180, 270};

TEST(FiberSizesTest, DtexConvertsToTheRadiusOfTheProfileArea)
{
    // Default specific weight 1.37 g/cm^3.
    const double circular = dtexFactor(QStringLiteral("Circular"), 1.37, 0.5, 0.5, 3, kValues, kAngles);
    // The fractions, the count and the lists are passed as well, but a circle must ignore them.
    EXPECT_DOUBLE_EQ(circular, pi * 1.37e10);
    // sqrt(1.549 / (pi * 1.37e10)) is 6.0e-6 m.
    EXPECT_NEAR(radiusFromDtex(1.549, circular), 6e-6, 0.005e-6);
    EXPECT_NEAR(2.0 * radiusFromDtex(0.7, circular), 8.07e-6, 0.01e-6);
    // dtex = grams per 10 km: area pi r^2 times density times 1e4 m.
    const double r = 1e-5;
    EXPECT_NEAR(circular * r * r, pi * r * r * 1.37e6 * 1e4, 1e-9);

    // Expected areas at r = 1 for a fraction of 0.4, an inner fraction of 0.3 and a count of 4.
    struct Case {
        const char* type;
        double area;
    };
    const Case cases[] = {
        {"Elliptical", pi * 0.4},
        {"Rosetta", pi * (1.0 + 0.08)},
        {"Hollow", pi * (1.0 - 0.09)},
        {"Angular", 2.0},  // the square in the unit circle
        {"Rectangular", 1.6},
        {"Cellulose", pi * 0.4 * (1.0 - 0.09)},
        {"circular", pi},
        {"Triangle", pi},
    };
    // A specific weight of 2 turns each area into area * 2e10. Rosetta, for example, has 1 + 0.4^2
    // / 2 = 1.08 times pi. The last two names are unknown and must count as a circle.
    for (const Case& c : cases)
        EXPECT_NEAR(dtexFactor(QString::fromLatin1(c.type), 2.0, 0.4, 0.3, 4, kValues, kAngles), c.area * 2e10, 1e-3)
            << c.type;

    // Three equal radii form a circle, for which the sector sum is exact apart from rounding,
    // whatever the number of steps.
    EXPECT_NEAR(dtexFactor(QStringLiteral("Arbitrary"), 1.0, 0.4, 0.3, 4, {1, 1, 1}, {120, 240}), pi * 1e10, 1e-3);
}

// The mean of rho^2 along a linear piece from a to b is (a^2 + ab + b^2) / 3, here 1.75 / 3, and
// the four quarters are alike.
TEST(FiberSizesTest, ArbitraryAreaFollowsTheLinearRadius)
{
    // Each quarter: radius linear between 1 and 0.5, area (pi/4)(1 + 0.5 + 0.25)/3.
    const double exact = 4.0 * 0.5 * (pi / 2.0) * (1.75 / 3.0);
    EXPECT_NEAR(arbitraryProfileArea(kValues, kAngles, 100), exact, 0.01);
    // More steps must come closer to the integral, hence the tighter tolerance.
    EXPECT_NEAR(arbitraryProfileArea(kValues, kAngles, 4000), exact, 0.0005);
    // Without angles a single segment spans the whole circle and runs from the only value back to
    // itself: a radius of 2 gives 4 pi.
    EXPECT_NEAR(arbitraryProfileArea({2.0}, {}, 100), 4.0 * pi, 1e-12);
    // A Values list shorter than the angles needs is not read past its end.
    EXPECT_TRUE(std::isfinite(arbitraryProfileArea({1.0, 0.5}, kAngles, 100)));
}

TEST(FiberSizesTest, ProfilesAreBuiltByName)
{
    const Vec3<double> axis(1, 0, 0);
    struct Case {
        const char* type;
        const char* built;
        // A negative value skips the radius check, used where the outline need not end at r.
        double maxRadius;
    };
    const Case cases[] = {
        {"Circular", "Circular", 2.0},   {"circular", "Circular", 2.0}, {"Hollow", "Hollow", 2.0},
        {"Elliptical", "Elliptical", 2.0}, {"Angular", "Angular", 2.0},  {"Cellulose", "Cellulose", 2.0},
        {"Rosetta", "Rosetta", -1.0},    {"Rectangular", "Rectangular", -1.0},
    };
    for (const Case& c : cases) {
        bool valid = false;
        // r is 2, so profiles that reach exactly to r report a largest radius of 2.
        const auto p = createFiberProfile(QString::fromLatin1(c.type), 2.0, {}, {}, 0.5, 0.5, axis, 5, {}, valid);
        ASSERT_TRUE(p) << c.type;
        EXPECT_EQ(p->typeName(), QString::fromLatin1(c.built));
        if (c.maxRadius > 0) {
            EXPECT_NEAR(p->maxRadius(), c.maxRadius, 1e-12) << c.type;
        }
    }
    // Starts as false, so a true afterwards can only come from the arbitrary profile. Its radii
    // are already scaled, twice 1, 0.5, 1, 0.5.
    bool valid = false;
    const auto arbitrary =
        createFiberProfile(QStringLiteral("Arbitrary"), 2.0, {2, 1, 2, 1}, {}, 0.5, 0.5, axis, 3, kAngles, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(arbitrary->typeName(), QStringLiteral("Arbitrary"));
    EXPECT_TRUE(profileHasCavity(QStringLiteral("Hollow")));
    EXPECT_TRUE(profileHasCavity(QStringLiteral("Cellulose")));
    EXPECT_FALSE(profileHasCavity(QStringLiteral("Elliptical")));
}

// All distributions are passed to every call and have different limits, so a value read from the
// wrong one shows up at once.
TEST(FiberSizesTest, SizeRangeByModeAndCoupling)
{
    ValueDistribution diameter;
    diameter.setUniform(4e-6, 8e-6);
    ValueDistribution length;
    // Mean 1e-4, deviation 1e-5, and a cut at 2e-5 on either side, which gives the limits 8e-5 and
    // 1.2e-4 expected below.
    length.setGaussian(1e-4, 1e-5, 2e-5);
    ValueDistribution dtex;
    dtex.setUniform(1.0, 4.0);
    CoupledDistribution diameterLength;
    // The two probabilities come first, then the table by columns: the rows are (3e-6, 2e-4) and
    // (9e-6, 1e-4).
    diameterLength.setTable({0.5, 0.5}, {{3e-6, 9e-6}, {2e-4, 1e-4}});
    CoupledDistribution dtexLength;
    dtexLength.setTable({0.5, 0.5}, {{9.0, 16.0}, {5e-4, 6e-4}});
    const double k = 1e12;  // radius sqrt(t) * 1e-6

    FiberSizeRange r = fiberSizeRange(k, false, false, diameter, length, dtex, diameterLength, dtexLength);
    EXPECT_EQ(r.minDiameter, 4e-6);
    EXPECT_EQ(r.maxDiameter, 8e-6);
    EXPECT_DOUBLE_EQ(r.minLength, 8e-5);
    EXPECT_DOUBLE_EQ(r.maxLength, 1.2e-4);
    r = fiberSizeRange(k, false, true, diameter, length, dtex, diameterLength, dtexLength);
    EXPECT_EQ(r.minDiameter, 3e-6);
    EXPECT_EQ(r.maxDiameter, 9e-6);
    // Columns separately: the smallest length belongs to another row.
    EXPECT_EQ(r.minLength, 1e-4);
    EXPECT_EQ(r.maxLength, 2e-4);
    r = fiberSizeRange(k, true, false, diameter, length, dtex, diameterLength, dtexLength);
    // dtex 1 and 4 give radii of 1e-6 and 2e-6, so diameters of 2e-6 and 4e-6; the lengths still
    // come from their own distribution.
    EXPECT_DOUBLE_EQ(r.minDiameter, 2e-6);
    EXPECT_DOUBLE_EQ(r.maxDiameter, 4e-6);
    EXPECT_DOUBLE_EQ(r.maxLength, 1.2e-4);
    r = fiberSizeRange(k, true, true, diameter, length, dtex, diameterLength, dtexLength);
    // dtex 9 and 16 give radii of 3e-6 and 4e-6.
    EXPECT_DOUBLE_EQ(r.minDiameter, 6e-6);
    EXPECT_DOUBLE_EQ(r.maxDiameter, 8e-6);
    EXPECT_EQ(r.minLength, 5e-4);
    EXPECT_EQ(r.maxLength, 6e-4);
}

TEST(FiberSizesTest, OffsetsFillTheDiscUniformly)
{
    // A unit vector, as the function requires: 0.36 + 0.64 = 1.
    const Vec3<double> dir(0.0, 0.6, 0.8);
    seedRandom(31, true);
    constexpr int n = 40000;
    int inner = 0;
    double r2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vec3<double> o = randomOffsetInDisc(dir, 2.0);
        // The dot product with the direction must vanish, or the offset would also shift the point
        // along the fibre.
        EXPECT_NEAR(o.x * dir.x + o.y * dir.y + o.z * dir.z, 0.0, 1e-12);
        const double s2 = o.x * o.x + o.y * o.y + o.z * o.z;
        ASSERT_LE(s2, 4.0 + 1e-12);
        r2 += s2;
        inner += s2 < 1.0 ? 1 : 0;
    }
    // A uniform disc of radius R has a mean squared distance of R^2 / 2, here 2. Drawing the
    // distance without the square root would give R^2 / 3, about 1.33.
    EXPECT_NEAR(r2 / n, 2.0, 0.03);
    // The inner disc of radius 1 has a quarter of the area. The standard error for 40000 points is
    // about 0.002, so 0.01 leaves ample room.
    EXPECT_NEAR(double(inner) / n, 0.25, 0.01);

    // Along (1, 1, -1) the offset still lies across the direction.
    const double c = 1.0 / std::sqrt(3.0);
    const Vec3<double> diagonal(c, c, -c);
    double longest = 0.0;
    for (int i = 0; i < 100; ++i) {
        const Vec3<double> o = randomOffsetInDisc(diagonal, 1.0);
        EXPECT_NEAR(o.x * c + o.y * c - o.z * c, 0.0, 1e-12);
        longest = std::max(longest, std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z));
    }
    // Offsets of length zero would also pass the perpendicular test, so at least one has to be
    // clearly long.
    EXPECT_GT(longest, 0.5);
}

// A box of nx * ny * nz voxels of edge h with its corner at the origin; periodic applies to the x
// axis only.
Domain makeDomain(int nx, int ny, int nz, double h, bool periodic)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), nx, ny, nz, h, {periodic, false, false});
    return d;
}

// The values list is always filled, but the size checks read it only for the "Arbitrary" type.
FiberShape shape(const char* type, double fraction = 0.5, double inner = 0.5, bool rounded = false)
{
    FiberShape s;
    s.type = QString::fromLatin1(type);
    s.fraction = fraction;
    s.innerDiameterFraction = inner;
    s.values = kValues;
    s.isRounded = rounded;
    return s;
}

TEST(FiberSizesTest, ChecksGiveTheirMessages)
{
    QString error;
    struct ParameterCase {
        const char* type;
        double inner;
        double fraction;
        const char* message;
    };
    // Each row breaks one interval. "Cellulose" appears twice because both of its numbers are
    // checked, each with its own message.
    const ParameterCase parameters[] = {
        {"Hollow", 1.5, 0.5, "The inner diameter fraction must be in the interval [0,1]"},
        {"Cellulose", -0.1, 0.5, "The inner diameter fraction must be in the interval [0,1]"},
        {"Rosetta", 0.5, 1.2, "The amplitude fraction must be in the interval [0,1]"},
        {"Elliptical", 0.5, -0.5, "The aspect ratio must be in the interval [0,1]"},
        {"Cellulose", 0.5, 2.0, "The aspect ratio must be in the interval [0,1]"},
    };
    for (const ParameterCase& c : parameters) {
        EXPECT_FALSE(checkProfileParameters(QString::fromLatin1(c.type), c.inner, c.fraction, error)) << c.type;
        EXPECT_EQ(error, QString::fromLatin1(c.message));
    }
    EXPECT_TRUE(checkProfileParameters(QStringLiteral("Elliptical"), 0.5, 0.0, error));
    // A circle uses neither number, so even 7 is accepted.
    EXPECT_TRUE(checkProfileParameters(QStringLiteral("Circular"), 7.0, 7.0, error));
    EXPECT_TRUE(checkProfileParameters(QStringLiteral("Hollow"), 1.0, 0.5, error));

    const Domain domain = makeDomain(100, 100, 100, 1e-6, false);
    // The voxels are 1 um: thin has a diameter of 1.2 um, below sqrt(2), and stub a length of 1.5
    // um, below sqrt(3).
    const FiberSizeRange good{10e-6, 20e-6, 50e-6, 60e-6};
    const FiberSizeRange thin{1.2e-6, 20e-6, 50e-6, 60e-6};
    const FiberSizeRange stub{10e-6, 20e-6, 1.5e-6, 60e-6};
    struct MinimalCase {
        FiberKind kind;
        FiberShape shape;
        FiberSizeRange range;
        const char* message;
    };
    // An ellipse of fraction 0 has no width at all. The rounded ellipse still fails on length,
    // because only round profiles are exempt. A hollow fibre with inner fraction 1 has no wall,
    // and the cellulose one is left with (1 - 0.7) * 5 / 2 = 0.75 um.
    const MinimalCase minimal[] = {
        {FiberKind::Short, shape("Circular"), thin, "The diameter of a short fiber must be at least sqrt(2)*voxel-length."},
        {FiberKind::InfiniteBundle, shape("Circular"), thin,
         "The diameter of an infinite fiber must be at least sqrt(2)*voxel-length."},
        {FiberKind::Short, shape("Elliptical", 0.0), good,
         "The diameter of a short fiber must be at least sqrt(2)*voxel-length."},
        {FiberKind::ShortBundle, shape("Elliptical", 0.5, 0.5, true), stub,
         "The length of a short fiber must be at least sqrt(3)*voxel-length."},
        {FiberKind::Short, shape("Hollow", 0.5, 1.0), good, "The fiber wall thickness must be at least one voxel-length."},
        {FiberKind::Infinite, shape("Cellulose", 0.5, 0.7), good,
         "The fiber wall thickness must be at least one voxel-length."},
    };
    for (const MinimalCase& c : minimal) {
        QString message;
        EXPECT_FALSE(checkMinimalFiberSize(c.kind, c.shape, c.range, domain, message)) << c.message;
        EXPECT_EQ(message, QString::fromLatin1(c.message));
    }
    QString message;
    // The same short length passes once the circular fibre has rounded ends.
    EXPECT_TRUE(checkMinimalFiberSize(FiberKind::Short, shape("Circular", 0.5, 0.5, true), stub, domain, message));
    // An infinite fibre is not checked for length.
    EXPECT_TRUE(checkMinimalFiberSize(FiberKind::Infinite, shape("Circular"), stub, domain, message));
    // The wall is (1 - 0.5) * 10 / 2 = 2.5 um, more than one voxel.
    EXPECT_TRUE(checkMinimalFiberSize(FiberKind::Short, shape("Hollow", 0.5, 0.5), good, domain, message));

    const Domain small = makeDomain(10, 10, 10, 1e-6, false);
    // Only the 10 um side is periodic, and it is also the smallest, so it decides the overlap
    // check.
    const Domain periodic = makeDomain(10, 40, 40, 1e-6, true);
    struct MaximalCase {
        FiberKind kind;
        FiberSizeRange range;
        const Domain* domain;
        const char* message;
    };
    // Lengths of 20 um exceed the 10 um side of the periodic box. In the small box a diameter of
    // 30 um and a length of 40 um both exceed 10 um, as the filling check demands.
    const MaximalCase maximal[] = {
        {FiberKind::Short, {1e-6, 5e-6, 1e-6, 20e-6}, &periodic,
         "A short fiber of maximal size might overlap with itself in a periodic domain."},
        {FiberKind::ShortBundle, {1e-6, 5e-6, 1e-6, 20e-6}, &periodic,
         "A short fiber-bundle of maximal size might overlap with itself in a periodic domain."},
        {FiberKind::Short, {1e-6, 30e-6, 1e-6, 40e-6}, &small,
         "A short fiber of maximal size might fill the complete domain."},
        {FiberKind::ShortBundle, {1e-6, 30e-6, 1e-6, 40e-6}, &small,
         "A short fiber-bundle of maximal size might fill the complete domain."},
        {FiberKind::Infinite, {1e-6, 30e-6, 0, 0}, &small,
         "An infinite fiber of maximal diameter might fill the complete domain."},
    };
    for (const MaximalCase& c : maximal) {
        QString text;
        EXPECT_FALSE(checkMaximalFiberSize(c.kind, shape("Circular"), c.range, *c.domain, false, 0, text));
        EXPECT_EQ(text, QString::fromLatin1(c.message));
    }
    // Only the smaller cross extent counts for filling: half of 30 fits.
    EXPECT_TRUE(checkMaximalFiberSize(FiberKind::Infinite, shape("Elliptical", 0.3), {1e-6, 30e-6, 0, 0}, small,
                                      false, 0, message));
    // The default arbitrary profile: extents 1 and 0.5 of the diameter.
    EXPECT_TRUE(checkMaximalFiberSize(FiberKind::Infinite, shape("Arbitrary"), {1e-6, 19e-6, 0, 0}, small, false, 0,
                                      message));
    // Half of 21 um is 10.5 um, just above the side of 10 um, while half of 19 um above still
    // fits.
    EXPECT_FALSE(checkMaximalFiberSize(FiberKind::Infinite, shape("Arbitrary"), {1e-6, 21e-6, 0, 0}, small, false, 0,
                                       message));
    // In the plane across x the short periodic axis no longer counts.
    EXPECT_TRUE(checkMaximalFiberSize(FiberKind::Short, shape("Circular"), {1e-6, 5e-6, 1e-6, 20e-6}, periodic, true,
                                      0, message));
    // A plane about no axis has no length, so every fibre is too large.
    const Domain large = makeDomain(100, 100, 100, 1e-6, false);
    // One index below and one above the valid range of 0 to 2; without planar the axis is not
    // looked at, so the same fibre passes.
    for (int axis : {-1, 3}) {
        EXPECT_TRUE(checkMaximalFiberSize(FiberKind::Short, shape("Circular"), {1e-6, 5e-6, 1e-6, 20e-6}, large,
                                          false, axis, message));
        EXPECT_FALSE(checkMaximalFiberSize(FiberKind::Short, shape("Circular"), {1e-6, 5e-6, 1e-6, 20e-6}, large,
                                           true, axis, message))
            << axis;
        EXPECT_FALSE(checkMaximalFiberSize(FiberKind::Infinite, shape("Circular"), {1e-6, 5e-6, 0, 0}, large, true,
                                           axis, message))
            << axis;
    }
}

// 100 voxels of 1 um: sizes up to 1000 times 1e-4 m are accepted.
TEST(FiberSizesTest, SizeValuesMustBeFinitePositiveAndBelowAThousandDomains)
{
    // Only the longest side, 100 um, sets the limit of 0.1 m; the shorter ones differ so that
    // using one of them would change the message.
    const Domain domain = makeDomain(100, 50, 20, 1e-6, false);
    const QString expected = QStringLiteral("expected a finite length above 0 m and at most 0.1 m.");
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // message is the part before the expectation, which is the same in every row and is appended
    // in the loop.
    struct Case {
        FiberSizeRange range;
        bool withLength;
        bool fromDtex;
        const char* message;
    };
    // 0.2 m is just twice the limit, and 1e300 is finite, so both must be called too large and not
    // infinite. The row with fromDtex set checks the longer name of the diameter, and the length
    // rows have valid diameters because these are checked first.
    const Case cases[] = {
        {{nan, nan, 1e-5, 1e-5}, true, false, "Diameter must be a number: found nan m, "},
        {{1e-6, inf, 1e-5, 1e-5}, true, false, "Diameter cannot be infinite. Found inf m, "},
        {{-2e-6, 1e-6, 1e-5, 1e-5}, true, true, "Diameter (from DTex) must always be positive: found -2e-06 m, "},
        {{1e-6, 0.2, 1e-5, 1e-5}, false, false, "Diameter is too large for the domain: found 0.2 m, "},
        {{1e-6, 1e-6, 0, 1e-5}, true, false, "Length must always be positive: found 0 m, "},
        {{1e-6, 1e-6, 1e-5, 1e300}, true, false, "Length is too large for the domain: found 1e+300 m, "},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(checkFiberSizeValues(c.range, c.withLength, c.fromDtex, domain, error)) << c.message;
        EXPECT_EQ(error, QString::fromLatin1(c.message) + expected);
    }
    QString error;
    EXPECT_TRUE(checkFiberSizeValues({1e-6, 0.05, 1e-5, 0.05}, true, false, domain, error));
    // An infinite fibre has no length to check.
    EXPECT_TRUE(checkFiberSizeValues({1e-6, 1e-6, nan, nan}, false, false, domain, error));
}

}  // namespace
}  // namespace tessaro
