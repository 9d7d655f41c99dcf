#include "structure/mesh/MeshCutter.h"

#include "structure/mesh/Delaunay.h"
#include "structure/mesh/Rect2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

namespace tessaro {

using namespace meshvec;

namespace {

constexpr double onPlane = 1e-8;
constexpr double flatness = 1e-4;
// The no-label value of a mesh, kept by the soups as a label of its own.
constexpr int noLabel = 65535;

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

void splitMeshAtPlane(const STMesh<double>& mesh, double c, int axis, std::unique_ptr<STMesh<double>>& lower,
                      std::unique_ptr<STMesh<double>>& upper)
{
    STLmesh<double> below, above;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vec3<double> v[3];
        mesh.getTriangle(f, v[0], v[1], v[2]);
        const int label = mesh.hasLabels && f < mesh.labels.size() ? int(mesh.labels[f]) : noLabel;
        const double d[3] = {side(v[0], c, axis), side(v[1], c, axis), side(v[2], c, axis)};
        const bool anyAbove = d[0] > 0 || d[1] > 0 || d[2] > 0;
        const bool anyBelow = d[0] < 0 || d[1] < 0 || d[2] < 0;
        const Triangle<double> t(v[0], v[1], v[2]);
        // A face lying in the plane bounds the solid on one side only: it
        // belongs to the half its inside is in, the other half is opened
        // there and capped.
        const double facing = anyAbove || anyBelow ? 0.0 : cross(v[1] - v[0], v[2] - v[0])[axis];
        if (!anyAbove && facing >= 0)
            below.addTriangle(t, label);
        if (!anyBelow && facing <= 0)
            above.addTriangle(t, label);
        if (anyAbove && anyBelow)
            CutTriangle(c, axis, t, label, below, above);
    }
    lower = std::make_unique<STMesh<double>>();
    lower->build(below, true, -1.0);
    upper = std::make_unique<STMesh<double>>();
    upper->build(above, true, -1.0);
}

namespace {

// The walk of GetLoops along the curves in which a closed surface meets the
// plane. Its state is an edge, the face it leaves through that edge and, at
// a corner on the plane, that corner. Crossings are taken at the edge that
// runs from below to above in the face the walk starts in, which for a
// consistently oriented surface leaves the solid on the left seen from the
// positive axis; from there on the walk only follows the curve.
class LoopWalk
{
public:
    LoopWalk(const STMesh<double>& mesh_, double c_, int axis_) : mesh(mesh_), c(c_), axis(axis_)
    {
        sides.reserve(mesh.pointCount());
        for (const ST_Point<double>& p : mesh.points) {
            const double d = p.pos[axis] - c;
            sides.push_back(std::abs(d) < onPlane ? 0 : (d > 0 ? 1 : -1));
        }
        done.assign(mesh.faceCount(), 0);
        upper.assign(mesh.faceCount(), 0);
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            const auto [e0, e1, e2] = faceEdges(std::int64_t(f));
            const int a = side(from(e0)), b = side(from(e1)), d = side(from(e2));
            // Wholly on one side, or lying in the plane: no curve starts here.
            done[f] = (a == b && b == d) ? 1 : 0;
            // A face in the plane goes with the half its inside is in (as the
            // split puts it), so facing down it counts as above.
            if (a > 0 || b > 0 || d > 0) {
                upper[f] = 1;
            } else if (a == 0 && b == 0 && d == 0) {
                const Vec3<double>& p = position(from(e0));
                upper[f] = cross(position(from(e1)) - p, position(from(e2)) - p)[axis] < 0 ? 1 : 0;
            }
        }
    }

    std::vector<std::vector<Vec3<double>>> loops()
    {
        std::vector<std::vector<Vec3<double>>> out;
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            if (done[f])
                continue;
            done[f] = 1;
            State state;
            if (!findLoopStartEdge(std::int64_t(f), state))
                continue;
            out.push_back(walk(state));
        }
        return out;
    }

private:
    struct State
    {
        std::int64_t edge = -1;
        std::int64_t oldFace = -1;
        std::int64_t oldPoint = -1;
        // Turning about the old point across the edge, also when the edge
        // lies in the plane (the side of a face lying in it).
        bool turn = false;
    };

