// Triangle tests and the walk of cut lines across a mesh.

#include "modules/skeletons/composer/RegionComposer.h"

#include "structure/mesh/MeshTolerance.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

using namespace meshvec;

namespace {

ComposerTriangle faceTriangleOf(const ComposerMesh& m, std::int64_t f)
{
    ComposerTriangle t;
    m.getTriangle(static_cast<std::size_t>(f), t.p0, t.p1, t.p2);
    return t;
}

double squaredLength(const Vec3<double>& v)
{
    return dot(v, v);
}

Vec3<double> negated(const Vec3<double>& v)
{
    return {-v.x, -v.y, -v.z};
}

}  // namespace

// Cuts the segment with the triangle's plane, then judges the hit by its weights l1 and l2 for the
// corners p1 and p2. The range of r along the segment is exact, while the weights get a slack of
// 1e-8. point is already overwritten when the weight test fails, and edge is set only on a hit, so
// a caller reads both only after true.
bool segmentHitsTriangle(const ComposerTriangle& t, const Vec3<double>& s, const Vec3<double>& e,
                         Vec3<double>& point, int& edge)
{
    const Vec3<double> n = t.normal();
    const Vec3<double> d = e - s;
    const double nd = dot(n, d);
    // A segment parallel to the plane, even one lying in it, gives no hit; this also keeps the
    // division below away from a vanishing nd.
    if (isZeroWithinTolerance(nd))
        return false;
    const double r = dot(n, t.p0 - s) / nd;
    if (r < 0.0 || r > 1.0)
        return false;
    point = s + d * r;
    const Vec3<double> e1 = t.p1 - t.p0, e2 = t.p2 - t.p0, w = point - t.p0;
    const double g = dot(e1, e2), a = dot(e1, e1), b = dot(e2, e2);
    // Solves w = l1 * e1 + l2 * e2 by Cramer's rule. For corners (0,0,0), (1,0,0), (0,1,0) and the
    // point (0.25,0.25,0), g is 0, a and b are 1 and h is -1, so l1 and l2 both come out as -0.25
    // / -1 = 0.25, an interior hit.
    const double h = g * g - a * b;
    const double l1 = (g * dot(w, e2) - b * dot(w, e1)) / h;
    const double l2 = (g * dot(w, e1) - a * dot(w, e2)) / h;
    if (l1 < -1e-8 || l1 > 1.00000001 || l2 < -1e-8 || l1 + l2 > 1.00000001)
        return false;
    // A side is named by the corner opposite to it: 1 for p1-p2, 2 for p2-p0, 3 for p0-p1, and -1
    // means the interior. Later tests win, so a hit on p0 gives 2 and one on p1 or p2 gives 1.
    edge = -1;
    if (isZeroWithinTolerance(l2))
        edge = 3;
    if (isZeroWithinTolerance(l1))
        edge = 2;
    if (isZeroWithinTolerance(l1 + l2 - 1.0))
        edge = 1;
    return true;
}

// Tries the sides of each triangle against the other one. In both directions a hit on a corner of
// a does not count, so the order of the arguments matters; searchHits passes the added surface's
// triangle as a.
bool trianglesCut(const ComposerTriangle& a, const ComposerTriangle& b)
{
    Vec3<double> p;
    int code = 0;
    const auto counts = [&](const ComposerTriangle& tri, const Vec3<double>& s, const Vec3<double>& e) {
        return segmentHitsTriangle(tri, s, e, p, code) && !isEqual(p, a.p0) && !isEqual(p, a.p1) &&
               !isEqual(p, a.p2);
    };
    return counts(a, b.p0, b.p1) || counts(a, b.p1, b.p2) || counts(a, b.p2, b.p0) || counts(b, a.p0, a.p1) ||
           counts(b, a.p1, a.p2) || counts(b, a.p2, a.p0);
}

// Appends to the lists, so calls with different b gather all lines of a's faces in one place. cuts
// must already hold one list per face of a.
void RegionComposer::traceMeshCuts(const ComposerMesh& a, const ComposerMesh& b, RegionId own, RegionId other,
                                   CutLists& cuts) const
{
    for (std::size_t f = 0; f < a.faceCount(); ++f) {
        std::vector<CutLine> found = traceTriangleCuts(b, faceTriangleOf(a, static_cast<std::int64_t>(f)), own, other);
        for (CutLine& c : found)
            cuts[f].push_back(std::move(c));
    }
}

std::vector<CutLine> RegionComposer::traceTriangleCuts(const ComposerMesh& b, const ComposerTriangle& t,
                                                       RegionId own, RegionId other) const
{
    std::vector<CutLine> result;
    // Marks hold for this one triangle only, because the same face of b may cut many triangles.
    std::vector<std::uint8_t> visited(b.faceCount(), 0);
    const Vec3<double> sides[3][2] = {{t.p0, t.p1}, {t.p1, t.p2}, {t.p2, t.p0}};

    // Cuts that cross the triangle's boundary.
    for (std::size_t f = 0; f < b.faceCount(); ++f) {
        if (visited[f])
            continue;
        const ComposerTriangle ft = faceTriangleOf(b, static_cast<std::int64_t>(f));
        for (int k = 0; k < 3; ++k) {
            Vec3<double> p;
            int code = 0;
            if (!segmentHitsTriangle(ft, sides[k][0], sides[k][1], p, code))
                continue;
            CutLine cut = traceCut(b, static_cast<std::int64_t>(f), t, visited, k, p);
            cut.own = own;
            cut.other = other;
            cut.closed = 0;
            if (cut.points.size() >= 2) {
                result.push_back(std::move(cut));
                break;
            }
            // The walk found no second point. Clearing its mark lets another side of t, or the
            // loop pass below, start from this face again.
            visited[f] = 0;
        }
    }

    // Loops inside the triangle, where the other surface pokes through it.
    for (std::size_t f = 0; f < b.faceCount(); ++f) {
        if (visited[f])
            continue;
        const ST_Face<double>& face = b.faces[f];
        const Vec3<double> c1 = b.points[static_cast<std::size_t>(face.point1())].pos;
        const Vec3<double> c2 = b.points[static_cast<std::size_t>(face.point2())].pos;
        const Vec3<double> c3 = b.points[static_cast<std::size_t>(face.point3())].pos;
        const Vec3<double> fsides[3][2] = {{c3, c1}, {c1, c2}, {c2, c3}};
        for (int k = 0; k < 3; ++k) {
            Vec3<double> p;
            int code = 0;
            if (!segmentHitsTriangle(t, fsides[k][0], fsides[k][1], p, code))
                continue;
            // Entry kind -1 says that the line starts on an edge of b and not on a side of t, so
            // traceCut looks for no exit through a side.
            CutLine cut = traceCut(b, static_cast<std::int64_t>(f), t, visited, -1, p);
            cut.own = own;
            cut.other = other;
            cut.closed = 1;
            if (cut.points.size() > 2) {
                result.push_back(std::move(cut));
                break;
            }
            visited[f] = 0;
        }
    }
    return result;
}

