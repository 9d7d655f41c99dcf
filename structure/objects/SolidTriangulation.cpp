// Surface triangulation of the compact, polyhedral and combined objects.

#include "structure/mesh/MeshFactory.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

// The faces of a mesh in face order, as (point3, point1, point2), or
// reversed as (point2, point1, point3).
void appendMesh(const STMesh<double>& mesh, PolygonList& list, bool reversed)
{
    for (const auto& face : mesh.faces) {
        V3 a, b, c;
        face.corners(a, b, c);
        // Swapping the first and last corner turns the triangle's right-hand normal round. The
        // stored normal is the zero vector either way, so the corner order is the only record of
        // which side faces outwards.
        list.push_back(reversed ? Polygon{{c, b, a}, V3()} : Polygon{{a, b, c}, V3()});
    }
}

}  // namespace

bool SphereTAD::canTriangulate(QString&) const
{
    return true;
}

void SphereTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    appendMesh(*createSphereMesh<double>(m_centre.x, m_centre.y, m_centre.z, m_radius, static_cast<int>(resolution)),
               list, false);
}

bool HollowSphereTAD::canTriangulate(QString&) const
{
    return true;
}

void HollowSphereTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    // Both shells use the same level, so the inner and outer surface are meshed equally finely.
    // They follow each other in the list with no triangles joining them.
    const int level = static_cast<int>(resolution);
    appendMesh(*createSphereMesh<double>(m_centre.x, m_centre.y, m_centre.z, m_outerRadius, level), list, false);
    // The cavity's surface faces the other way.
    appendMesh(*createSphereMesh<double>(m_centre.x, m_centre.y, m_centre.z, m_innerRadius, level), list, true);
}

bool EllipsoidTAD::canTriangulate(QString&) const
{
    return true;
}

void EllipsoidTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    // Semi-axis i belongs to direction i, so both groups of three must be passed in the same
    // order, or the lengths end up on the wrong axes.
    appendMesh(*createOrientedEllipsoidMesh<double>(m_centre.x, m_centre.y, m_centre.z, m_semiAxes[0],
                                                    m_semiAxes[1], m_semiAxes[2], m_axes[0], m_axes[1], m_axes[2],
                                                    static_cast<int>(resolution)),
               list, false);
}

bool BoxTAD::canTriangulate(QString& reason) const
{
    // All edges and corners rounded has no triangulation of its own.
    if (m_cornerMode != 0 && m_cornerMode != 1 && m_cornerRadius != 0) {
        reason = QStringLiteral("Boxes with all edges rounded are not supported.");
        return false;
    }
    return true;
}