    int side(std::int64_t p) const { return sides[std::size_t(p)]; }
    bool above(std::int64_t f) const { return f >= 0 && upper[std::size_t(f)] != 0; }
    const ST_Edge<double>& edge(std::int64_t e) const { return mesh.edges[std::size_t(e)]; }
    std::int64_t from(std::int64_t e) const { return edge(e).start; }
    std::int64_t to(std::int64_t e) const { return edge(e).endPoint(); }
    std::int64_t prev(std::int64_t e) const { return edge(e).prev(); }
    const Vec3<double>& position(std::int64_t p) const { return mesh.points[std::size_t(p)].pos; }
    std::tuple<std::int64_t, std::int64_t, std::int64_t> faceEdges(std::int64_t f) const
    {
        const ST_Face<double>& face = mesh.faces[std::size_t(f)];
        return {face.edge1, face.edge2, face.edge3};
    }
    bool crosses(std::int64_t e) const { return side(from(e)) * side(to(e)) < 0; }
    int onPlaneEnds(std::int64_t e) const { return (side(from(e)) == 0) + (side(to(e)) == 0); }
    // The corner of e's face that e does not touch.
    std::int64_t opposite(std::int64_t e) const { return to(edge(e).next); }
    void mark(std::int64_t f)
    {
        if (f >= 0 && std::size_t(f) < done.size())
            done[std::size_t(f)] = 1;
    }

    [[noreturn]] void openSurface() const
    {
        // The surface ends where the curve should go on; the dumps go into
        // the current folder for the report.
        mesh.writeDebugFile(QStringLiteral("dbg.cf"));
        mesh.toSTLmesh().writeSTL(QStringLiteral("bugThrow.stl"), false, 1.0, QStringLiteral("written by Tessaro"));
        throw std::runtime_error("Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Standard Case");
    }

    Vec3<double> crossingOf(std::int64_t e, const char* step) const
    {
        const Vec3<double> p = crossing(position(from(e)), position(to(e)), c, axis);
        if (!finite(p))
            throw std::runtime_error(std::string("Coordinates NaN on ExportToCADCmd/CutDomain/GetLoops/") + step);
        return p;
    }

    // The face on the other side of e from the old face; the half-edge of
    // that face on e comes back in inside.
    std::int64_t across(const State& s, std::int64_t& inside) const
    {
        const ST_Edge<double>& e = edge(s.edge);
        if (s.oldFace < 0)
            throw std::runtime_error("No OldFace on ExportToCADCmd/CutDomain/GetLoops");
        const std::int64_t twinFace = e.twinFace();
        if (s.oldFace != e.face && s.oldFace != twinFace)
            throw std::runtime_error("foreign OldFace on ExportToCADCmd/CutDomain/GetLoops");
        if (e.twin < 0)
            return -1;
        inside = s.oldFace == e.face ? e.twin : s.edge;
        return edge(inside).face;
    }

    bool isStart(std::int64_t e) const { return e == start || (e >= 0 && e == edge(start).twin); }

    // A crossing edge of the face that runs from below to above; else an
    // edge lying in the plane between a face above and one that is not,
    // walked the way the face above runs it.
    // A face touching the plane only at corners, or along an edge with the
    // same side on both faces, starts nothing.
    bool findLoopStartEdge(std::int64_t f, State& s) const
    {
        const auto [e0, e1, e2] = faceEdges(f);
        const std::int64_t es[3] = {e0, e1, e2};
        // A face with one corner on the plane whose crossing edge runs
        // downwards starts nothing: its neighbour across that edge does.
        for (std::int64_t e : es)
            if (crosses(e) && side(from(e)) < 0) {
                s = {e, f, -1};
                return true;
            }
        for (std::int64_t e : es) {
            if (onPlaneEnds(e) != 2)
                continue;
            const std::int64_t t = edge(e).twin;
            if (t < 0)
                openSurface();
            const bool aboveHere = above(f), aboveThere = above(edge(t).face);
            if (aboveHere == aboveThere)
                return false;
            s = aboveHere ? State{e, f, from(e)} : State{t, edge(t).face, from(t)};
            return true;
        }
        return false;
    }

