/*
 * Turns a profile type name and a few shape numbers into fibre cross-sections, areas and radii,
 * and judges whether the resulting sizes suit a domain. For linear densities, dtexFactor gives the
 * factor that radiusFromDtex divides by, and fiberSizeRange uses it to bring either kind of
 * distribution to one range of diameters and lengths. The check functions then read that range:
 * first whether the values are usable at all, then whether the smallest fibres are resolved by the
 * voxels and the largest fit. Type names are compared exactly, and the area formulas must stay in
 * step with the profiles built here. Apart from the random generator behind the disc offsets, the
 * functions keep no state between calls.
 */
#include "generators/fibresizes/FiberSizes.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

constexpr double kPi = std::numbers::pi;

bool isShort(FiberKind kind)
{
    return kind == FiberKind::Short || kind == FiberKind::ShortBundle;
}

// For these types the fraction is the ratio of the second extent to the first, so the size checks
// have to scale the diameter by it.
bool hasAspectRatio(const QString& type)
{
    return type == QLatin1String("Elliptical") || type == QLatin1String("Cellulose")
           || type == QLatin1String("Rectangular");
}

// Over all axes, or the two other than axis when planar; a planar length
// about no axis is 0, as the generators' own domain lengths give it.
double domainLength(const Domain& domain, bool planar, int axis, bool largest)
{
    // With a length of 0, checkMaximalFiberSize refuses every positive fibre size.
    if (planar && (axis < 0 || axis > 2))
        return 0.0;
    const Vec3<double> lengths = domain.lengths();
    double result = 0.0;
    // The first counted side is taken as it is; otherwise the starting 0 would win every search
    // for the smallest side.
    bool first = true;
    for (int a = 0; a < 3; ++a) {
        if (planar && a == axis)
            continue;
        if (first || (largest ? lengths[a] > result : lengths[a] < result))
            result = lengths[a];
        first = false;
    }
    return result;
}

// A table without this column yields 0, a size that checkFiberSizeValues later refuses as not
// positive.
double firstColumn(const std::vector<double>& list, int column)
{
    return list.size() > std::size_t(column) ? list[std::size_t(column)] : 0.0;
}

}  // namespace

std::unique_ptr<FiberProfile> createFiberProfile(const QString& type, double r, const std::vector<double>& radii,
                                                 const std::vector<double>& innerRadii, double inner, double fraction,
                                                 const Vec3<double>& orientation, std::uint32_t count,
                                                 const std::vector<double>& angles, bool& valid)
{
    // A copy that can be modified, so the caller's orientation stays as it was passed.
    Vec3<double> perpendicular = orientation;
    if (type == QLatin1String("Circular"))
        return std::make_unique<CircularFiberProfile>(r);
    // The cavity radius is a fraction of the outer radius: r = 2 and inner = 0.5 give a cavity of
    // radius 1.
    if (type == QLatin1String("Hollow"))
        return std::make_unique<HollowFiberProfile>(r, r * inner);
    if (type == QLatin1String("Elliptical"))
        return std::make_unique<EllipticalFiberProfile>(r, r * fraction, orientation);
    if (type == QLatin1String("Rosetta"))
        return std::make_unique<RosettaFiberProfile>(r, fraction, std::int32_t(count), perpendicular);
    if (type == QLatin1String("Angular"))
        return std::make_unique<AngularFiberProfile>(r, count, perpendicular);
    // Takes full side lengths, so r is half of the first side: r = 2 and fraction 0.5 give 4 by 2.
    // The corners therefore lie farther out than r.
    if (type == QLatin1String("Rectangular"))
        return std::make_unique<RectangularFiberProfile>(2.0 * r, 2.0 * r * fraction, orientation);
    // The cavity keeps the aspect ratio of the outline: both outer half axes are multiplied by
    // inner.
    if (type == QLatin1String("Cellulose"))
        return std::make_unique<CelluloseFiberProfile>(r, r * fraction, r * inner, r * inner * fraction, perpendicular);
    // The lists carry the size here; r itself is not used.
    if (type == QLatin1String("Arbitrary"))
        return std::make_unique<ArbitraryFiberProfile>(radii, innerRadii, angles, perpendicular, valid);
    // Unknown names end up here, also "circular" in lower case; dtexFactor treats them the same
    // way with its default area.
    return std::make_unique<CircularFiberProfile>(r);
}

