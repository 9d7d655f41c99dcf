/*
 * Creates convex polyhedra from random points inside an enclosing object, which another generator
 * draws. createObject takes position and radius from that object, collects points in a cube around
 * it until their convex hull has the drawn number of vertices, and starts over with new points
 * when a face angle falls below the threshold. The enclosing generator is owned here and can be
 * replaced by setEnclosingGenerator or by reading settings; it may be null, in which case the type
 * name kept beside it serves the error message. The checks look through to its concrete type for
 * centre, orientation and sizes.
 */
#include "generators/objectgenerators/ConvexPolyhedronGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/SphereGenerator.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace tessaro {

namespace {

const QString kEnclosing = QStringLiteral("EnclosingObjectGenerator");

QString notSupported(const QString& type)
{
    return QStringLiteral("Object type ") + type + QStringLiteral(" is not supported as enclosing object.");
}

QString thresholdMessage()
{
    return QStringLiteral(
        "The threshold angle is to large for the given number of points. No appropriate triangulation was found.");
}

// Compares type names of created objects, not names of generators; prepareDomain makes the
// matching choice by generator class.
bool isSupportedObject(const QString& type)
{
    return type == QLatin1String("Sphere") || type == QLatin1String("Ellipsoid") || type == QLatin1String("Box")
           || type == QLatin1String("GeneralShortAngularFiber");
}

// Every triangle has an angle of at most 60 degrees.
constexpr double kUnreachableThreshold = 60.0;

}  // namespace

ConvexPolyhedronGenerator::ConvexPolyhedronGenerator(int variant) : m_variant(variant)
{
    setDefaults();
}

ConvexPolyhedronGenerator::~ConvexPolyhedronGenerator() = default;

void ConvexPolyhedronGenerator::setDefaults()
{
    // The variant is handed down so that the enclosing generator treats its centre record by the
    // same rule as this one.
    m_enclosing = std::make_unique<SphereGenerator>(m_variant);
    m_enclosingType = m_enclosing->name();
    numberOfPoints.setConstant(20);
    thresholdAngle = 0.0;
}

void ConvexPolyhedronGenerator::setEnclosingGenerator(std::unique_ptr<TADGenerator> g)
{
    m_enclosing = std::move(g);
    // Without a generator the stored name becomes empty as well, so no stale type is reported.
    m_enclosingType = m_enclosing ? m_enclosing->name() : QString();
}

QString ConvexPolyhedronGenerator::name() const
{
    return QStringLiteral("ConvexPolyhedronGenerator");
}

QString ConvexPolyhedronGenerator::enclosingName() const
{
    // Falls back to the type text from the settings, so an enclosing type that could not be
    // created can still be named.
    return m_enclosing ? m_enclosing->name() : m_enclosingType;
}

// Returns a supported enclosing object, or null with errorText filled. createObject and
// placeObject both rely on it, so they fail with the same messages.
std::unique_ptr<BaseTAD> ConvexPolyhedronGenerator::drawEnclosingObject(const Domain& domain)
{
    if (!m_enclosing) {
        errorText = notSupported(m_enclosingType);
        return nullptr;
    }
    std::unique_ptr<BaseTAD> e = m_enclosing->createObject(domain);
    if (!e) {
        errorText = QStringLiteral("Can not create enclosing object of a convex polyhedron: ") + m_enclosing->errorText;
        return nullptr;
    }
    if (!isSupportedObject(e->typeName())) {
        errorText = notSupported(e->typeName());
        return nullptr;
    }
    return e;
}