// Walks from face to face of b, adding the point where each crossed edge pierces t. The walk ends
// when no further edge of the face pierces t, at an open border, or back at the start face. A line
// that entered through a side of t is then finished with the point where another side leaves
// through the last face.
CutLine RegionComposer::traceCut(const ComposerMesh& b, std::int64_t startFace, const ComposerTriangle& t,
                                 std::vector<std::uint8_t>& visited, int entryKind,
                                 const Vec3<double>& start) const
{
    CutLine cut;
    cut.points.push_back(start);
    std::int64_t face = startFace;
    std::int64_t entryEdge = -1;
    bool haveFace = true;

    enum class Step { Stop, StopWithoutFace, Continue };
    for (;;) {
        // Running into a face walked before ends the line with the points so far, without a normal
        // taken from a face.
        if (visited[static_cast<std::size_t>(face)]) {
            cut.normal = Vec3<double>();
            return cut;
        }
        visited[static_cast<std::size_t>(face)] = 1;
        const ST_Face<double>& f = b.faces[static_cast<std::size_t>(face)];
        const std::int64_t faceEdges[3] = {f.edge1, f.edge2, f.edge3};
        Step step = Step::Stop;
        for (std::int64_t e : faceEdges) {
            if (e == entryEdge)
                continue;
            const ST_Edge<double>* edge = b.edge(static_cast<std::uint64_t>(e));
            if (!edge)
                continue;
            const std::int64_t endPoint = edge->endPoint();
            if (endPoint < 0)
                continue;
            Vec3<double> p;
            int code = 0;
            // Only a hit in the interior of t carries the line on. Comparing with the last point
            // keeps the walk from stalling where two edges meet in one vertex.
            if (!segmentHitsTriangle(t, b.points[static_cast<std::size_t>(edge->start)].pos,
                                     b.points[static_cast<std::size_t>(endPoint)].pos, p, code) ||
                code != -1 || isEqual(p, cut.points.back()))
                continue;
            cut.points.push_back(p);
            if (edge->twin < 0) {
                // Open surface: the face lookup across the border fails and logs.
                (void)b.face(b.faces.size());
                step = Step::StopWithoutFace;
            } else if (const std::int64_t across = b.edges[static_cast<std::size_t>(edge->twin)].face;
                       across == startFace) {
                face = startFace;
            } else {
                face = across;
                // The edge just crossed is known to the next face as its twin; skipping it there
                // stops the walk from turning back.
                entryEdge = edge->twin;
                step = Step::Continue;
            }
            break;
        }
        if (step == Step::Continue)
            continue;
        haveFace = step == Step::Stop;
        break;
    }

    const Vec3<double> startNormal = b.faces[static_cast<std::size_t>(startFace)].normal;
    if (haveFace && entryKind != -1) {
        const ComposerTriangle ft = faceTriangleOf(b, face);
        const Vec3<double> sides[3][2] = {{t.p0, t.p1}, {t.p1, t.p2}, {t.p2, t.p0}};
        for (int k = 0; k < 3; ++k) {
            if (face == startFace && k == entryKind)
                continue;
            Vec3<double> p;
            int code = 0;
            if (!segmentHitsTriangle(ft, sides[k][0], sides[k][1], p, code) || isEqual(p, cut.points.back()))
                continue;
            cut.points.push_back(p);
            visited[static_cast<std::size_t>(face)] = 1;
            // Lines run from the end nearer the origin to the farther one: (3,0,0) to (1,0,0) has
            // 9 > 1 and is turned round. The normal must come from the face that holds the first
            // segment, as sidesOfCut pairs it with the first two points, so a reversed line takes
            // the last face's normal. Negated, it points against that face's normal.
            if (squaredLength(cut.points.front()) > squaredLength(cut.points.back())) {
                std::reverse(cut.points.begin(), cut.points.end());
                cut.normal = negated(ft.normal());
            } else {
                cut.normal = negated(startNormal);
            }
            return cut;
        }
    }
    if (cut.points.size() == 2 && isEqual(cut.points[0], cut.points[1]))
        cut.points.clear();
    // A closed loop comes back to its start, and the repeated point goes since closed already
    // implies the last segment. A line that never left its start has front and back in one point
    // and so ends up empty, which the callers reject.
    if (!cut.points.empty() && isEqual(cut.points.front(), cut.points.back()))
        cut.points.pop_back();
    cut.normal = negated(startNormal);
    return cut;
}

}  // namespace tessaro
