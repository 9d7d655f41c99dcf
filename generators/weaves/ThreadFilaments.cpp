// The filament layout of a thread type: where each filament of a thread lies
// in its cross-section, how it twists and oscillates along the thread, and
// the straight fibre segments it is made of.
#include "generators/weaves/ThreadType.h"

#include "generators/weaves/BundleRows.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The polar position of an offset (lateral a, vertical b) in radius factors
// of the free sizes sa = W - d and sb = H - d; the angle is measured from the
// vertical, so that sin gives the lateral and cos the vertical part. Below
// the centre the angle is pi - asin, not asin + pi: the latter would mirror
// the lower filaments sideways onto the places of others.
void polarOffset(double a, double b, double sa, double sb, double& radius, double& angle)
{
    const double ra = sa != 0.0 ? a / sa : 0.0;
    const double rb = sb != 0.0 ? b / sb : 0.0;
    radius = sa != 0.0 ? std::sqrt(ra * ra + rb * rb) : 0.0;
    // Rounding can push the quotient just past 1, where asin would return NaN. For sa = sb = 0.4,
    // a = 0 and b = -0.1 the radius is 0.25 and the angle becomes pi, which leads back to -0.1.
    angle = radius != 0.0 ? std::asin(std::clamp(a / (radius * sa), -1.0, 1.0)) : 0.0;
    if (b < 0.0)
        angle = std::numbers::pi - angle;
}

}  // namespace

std::unique_ptr<GeneralFiberTAD> ThreadType::createFilamentFiber(bool alongY) const
{
    QString profile = QStringLiteral("Circular");
    // A circular thread is elliptical here too, because placeSegment can widen and flatten its
    // cross-section. The choice has to match the profile class created in addSegmentTo.
    if (type == QLatin1String("Circular") || type == QLatin1String("Elliptical"))
        profile = QStringLiteral("Elliptical");
    else if (type == QLatin1String("Rectangular"))
        profile = QStringLiteral("Rectangular");
    // Cut planes at both ends, so that periodic copies join without a gap.
    auto fibre = std::make_unique<GeneralFiberTAD>(CuttingPlane, CuttingPlane, profile);
    // Starting values along the thread axis; alignFiberEnds later gives both planes one common
    // normal.
    if (alongY) {
        fibre->setCuttingPlane1(Vec3<double>(0.0, -1.0, 0.0));
        fibre->setCuttingPlane2(Vec3<double>(0.0, 1.0, 0.0));
    } else {
        fibre->setCuttingPlane1(Vec3<double>(-1.0, 0.0, 0.0));
        fibre->setCuttingPlane2(Vec3<double>(1.0, 0.0, 0.0));
    }
    return fibre;
}

double ThreadType::layFrequency(double period, int lay, QString& messages) const
{
    const double length = lay == 0 ? layLength1 : layLength2;
    const bool right = lay == 0 ? layDirection1 : layDirection2;
    double f = length > 0.0 ? 1.0 / length : 0.0;
    if (!right)
        f = -f;
    double q = 1.0;
    // The twist must be a multiple of q for the thread to continue into its periodic copy. Loose
    // filaments need whole turns per period; a rope already fits after a fraction of a turn, when
    // its filaments have changed places.
    if (type == QLatin1String("Multifil") || type == QLatin1String("Bundle"))
        q = period != 0.0 ? 1.0 / period : 0.0;
    else if (type == QLatin1String("Rope"))
        q = ropeLayQuantum(ropeType, period, lay);
    double result = 0.0;
    // ropeLayQuantum gives 0 for an unknown rope and infinity for a zero period; both leave the
    // result at zero twist.
    if (q != 0.0 && std::isfinite(q)) {
        const double n = f / q;
        // Rounds half away from zero, so both lay directions behave alike. For a right lay of
        // 0.003 m and a period of 0.01 m, f is 333.3: a Multifil has q = 100 and gets 300, while a
        // 1x3 rope has q = 33.3 and keeps its ten steps.
        result = std::trunc(n >= 0.0 ? n + 0.5 : n - 0.5) * q;
    }
    if (f != 0.0 && std::fabs((result - f) / f) > 0.01) {
        messages += QStringLiteral("Length of lay is changed from ") + QString::number(1.0 / f, 'g', 6) +
                    QStringLiteral(" m to ") + QString::number(1.0 / result, 'g', 6) + QStringLiteral(" m.\n");
    }
    return result;
}

