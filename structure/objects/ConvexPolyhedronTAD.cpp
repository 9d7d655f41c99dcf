/*
 * Builds a convex body from points given relative to m_position and answers inside, radius and
 * facet-angle questions from its triangles. buildHull supplies both the facets and the hull
 * vertices, and updateRadius derives the radius from the facets, so it has to run after them.
 * Because corners and vertices are relative, moving the body changes only m_position. Scaling
 * edits the stored data directly, while rotation and cloning run the hull search again on the
 * vertices.
 */
#include "structure/objects/ConvexPolyhedronTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

// The face test of a triple: n with every point on its non-negative side,
// or false when points lie on both sides (no tolerance).
bool faceOf(const std::vector<V3>& p, std::size_t i, std::size_t j, std::size_t k, V3& n)
{
    if (p[j] == p[i] || p[k] == p[i] || p[j] == p[k])
        return false;
    n = normalized(cross(p[j] - p[i], p[k] - p[i]));
    // The first point off the plane decides which way n points, and side remembers that this has
    // happened. A later point with negative d then lies on the other side, so the triple is no
    // face. Points in the plane decide nothing, so the four corners of a cube's face can give four
    // overlapping triangles.
    bool side = false;
    for (std::size_t m = 0; m < p.size(); ++m) {
        if (m == i || m == j || m == k || p[m] == p[i])
            continue;
        const double d = dot(p[m] - p[i], n);
        if (d < 0) {
            if (side)
                return false;
            n = -n;
            side = true;
        } else if (d > 0) {
            side = true;
        }
    }
    return true;
}

std::vector<V3> hull(const std::vector<V3>& points, PolygonList* facets)
{
    if (facets != nullptr)
        facets->clear();
    std::vector<std::size_t> indices;
    const auto note = [&indices](std::size_t index) {
        if (std::find(indices.begin(), indices.end(), index) == indices.end())
            indices.push_back(index);
    };
    const std::size_t n = points.size();
    // Takes each triple once with i < j < k, and each test runs over the points again, so the work
    // grows with the fourth power of the point count. The bound is i + 2 < n because n - 2 would
    // wrap around for an unsigned n below 2.
    for (std::size_t i = 0; i + 2 < n; ++i)
        for (std::size_t j = i + 1; j + 1 < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                V3 normal;
                if (!faceOf(points, i, j, k, normal))
                    continue;
                note(i);
                note(j);
                note(k);
                if (facets != nullptr)
                    facets->push_back(Polygon{{points[i], points[j], points[k]}, normal});
            }
    std::vector<V3> vertices;
    for (std::size_t index : indices)
        vertices.push_back(points[index]);
    return vertices;
}

}  // namespace

ConvexPolyhedronTAD::ConvexPolyhedronTAD(const Vec3<double>& position, std::vector<Vec3<double>> points)
    : m_position(position)
{
    m_vertices = buildHull(points, m_facets);
    updateRadius();
}

std::vector<Vec3<double>> ConvexPolyhedronTAD::buildHull(const std::vector<Vec3<double>>& points,
                                                         PolygonList& facets)
{
    return hull(points, &facets);
}

std::vector<Vec3<double>> ConvexPolyhedronTAD::hullVertices(const std::vector<Vec3<double>>& points)
{
    return hull(points, nullptr);
}

// Largest distance from the reference point to a facet corner, so a sphere of this radius around
// m_position encloses the facets. Without facets it is 0.
void ConvexPolyhedronTAD::updateRadius()
{
    m_radius = 0.0;
    for (const Polygon& f : m_facets)
        for (const V3& c : f.corners)
            m_radius = std::max(m_radius, length(c));
}

void ConvexPolyhedronTAD::minFaceAngle(double& angle) const
{
    bool first = true;
    for (const Polygon& f : m_facets) {
        const V3 u = normalized(f.corners[1] - f.corners[0]);
        const V3 v = normalized(f.corners[1] - f.corners[2]);
        const V3 w = normalized(f.corners[2] - f.corners[0]);
        // u and v both end at corner 1, and u and w both start at corner 0, so each dot product
        // gives the interior angle there; the third follows from the sum pi. Corners (0,0,0),
        // (1,0,0), (0,1,0) give pi/4 at 1, pi/2 at 0 and pi/4 left over, so value is pi/4.
        const double at1 = safeAcos(dot(v, u));
        const double at0 = safeAcos(dot(w, u));
        const double at2 = std::numbers::pi - at1 - at0;
        const double value = std::min({at0, at1, at2});
        if (first || value < angle)
            angle = value;
        first = false;
    }
}

