/*
 * Turns tuft dimensions into a periodic profile curve and surface triangles into solid objects.
 * The control points are laid out first and handed to the curve. For the objects, each triangle
 * becomes a plate, and a vertex index then finds neighbouring triangles so that a cylinder can
 * fill the seam between their plates. Vertices are matched by exact coordinates, so neighbours
 * must carry identical values at their common corners.
 */
#include "generators/paper/TuftGeometry.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/TriangleTAD.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace tessaro {

namespace {

using V3 = Vec3<double>;

V3 minus(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double norm(const V3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

using VertexKey = std::tuple<double, double, double>;

// Gives vertices the lexicographic order that std::map needs. 0.0 and -0.0 compare equal and share
// a key.
VertexKey keyOf(const V3& v)
{
    return {v.x, v.y, v.z};
}

}  // namespace

V3 MaskTriangle::normal() const
{
    // The vertex order sets the direction: (1,0,0), (0,0,0), (0,1,0) gives (0,0,-1), and swapping
    // the first and last vertex flips it.
    const V3 n = cross(minus(v[2], v[1]), minus(v[0], v[1]));
    const double l = norm(n);
    return l > 0.0 ? V3(n.x / l, n.y / l, n.z / l) : V3(0.0, 0.0, 0.0);
}

std::vector<Point2> tuftControlPoints(double size, const std::vector<double>& widths,
                                      const std::vector<double>& heights, int repetitions)
{
    const std::size_t n = std::min(widths.size(), heights.size());
    std::vector<Point2> points;
    points.push_back({-size, 0.0});
    // With size 1, one width 0.6, one height 0.2 and one repetition, the middle cell has its
    // centre at 0.5 and adds (0.2, 0.2) and (0.8, 0.2). The three cells and the two end points
    // make 8 points.
    for (const double offset : {-size, 0.0, size}) {
        const double c = offset + size / 2.0;
        for (std::size_t j = 0; j < n; ++j)
            for (int k = 0; k < repetitions; ++k)
                points.push_back({c - widths[j] / 2.0, heights[j]});
        // The test runs before the decrement, so the unsigned j visits n-1 down to 0 and n = 0
        // skips the loop.
        for (std::size_t j = n; j-- > 0;)
            for (int k = 0; k < repetitions; ++k)
                points.push_back({c + widths[j] / 2.0, heights[j]});
    }
    points.push_back({2.0 * size, 0.0});
    return points;
}

BezierCurve makeTuftCurve(double size, const std::vector<double>& widths, const std::vector<double>& heights,
                          int repetitions)
{
    return BezierCurve(tuftControlPoints(size, widths, heights, repetitions));
}

bool triangleTouchesDomain(const MaskTriangle& t, const Domain& domain)
{
    const V3 o = domain.origin;
    const V3 l = domain.lengths();
    for (int a = 0; a < 3; ++a) {
        const double lo = o[a], hi = o[a] + l[a];
        // Strict comparison: a triangle lying exactly on a face still counts as touching. Since
        // the axes are tested one by one, a slanted triangle that passes a corner of the box
        // outside can also get true.
        if (t.v[0][a] < lo && t.v[1][a] < lo && t.v[2][a] < lo)
            return false;
        if (t.v[0][a] > hi && t.v[1][a] > hi && t.v[2][a] > hi)
            return false;
    }
    return true;
}

std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            const std::vector<double>& thicknesses)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Triangles beyond the end of the list get thickness 0.
    const auto thickness = [&thicknesses](std::size_t k) { return k < thicknesses.size() ? thicknesses[k] : 0.0; };
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const MaskTriangle& t = triangles[k];
        // The plate is placed at the centroid, and its corners are given relative to it.
        const V3 m((t.v[0].x + t.v[1].x + t.v[2].x) / 3.0, (t.v[0].y + t.v[1].y + t.v[2].y) / 3.0,
                   (t.v[0].z + t.v[1].z + t.v[2].z) / 3.0);
        objects.push_back(std::make_unique<TriangleTAD>(m, minus(t.v[0], m), minus(t.v[1], m), minus(t.v[2], m),
                                                        thickness(k), t.normal()));
    }
    // Triangles by each of their vertices; exact equality, as the seams need.
    std::map<VertexKey, std::vector<std::size_t>> byVertex;
    for (std::size_t k = 0; k < triangles.size(); ++k)
        for (const V3& v : triangles[k].v) {
            std::vector<std::size_t>& list = byVertex[keyOf(v)];
            // Keeps a triangle with a repeated vertex from being listed twice. Comparing with the
            // last entry is enough because k ascends.
            if (list.empty() || list.back() != k)
                list.push_back(k);
        }
    std::vector<std::size_t> partners;
    // Taking just partners l > k handles each pair once. For triangles ABC and BCD the first
    // collects 1 twice, through B and through C; sorting and unique leave one entry, and the pair
    // gets one cylinder along BC.
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        partners.clear();
        for (const V3& v : triangles[k].v)
            for (std::size_t l : byVertex[keyOf(v)])
                if (l > k)
                    partners.push_back(l);
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (std::size_t l : partners) {
            std::vector<V3> shared;
            for (const V3& v : triangles[k].v)
                if (v == triangles[l].v[0] || v == triangles[l].v[1] || v == triangles[l].v[2])
                    shared.push_back(v);
            // A pair that meets in a single corner, or agrees in all three, gets no cylinder.
            if (shared.size() == 2) {
                const double radius = std::max(thickness(k), thickness(l)) / 2.0;
                objects.push_back(std::make_unique<FiniteFiberTAD>(shared[0], shared[1], 0, 0,
                                                                   std::make_unique<CircularFiberProfile>(radius)));
            }
        }
    }
    return objects;
}

}  // namespace tessaro
