// Surfaces, VRML blocks and beam records of the finite and polyline fibres.

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/fibres/FibreSurface.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/PolygonVrml.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>

namespace tessaro {

using namespace vecops;

namespace {

// Goes through the object's own triangulate, so whatever surface that builds is what gets written;
// if it adds no polygons, the writer receives an empty list.
bool writeMesh(const BaseTAD& object, std::FILE* file, double r, double g, double b, unsigned resolution, double s)
{
    PolygonList list;
    object.triangulate(list, resolution);
    return writePolygonsVrml(file, r, g, b, list, s);
}

// The normal points out of the fibre, hence the minus sign at the start. Every end type except
// CuttingPlane gets a plane square to the axis.
V3 startPlaneOf(const FiniteFiberTAD& f)
{
    return f.endType1() == CuttingPlane ? f.getCuttingPlane1() : -f.direction();
}

V3 endPlaneOf(const FiniteFiberTAD& f)
{
    return f.endType2() == CuttingPlane ? f.getCuttingPlane2() : f.direction();
}

}  // namespace

// --- straight finite fibres ---

bool FiniteFiberTAD::canTriangulate(QString& reason) const
{
    // The text is set before the check, so it means something only when the result is false.
    reason = QStringLiteral("Fiber-profile not supported.");
    return m_profile->canTriangulate();
}

void FiniteFiberTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    if (!m_profile->canTriangulate())
        return;
    const bool oriented = m_profile->hasOrientation();
    const V3 u = oriented ? m_profile->perpendicular1() : perpendicularUnitVector(m_axis);
    // Without orientation both ends must share one reference direction, so that equally numbered
    // points of the two rings face each other and the wall between them is not twisted.
    const V3 v = oriented ? m_profile->perpendicular2() : u;
    const int count = static_cast<int>(resolution);
    Ring S, Si, E, Ei;
    m_profile->boundaryPoints(0, m_point1, u, m_axis, startPlaneOf(*this), count, S, Si);
    m_profile->boundaryPoints(1, m_point2, v, m_axis, endPlaneOf(*this), count, E, Ei);
    const double R = m_profile->meanRadius();
    addStartCap(m_endType1, m_point1, m_axis, R, S, Si, list);
    addEndCap(m_endType2, m_point2, m_axis, R, E, Ei, list);
    connectRings(S, E, list, true);
    connectRings(Si, Ei, list, false);
}

bool FiniteFiberTAD::canWriteVrml() const
{
    return true;
}