QString ConvexPolyhedronTAD::typeName() const
{
    return QStringLiteral("ConvexPolyhedron");
}

Vec3<double> ConvexPolyhedronTAD::position() const
{
    return m_position;
}

bool ConvexPolyhedronTAD::contains(const Vec3<double>& p) const
{
    for (const Polygon& f : m_facets) {
        // Normals point inwards, so a negative distance to one facet plane puts p outside. Points
        // on the surface count as inside.
        if (dot(p - (m_position + f.corners[0]), f.normal) < 0)
            return false;
    }
    return true;
}

bool ConvexPolyhedronTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    if (!map.contains(QStringLiteral("Position"))) {
        errorText += QStringLiteral(" Position is missing,");
        return false;
    }
    if (!map.contains(QStringLiteral("NumberOfPoints"))) {
        errorText += QStringLiteral(" NumberOfPOints is missing");
        return false;
    }
    m_position = map.getVec3(QStringLiteral("Position"));
    const int n = map.getInt(QStringLiteral("NumberOfPoints"));
    if (n <= 3) {
        errorText += QStringLiteral(" The number of points must be greater or equal to 4");
        return false;
    }
    // Every point must be given; a missing one would silently add the
    // reference point to the hull. The loop ends at the first missing key.
    std::vector<V3> points;
    for (int k = 1; k <= n; ++k) {
        const QString key = QStringLiteral("Point") + QString::number(k);
        if (!map.contains(key)) {
            errorText += QLatin1Char(' ') + key + QStringLiteral(" is missing");
            return false;
        }
        points.push_back(map.getVec3(key));
    }
    // The stored hull is replaced only here, after every key was found.
    m_vertices = buildHull(points, m_facets);
    updateRadius();
    return true;
}

bool ConvexPolyhedronTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_position);
    // Only hull vertices are kept, so the count written can be lower than the count once read.
    // Keys start at Point1, as readFromMap expects.
    map.put(QStringLiteral("NumberOfPoints"), static_cast<int>(m_vertices.size()));
    for (std::size_t k = 0; k < m_vertices.size(); ++k)
        map.put(QStringLiteral("Point") + QString::number(k + 1), m_vertices[k]);
    return true;
}

std::unique_ptr<BaseTAD> ConvexPolyhedronTAD::clone() const
{
    return std::make_unique<ConvexPolyhedronTAD>(m_position, m_vertices);
}

double ConvexPolyhedronTAD::radius() const
{
    return m_radius;
}

bool ConvexPolyhedronTAD::isResizable() const
{
    return true;
}

void ConvexPolyhedronTAD::translate(const Vec3<double>& v)
{
    m_position += v;
}

void ConvexPolyhedronTAD::scale(double factor)
{
    // Facet corners are separate copies of the vertices, so both lists need the factor. Normals
    // keep their direction under a positive factor and are not touched.
    m_radius *= factor;
    for (Polygon& f : m_facets)
        for (V3& c : f.corners)
            c = c * factor;
    for (V3& v : m_vertices)
        v = v * factor;
}

void ConvexPolyhedronTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3,
                                 bool inPlace, const Vec3<double>& centre)
{
    std::vector<V3> turned;
    // Giving each turned vector its old length back keeps rounding from changing the size, which
    // is why m_radius stays valid without updateRadius.
    for (const V3& v : m_vertices)
        turned.push_back(normalized(rotateBy(v, a1, a2, a3)) * length(v));
    m_vertices = buildHull(turned, m_facets);
    // The shape turns about its reference point in both cases; without inPlace the reference point
    // also moves around centre.
    if (!inPlace)
        m_position = centre + rotateBy(m_position - centre, a1, a2, a3);
}

void ConvexPolyhedronTAD::setCenter(const Vec3<double>& p)
{
    m_position = p;
}

}  // namespace tessaro