std::unique_ptr<BaseTAD> ConvexPolyhedronGenerator::createObject(const Domain& domain)
{
    std::unique_ptr<BaseTAD> e = drawEnclosingObject(domain);
    if (!e)
        return nullptr;
    const double R = e->radius();
    const Vec3<double> p = e->position();
    // Written as a negation so that a NaN radius is refused along with 0 and negative values.
    if (!(R > 0.0)) {
        errorText = QStringLiteral("The enclosing object of a convex polyhedron must have a positive size.");
        return nullptr;
    }
    CenterDistribution box;
    box.mode = CenterDistribution::InBox;
    // The cube has side 2R about the enclosing object's position. Points outside the object itself
    // are dropped later by contains, so a flat object rejects many of them.
    box.setBox(p.x - R, p.x + R, p.y - R, p.y + R, p.z - R, p.z + R);
    // The box draw needs a bound domain, though it does not use it.
    box.setDomain(&domain, 0.0);
    // Four points are the fewest that span a solid. prepareDomain refuses smaller minima; the
    // limit here also covers calls made without it.
    const int k = std::max(numberOfPoints.draw(), 4);
    // Gives up at once, since running through the attempts could not meet such a threshold.
    if (thresholdAngle >= kUnreachableThreshold) {
        errorText = thresholdMessage();
        return nullptr;
    }
    // The setting is in degrees and is converted to radians for the comparison with the face
    // angle: 45 becomes about 0.785.
    const double theta = thresholdAngle * std::numbers::pi / 180.0;
    // Limits how many points the hull is computed for, because that work is repeated with each new
    // point: k = 20 allows 500.
    const std::size_t maxKept = std::size_t(20) * std::size_t(k) + 100;

    // Each attempt starts with no points and a fresh draw counter, but keeps the same enclosing
    // object and number of vertices.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        std::vector<Vec3<double>> kept;
        std::vector<Vec3<double>> hull;
        int draws = 0;
        while (hull.size() < std::size_t(k)) {
            // Two limits end the search: too many draws, when few points fall inside, and too many
            // kept points, when the hull does not reach k vertices. Either one ends the whole
            // method, not just this attempt.
            if (draws == MaxPointDraws || kept.size() >= maxKept) {
                errorText = QStringLiteral("The points of a convex polyhedron could not be drawn: its enclosing "
                                           "object is too flat or too small.");
                return nullptr;
            }
            ++draws;
            const Vec3<double> q = box.draw();
            if (!e->contains(q))
                continue;
            // Stored relative to the enclosing position, because the polyhedron is built from its
            // centre and vertices around it.
            kept.push_back({q.x - p.x, q.y - p.y, q.z - p.z});
            // The hull changes only with a new point.
            if (kept.size() >= std::size_t(k))
                hull = ConvexPolyhedronTAD::hullVertices(kept);
        }
        // The hull has exactly k vertices: it is first computed with k points, and one more point
        // can raise its vertex count by at most one. Points inside the hull are left out.
        auto polyhedron = std::make_unique<ConvexPolyhedronTAD>(p, hull);
        double minAngle = 0.0;
        polyhedron->minFaceAngle(minAngle);
        // A polyhedron with too sharp a face angle is discarded and a new set of points is tried.
        // At the default threshold of 0 this test turns away no polyhedron.
        if (theta > minAngle)
            continue;
        return polyhedron;
    }
    errorText = thresholdMessage();
    return nullptr;
}

// Gives the polyhedron a new centre and keeps its shape. The type test comes first here, so an
// object of another kind uses up no draws.
bool ConvexPolyhedronGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* polyhedron = dynamic_cast<ConvexPolyhedronTAD*>(&object);
    if (!polyhedron)
        return false;
    // A complete enclosing object is drawn although only its position is used, so the new centre
    // follows the enclosing generator's own rules.
    std::unique_ptr<BaseTAD> e = drawEnclosingObject(domain);
    if (!e)
        return false;
    polyhedron->setCenter(e->position());
    return true;
}

bool ConvexPolyhedronGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, kEnclosing, [&] {
        // Recorded before the generator is created, so that the name is still known if creation
        // yields null.
        m_enclosingType = map.getString(keys::Type);
        m_enclosing = TADGenerator::create(map, release, m_variant);
    });
    generator::inBlock(map, keys::NumberOfRandomPointsDistribution, [&] { numberOfPoints.read(map); });
    // Maps before Release2012R2 are not asked for a threshold; 0 leaves the face angles
    // unrestricted.
    thresholdAngle = release >= Release2012R2 ? map.getDouble(keys::ThresholdAngle) : 0.0;
    return true;
}

bool ConvexPolyhedronGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    map.put(keys::ThresholdAngle, thresholdAngle);
    // With no enclosing generator the block is left out; calling through the null pointer would
    // crash.
    if (m_enclosing)
        generator::inBlock(map, kEnclosing, [&] { m_enclosing->writeToMap(map); });
    generator::inBlock(map, keys::NumberOfRandomPointsDistribution, [&] { numberOfPoints.write(map); });
    return true;
}

// Accepts everything at this stage; the orientation of the enclosing generator is checked in
// prepareDomain.
bool ConvexPolyhedronGenerator::checkDistributions()
{
    return true;
}