bool FiniteFiberTAD::writeVrml(std::FILE* file, double r, double g, double b, unsigned resolution, double s) const
{
    const QString type = m_profile->typeName();
    // The compact nodes below carry a single cross-section along the whole length, so a tapered
    // profile has to go out as a mesh, as do the two named types.
    if (m_profile->isTapered() != 0 || type == QLatin1String("Hollow") || type == QLatin1String("Cellulose"))
        return writeMesh(*this, file, r, g, b, resolution, s);

    const V3& a = m_axis;
    const double alpha = safeAcos(a.y);
    // The fibre is described along the local y axis and then turned onto a. The turning axis is y
    // × a: for a = (1,0,0), alpha is 90 degrees and k is (0,0,-1).
    const V3 k = a == V3(0, 1, 0) ? V3(0, 1, 0) : normalized(V3(a.z, 0, -a.x));
    double tau = 0.0;
    if (m_profile->hasOrientation()) {
        // (1,0,0) turned about k by alpha (Rodrigues).
        const V3 x(1, 0, 0);
        const double c = std::cos(alpha), sn = std::sin(alpha);
        // This is where the local x axis lands after the first rotation; tau is the turn about the
        // fibre that still separates it from the profile's perpendicular.
        const V3 xr = x * c + cross(k, x) * sn + k * (dot(k, x) * (1 - c));
        const V3 u = m_profile->perpendicular1();
        const V3 w = normalized(cross(xr, u));
        tau = safeAcos(dot(xr, u));
        // The arc cosine has no sign, so the cross product supplies it: for a = y, xr = x and u =
        // z, the product is -y and tau becomes -pi/2.
        if (dot(w, a) < 0)
            tau = -tau;
    }
    std::fprintf(file, "Transform {\n");
    // The shapes below are centred on the local origin, so the fibre's centre is the translation.
    // The factor s applies to positions and lengths, not to directions or angles.
    std::fprintf(file, "  translation %le %le %le\n", s * m_center.x, s * m_center.y, s * m_center.z);
    std::fprintf(file, "  rotation %le %le %le %le\n", k.x, k.y, k.z, alpha);
    std::fprintf(file, "  children [\n");
    std::fprintf(file, "    Transform {\n");
    // As the inner transform this acts first, while the fibre still lies along y, so it turns the
    // section about the fibre's own axis.
    std::fprintf(file, "      rotation %le %le %le %le\n", 0.0, 1.0, 0.0, tau);
    if (type == QLatin1String("Circular") || type == QLatin1String("Elliptical")) {
        double A = 0, B = 0;
        if (const auto* circle = dynamic_cast<const CircularFiberProfile*>(m_profile.get())) {
            A = B = circle->radius1();
        } else {
            // The cast relies on the type name: a profile called "Elliptical" must be an
            // EllipticalFiberProfile. The start sizes hold for the whole fibre because tapered
            // profiles have already left.
            const auto& ellipse = static_cast<const EllipticalFiberProfile&>(*m_profile);
            A = ellipse.startSizes()[0];
            B = ellipse.startSizes()[1];
        }
        // A VRML cylinder is round, so the ellipse comes from squeezing z: A = 4 and B = 2 give
        // radius 4 and factor 0.5, thus a half-width of 2 along z. A circle gets factor 1.
        std::fprintf(file, "      scale %le %le %le\n", 1.0, 1.0, B / A);
        std::fprintf(file, "      children [\n");
        std::fprintf(file, "        Shape {\n");
        std::fprintf(file, "          geometry Cylinder {\n");
        std::fprintf(file, "            radius %le\n", A * s);
        std::fprintf(file, "            height %le\n", s * m_length);
        std::fprintf(file, "          }\n");
        std::fprintf(file, "          appearance Appearance {\n");
        std::fprintf(file, "            material Material { diffuseColor %le %le %le }\n", r, g, b);
    } else {
        Ring O, I;
        // The outline is taken at the origin in the plane y = 0 with x as reference, so its x and
        // z can serve directly as the 2D cross-section.
        m_profile->boundaryPoints(0, V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, -1, 0),
                                  static_cast<int>(resolution), O, I);
        std::fprintf(file, "      children [\n");
        std::fprintf(file, "        Shape{\n");
        std::fprintf(file, "          appearance Appearance {\n");
        std::fprintf(file, "            material Material { diffuseColor %le %le %le }\n", r, g, b);
        std::fprintf(file, "          }\n");
        std::fprintf(file, "          geometry Extrusion {\n");
        std::fprintf(file, "            crossSection [\n");
        for (const Ring* ring : {&O, &I}) {
            if (ring->empty())
                continue;
            for (const V3& p : *ring)
                std::fprintf(file, "              %le %le,\n", s * p.x, s * p.z);
            // The first point is repeated because an Extrusion closes its outline only when the
            // last point equals the first. Empty rings are skipped above, which keeps front()
            // valid.
            std::fprintf(file, "              %le %le,\n", s * ring->front().x, s * ring->front().z);
        }
        std::fprintf(file, "            ]\n");
        // The spine is centred like the cylinder: length 10 with s = 0.1 runs from -0.5 to 0.5.
        std::fprintf(file, "            spine [ %le %le %le,\n", 0.0, -s * m_length / 2, 0.0);
        std::fprintf(file, "                    %le %le %le \n", 0.0, s * m_length / 2, 0.0);
        std::fprintf(file, "            ]\n");
    }
    // Both branches must arrive here with exactly one node open inside the Shape, the Appearance
    // or the Extrusion, since these closing brackets serve both.
    std::fprintf(file, "          }\n        }\n      ]\n    }\n  ]\n}\n\n");
    // Single prints are not checked; flushing first brings out buffered write failures, and the
    // error flag also keeps those of earlier writes. The file stays open for the caller.
    return std::fflush(file) == 0 && !std::ferror(file);
}