void ThreadType::prepareFilament(int filament, double period, double voxelLength, int arrangement,
                                 QString& messages)
{
    layFrequency1 = layFrequency(period, 0, messages);
    layFrequency2 = layFrequency(period, 1, messages);
    secondaryAngle = 0.0;
    secondaryRadius = 0.0;
    if (type == QLatin1String("Multifil")) {
        const double u1 = randomUnit();
        const double u2 = randomUnit();
        const double u3 = randomUnit();
        // With a period of 0.01 m and u1 = 0.5 this is 2 * 100 per metre, so two full waves fit
        // into the period.
        oscillationFrequency = std::ceil(3.0 * u1) * (period != 0.0 ? std::trunc(1.0 / period) : 0.0);
        oscillationPhase = kTwoPi * u2;
        oscillationAmplitude = u3 * filamentOscillation;
        // Arrangement 0 places all filaments of the thread at once and later calls only look up
        // their entry, so 0 has to come first. An index past the end of the lists puts the
        // filament at the centre.
        if (arrangement == 0)
            arrangeRandomFilaments(voxelLength);
        const std::size_t j = static_cast<std::size_t>(std::max(arrangement, 0));
        primaryRadius = j < filamentRadii.size() ? filamentRadii[j] : 0.0;
        primaryAngle = j < filamentAngles.size() ? filamentAngles[j] : 0.0;
    } else if (type == QLatin1String("Bundle")) {
        bundleFilamentPosition(primaryRadius, primaryAngle, filament);
    } else if (type == QLatin1String("Rope")) {
        logDebug("Generate a rope Thread.\n");
        oscillationFrequency = 0.0;
        oscillationPhase = 0.0;
        const int s = ropeStrandIndex(ropeType, filament);
        const int k = ropeFilamentInStrand(ropeType, filament);
        primaryRadius = ropeStrandRadius(ropeType, filamentDiameter, s);
        primaryAngle = ropeStrandAngle(ropeType, s);
        secondaryRadius = ropeFilamentRadius(ropeType, filamentDiameter, k);
        secondaryAngle = ropeFilamentAngle(ropeType, k);
    } else {
        // A monofilament is the thread itself, so every offset must vanish. This also discards the
        // lay frequencies computed above.
        oscillationFrequency = oscillationAmplitude = oscillationPhase = 0.0;
        primaryAngle = primaryRadius = 0.0;
        layFrequency1 = layFrequency2 = 0.0;
    }
}

void ThreadType::arrangeRandomFilaments(double c)
{
    const double W = width;
    const double H = height;
    const double d = filamentDiameter;
    filamentRadii.clear();
    filamentAngles.clear();
    // The negated comparisons also catch NaN sizes. The lists are already empty here, so
    // prepareFilament falls back to the centre.
    if (!(c > 0.0) || !(W > 0.0) || !(H > 0.0) || filamentNumber <= 0)
        return;
    // The cross-section as a one-voxel slice, inverted: solid outside it.
    FiniteFiberTAD section(Vec3<double>(c / 2.0, 0.0, 0.0), Vec3<double>(1.0, 0.0, 0.0), c, Flat, Flat,
                           std::make_unique<EllipticalFiberProfile>(W / 2.0, H / 2.0, Vec3<double>(0.0, 1.0, 0.0)));
    const int ny = static_cast<int>(std::ceil(W / c)) + 5;
    const int nz = static_cast<int>(std::ceil(H / c)) + 5;
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), 1, ny, nz, c, {true, true, true});
    VG obstacle;
    obstacle.resize(1, ny, nz);
    {
        Voxelizer voxelizer(&obstacle, nullptr, &domain, std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
        voxelizer.setOverlapCheck(0);
        voxelizer.addToVG(&section, 2, 1);
    }
    VGOperations(true).invert(&obstacle);

    // Each filament is a disc one voxel thick. Only its centre is tested against the ellipse, so
    // discs may first overlap or reach over the outline; removeOverlap then works on them with the
    // inverted slice as obstacle.
    std::vector<std::unique_ptr<BaseTAD>> pieces;
    for (int i = 0; i < filamentNumber; ++i) {
        double y = 0.0;
        double z = 0.0;
        // Rejection sampling in the bounding box; the ellipse covers π/4 of it.
        do {
            y = randomUniform(-W / 2.0, W / 2.0);
            z = randomUniform(-H / 2.0, H / 2.0);
        } while (!section.contains(Vec3<double>(c / 2.0, y, z)));
        pieces.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>(c / 2.0, y, z), Vec3<double>(1.0, 0.0, 0.0),
                                                          c, Flat, Flat,
                                                          std::make_unique<CircularFiberProfile>(d / 2.0)));
    }
    TadGeometry geometry(domain, std::vector<int>(pieces.size(), 1), pieces);
    QString errorText;
    QString message;
    double remaining = 0.0;
    geometry.removeOverlap(randomInt(1, 1000), 1000, 25, 0.0, 1e9, true, 4, 10, {false, true, true}, false, 0,
                           false, 0.0, true, &obstacle, false, false, 0.0, errorText, message, remaining);
    // Stored as factors of the free sizes, not as lengths, so that placeSegment can apply the same
    // arrangement to a widened and flattened cross-section.
    for (const auto& piece : geometry.getObjects()) {
        const Vec3<double> p = piece->position();
        double r = 0.0;
        double angle = 0.0;
        polarOffset(p.y, p.z, W - d, H - d, r, angle);
        filamentRadii.push_back(r);
        filamentAngles.push_back(angle);
    }
}

