/*
 * Computes the struts and walls of one Kelvin symmetry cell and the polar frame of a polygon. Cell
 * geometry is chosen in small integer lattice coordinates, where comparisons are exact, and then
 * mapped to the box of the grid lengths by kelvinLatticeToCell. Struts are found by testing pairs
 * of vertices, whereas faces come from fixed tables. No state is shared, but kelvinCellStruts and
 * polygonFrame empty the list they are given, so a caller that still needs it must pass a copy.
 */
#include "tools/generators/foam/KelvinCell.h"

#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace tessaro::foam {

using namespace vecops;

namespace {

// The main faces and the top face, corner by corner in lattice coordinates.
struct LatticeFace
{
    // Only the first count rows of corners are valid; a square leaves the last two rows at zero.
    int count;
    int corners[6][3];
};

// The order is part of the contract: generateRegularFoam skips entries 11 and 12 by index in the
// bottom layer.
constexpr LatticeFace kKelvinMainFaces[14] = {
    {4, {{-2, 0, -1}, {-2, -1, 0}, {-2, 0, 1}, {-2, 1, 0}}},
    {4, {{0, -2, -1}, {-1, -2, 0}, {0, -2, 1}, {1, -2, 0}}},
    {4, {{-1, 0, -2}, {0, -1, -2}, {1, 0, -2}, {0, 1, -2}}},
    {6, {{-2, -1, 0}, {-2, 0, 1}, {-1, 0, 2}, {0, -1, 2}, {0, -2, 1}, {-1, -2, 0}}},
    {6, {{-2, 1, 0}, {-2, 0, 1}, {-1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {-1, 2, 0}}},
    {6, {{-2, -1, 0}, {-2, 0, -1}, {-1, 0, -2}, {0, -1, -2}, {0, -2, -1}, {-1, -2, 0}}},
    {6, {{-2, 1, 0}, {-2, 0, -1}, {-1, 0, -2}, {0, 1, -2}, {0, 2, -1}, {-1, 2, 0}}},
    {6, {{2, -1, 0}, {2, 0, 1}, {1, 0, 2}, {0, -1, 2}, {0, -2, 1}, {1, -2, 0}}},
    {6, {{2, 1, 0}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {1, 2, 0}}},
    {6, {{2, -1, 0}, {2, 0, -1}, {1, 0, -2}, {0, -1, -2}, {0, -2, -1}, {1, -2, 0}}},
    {6, {{2, 1, 0}, {2, 0, -1}, {1, 0, -2}, {0, 1, -2}, {0, 2, -1}, {1, 2, 0}}},
    {4, {{0, -2, -3}, {0, -3, -2}, {0, -2, -1}, {0, -1, -2}}},
    {4, {{-2, 0, -3}, {-3, 0, -2}, {-2, 0, -1}, {-1, 0, -2}}},
    {4, {{-3, -2, 0}, {-2, -3, 0}, {-1, -2, 0}, {-2, -1, 0}}},
};

// Entry 2 of the main faces raised from z = -2 to z = 2, with the same order of corners.
constexpr LatticeFace kKelvinTopFace = {4, {{-1, 0, 2}, {0, -1, 2}, {1, 0, 2}, {0, 1, 2}}};

Polyline latticeFaceToCell(const LatticeFace& face, const Vec3<double>& g)
{
    Polyline corners;
    corners.reserve(std::size_t(face.count));
    for (int c = 0; c < face.count; ++c) {
        const int* p = face.corners[c];
        corners.push_back(kelvinLatticeToCell(V3(p[0], p[1], p[2]), g));
    }
    return corners;
}

}  // namespace

std::vector<Vec3<double>> kelvinCellVertices()
{
    std::vector<Vec3<double>> vertices;
    vertices.reserve(24);
    // Squares of these coordinates are 0, 1 or 4, so a sum of 5 needs one of each. That leaves 6
    // orders times 4 sign choices, which makes 24 vertices.
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z)
                if (x * x + y * y + z * z == 5)
                    vertices.emplace_back(x, y, z);
    return vertices;
}

Vec3<double> kelvinLatticeToCell(const Vec3<double>& v, const Vec3<double>& g)
{
    // Values beyond 2 in size are allowed and land outside the box: -3 maps to -0.25 * g.
    return {(v.x * 0.25 + 0.5) * g.x, (v.y * 0.25 + 0.5) * g.y, (v.z * 0.25 + 0.5) * g.z};
}

