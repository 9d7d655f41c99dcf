#include "structure/mesh/MeshCutter.h"

#include "structure/mesh/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace tessaro {

using namespace meshvec;

namespace {

constexpr double onPlane = 1e-8;
constexpr double flatness = 1e-4;

// Signed distance from the plane, 0 within the on-plane tolerance.
double side(const Vec3<double>& p, double c, int axis)
{
    const double d = p[axis] - c;
    return std::abs(d) < onPlane ? 0.0 : d;
}

// The crossing of the edge p-q with the plane, from the endpoints in a fixed
// order so that both faces of an edge, and the cap, get the same bits.
Vec3<double> crossing(Vec3<double> p, Vec3<double> q, double c, int axis)
{
    if (std::tie(q.x, q.y, q.z) < std::tie(p.x, p.y, p.z))
        std::swap(p, q);
    return planeIntersection(p, q, axis, c);
}

bool finite(const Vec3<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Point2 planar(const Vec3<double>& p, int axis)
{
    if (axis == 0)
        return {p.y, p.z};
    if (axis == 1)
        return {p.x, p.z};
    return {p.y, p.x};
}

// The normal of the planar (u, v) frame in space: u x v.
Vec3<double> planeNormal(int axis)
{
    if (axis == 0)
        return {1, 0, 0};
    if (axis == 1)
        return {0, -1, 0};
    return {0, 0, -1};
}

bool isFlat(const STMesh<double>& half)
{
    const Vec3<double> lo = half.getMin(), hi = half.getMax();
    return hi.x - lo.x < flatness || hi.y - lo.y < flatness || hi.z - lo.z < flatness;
}

}  // namespace

Vec3<double> planeIntersection(const Vec3<double>& start, const Vec3<double>& end, int axis, double c)
{
    const double L = length(end - start);
    const double d = std::abs(start[axis] - c) / std::abs(end[axis] - c);
    const double s = d / (d + 1) * L;
    Vec3<double> x = start + (end - start) * (s / L);
    x[axis] = c;
    return x;
}

void CutTriangle(double c, int axis, const Triangle<double>& triangle, int label, STLmesh<double>& lower,
                 STLmesh<double>& upper)
{
    const Vec3<double> C[3] = {triangle.p0, triangle.p1, triangle.p2};
    const double d[3] = {side(C[0], c, axis), side(C[1], c, axis), side(C[2], c, axis)};
    if (!((d[0] > 0 || d[1] > 0 || d[2] > 0) && (d[0] < 0 || d[1] < 0 || d[2] < 0)))
        throw std::invalid_argument("CutTriangle: the triangle does not straddle the plane");
    for (int v = 0; v < 3; ++v) {
        if (d[v] != 0)
            continue;
        const int a = (v + 1) % 3, b = (v + 2) % 3;
        const Vec3<double> P = crossing(C[a], C[b], c, axis);
        // Checked for every corner, the first one too, so that no NaN
        // reaches a soup.
        if (!finite(P))
            throw std::runtime_error("NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/" + std::to_string(v + 1));
        const Triangle<double> first(C[v], C[a], P), second(C[v], P, C[b]);
        (d[a] > 0 ? upper : lower).addTriangle(first, label);
        (d[a] > 0 ? lower : upper).addTriangle(second, label);
        return;
    }
    // The lone corner K differs in side from both others; A before it, B after.
    int k = 0;
    while ((d[k] > 0) == (d[(k + 1) % 3] > 0) || (d[k] > 0) == (d[(k + 2) % 3] > 0))
        ++k;
    const Vec3<double>& A = C[(k + 2) % 3];
    const Vec3<double>& K = C[k];
    const Vec3<double>& B = C[(k + 1) % 3];
    const Vec3<double> P1 = crossing(A, K, c, axis), P2 = crossing(K, B, c, axis);
    if (!finite(P1) || !finite(P2))
        throw std::runtime_error("NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/NormalCase");
    if (d[k] > 0) {
        lower.addTriangle(Triangle<double>(A, P1, P2), label);
        lower.addTriangle(Triangle<double>(A, P2, B), label);
        upper.addTriangle(Triangle<double>(K, P2, P1), label);
    } else {
        upper.addTriangle(Triangle<double>(B, A, P1), label);
        upper.addTriangle(Triangle<double>(B, P1, P2), label);
        lower.addTriangle(Triangle<double>(K, P2, P1), label);
    }
}

std::vector<Vec3<double>> MeshCutter::liftToPlane(std::vector<Point2> points, double c, int axis)
{
    std::vector<Vec3<double>> out;
    out.reserve(points.size());
    for (const Point2& p : points) {
        if (axis == 0)
            out.emplace_back(c, p.x, p.y);
        else if (axis == 1)
            out.emplace_back(p.x, c, p.y);
        else
            out.emplace_back(p.y, p.x, c);
    }
    points.clear();
    points.shrink_to_fit();
    return out;
}

void MeshCutter::split(double c, int axis, std::unique_ptr<STMesh<double>>& lower,
                       std::unique_ptr<STMesh<double>>& upper) const
{
    STLmesh<double> below, above;
    for (std::size_t f = 0; f < mesh->faceCount(); ++f) {
        Vec3<double> v[3];
        mesh->getTriangle(f, v[0], v[1], v[2]);
        const int label = mesh->hasLabels && f < mesh->labels.size() ? int(mesh->labels[f]) : -1;
        const double d[3] = {side(v[0], c, axis), side(v[1], c, axis), side(v[2], c, axis)};
        const bool anyAbove = d[0] > 0 || d[1] > 0 || d[2] > 0;
        const bool anyBelow = d[0] < 0 || d[1] < 0 || d[2] < 0;
        const Triangle<double> t(v[0], v[1], v[2]);
        if (!anyAbove)
            below.addTriangle(t, label);
        if (!anyBelow)
            above.addTriangle(t, label);
        if (anyAbove && anyBelow)
            CutTriangle(c, axis, t, label, below, above);
    }
    lower = std::make_unique<STMesh<double>>();
    lower->build(below, true, -1.0);
    upper = std::make_unique<STMesh<double>>();
    upper->build(above, true, -1.0);
}

std::vector<std::vector<Point2>> GetLoops(const STMesh<double>& mesh, double c, int axis)
{
    const Vec3<double> N = planeNormal(axis);
    Vec3<double> a;
    a[axis] = 1.0;
    // Section segments, each running with the solid on its left in (u, v).
    using Key = std::tuple<double, double, double>;
    std::map<Key, Vec3<double>> next;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vec3<double> v[3];
        mesh.getTriangle(f, v[0], v[1], v[2]);
        const double d[3] = {side(v[0], c, axis), side(v[1], c, axis), side(v[2], c, axis)};
        // A side in the plane is taken once, from the face above it.
        const int zeros = (d[0] == 0) + (d[1] == 0) + (d[2] == 0);
        if (zeros == 3 || (zeros == 2 && d[0] + d[1] + d[2] < 0))
            continue;
        std::vector<Vec3<double>> ends;
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            if (d[k] == 0)
                ends.push_back(v[k]);
            if ((d[k] < 0 && d[n] > 0) || (d[k] > 0 && d[n] < 0))
                ends.push_back(crossing(v[k], v[n], c, axis));
        }
        if (ends.size() != 2 || ends[0] == ends[1])
            continue;
        const Vec3<double> normal = Triangle<double>(v[0], v[1], v[2]).normal();
        const Vec3<double> inward = (a * dot(normal, a) - normal);
        const Vec3<double> along = cross(inward, N);
        if (dot(ends[1] - ends[0], along) < 0)
            std::swap(ends[0], ends[1]);
        next[Key(ends[0].x, ends[0].y, ends[0].z)] = ends[1];
    }

    std::vector<std::vector<Point2>> loops;
    while (!next.empty()) {
        auto it = next.begin();
        const Key start = it->first;
        std::vector<Point2> loop{planar(Vec3<double>(std::get<0>(start), std::get<1>(start), std::get<2>(start)), axis)};
        Vec3<double> at = it->second;
        next.erase(it);
        while (true) {
            const Key key(at.x, at.y, at.z);
            if (key == start)
                break;
            loop.push_back(planar(at, axis));
            const auto found = next.find(key);
            if (found == next.end()) {
                // The section ends where the surface does: an open mesh.
                // Its dumps go into the current folder for the report.
                mesh.writeDebugFile(QStringLiteral("dbg.cf"));
                mesh.toSTLmesh().writeSTL(QStringLiteral("bugThrow.stl"), false, 1.0,
                                          QStringLiteral("written by Tessaro"));
                throw std::runtime_error("Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Standard Case");
            }
            at = found->second;
            next.erase(found);
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

STLmesh<double> MeshCutter::buildCap(double c, int axis) const
{
    std::vector<std::vector<Point2>> loops = GetLoops(*mesh, c, axis);
    std::erase_if(loops, [](const std::vector<Point2>& loop) { return loop.size() < 3; });
    STLmesh<double> cap;
    if (loops.empty())
        return cap;
    const int label = mesh->hasLabels && !mesh->labels.empty() ? int(mesh->labels[0]) : -1;
    Delaunay triangulation;
    const std::vector<Vec3<double>> corners = liftToPlane(triangulation.triangulate(std::move(loops), nullptr), c, axis);
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        const Triangle<double> t(corners[i], corners[i + 1], corners[i + 2]);
        // The triangulation keeps faces of zero area where a section point
        // lies on the line of two others; within rounding they are slivers
        // that would use a side of the section twice, so they go.
        const double doubled = length(cross(t.p1 - t.p0, t.p2 - t.p0));
        const double longest =
            std::max({dot(t.p1 - t.p0, t.p1 - t.p0), dot(t.p2 - t.p1, t.p2 - t.p1), dot(t.p0 - t.p2, t.p0 - t.p2)});
        if (!(doubled > 1e-9 * longest))
            continue;
        cap.addTriangle(t, label);
    }
    return cap;
}

void MeshCutter::cutAndCap(double c, int axis, std::unique_ptr<STMesh<double>>& lower,
                           std::unique_ptr<STMesh<double>>& upper) const
{
    split(c, axis, lower, upper);
    if (isFlat(*lower)) {
        lower = std::make_unique<STMesh<double>>();
        return;
    }
    if (isFlat(*upper)) {
        upper = std::make_unique<STMesh<double>>();
        return;
    }
    STLmesh<double> cap = buildCap(c, axis);
    if (axis == 1 || axis == 2) {
        upper->merge(cap);
        cap.flip();
        lower->merge(cap);
    } else if (axis == 0) {
        lower->merge(cap);
        cap.flip();
        upper->merge(cap);
    }
}

}  // namespace tessaro