bool FiniteFiberTAD::canWriteBeam() const
{
    return m_profile->canWriteBeam();
}

bool FiniteFiberTAD::writeBeam(unsigned fibreNumber, std::uint32_t& nextNode, std::FILE* file,
                               const QString& materialName) const
{
    return writeBeamRecords(fibreNumber, nextNode, file, materialName, {m_point1, m_point2},
                            m_profile->beamSectionType(), m_profile->beamSectionData());
}

// --- polyline fibres ---

bool FiberChainTAD::canTriangulate(QString& reason) const
{
    reason = QStringLiteral("Fiber-profile not supported.");
    return m_profile->canTriangulate();
}

bool GeneralFiberTAD::canTriangulate(QString& reason) const
{
    if (!m_profile->canTriangulate()) {
        reason = QStringLiteral("Fiber-profile is not supported.");
        return false;
    }
    // The chain surface uses one ring for both sides of a joint, so neighbouring profiles have to
    // match there. Three segments give the pairs 0-1 and 1-2; a single segment has nothing to
    // compare.
    for (int i = 0; i + 1 < numberOfSegments(); ++i) {
        if (!segment(i).profile().isContinuousWith(segment(i + 1).profile())) {
            reason = QStringLiteral("Fiber with discontinous profile is not supported.");
            return false;
        }
    }
    return true;
}

// Builds one continuous skin by walking the segments and reusing each end ring as the next start
// ring, so a joint adds no inner wall and no gap.
void FiberChainTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    if (!m_profile->canTriangulate() || objects.empty())
        return;
    const bool oriented = m_profile->hasOrientation();
    const int count = static_cast<int>(resolution);
    const FiniteFiberTAD& first = segment(0);
    const V3 d0 = first.direction();
    V3 u = oriented ? first.profile().perpendicular1() : perpendicularUnitVector(d0);
    Ring S, Si;
    first.profile().boundaryPoints(0, first.getStartPoint(), u, d0, startPlaneOf(first), count, S, Si);
    const int n = numberOfSegments();
    for (int i = 0; i < n; ++i) {
        const FiniteFiberTAD& s = segment(i);
        const V3 di = s.direction();
        const V3 Pi = s.getEndPoint();
        if (oriented)
            u = s.profile().perpendicular2();
        else
            u = normalized(u - di * dot(di, u));
        Ring E, Ei;
        s.profile().boundaryPoints(1, Pi, u, di, endPlaneOf(s), count, E, Ei);
        // Caps follow the chain's end types, while the ring planes come from the segments. This
        // has to happen while S is still the first ring; a one-segment chain gets both caps in the
        // same pass.
        if (i == 0)
            addStartCap(m_endType1, first.getStartPoint(), d0, first.profile().meanRadius(), S, Si, list);
        if (i == n - 1)
            addEndCap(m_endType2, Pi, di, s.profile().meanRadius(), E, Ei, list);
        connectRings(S, E, list, true);
        connectRings(Si, Ei, list, false);
        S = std::move(E);
        Si = std::move(Ei);
    }
}

bool FiberChainTAD::canWriteVrml() const
{
    return true;
}

bool FiberChainTAD::writeVrml(std::FILE* file, double r, double g, double b, unsigned resolution, double s) const
{
    return writeMesh(*this, file, r, g, b, resolution, s);
}

// The section of the beam chain: the first segment's cross-section, since a
// general fibre's own profile is only the template of its segments (it reads
// no sizes). Both the check and the record take it, so that a fibre that
// passes the check never writes an empty section.
const FiberProfile& FiberChainTAD::beamProfile() const
{
    return objects.empty() ? *m_profile : segment(0).profile();
}

bool FiberChainTAD::canWriteBeam() const
{
    return beamProfile().canWriteBeam();
}

bool FiberChainTAD::writeBeam(unsigned fibreNumber, std::uint32_t& nextNode, std::FILE* file,
                              const QString& materialName) const
{
    // One section stands for the whole chain, whose points are handed over together.
    const FiberProfile& section = beamProfile();
    return writeBeamRecords(fibreNumber, nextNode, file, materialName, getPoints(), section.beamSectionType(),
                            section.beamSectionData());
}

}  // namespace tessaro