// Adds up thin sectors of area rho^2 / 2 times the angle step, with rho taken at the start of each
// step. The angles are in degrees and must ascend, because the search stops at the first one above
// theta. values[0] belongs to angle 0 and values[j] to angles[j - 1], so a full profile has one
// value more than angles.
double arbitraryProfileArea(const std::vector<double>& values, const std::vector<double>& angles, int steps)
{
    double area = 0.0;
    if (values.empty() || steps <= 0)
        return area;
    const std::size_t nv = values.size();
    for (int i = 0; i < steps; ++i) {
        const double theta = 2.0 * kPi * i / steps;
        // Stays at the list size when theta lies beyond the last angle, which selects the closing
        // segment up to the full circle.
        std::size_t e = angles.size();
        for (std::size_t j = 0; j < angles.size(); ++j) {
            if (theta < angles[j] * kPi / 180.0) {
                e = j;
                break;
            }
        }
        const double g = e == 0 ? 0.0 : angles[e - 1] * kPi / 180.0;
        const double f = e < angles.size() ? angles[e] * kPi / 180.0 : 2.0 * kPi;
        // A Values list shorter than the angles is never read past its end.
        const std::size_t k = std::min(e, nv - 1);
        // After the last value the contour returns to the first one, so the outline closes at 360
        // degrees.
        const double next = k + 1 < nv ? values[k + 1] : values[0];
        // Linear between the two ends of the segment. With values 1, 0.5, 1, 0.5 at 0, 90, 180 and
        // 270 degrees, theta = 45 degrees gives 1 + 0.5 * (0.5 - 1) = 0.75.
        const double rho = f > g ? values[k] + (theta - g) / (f - g) * (next - values[k]) : values[k];
        area += 0.5 * rho * rho * (2.0 * kPi / steps);
    }
    logDebug("Area = %le\n", area);
    return area;
}

// Each branch sets the area of the profile that createFiberProfile builds at r = 1, since area
// grows with r squared. A new profile type needs a branch in both functions, or its radii will not
// match its linear density.
double dtexFactor(const QString& type, double rho, double F, double I, std::uint32_t n,
                  const std::vector<double>& values, const std::vector<double>& angles)
{
    // The unit circle serves "Circular" and every name without a branch below.
    double a = kPi;
    if (type == QLatin1String("Elliptical")) {
        a = kPi * F;
    } else if (type == QLatin1String("Rosetta")) {
        // Area of an outline whose radius swings sinusoidally about 1 with amplitude F; the number
        // of swings cancels out, so n is not needed.
        a = kPi * (1.0 + F * F / 2.0);
    } else if (type == QLatin1String("Hollow")) {
        a = kPi * (1.0 - I * I);
    } else if (type == QLatin1String("Angular")) {
        // A regular polygon inscribed in the unit circle, made of n triangles of area cos(pi/n) *
        // sin(pi/n); for n = 4 this is 2.
        a = n * std::cos(kPi / n) * std::sin(kPi / n);
    } else if (type == QLatin1String("Rectangular")) {
        // Sides 2 and 2F, the rectangle built for r = 1.
        a = 4.0 * F;
    } else if (type == QLatin1String("Cellulose")) {
        a = kPi * F * (1.0 - I * I);
    } else if (type == QLatin1String("Arbitrary")) {
        logDebug("dtex for arbitrary fiber, number-radius = %lu, number-angle = %lu\n",
                 static_cast<unsigned long>(values.size()), static_cast<unsigned long>(angles.size()));
        a = arbitraryProfileArea(values, angles, 100);
    }
    // One dtex is one gram per 10 km: 1 g/cm^3 is 1e6 g/m^3, and 1e4 m of length brings the factor
    // to 1e10.
    return a * rho * 1e10;
}

// Inverts dtex = factor * r^2: 4 dtex with a factor of 1e12 gives 2e-6 m. A negative dtex with a
// positive factor gives NaN, which checkFiberSizeValues refuses.
double radiusFromDtex(double dtex, double factor)
{
    return std::sqrt(dtex) / std::sqrt(factor);
}

