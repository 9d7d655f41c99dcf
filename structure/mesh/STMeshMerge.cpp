/*
 * Joins another mesh or a triangle soup onto an existing mesh, sharing points and edges where they
 * coincide. Both merges run in the same order: map the points, map the directed edges, then add
 * the faces, since each step needs the indices from the one before. addFace enforces that a
 * directed edge belongs to at most one face, and throws when a different face claims it. Labels
 * are appended along with the faces, and the highest label is worked out again at the end.
 */
#include "structure/mesh/STMesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/Error.h"
#include "structure/mesh/MeshTolerance.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {

namespace {

// The first mesh point that coincides with p within the mesh tolerance,
// appended when there is none.
template <typename T>
std::int64_t findOrAppend(STMesh<T>& mesh, const Vec3<T>& p)
{
    // The scan covers points appended earlier in the same merge, so coinciding incoming points
    // collapse as well. Each call may walk the whole list, which makes large merges costly.
    for (std::size_t k = 0; k < mesh.points.size(); ++k)
        if (isEqual(mesh.points[k].pos, p))
            return static_cast<std::int64_t>(k);
    return mesh.addPoint(p);
}

// The directed edge (S, E), shared when it exists, else created and twinned
// with (E, S); -1 for S = E.
template <typename T>
std::int64_t findOrCreateEdge(STMesh<T>& mesh, EdgeKeyMap& keys, std::int64_t S, std::int64_t E)
{
    if (S == E) {
        logDebug("Error: degenerated edge!\n");
        // Callers take -1 as a missing side and drop the face that needed it.
        return -1;
    }
    if (const auto found = keys.find({S, E}); found != keys.end())
        return found->second;
    // The new edge is given only its start; the end E is held in the key until addFace links the
    // next edge.
    const std::int64_t n = mesh.addEdge(ST_Edge<T>(S, &mesh));
    keys.emplace(std::make_pair(S, E), n);
    // Twins are linked when the second of a pair is created: after (4, 7), making (7, 4) finds the
    // first and sets both twin fields.
    if (const auto reverse = keys.find({E, S}); reverse != keys.end()) {
        mesh.edges[static_cast<std::size_t>(reverse->second)].twin = n;
        mesh.edges[static_cast<std::size_t>(n)].twin = reverse->second;
    } else {
        // A point on an open border starts at its border edge.
        mesh.points[static_cast<std::size_t>(S)].edge = n;
    }
    return n;
}

template <typename T>
EdgeKeyMap keyExistingEdges(const STMesh<T>& mesh)
{
    EdgeKeyMap keys;
    // emplace keeps the first entry, so when two edges share start and end the lower index is the
    // one reused.
    for (std::size_t i = 0; i < mesh.edges.size(); ++i)
        keys.emplace(std::make_pair(mesh.edges[i].start, mesh.edges[i].endPoint()), static_cast<std::int64_t>(i));
    return keys;
}

template <typename T>
void recomputeMaxLabel(STMesh<T>& mesh)
{
    if (!mesh.hasLabels)
        return;
    // The highest label in use; noLabel marks faces without one.
    mesh.maxLabel = 0;
    // With no labelled face left, maxLabel stays 0.
    for (std::uint16_t l : mesh.labels)
        if (l != STMesh<T>::noLabel)
            mesh.maxLabel = std::max(mesh.maxLabel, l);
}

}  // namespace

template <typename T>
std::int64_t STMesh<T>::addPoint(const Vec3<T>& p)
{
    // The test comes before any change to the mesh. Comparisons with NaN are false, so such a
    // point would otherwise be stored without showing in the box.
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z))
        throw Error("Error in ST_Mesh. Point cannot be NaN");
    points.emplace_back(p, this);
    // The two tests are independent because one point can move both bounds, as the first point
    // does in an inverted box.
    for (int k = 0; k < 3; ++k) {
        if (p[k] < bbMin[k])
            bbMin[k] = p[k];
        if (p[k] > bbMax[k])
            bbMax[k] = p[k];
    }
    return static_cast<std::int64_t>(points.size()) - 1;
}

template <typename T>
void STMesh<T>::appendFace(const ST_Face<T>& f, std::uint16_t label)
{
    faces.push_back(f);
    // A face holds edge indices, so its owner must be this mesh before computeArea looks up the
    // corners.
    faces.back().owner = this;
    faces.back().computeArea();
    // The label list grows in step with the faces only on a labelled mesh; otherwise the label is
    // dropped.
    if (hasLabels)
        labels.push_back(label);
}

template <typename T>
void STMesh<T>::addFace(std::int64_t a, std::int64_t b, std::int64_t c, std::uint16_t label)
{
    // A face may start at any of its edges: (a, b, c), (b, c, a) and (c, a, b) are the same face,
    // but (c, b, a) is not.
    const auto same = [a, b, c](const ST_Face<T>& F) {
        return (F.edge1 == a && F.edge2 == b && F.edge3 == c) || (F.edge1 == b && F.edge2 == c && F.edge3 == a) ||
               (F.edge1 == c && F.edge2 == a && F.edge3 == b);
    };
    // These references stay valid because only faces, not edges, grow below. All three indices
    // must already exist.
    ST_Edge<T>& A = edges[static_cast<std::size_t>(a)];
    ST_Edge<T>& B = edges[static_cast<std::size_t>(b)];
    ST_Edge<T>& C = edges[static_cast<std::size_t>(c)];
    // A repeated face is ignored, so merging the same surface again adds nothing. If another face
    // holds the edge, the mesh is written to error.stl before the throw.
    if (A.face != -1) {
        if (same(faces[static_cast<std::size_t>(A.face)]))
            return;
        toSTLmesh().writeSTL(QStringLiteral("error.stl"), false, T(1), QStringLiteral("written by Tessaro"));
        throw Error("Error in ST_Mesh. Surface not simpel.");
    }
    if (B.face == -1 && C.face == -1) {
        // F is the index the face will have once appendFace pushes it; nothing may be added to
        // faces in between.
        const std::int64_t F = static_cast<std::int64_t>(faces.size());
        ST_Face<T> face(a, b, c, this);
        // The links go first so that the area reads the new corners.
        A.face = B.face = C.face = F;
        A.next = b;
        B.next = c;
        C.next = a;
        appendFace(face, label);
        return;
    }
    // Edge a is free here but b or c is taken, so one of them names the face to compare with.
    const std::int64_t other = B.face != -1 ? B.face : C.face;
    if (same(faces[static_cast<std::size_t>(other)]))
        return;
    throw Error("Error in ST_Mesh. Surface not simpel.");
}