    std::vector<Vec3<double>> walk(State s)
    {
        start = s.edge;
        // A corner joins the loop when the walk reaches it, the start corner
        // of an edge in the plane at the end.
        std::vector<Vec3<double>> loop;
        if (s.oldPoint < 0)
            loop.push_back(crossingOf(s.edge, "Standard Case"));
        // Each step uses an edge; a closed curve comes back to its start
        // edge within that many steps, a broken link structure need not.
        const std::size_t limit = 2 * mesh.edgeCount() + 4;
        for (std::size_t step = 0; step < limit; ++step) {
            mark(s.oldFace);
            const int ends = onPlaneEnds(s.edge);
            bool closed = false;
            if (ends == 0)
                closed = standardStep(s, loop);
            else if (ends == 1 || s.turn)
                closed = rotatingStep(s, loop);
            else
                closed = alternateStep(s, loop);
            if (closed)
                return loop;
        }
        throw std::runtime_error("Curve does not close on ExportToCADCmd/CutDomain/GetLoops");
    }

    // Across a crossing edge into the next face, out through its other
    // crossing edge, or onto its third corner when that lies on the plane.
    bool standardStep(State& s, std::vector<Vec3<double>>& loop)
    {
        std::int64_t inside = -1;
        const std::int64_t face = across(s, inside);
        if (face < 0) {
            if (edge(s.edge).twin < 0)
                openSurface();
            throw std::runtime_error("No OldFace on ExportToCADCmd/CutDomain/GetLoops");
        }
        mark(face);
        const std::int64_t o = opposite(inside);
        const std::int64_t ahead = edge(inside).next, behind = prev(inside);
        if (side(o) == 0) {
            loop.push_back(position(o));
            // Turn about the corner through the faces above the plane.
            s = {side(to(inside)) > 0 ? ahead : behind, face, o};
            return false;
        }
        const std::int64_t out = crosses(ahead) ? ahead : behind;
        if (isStart(out))
            return true;
        loop.push_back(crossingOf(out, "Standard Case"));
        s = {out, face, -1};
        return false;
    }

    // About the corner on the plane through the faces above it, until an
    // edge leads below (its crossing is the next point) or an edge in the
    // plane has a face not above it on its far side (the curve follows it).
    // An edge in the plane with faces above on both sides only touches.
    bool rotatingStep(State& s, std::vector<Vec3<double>>& loop)
    {
        const std::int64_t pivot =
            s.turn ? s.oldPoint : side(from(s.edge)) == 0 ? from(s.edge) : to(s.edge);
        for (std::size_t turn = 0; turn <= mesh.edgeCount(); ++turn) {
            std::int64_t inside = -1;
            const std::int64_t face = across(s, inside);
            if (face < 0) {
                if (edge(s.edge).twin < 0)
                    throw std::runtime_error("Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");
                throw std::runtime_error("No OldFace on ExportToCADCmd/CutDomain/GetLoops");
            }
            mark(face);
            const std::int64_t next = to(inside) == pivot ? edge(inside).next : prev(inside);
            if (side(from(next)) != 0 && side(to(next)) != 0)
                throw std::runtime_error(
                    "Traversaledge not near CutPlane on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");
            const std::int64_t far = from(next) == pivot ? to(next) : from(next);
            if (side(far) < 0) {
                // The face spans the plane from the corner: out through the
                // side opposite the corner.
                const std::int64_t out = edge(next).next == inside ? edge(inside).next : edge(next).next;
                if (isStart(out))
                    return true;
                loop.push_back(crossingOf(out, "Rotating Case"));
                s = {out, face, -1};
                return false;
            }
            if (side(far) == 0) {
                if (edge(next).twin < 0)
                    throw std::runtime_error("Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");
                if (!above(edge(edge(next).twin).face)) {
                    if (isStart(next))
                        return true;
                    s = {next, face, pivot};
                    return false;
                }
            }
            s = {next, face, pivot};
        }
        throw std::runtime_error("Curve does not close on ExportToCADCmd/CutDomain/GetLoops");
    }