bool ConvexPolyhedronGenerator::prepareDomain(const Domain& domain)
{
    CenterDistribution center;
    OrientationDistribution orientation;
    // Copies the records to check out of the concrete generator. A sphere has no orientation, so
    // the default-constructed one is checked in its place. Any other class, or no generator, is
    // refused; supporting a new one needs a branch here, in both size checks and in
    // isSupportedObject.
    if (auto* s = dynamic_cast<SphereGenerator*>(m_enclosing.get())) {
        center = s->centerDistribution();
    } else if (auto* el = dynamic_cast<EllipsoidGenerator*>(m_enclosing.get())) {
        center = el->centerDistribution();
        orientation = el->orientationDistribution();
    } else if (auto* b = dynamic_cast<BoxGenerator*>(m_enclosing.get())) {
        center = b->centerDistribution();
        orientation = b->orientationDistribution();
    } else if (auto* py = dynamic_cast<PyramidGenerator*>(m_enclosing.get())) {
        center = py->centerDistribution();
        orientation = py->orientationDistribution();
    } else {
        errorText = notSupported(enclosingName());
        return false;
    }
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    // Tests the smallest count that can be drawn, not the mean: a range from 3 to 30 fails, one
    // from 4 to 30 passes.
    if (numberOfPoints.minValue() <= 3) {
        errorText = QStringLiteral("The number of points of a convex polyhedron must be at least 4.");
        return false;
    }
    if (thresholdAngle < 0.0) {
        errorText = QStringLiteral("The threshold angle must be larger than 0.");
        return false;
    }
    if (thresholdAngle >= kUnreachableThreshold) {
        errorText = QStringLiteral("The threshold angle must be smaller than 60 degrees: no triangle has a "
                                   "larger smallest angle.");
        return false;
    }
    return numberOfPoints.check(QStringLiteral("NumberOfRandomPoints"), errorText);
}

bool ConvexPolyhedronGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    // Stays 0 when the enclosing generator matches none of the classes below, which then fails the
    // comparison with the minimal size.
    double s = 0.0;
    if (auto* sp = dynamic_cast<SphereGenerator*>(m_enclosing.get())) {
        s = sp->diameterDistribution().minValue();
    } else if (auto* el = dynamic_cast<EllipsoidGenerator*>(m_enclosing.get())) {
        const std::array<double, 3> v = el->minimalSizes();
        s = *std::min_element(v.begin(), v.end());
    } else if (auto* b = dynamic_cast<BoxGenerator*>(m_enclosing.get())) {
        const std::array<double, 3> v = b->minimalSizes();
        s = *std::min_element(v.begin(), v.end());
    } else if (auto* py = dynamic_cast<PyramidGenerator*>(m_enclosing.get())) {
        // A pyramid has one diameter and one length, so the smaller of their two minima counts.
        s = std::min(py->diameterDistribution().minValue(), py->lengthDistribution().minValue());
    }
    if (s < generator::minimalSize(domain)) {
        message = QStringLiteral(
            "The minimal length of the enclosing object of a convex polyhedron must be at least sqrt(3)*voxel-length.");
        return false;
    }
    return true;
}

// Judges the enclosing object in place of the polyhedron, which lies within it because its
// vertices are points inside a convex body. The largest and smallest extents go to the shared
// test.
bool ConvexPolyhedronGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    double d = 0.0;
    double e = 0.0;
    if (auto* sp = dynamic_cast<SphereGenerator*>(m_enclosing.get())) {
        // A sphere has the same extent in every direction, so one value serves as both largest and
        // smallest.
        d = e = sp->diameterDistribution().maxValue();
    } else if (auto* el = dynamic_cast<EllipsoidGenerator*>(m_enclosing.get())) {
        const std::array<double, 3> v = el->maximalSizes();
        d = *std::max_element(v.begin(), v.end());
        e = *std::min_element(v.begin(), v.end());
    } else if (auto* b = dynamic_cast<BoxGenerator*>(m_enclosing.get())) {
        const std::array<double, 3> v = b->maximalSizes();
        d = *std::max_element(v.begin(), v.end());
        e = *std::min_element(v.begin(), v.end());
    } else if (auto* py = dynamic_cast<PyramidGenerator*>(m_enclosing.get())) {
        const double a = py->diameterDistribution().maxValue();
        const double h = py->lengthDistribution().maxValue();
        // Which of the two is larger is not fixed: diameter 2 and length 5 give d = 5 and e = 2,
        // and swapped values give the same pair.
        d = std::max(a, h);
        e = std::min(a, h);
    }
    return generator::checkMaximalDimensions(
        domain, planar, axis, d, e,
        QStringLiteral("A convex polyhedron of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("A convex polyhedron of maximal size might fill the complete domain."), message);
}

bool ConvexPolyhedronGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