// Adds either twelve triangles for a box with sharp edges or, in mode 1, flat pieces plus the four
// rounded edges along the third direction. Corners are given in box coordinates with the origin in
// the middle and handed to addBoxTriangle. In these coordinates each triangle runs
// counter-clockwise seen from outside.
void BoxTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    const double h1 = m_halfLengths[0], h2 = m_halfLengths[1], h3 = m_halfLengths[2];
    const auto tri = [&](V3 p, V3 q, V3 s) { addBoxTriangle(list, p, q, s); };
    // A radius of 0 leaves nothing to round, so such a box takes the sharp path whatever its mode,
    // in line with canTriangulate.
    if (m_cornerMode == 0 || m_cornerRadius == 0) {
        // c turns signs into a corner: with half lengths 1, 2 and 3, c(-1, 1, 1) is (-1, 2, 3).
        // The calls below come in pairs, one pair for each face.
        const auto c = [&](int x, int y, int z) { return V3(x * h1, y * h2, z * h3); };
        tri(c(-1, -1, 1), c(1, -1, 1), c(1, 1, 1));
        tri(c(-1, -1, 1), c(1, 1, 1), c(-1, 1, 1));
        tri(c(-1, -1, -1), c(1, 1, -1), c(1, -1, -1));
        tri(c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1));
        tri(c(1, -1, -1), c(1, 1, -1), c(1, 1, 1));
        tri(c(1, -1, -1), c(1, 1, 1), c(1, -1, 1));
        tri(c(-1, -1, -1), c(-1, 1, 1), c(-1, 1, -1));
        tri(c(-1, -1, -1), c(-1, -1, 1), c(-1, 1, 1));
        tri(c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1));
        tri(c(-1, 1, -1), c(1, 1, 1), c(1, 1, -1));
        tri(c(-1, -1, -1), c(1, -1, 1), c(-1, -1, 1));
        tri(c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1));
        return;
    }
    if (m_cornerMode != 1)
        return;
    const double r = m_cornerRadius;
    // Half the straight stretches left between the roundings. With h1 = 5 and r = 2, e is 3, so
    // the straight part runs from -3 to 3.
    const double e = h1 - r, f = h2 - r;
    const auto top = [&](double x, double y) { return V3(x, y, h3); };
    const auto bottom = [&](double x, double y) { return V3(x, y, -h3); };
    // Top and bottom are cut into a central rectangle, strips of width r beside it and quarter
    // discs at the corners. When r equals a half length, e or f is 0, and the pieces that would
    // have no area are left out.
    if (e > 0 && f > 0) {
        tri(top(e, f), top(-e, f), top(e, -f));
        tri(bottom(e, f), bottom(e, -f), bottom(-e, f));
        tri(top(-e, -f), top(e, -f), top(-e, f));
        tri(bottom(-e, -f), bottom(-e, f), bottom(e, -f));
    }
    if (f > 0) {
        tri(top(h1, f), top(e, f), top(h1, -f));
        tri(top(e, f), top(e, -f), top(h1, -f));
        tri(top(-h1, f), top(-h1, -f), top(-e, f));
        tri(top(-e, f), top(-h1, -f), top(-e, -f));
        tri(bottom(h1, f), bottom(h1, -f), bottom(e, f));
        tri(bottom(e, f), bottom(h1, -f), bottom(e, -f));
        tri(bottom(-h1, f), bottom(-e, f), bottom(-h1, -f));
        tri(bottom(-e, f), bottom(-e, -f), bottom(-h1, -f));
    }
    if (e > 0) {
        tri(top(e, h2), top(-e, h2), top(e, f));
        tri(top(e, f), top(-e, h2), top(-e, f));
        tri(top(e, -h2), top(e, -f), top(-e, -h2));
        tri(top(e, -f), top(-e, -f), top(-e, -h2));
        tri(bottom(e, h2), bottom(e, f), bottom(-e, h2));
        tri(bottom(e, f), bottom(-e, f), bottom(-e, h2));
        tri(bottom(e, -h2), bottom(-e, -h2), bottom(e, -f));
        tri(bottom(e, -f), bottom(-e, -h2), bottom(-e, -f));
        tri(V3(e, -h2, h3), V3(-e, -h2, h3), V3(e, -h2, -h3));
        tri(V3(-e, -h2, -h3), V3(e, -h2, -h3), V3(-e, -h2, h3));
        tri(V3(e, h2, h3), V3(e, h2, -h3), V3(-e, h2, h3));
        tri(V3(-e, h2, -h3), V3(-e, h2, h3), V3(e, h2, -h3));
    }
    if (f > 0) {
        tri(V3(-h1, f, h3), V3(-h1, f, -h3), V3(-h1, -f, h3));
        tri(V3(-h1, -f, -h3), V3(-h1, -f, h3), V3(-h1, f, -h3));
        tri(V3(h1, f, h3), V3(h1, -f, h3), V3(h1, f, -h3));
        tri(V3(h1, -f, -h3), V3(h1, f, -h3), V3(h1, -f, h3));
    }
    // This is an integer division: resolutions 8 and 9 both give four segments for each quarter
    // circle.
    const int n = static_cast<int>(resolution / 2);
    const double quarter = std::numbers::pi / 2;
    // The order follows the angle: quarter k covers k * 90 to (k + 1) * 90 degrees, so the centre
    // with both signs positive comes first and the others follow counter-clockwise. Their z is not
    // used, as p and the slices supply their own.
    const V3 centres[4] = {V3(e, f, 0), V3(-e, f, 0), V3(-e, -f, 0), V3(e, -f, 0)};
    for (int k = 0; k < 4; ++k) {
        const V3& ck = centres[k];
        const auto p = [&](double theta, double z) {
            return V3(ck.x + r * std::cos(theta), ck.y + r * std::sin(theta), z);
        };
        for (int i = 0; i < n; ++i) {
            // With n = 4, segment i = 3 of quarter k = 1 runs from 157.5 to 180 degrees, where the
            // flat wall at -h1 takes over.
            const double t0 = k * quarter + i * quarter / n;
            const double t1 = k * quarter + (i + 1) * quarter / n;
            // The bottom slice takes t1 before t0 so that it faces down. The two wall triangles
            // share the diagonal from t0 at the bottom to t1 at the top.
            tri(V3(ck.x, ck.y, h3), p(t0, h3), p(t1, h3));
            tri(V3(ck.x, ck.y, -h3), p(t1, -h3), p(t0, -h3));
            tri(p(t0, h3), p(t0, -h3), p(t1, h3));
            tri(p(t1, h3), p(t0, -h3), p(t1, -h3));
        }
    }
}