    // Along an edge in the plane from the old point (every state on such an
    // edge carries it) to its other end, then about that end from the face
    // above the edge.
    bool alternateStep(State& s, std::vector<Vec3<double>>& loop)
    {
        const std::int64_t end = from(s.edge) == s.oldPoint ? to(s.edge) : from(s.edge);
        loop.push_back(position(end));
        mark(edge(s.edge).twinFace());
        // The face above the edge is the old face; its other side at the end.
        const std::int64_t e = s.oldFace == edge(s.edge).face ? s.edge : edge(s.edge).twin;
        const std::int64_t next = to(e) == end ? edge(e).next : prev(e);
        // A face lying in the plane has its next side in the plane too: the
        // curve follows it when the face across is not above, else turns
        // across it.
        if (onPlaneEnds(next) == 2) {
            const std::int64_t t = edge(next).twin;
            if (t < 0)
                throw std::runtime_error("Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");
            if (!above(edge(t).face)) {
                if (isStart(next))
                    return true;
                s = {next, s.oldFace, end};
                return false;
            }
            s = {next, s.oldFace, end, true};
            return false;
        }
        s = {next, s.oldFace, end};
        return false;
    }

    const STMesh<double>& mesh;
    const double c;
    const int axis;
    std::vector<signed char> sides;
    std::vector<unsigned char> done;
    std::vector<unsigned char> upper;
    std::int64_t start = -1;
};

}  // namespace

std::vector<std::vector<Point2>> GetLoops(const STMesh<double>& mesh, double c, int axis)
{
    std::vector<std::vector<Point2>> loops;
    for (const std::vector<Vec3<double>>& traced : LoopWalk(mesh, c, axis).loops()) {
        std::vector<Point2> loop;
        loop.reserve(traced.size());
        for (const Vec3<double>& p : traced)
            loop.push_back(planar(p, axis));
        // The walk runs counter-clockwise seen from the positive axis; the
        // planar frames of axes 1 and 2 look from the negative side.
        if (axis == 1 || axis == 2)
            std::reverse(loop.begin(), loop.end());
        loops.push_back(std::move(loop));
    }
    return loops;
}

STLmesh<double> buildCutCap(const STMesh<double>& mesh, double c, int axis)
{
    std::vector<std::vector<Point2>> loops = GetLoops(mesh, c, axis);
    std::erase_if(loops, [](const std::vector<Point2>& loop) { return loop.size() < 3; });
    STLmesh<double> cap;
    if (loops.empty())
        return cap;
    const int label = mesh.hasLabels && !mesh.labels.empty() ? int(mesh.labels[0]) : noLabel;
    // Loops whose rectangles are apart cannot be nested: each group is a
    // region with its holes, triangulated on its own.
    std::vector<Point2> planar;
    for (std::vector<std::vector<Point2>>& group : groupLoops(std::move(loops))) {
        Delaunay triangulation;
        const std::vector<Point2> part = triangulation.triangulate(std::move(group), nullptr);
        planar.insert(planar.end(), part.begin(), part.end());
    }
    const std::vector<Vec3<double>> corners = MeshCutter::liftToPlane(std::move(planar), c, axis);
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
    splitMeshAtPlane(*mesh, c, axis, lower, upper);
    if (isFlat(*lower)) {
        lower = std::make_unique<STMesh<double>>();
        return;
    }
    if (isFlat(*upper)) {
        upper = std::make_unique<STMesh<double>>();
        return;
    }
    STLmesh<double> cap = buildCutCap(*mesh, c, axis);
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