// The two flags choose which distributions are read; the others are ignored, and so is k unless
// useDtex is set.
FiberSizeRange fiberSizeRange(double k, bool useDtex, bool coupled, const ValueDistribution& diameter,
                              const ValueDistribution& length, const ValueDistribution& dtex,
                              const CoupledDistribution& diameterLength, const CoupledDistribution& dtexLength)
{
    FiberSizeRange r;
    // The square root rises with t, so the smallest dtex gives the smallest diameter and the two
    // ends need no swap.
    const auto toDiameter = [&](double t) { return 2.0 * radiusFromDtex(t, k); };
    if (coupled) {
        // Column 0 holds the diameter or the dtex, column 1 the length. Each column is searched
        // separately, so the smallest diameter and the smallest length may come from different
        // rows.
        const CoupledDistribution& table = useDtex ? dtexLength : diameterLength;
        std::vector<double> lows;
        std::vector<double> highs;
        table.minValues(lows);
        table.maxValues(highs);
        r.minDiameter = firstColumn(lows, 0);
        r.maxDiameter = firstColumn(highs, 0);
        if (useDtex) {
            r.minDiameter = toDiameter(r.minDiameter);
            r.maxDiameter = toDiameter(r.maxDiameter);
        }
        r.minLength = firstColumn(lows, 1);
        r.maxLength = firstColumn(highs, 1);
        return r;
    }
    if (useDtex) {
        r.minDiameter = toDiameter(dtex.minValue());
        r.maxDiameter = toDiameter(dtex.maxValue());
    } else {
        r.minDiameter = diameter.minValue();
        r.maxDiameter = diameter.maxValue();
    }
    r.minLength = length.minValue();
    r.maxLength = length.maxValue();
    return r;
}

Vec3<double> randomOffsetInDisc(const Vec3<double>& direction, double radius)
{
    // The square root makes the points uniform in area: half the radius must hold a quarter of
    // them, and sqrt(u) < 0.5 holds for u < 0.25. The distance is drawn before the angle; swapping
    // the two changes the offsets a seed produces.
    const double s = std::sqrt(randomUnit()) * radius;
    const double phi = 2.0 * kPi * randomUnit();
    const V3 p = orientation::perpendicular(direction);
    // Has the length of p only when direction is a unit vector; otherwise the disc would be
    // stretched into an ellipse.
    const V3 q = cross(direction, p);
    return p * (s * std::cos(phi)) + q * (s * std::sin(phi));
}

bool profileHasCavity(const QString& type)
{
    return type == QLatin1String("Hollow") || type == QLatin1String("Cellulose");
}

// Both ends of the interval are allowed. "Cellulose" uses both numbers, and its inner fraction is
// reported first. An inner fraction of 1 passes here but leaves no wall, which
// checkMinimalFiberSize then refuses.
bool checkProfileParameters(const QString& type, double inner, double fraction, QString& errorText)
{
    if (profileHasCavity(type) && (inner < 0.0 || inner > 1.0)) {
        errorText = QStringLiteral("The inner diameter fraction must be in the interval [0,1]");
        return false;
    }
    const bool rosetta = type == QLatin1String("Rosetta");
    if ((rosetta || hasAspectRatio(type)) && (fraction < 0.0 || fraction > 1.0)) {
        errorText = rosetta ? QStringLiteral("The amplitude fraction must be in the interval [0,1]")
                            : QStringLiteral("The aspect ratio must be in the interval [0,1]");
        return false;
    }
    return true;
}

// Tests width, then length, then wall, and reports only the first failure. Diameters and lengths
// exactly at their limit pass.
bool checkMinimalFiberSize(FiberKind kind, const FiberShape& shape, const FiberSizeRange& range, const Domain& domain,
                           QString& message)
{
    const double h = domain.voxelLength();
    const double d = range.minDiameter;
    double w = d;
    if (hasAspectRatio(shape.type))
        w = std::min(d, d * shape.fraction);
    else if (shape.type == QLatin1String("Arbitrary") && !shape.values.empty())
        w = d * *std::max_element(shape.values.begin(), shape.values.end());
    // sqrt(2) * h is the diagonal of a voxel face.
    if (w < std::sqrt(2.0) * h) {
        message = isShort(kind) ? QStringLiteral("The diameter of a short fiber must be at least sqrt(2)*voxel-length.")
                                : QStringLiteral("The diameter of an infinite fiber must be at least "
                                                 "sqrt(2)*voxel-length.");
        return false;
    }
    // sqrt(3) * h is the space diagonal of a voxel. Only a circular fibre with rounded ends may be
    // shorter; other profiles are checked even when rounded.
    if (isShort(kind) && range.minLength < std::sqrt(3.0) * h
        && !(shape.type == QLatin1String("Circular") && shape.isRounded)) {
        message = QStringLiteral("The length of a short fiber must be at least sqrt(3)*voxel-length.");
        return false;
    }
    // The wall is what the cavity leaves on one side of the narrowest width: w = 5 um and an inner
    // fraction of 0.7 leave 0.75 um, too thin for voxels of 1 um.
    if (profileHasCavity(shape.type) && h > (1.0 - shape.innerDiameterFraction) * w / 2.0) {
        message = QStringLiteral("The fiber wall thickness must be at least one voxel-length.");
        return false;
    }
    return true;
}