template <typename T>
void STMesh<T>::merge(const STMesh& other)
{
    if (other.points.empty() || other.faces.empty() || other.edges.empty())
        return;
    std::map<std::int64_t, std::int64_t> pointMap;
    for (std::size_t j = 0; j < other.points.size(); ++j)
        pointMap[static_cast<std::int64_t>(j)] = findOrAppend(*this, other.points[j].pos);
    EdgeKeyMap keys = keyExistingEdges(*this);
    // Edges without both end points keep -1, and faces using them are dropped below.
    std::vector<std::int64_t> edgeMap(other.edges.size(), -1);
    for (std::size_t i = 0; i < other.edges.size(); ++i) {
        const ST_Edge<T>& e = other.edges[i];
        const std::int64_t end = e.endPoint();
        if (e.start < 0 || end < 0)
            continue;
        edgeMap[i] = findOrCreateEdge(*this, keys, pointMap[e.start], pointMap[end]);
    }
    for (std::size_t f = 0; f < other.faces.size(); ++f) {
        const ST_Face<T>& face = other.faces[f];
        const auto mapped = [&edgeMap](std::int64_t e) {
            return e >= 0 && static_cast<std::size_t>(e) < edgeMap.size() ? edgeMap[static_cast<std::size_t>(e)] : -1;
        };
        const std::int64_t A = mapped(face.edge1), B = mapped(face.edge2), C = mapped(face.edge3);
        if (A == B || B == C || C == A || A == -1 || B == -1 || C == -1) {
            logDebug("Error: degenerated face!\n");
            continue;
        }
        const std::uint16_t label = other.hasLabels && f < other.labels.size() ? other.labels[f] : noLabel;
        addFace(A, B, C, label);
    }
    recomputeMaxLabel(*this);
}

template <typename T>
void STMesh<T>::merge(const STLmesh<T>& soup)
{
    if (soup.triangles.empty())
        return;
    const Vec3<T> lo = soup.getMin(), hi = soup.getMax();
    // The range spans both meshes over all three axes: lows of -2 here and 1 in the soup give -2.
    meshCoordLow = std::min(double(std::min({lo.x, lo.y, lo.z})), double(std::min({bbMin.x, bbMin.y, bbMin.z})));
    meshCoordHigh = std::max(double(std::max({hi.x, hi.y, hi.z})), double(std::max({bbMax.x, bbMax.y, bbMax.z})));

    const std::size_t n = soup.triangles.size();
    // Triangle t owns slots 3t to 3t + 2, in corners and in sides alike.
    std::vector<std::int64_t> corners(3 * n);
    for (std::size_t t = 0; t < n; ++t) {
        const Triangle<T>& tri = soup.triangles[t];
        corners[3 * t] = findOrAppend(*this, tri.p0);
        corners[3 * t + 1] = findOrAppend(*this, tri.p1);
        corners[3 * t + 2] = findOrAppend(*this, tri.p2);
    }
    EdgeKeyMap keys = keyExistingEdges(*this);
    std::vector<std::int64_t> sides(3 * n, -1);
    // Side k runs from corner k to the next, and the modulo closes the loop: for t = 1, slot 5
    // joins corner slot 5 to slot 3.
    for (std::size_t t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            sides[3 * t + k] = findOrCreateEdge(*this, keys, corners[3 * t + k], corners[3 * t + (k + 1) % 3]);
    for (std::size_t t = 0; t < n; ++t) {
        const std::int64_t A = sides[3 * t], B = sides[3 * t + 1], C = sides[3 * t + 2];
        // Catches triangles that shrank when their points were matched: corners 5, 5, 8 give -1
        // for the first side, and the face is skipped while its points and other edges remain.
        if (A == B || B == C || A == C || A == -1 || B == -1 || C == -1) {
            logDebug("Error: degenerated face!\n");
            continue;
        }
        // Soup labels are used only if both sides carry labels; a face beyond the end of the list
        // gets noLabel.
        const std::uint16_t label = soup.hasLabels && hasLabels && t < soup.labels.size() ? soup.labels[t] : noLabel;
        addFace(A, B, C, label);
    }
    recomputeMaxLabel(*this);
}

#define TESSARO_STMESH_MERGE(T)                                                                  \
    template std::int64_t STMesh<T>::addPoint(const Vec3<T>&);                                   \
    template void STMesh<T>::appendFace(const ST_Face<T>&, std::uint16_t);                       \
    template void STMesh<T>::addFace(std::int64_t, std::int64_t, std::int64_t, std::uint16_t);   \
    template void STMesh<T>::merge(const STMesh<T>&);                                            \
    template void STMesh<T>::merge(const STLmesh<T>&);

TESSARO_STMESH_MERGE(float)
TESSARO_STMESH_MERGE(double)

#undef TESSARO_STMESH_MERGE

}  // namespace tessaro