void kelvinCellStruts(PolylineList& main, PolylineList& top, std::vector<Vec3<double>>& vertices,
                      const Vec3<double>& g, double inlet, double outlet)
{
    // Only the sign of inlet and outlet matters here; the coordinates do not contain the inlet,
    // which the caller adds as an offset.
    const bool layers = inlet > 0.0 || outlet > 0.0;
    for (std::size_t a = 0; a < vertices.size(); ++a) {
        // Starting at a + 1 visits each pair once, so no strut appears twice.
        for (std::size_t b = a + 1; b < vertices.size(); ++b) {
            const V3& p = vertices[a];
            const V3& q = vertices[b];
            // Edges differ by at most 1 on every axis; 1.5 separates 1 from 2.
            bool edge = true;
            bool onPlusSquare[3];
            for (int axis = 0; axis < 3; ++axis) {
                // From (0, 1, 2) to (1, 0, 2) the differences are 1, 1 and 0, which is an edge; to
                // (0, -1, 2) the y difference is 2, its square 4, and the pair is rejected.
                const double d = p[axis] - q[axis];
                edge = edge && d * d < 1.5;
                // True when both ends lie at 2 on this axis. Such an edge is also an edge at -2 of
                // the next cell, which supplies it.
                onPlusSquare[axis] = p[axis] > 1.5 && q[axis] > 1.5;
            }
            if (!edge)
                continue;
            Polyline strut{kelvinLatticeToCell(p, g), kelvinLatticeToCell(q, g)};
            if (!onPlusSquare[0] && !onPlusSquare[1] && !onPlusSquare[2])
                main.push_back(std::move(strut));
            else if (layers && onPlusSquare[2])
                top.push_back(std::move(strut));
        }
    }
    std::vector<Vec3<double>>().swap(vertices);
}

void kelvinCellFaces(PolylineList& main, PolylineList& top, const Vec3<double>& g)
{
    // Existing contents are replaced, unlike in kelvinCellStruts, which appends.
    main.resize(14);
    top.resize(1);
    for (std::size_t f = 0; f < 14; ++f)
        main[f] = latticeFaceToCell(kKelvinMainFaces[f], g);
    top[0] = latticeFaceToCell(kKelvinTopFace, g);
}

void polygonFrame(Polyline& polygon, Vec3<double>& centre, Vec3<double>& normal, Vec3<double>& reference,
                  std::vector<double>& distances, std::vector<double>& angles)
{
    constexpr double kDegrees = 57.29577951308232;
    const std::size_t n = polygon.size();
    for (const V3& p : polygon)
        centre += p;
    // Divided, not multiplied by 1/n: the two differ in the last bit.
    centre = V3(centre.x / double(n), centre.y / double(n), centre.z / double(n));

    std::vector<V3> radial(n);
    for (std::size_t i = 0; i < n; ++i)
        radial[i] = polygon[i] - centre;
    // Only the first two corners decide the normal, so its direction follows their order. If they
    // are in line with the centre the cross product is zero, and the normal stays zero instead of
    // being divided by a zero length.
    normal = n >= 2 ? cross(radial[0], radial[1]) : V3();
    const double normalLength = length(normal);
    normal = normalLength > 0.0 ? normal * (1.0 / normalLength) : V3();
    reference = n >= 1 ? radial[0] : V3();
    const double referenceLength = length(reference);
    reference = referenceLength > 0.0 ? reference * (1.0 / referenceLength) : V3();

    for (std::size_t i = 0; i < n; ++i) {
        const double l = length(radial[i]);
        // The length has to be taken before the vector is scaled to unit length. The previous
        // corner was scaled in the pass before, so the angle below is between unit vectors; a
        // square yields three angles of 90 degrees.
        distances.push_back(l);
        // A corner on the centre keeps its zero vector, which avoids a division by zero.
        if (l > 0.0)
            radial[i] = radial[i] * (1.0 / l);
        if (i >= 1)
            // Clamped: rounding can take the dot product of parallel unit vectors past 1.
            angles.push_back(std::acos(std::clamp(dot(radial[i - 1], radial[i]), -1.0, 1.0)) * kDegrees);
    }
    Polyline().swap(polygon);
}

}  // namespace tessaro::foam