namespace {

// One size parameter: the design's texts of a positive size, each followed by
// what was found and what is expected.
bool checkSizeValue(const QString& name, double lowest, double highest, double limit, QString& errorText)
{
    const QString expected = QStringLiteral("expected a finite length above 0 m and at most %1 m").arg(limit);
    // Returns false so that each check can report and leave in one statement.
    const auto fail = [&](const QString& text, double found) {
        // A text that already ends in a full stop continues with a new sentence, the others with a
        // colon.
        const QString lead = text.endsWith(QLatin1Char('.')) ? QStringLiteral(" Found") : QStringLiteral(": found");
        errorText = name + text + lead + QStringLiteral(" %1 m, %2.").arg(QString::number(found), expected);
        return false;
    };
    // NaN must be caught first: it would fail the test for a positive value with the wrong
    // message, and as the highest value it would pass every comparison below.
    if (std::isnan(lowest))
        return fail(QStringLiteral(" must be a number"), lowest);
    if (std::isnan(highest))
        return fail(QStringLiteral(" must be a number"), highest);
    if (!(lowest > 0.0))
        return fail(QStringLiteral(" must always be positive"), lowest);
    // Asked before the limit, since infinity also exceeds it and would be reported as merely too
    // large.
    if (std::isinf(highest))
        return fail(QStringLiteral(" cannot be infinite."), highest);
    if (highest > limit)
        return fail(QStringLiteral(" is too large for the domain"), highest);
    return true;
}

}  // namespace

bool checkFiberSizeValues(const FiberSizeRange& range, bool withLength, bool fromDtex, const Domain& domain,
                          QString& errorText)
{
    const Vec3<double> sides = domain.lengths();
    // The largest side sets the limit, so a flat domain does not lower it: a longest side of 1e-4
    // m allows 0.1 m.
    const double limit = kMaximalFiberSizeToDomain * std::max({sides[0], sides[1], sides[2]});
    const QString diameter = fromDtex ? QStringLiteral("Diameter (from DTex)") : QStringLiteral("Diameter");
    if (!checkSizeValue(diameter, range.minDiameter, range.maxDiameter, limit, errorText))
        return false;
    return !withLength || checkSizeValue(QStringLiteral("Length"), range.minLength, range.maxLength, limit, errorText);
}

// l is the widest and m the narrowest extent of the cross-section. Overlap is judged by the widest
// extent, filling by the narrowest.
bool checkMaximalFiberSize(FiberKind kind, const FiberShape& shape, const FiberSizeRange& range, const Domain& domain,
                           bool planar, int axis, QString& message)
{
    const double d = range.maxDiameter;
    double l = d;
    double m = d;
    if (hasAspectRatio(shape.type)) {
        l = std::max(d, d * shape.fraction);
        // The smaller of l and fraction * l: a diameter of 30 um and a fraction of 0.3 give l = 30
        // um and m = 9 um.
        m = l > shape.fraction * l ? shape.fraction * l : l;
    } else if (shape.type == QLatin1String("Arbitrary") && !shape.values.empty()) {
        l = d * *std::max_element(shape.values.begin(), shape.values.end());
        m = *std::min_element(shape.values.begin(), shape.values.end()) * l;
    }
    const double largest = domainLength(domain, planar, axis, true);
    const double smallest = domainLength(domain, planar, axis, false);
    if (isShort(kind)) {
        const bool bundle = kind == FiberKind::ShortBundle;
        // One periodic axis is enough, and the smallest counted side is then used whichever axis
        // it belongs to.
        const bool periodic = domain.periodic[0] || domain.periodic[1] || domain.periodic[2];
        // A fibre longer or wider than the smallest side could meet its own periodic image, as
        // with 20 um of length across 10 um.
        if (periodic && smallest < std::max(l, range.maxLength)) {
            message = bundle ? QStringLiteral("A short fiber-bundle of maximal size might overlap with itself in a "
                                              "periodic domain.")
                             : QStringLiteral("A short fiber of maximal size might overlap with itself in a periodic "
                                              "domain.");
            return false;
        }
        // Without periodicity a long fibre may stick out, so this fails only when both the
        // narrowest extent and the length exceed the largest side.
        if (!periodic && largest < std::min(m, range.maxLength)) {
            message = bundle ? QStringLiteral("A short fiber-bundle of maximal size might fill the complete domain.")
                             : QStringLiteral("A short fiber of maximal size might fill the complete domain.");
            return false;
        }
        return true;
    }
    // An infinite fibre is judged by its thickness alone; neither the length range nor periodicity
    // matters.
    if (largest < m) {
        message = QStringLiteral("An infinite fiber of maximal diameter might fill the complete domain.");
        return false;
    }
    return true;
}

}  // namespace tessaro