bool ConvexPolyhedronTAD::canTriangulate(QString&) const
{
    return true;
}

void ConvexPolyhedronTAD::triangulate(PolygonList& list, unsigned) const
{
    if (m_facets.empty())
        return;
    // The plain average of the facet centroids lies inside a convex body, so it can tell outside
    // from inside. It is relative to m_position, like the corners; the position is added only on
    // output.
    V3 mean;
    for (const Polygon& f : m_facets)
        mean += (f.corners[0] + f.corners[1] + f.corners[2]) * (1.0 / 3.0);
    mean = mean * (1.0 / static_cast<double>(m_facets.size()));
    for (const Polygon& f : m_facets) {
        const V3& c0 = f.corners[0];
        const V3& c1 = f.corners[1];
        const V3& c2 = f.corners[2];
        const V3 n = normalized(cross(c1 - c0, c2 - c0));
        const V3 d = normalized((c0 + c1 + c2) * (1.0 / 3.0) - mean);
        // A facet whose normal points towards the mean gets its last two corners swapped, so the
        // winding of the stored facets does not matter.
        if (dot(n, d) > 0)
            list.push_back(Polygon{{m_position + c0, m_position + c1, m_position + c2}, V3()});
        else
            list.push_back(Polygon{{m_position + c0, m_position + c2, m_position + c1}, V3()});
    }
}

bool PlanarPolyhedronTAD::canTriangulate(QString&) const
{
    return true;
}

void PlanarPolyhedronTAD::triangulate(PolygonList& list, unsigned) const
{
    const std::size_t count = m_corners.size();
    const V3& P = m_position;
    const double h = m_thickness / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const V3& ci = m_corners[i];
        // The modulo joins the last corner to the first. Without corners the loop body is not
        // entered, so there is no division by zero.
        const V3& cj = m_corners[(i + 1) % count];
        // This is half the thickness along the normal of the slice between this edge and P.
        // Listing the corners the other way round flips n, and the four triangles still face
        // outwards.
        const V3 n = normalized(cross(ci - P, ci - cj)) * h;
        // The first two triangles close the rim along this edge; the other two are the slices
        // towards P on either side of the plate.
        list.push_back(Polygon{{ci + n, cj - n, ci - n}, V3()});
        list.push_back(Polygon{{cj + n, cj - n, ci + n}, V3()});
        list.push_back(Polygon{{ci + n, P + n, cj + n}, V3()});
        list.push_back(Polygon{{ci - n, cj - n, P - n}, V3()});
    }
}

bool TriangleTAD::canTriangulate(QString&) const
{
    return true;
}

void TriangleTAD::triangulate(PolygonList& list, unsigned) const
{
    const V3 s = m_normal * m_halfThickness;
    V3 A[3], B[3];
    for (int k = 0; k < 3; ++k) {
        A[k] = m_position + m_corners[k] + s;
        B[k] = m_position + m_corners[k] - s;
    }
    // These are two caps and two triangles for each of the three sides. They face outwards when
    // the corners run counter-clockwise seen from the side m_normal points to.
    const V3 faces[8][3] = {{A[0], A[1], A[2]}, {B[2], B[1], B[0]}, {B[0], A[1], A[0]}, {B[0], B[1], A[1]},
                            {B[1], A[2], A[1]}, {B[1], B[2], A[2]}, {B[2], A[0], A[2]}, {B[2], B[0], A[0]}};
    for (const auto& face : faces)
        list.push_back(Polygon{{face[0], face[1], face[2]}, V3()});
}

bool CombinedObjectTAD::canTriangulate(QString& reason) const
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        QString partReason;
        if (!objects[i]->canTriangulate(partReason)) {
            reason = QStringLiteral("At least one subobject is not supported.");
            return false;
        }
        // triangulate appends the whole surface of each part and cannot cut one out of another, so
        // a single subtracted part rules the object out. m_additive needs an entry for each
        // object.
        if (!m_additive[i]) {
            reason = QStringLiteral("The operation substract is not supported.");
            return false;
        }
    }
    return true;
}

void CombinedObjectTAD::triangulate(PolygonList& list, unsigned resolution) const
{
    for (const auto& part : objects)
        part->triangulate(list, resolution);
}

}  // namespace tessaro