void ThreadType::bundleFilamentPosition(double& radius, double& angle, int filament) const
{
    const double W = width;
    const double H = height;
    const double d = filamentDiameter;
    const int q = weavedetail::bundleWidthCount(W, d);
    const int R = bundleRowCount();
    std::vector<int> rows;
    int used = 0;
    // Row 0 is the middle row with q filaments, each further pair of rows holds one fewer, and the
    // last row takes the rest: q = 5, three rows and 12 filaments give 5, 4 and 3.
    for (int k = 0; k + 1 < R; ++k) {
        rows.push_back(q - static_cast<int>((k + 1.1) * 0.5));
        used += rows.back();
    }
    if (R > 0)
        rows.push_back(filamentNumber - used);
    // Rows sit in each other's gaps, so their distance is the height of an equilateral triangle of
    // side d. An even number of rows has none at mid-height and is moved up by half a distance:
    // two rows lie at m/2 and -m/2.
    const double m = std::sqrt(0.75) * d;
    const double g = (R % 2 == 0 && R != 0) ? m / 2.0 : 0.0;
    double x = 0.0;
    double z = 0.0;
    int before = 0;
    for (int k = 0; k < int(rows.size()); ++k) {
        const int nk = rows[std::size_t(k)];
        // Filaments are numbered row by row. With rows of 5, 4 and 3, filament 6 is found in row 1
        // with a = 1; a number beyond the last row keeps x and z at zero.
        if (filament >= before + nk) {
            before += nk;
            continue;
        }
        const int a = filament - before;
        const int n0 = rows[0];
        if (nk != 1 && n0 > 1) {
            x = (double(a) / (n0 - 1) - 0.5) * (W - d);
            if (k >= 1) {
                // Centres the shorter row. If its count differs from the reference row's by an
                // even number, its filaments would then line up with that row instead of filling
                // its gaps, hence the extra half diameter: for W = 5d, a row of 3 next to one of 5
                // lies at -0.5d, 0.5d and 1.5d.
                x += (n0 - nk) * d / 2.0;
                const int reference = rows[std::size_t(k % 2 == 1 ? k - 1 : k - 2)];
                if ((nk - reference) % 2 == 0)
                    x += d / 2.0;
            }
        }
        if (k == 0)
            z = g;
        else if (k % 2 == 1)
            z = g - ((k + 1) / 2) * m;
        else
            z = g + (k / 2) * m;
        break;
    }
    polarOffset(x, z, W - d, H - d, radius, angle);
}

void ThreadType::placeSegment(const Vec3<double>& start, const Vec3<double>& end, int axis, int lateralAxis,
                              double broadening, double relativeStart, double relativeEnd)
{
    const double W = width;
    const double d = filamentDiameter;
    // The factor is 1 at relative position 0.5 and 1 + broadening at 0 and 1. Multiplying the
    // width and dividing the height by it keeps their product; broadening 0.2 at position 0.25
    // gives 1.1.
    const double gs = std::fabs(2.0 * relativeStart - 1.0) * broadening + 1.0;
    const double ge = std::fabs(2.0 * relativeEnd - 1.0) * broadening + 1.0;
    startWidth = W * gs;
    endWidth = W * ge;
    startHeight = height / gs;
    endHeight = height / ge;
    // A one-strand rope has its strand at the centre and its filaments in the secondary values, so
    // lay 1 has to turn those.
    const bool oneStrand = ropeType.startsWith(QLatin1String("1x")) && ropeFilamentCount(ropeType) > 0;
    const double secondFrequency = oneStrand ? layFrequency1 : layFrequency2;
    const auto offset = [&](const Vec3<double>& p, double w, double h) {
        // The phases follow the coordinate along the thread, not the segment, so segments sharing
        // a point, with equal broadening and relative position there, get the same offset and join
        // without a step.
        const double s = p[axis];
        const double G = kTwoPi * layFrequency1 * s + primaryAngle;
        const double E = kTwoPi * secondFrequency * s + secondaryAngle;
        const double O = kTwoPi * oscillationFrequency * s + oscillationPhase;
        Vec3<double> q = p;
        if (type == QLatin1String("Rope")) {
            q[lateralAxis] += (std::sin(G) * primaryRadius + std::sin(E) * secondaryRadius) * (w - d);
            q.z += (std::cos(G) * primaryRadius + std::cos(E) * secondaryRadius) * (h - d);
        } else {
            // The radius is a factor of the free width, but the oscillation amplitude is a length
            // and therefore scales with w / W.
            q[lateralAxis] += std::sin(G) * (w - d) * primaryRadius +
                              (W != 0.0 ? std::sin(O) * oscillationAmplitude * w / W : 0.0);
            q.z += std::cos(G) * (h - d) * primaryRadius;
        }
        return q;
    };
    segmentStart = offset(start, startWidth, startHeight);
    segmentEnd = offset(end, endWidth, endHeight);
    // The member of the same name hides the free function here, hence the namespace.
    segmentNormal = tessaro::segmentNormal(segmentStart, segmentEnd);
}

void ThreadType::addSegmentTo(GeneralFiberTAD& fibre) const
{
    std::unique_ptr<FiberProfile> profile;
    // The ellipse takes half axes, the rectangle full side lengths. Filaments of the other types
    // stay round and keep their diameter under broadening.
    if (type == QLatin1String("Circular") || type == QLatin1String("Elliptical"))
        profile = std::make_unique<EllipticalFiberProfile>(startWidth / 2.0, startHeight / 2.0, endWidth / 2.0,
                                                           endHeight / 2.0, segmentNormal, segmentNormal);
    else if (type == QLatin1String("Rectangular"))
        profile = std::make_unique<RectangularFiberProfile>(startWidth, startHeight, endWidth, endHeight,
                                                            segmentNormal, segmentNormal);
    else
        profile = std::make_unique<CircularFiberProfile>(filamentDiameter / 2.0);
    fibre.addSegment(segmentStart, segmentEnd, std::move(profile));
}

void ThreadType::alignFiberEnds(GeneralFiberTAD& fibre, bool& aligned) const
{
    Vec3<double> n(0.0, 0.0, 0.0);
    const int count = fibre.numberOfSegments();
    if (count > 0) {
        // The normalised sum lies midway between the first and last direction, so one normal can
        // serve both ends. Opposite directions or a fibre without segments leave a zero normal,
        // reported as not aligned.
        const Vec3<double> a = fibre.segment(0).direction();
        const Vec3<double> b = fibre.segment(count - 1).direction();
        n = Vec3<double>(a.x + b.x, a.y + b.y, a.z + b.z);
        const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = l != 0.0 ? Vec3<double>(n.x / l, n.y / l, n.z / l) : Vec3<double>(0.0, 0.0, 0.0);
    }
    aligned = true;
    // Within about 0.8 degrees of the x or y axis the normal becomes the exact positive axis, also
    // for a thread running backwards.
    if (std::fabs(std::fabs(n.x) - 1.0) <= 1e-4)
        n = Vec3<double>(1.0, 0.0, 0.0);
    else if (std::fabs(std::fabs(n.y) - 1.0) <= 1e-4)
        n = Vec3<double>(0.0, 1.0, 0.0);
    else
        aligned = false;
    fibre.setCuttingPlane1(n);
    fibre.setCuttingPlane2(n);
}

}  // namespace tessaro
