/*
 * Holds the linked triangle mesh: points, directed edges and faces sit in three vectors and refer
 * to one another by index, with -1 for a missing link, while an owner pointer lets a record look
 * up its neighbours. A triangle soup is first turned into an indexed mesh, and createFromIDX then
 * makes three edges per face and pairs opposite ones as twins. Normals, areas, components and
 * curvature are derived from these links, mostly through edgeStar, which walks around a point.
 * Derived values are stored and do not follow later changes of position, so the matching compute
 * method has to run again. The writers at the end read the same records.
 */
#include "structure/mesh/STMesh.h"

#include "structure/mesh/IDX_mesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/open/OpenFile.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <stdexcept>

namespace tessaro {

using namespace meshvec;

namespace {

// Position of point i, or null after the checked access reported it.
template <typename T>
const Vec3<T>* positionOf(const STMesh<T>* mesh, std::int64_t i)
{
    // An index of -1 becomes the largest unsigned value in this cast, so it fails the bounds check
    // in point() and comes back as null like an index past the end.
    const ST_Point<T>* p = mesh->point(static_cast<std::uint64_t>(i));
    return p ? &p->pos : nullptr;
}

// Start point of edge e. A missing link (-1) passes through without a log line, while an index out
// of range is reported by edge() and also ends as -1.
template <typename T>
std::int64_t startOf(const STMesh<T>* mesh, std::int64_t e)
{
    if (e == -1)
        return -1;
    const ST_Edge<T>* edge = mesh->edge(static_cast<std::uint64_t>(e));
    return edge ? edge->start : -1;
}

// acos is undefined outside [-1, 1] and would give NaN there: a product of 1.0000001 is taken as 1
// and gives the angle 0.
template <typename T>
T clampedAcos(T c)
{
    return std::acos(std::clamp(c, T(-1), T(1)));
}

}  // namespace

// ---------------------------------------------------------------- records

template <typename T>
ST_Point<T>& ST_Point<T>::operator=(const ST_Point& other)
{
    // The owner is taken over too, so a point assigned from another mesh looks up its edges in
    // that mesh until owner is set again.
    owner = other.owner;
    edge = other.edge;
    pos = other.pos;
    tag = other.tag;
    return *this;
}

// Collects the edges around this point by crossing from face to face through the twins. An inner
// point with three faces gives, in order, E, its twin, the second spoke, its twin, the third spoke
// and its twin: six entries, or the three spokes when outgoingOnly is set. The walk depends on
// next and twin being complete, so while links are being changed the result can be shorter.
template <typename T>
std::vector<std::int64_t> ST_Point<T>::edgeStar(bool outgoingOnly) const
{
    std::vector<std::int64_t> star;
    const ST_Edge<T>* first = edge == -1 ? nullptr : owner->edge(static_cast<std::uint64_t>(edge));
    if (!first)
        return star;
    // E is the starting edge, p this point's own index (read from that edge, since a point does
    // not store it), T0 the twin of E and F0 the face of E, which marks the end of a full turn.
    const std::int64_t E = edge;
    const std::int64_t p = first->start;
    const std::int64_t T0 = first->twin;
    const std::int64_t F0 = first->face;

    auto at = [this](std::int64_t e) { return owner->edge(static_cast<std::uint64_t>(e)); };
    // Edges that end here are part of the walk even when they are not wanted in the result; the
    // filter sits here so that the stepping stays the same in both modes.
    auto append = [&](std::int64_t e) {
        const ST_Edge<T>* r = at(e);
        if (r && (!outgoingOnly || r->start == p))
            star.push_back(e);
    };
    auto twinOf = [&](std::int64_t e) -> std::int64_t {
        const ST_Edge<T>* r = at(e);
        return r ? r->twin : -1;
    };
    auto twinFaceOf = [&](std::int64_t e) -> std::int64_t {
        const ST_Edge<T>* r = at(e);
        return r ? r->twinFace() : -1;
    };

    // Around an inner point the walk steps forward by next; starting at a
    // border edge it steps backward by prev from the edge that ends here.
    const bool forward = T0 != -1;
    std::int64_t I = forward ? E : first->prev();
    if (I == -1)
        return star;
    append(I);
    std::int64_t J = twinFaceOf(I);

    // J is the face across the current edge. Reaching F0 means that the turn is complete, and -1
    // means that the surface ends here.
    if (J != F0) {
        // A consistent mesh ends the walk by itself; the bound guards corrupt links.
        const std::size_t maxSteps = owner->edgeCount() + 2;
        bool firstPass = true;
        for (std::size_t step = 0; step < maxSteps; ++step) {
            if (J == -1)
                break;
            if (!firstPass && (I == E || I == T0))
                break;
            firstPass = false;
            const std::int64_t tw = twinOf(I);
            if (tw == -1)
                break;
            // One step is two moves: over to the twin, which lies in the neighbouring face, then
            // along that face to its other edge at this point. In the forward walk the twin ends
            // here, so its next starts here; in the backward walk the twin starts here, so its
            // prev ends here.
            I = tw;
            append(I);
            const ST_Edge<T>* r = at(I);
            I = r ? (forward ? r->next : r->prev()) : -1;
            if (I == E || I == T0 || I == -1)
                break;
            append(I);
            J = twinFaceOf(I);
            if (J == F0)
                break;
        }
    }
    // The closing twin is that of the edge the walk stopped on; a missing
    // link there adds nothing.
    const std::int64_t last = I == -1 ? -1 : twinOf(I);
    if (last != -1)
        append(last);
    return star;
}

template <typename T>
ST_Edge<T>& ST_Edge<T>::operator=(const ST_Edge& other)
{
    // owner is not assigned: the edge stays in the mesh it belongs to, and the copied indices are
    // from then on looked up in that mesh.
    start = other.start;
    next = other.next;
    twin = other.twin;
    face = other.face;
    tag = other.tag;
    sideNormal = other.sideNormal;
    return *this;
}

// The end is not stored. It is the start of the next edge in the face or, without one, the start
// of the twin, so changing the start of a following edge also moves the end of this one. -1 when
// neither link exists.
template <typename T>
std::int64_t ST_Edge<T>::endPoint() const
{
    if (next != -1)
        return startOf(owner, next);
    if (twin != -1)
        return startOf(owner, twin);
    return -1;
}

// Relies on faces being triangles: with three edges in the ring, the next of the next is the one
// before. For edges 0, 1, 2 the prev of 0 is found as 0 to 1 to 2.
template <typename T>
std::int64_t ST_Edge<T>::prev() const
{
    if (next == -1)
        return -1;
    const ST_Edge<T>* n = owner->edge(static_cast<std::uint64_t>(next));
    return n ? n->next : -1;
}

// The face on the other side, or -1 at a border, where no twin exists.
template <typename T>
std::int64_t ST_Edge<T>::twinFace() const
{
    if (twin == -1)
        return -1;
    const ST_Edge<T>* t = owner->edge(static_cast<std::uint64_t>(twin));
    return t ? t->face : -1;
}

template <typename T>
Vec3<T> ST_Edge<T>::twinSideNormal() const
{
    if (twin == -1)
        return Vec3<T>();
    const ST_Edge<T>* t = owner->edge(static_cast<std::uint64_t>(twin));
    return t ? t->sideNormal : Vec3<T>();
}

// Both ends are worked out from the links, so the edge must be linked for this to answer; a point
// that is neither end is reported and gives -1.
template <typename T>
std::int64_t ST_Edge<T>::otherPoint(std::int64_t p) const
{
    const std::int64_t end = endPoint();
    if (p == start)
        return end;
    if (p == end)
        return start;
    std::fprintf(stderr, " point not on edge\n");
    return -1;
}

// At a border the far side is -1, so asking with -1 gives the edge's own face and asking with that
// face gives -1. A -1 can therefore mean either a border or, after the printed line, a face that
// is not at this edge.
template <typename T>
std::int64_t ST_Edge<T>::otherFace(std::int64_t f) const
{
    const std::int64_t across = twinFace();
    if (f == across)
        return face;
    if (f == face)
        return across;
    std::fprintf(stderr, " face not at edge\n");
    return -1;
}

// Distance between the two ends. A missing point also gives 0, so 0 does not prove that the ends
// coincide.
template <typename T>
T ST_Edge<T>::length() const
{
    const Vec3<T>* a = positionOf(owner, start);
    const Vec3<T>* b = positionOf(owner, endPoint());
    return (a && b) ? meshvec::length(*b - *a) : T(0);
}

template <typename T>
void ST_Edge<T>::reverse()
{
    const std::int64_t end = endPoint();
    sideNormal = twinSideNormal();
    start = end;
}

// Changes the link from edge to face and nothing else: the face's own edge slots and the twin have
// to be updated by the caller, for instance with replaceEdge.
template <typename T>
bool ST_Edge<T>::replaceFace(std::int64_t oldFace, std::int64_t newFace)
{
    if (face != oldFace)
        return false;
    face = newFace;
    return true;
}

template <typename T>
bool ST_Point<T>::isLinkedTo(std::int64_t q) const
{
    return edgeWith(q) != -1;
}

// Searches the full star for the edge that runs from this point to q. The opposite edge, from q to
// here, does not match; edgeWith accepts both directions.
template <typename T>
std::int64_t ST_Point<T>::edgeTo(std::int64_t q) const
{
    for (std::int64_t e : edgeStar(false))
        if (const ST_Edge<T>* edge = owner->edge(static_cast<std::uint64_t>(e)); edge && edge->endPoint() == q)
            return e;
    return -1;
}

// Returns the first edge in walking order that touches q, so the direction of the result depends
// on where the star begins. Callers that need a direction must use edgeTo or compare start.
template <typename T>
std::int64_t ST_Point<T>::edgeWith(std::int64_t q) const
{
    for (std::int64_t e : edgeStar(false))
        if (const ST_Edge<T>* edge = owner->edge(static_cast<std::uint64_t>(e));
            edge && (edge->start == q || edge->endPoint() == q))
            return e;
    return -1;
}

template <typename T>
std::int64_t ST_Face<T>::point1() const
{
    return startOf(owner, edge1);
}

template <typename T>
std::int64_t ST_Face<T>::point2() const
{
    return startOf(owner, edge2);
}

template <typename T>
std::int64_t ST_Face<T>::point3() const
{
    return startOf(owner, edge3);
}

// The edge that touches p at neither end. p has to be a corner of this face, because the first
// edge that does not touch p is taken as the answer.
template <typename T>
std::int64_t ST_Face<T>::findoppEd(std::int64_t p) const
{
    for (std::int64_t e : {edge1, edge2, edge3}) {
        const ST_Edge<T>* r = owner->edge(static_cast<std::uint64_t>(e));
        if (!r)
            continue;
        if (r->start != p && r->endPoint() != p)
            return e;
    }
    logDebug("ST_Face::findoppEd:  point no %d not in face\n", static_cast<int>(p));
    return -1;
}

template <typename T>
std::int64_t ST_Face<T>::findoppPt(std::int64_t e) const
{
    // edgeK starts at pointK and runs to the next corner.
    if (e == edge1)
        return point3();
    if (e == edge2)
        return point1();
    if (e == edge3)
        return point2();
    logDebug("ST_Face::findoppPt:  edge no %d not in face\n", static_cast<int>(e));
    return -1;
}

// The edge between a and b whichever way round they are given: GetEdge(5, 7) and GetEdge(7, 5)
// give the same edge. Unlike the other lookups here it throws when the two points do not form a
// side, so callers need no test for -1.
template <typename T>
std::int64_t ST_Face<T>::GetEdge(std::int64_t a, std::int64_t b) const
{
    const std::int64_t p1 = point1(), p2 = point2(), p3 = point3();
    const auto joins = [a, b](std::int64_t u, std::int64_t v) { return (a == u && b == v) || (a == v && b == u); };
    if (joins(p3, p1))
        return edge3;
    if (joins(p1, p2))
        return edge1;
    if (joins(p2, p3))
        return edge2;
    logDebug("ERROR: Unkown Points for this Edge\n");
    throw std::runtime_error("Edge not in triangle in ST_face/GetEdge");
}

template <typename T>
std::int64_t ST_Face<T>::longestEdge() const
{
    std::int64_t best = edge1;
    // Starting below zero lets a side of length 0 win as well, and the strict comparison below
    // keeps the earliest edge when lengths are equal.
    T longest = T(-1);
    for (std::int64_t e : {edge1, edge2, edge3}) {
        const ST_Edge<T>* edge = owner->edge(static_cast<std::uint64_t>(e));
        const T l = edge ? edge->length() : T(0);
        if (l > longest) {
            longest = l;
            best = e;
        }
    }
    return best;
}

// A missing corner and a side of length zero both give 1e10, so a caller that compares against a
// limit sees a very bad triangle and there is no division by zero.
template <typename T>
T ST_Face<T>::sideRatio() const
{
    const Vec3<T>* P1 = positionOf(owner, point1());
    const Vec3<T>* P2 = positionOf(owner, point2());
    const Vec3<T>* P3 = positionOf(owner, point3());
    if (!P1 || !P2 || !P3)
        return T(1e10);
    const T a = length(*P3 - *P1), b = length(*P3 - *P2), c = length(*P1 - *P2);
    const T m = std::min({a, b, c});
    return m == T(0) ? T(1e10) : c / m;
}

template <typename T>
bool ST_Face<T>::replaceEdge(std::int64_t oldEdge, std::int64_t newEdge)
{
    // The slots hold indices, so they are visited by pointer to be overwritten in place. The first
    // match ends the search; false means that the face did not use oldEdge and is unchanged.
    for (std::int64_t* slot : {&edge1, &edge2, &edge3})
        if (*slot == oldEdge) {
            *slot = newEdge;
            return true;
        }
    return false;
}

// A right angle still passes, since the comparison is strict. An angle that cannot be computed is
// 0 and passes too.
template <typename T>
bool ST_Face<T>::isNotObtuse() const
{
    const T right = T(std::acos(-1.0) / 2.0);
    for (std::int64_t p : {point3(), point1(), point2()})
        if (angleAt(p) > right)
            return false;
    return true;
}

// The order is point 3, point 1, point 2. That is a rotation of 1, 2, 3, so the winding is the
// same. A corner that cannot be found becomes the default vector, and the caller is not told.
template <typename T>
void ST_Face<T>::corners(Vec3<T>& a, Vec3<T>& b, Vec3<T>& c) const
{
    const Vec3<T>* p3 = positionOf(owner, point3());
    const Vec3<T>* p1 = positionOf(owner, point1());
    const Vec3<T>* p2 = positionOf(owner, point2());
    a = p3 ? *p3 : Vec3<T>();
    b = p1 ? *p1 : Vec3<T>();
    c = p2 ? *p2 : Vec3<T>();
}

// Angle in radians between the directions from p to the two ends of the opposite edge. Because
// those ends come from the edge, it does not matter which of the three corners p is. 0 stands for
// a missing point or edge.
template <typename T>
T ST_Face<T>::angleAt(std::int64_t p) const
{
    const Vec3<T>* P = positionOf(owner, p);
    if (!P)
        return T(0);
    const std::int64_t e = findoppEd(p);
    if (e == -1)
        return T(0);
    const ST_Edge<T>* r = owner->edge(static_cast<std::uint64_t>(e));
    const Vec3<T>* A = positionOf(owner, r->start);
    const Vec3<T>* B = positionOf(owner, r->endPoint());
    if (!A || !B)
        return T(0);
    const Vec3<T> u = (*A - *P).normalized();
    const Vec3<T> v = (*B - *P).normalized();
    // Rounding can push the product of two unit vectors just beyond [-1, 1].
    return clampedAcos(dot(u, v));
}

// Half the length of the cross product of two sides, which is also stored in the face. The points
// are reached through the edges, so the three edges must already be in the mesh.
template <typename T>
T ST_Face<T>::computeArea()
{
    const Vec3<T>* p1 = positionOf(owner, point1());
    const Vec3<T>* p2 = positionOf(owner, point2());
    const Vec3<T>* p3 = positionOf(owner, point3());
    area = (p1 && p2 && p3) ? T(0.5) * length(cross(*p3 - *p1, *p2 - *p1)) : T(0);
    return area;
}

// Unit normal by the right-hand rule over points 1, 2, 3: corners (0,0,0), (1,0,0), (0,1,0) give
// (0,0,1). A face with a missing corner gets the default vector.
template <typename T>
void ST_Face<T>::computeNormal()
{
    const Vec3<T>* p1 = positionOf(owner, point1());
    const Vec3<T>* p2 = positionOf(owner, point2());
    const Vec3<T>* p3 = positionOf(owner, point3());
    normal = (p1 && p2 && p3) ? cross(*p2 - *p1, *p3 - *p1).normalized() : Vec3<T>();
}

// Writes into the three edges of this face, using the face normal, which must be current. The
// result lies in the face's plane and points to its inner side: normal (0,0,1) and an edge along
// +x give (0,1,0), towards a third corner at positive y.
template <typename T>
void ST_Face<T>::computeSideNormals()
{
    for (std::int64_t k : {edge1, edge2, edge3}) {
        ST_Edge<T>* e = owner->edge(static_cast<std::uint64_t>(k));
        if (!e)
            continue;
        const Vec3<T>* a = positionOf(owner, e->start);
        const Vec3<T>* b = positionOf(owner, e->endPoint());
        if (!a || !b)
            continue;
        e->sideNormal = cross(normal, *b - *a).normalized();
    }
}

// ---------------------------------------------------------------- mesh

template <typename T>
STMesh<T>::STMesh(const STMesh& other)
    : points(other.points),
      edges(other.edges),
      faces(other.faces),
      bbMin(other.bbMin),
      bbMax(other.bbMax),
      hasLabels(other.hasLabels),
      maxLabel(other.maxLabel),
      labels(other.labels),
      material(other.material)
{
    // The copied records still point to the source mesh. Without this their lookups would read the
    // other mesh, and would dangle once it is destroyed. Cached results such as faceQuality,
    // faceGroups and the curvature arrays are not copied.
    for (auto& p : points)
        p.owner = this;
    for (auto& e : edges)
        e.owner = this;
    for (auto& f : faces)
        f.owner = this;
}

template <typename T>
STMesh<T>::STMesh(const STLmesh<T>& soup)
{
    build(soup, true, -1.0);
}

// Shares the bounds check with the const version. Casting const away is allowed because this
// object itself is not const.
template <typename T>
ST_Point<T>* STMesh<T>::point(std::uint64_t i)
{
    return const_cast<ST_Point<T>*>(std::as_const(*this).point(i));
}

// Checked access: null and a debug line when i is out of range. The pointer goes straight into the
// vector, so it must not be kept across anything that adds points.
template <typename T>
const ST_Point<T>* STMesh<T>::point(std::uint64_t i) const
{
    if (i >= points.size()) {
        logDebug("index out of bound when accessing ST_Points\n");
        return nullptr;
    }
    return &points[i];
}

template <typename T>
ST_Edge<T>* STMesh<T>::edge(std::uint64_t i)
{
    return const_cast<ST_Edge<T>*>(std::as_const(*this).edge(i));
}

// Same contract as point(). edges grows in addEdge and insertEdge, so a pointer obtained before
// such a call may be invalid after it.
template <typename T>
const ST_Edge<T>* STMesh<T>::edge(std::uint64_t i) const
{
    if (i >= edges.size()) {
        logDebug("index out of bound when accessing ST_Edges\n");
        return nullptr;
    }
    return &edges[i];
}

template <typename T>
ST_Face<T>* STMesh<T>::face(std::uint64_t i)
{
    return const_cast<ST_Face<T>*>(std::as_const(*this).face(i));
}

template <typename T>
const ST_Face<T>* STMesh<T>::face(std::uint64_t i) const
{
    if (i >= faces.size()) {
        logDebug("index out of bound when accessing ST_Faces\n");
        return nullptr;
    }
    return &faces[i];
}

// Appends a copy, makes this mesh its owner and returns its index. The edge may also become the
// entry of its start point, from which edgeStar sets out. With a start that is out of range the
// edge is still added, but no point refers to it.
template <typename T>
std::int64_t STMesh<T>::addEdge(const ST_Edge<T>& e)
{
    const std::int64_t index = static_cast<std::int64_t>(edges.size());
    edges.push_back(e);
    edges.back().owner = this;
    if (ST_Point<T>* p = point(static_cast<std::uint64_t>(e.start))) {
        // A boundary edge already chosen stays, so that a border point starts at its border.
        const ST_Edge<T>* current = p->edge == -1 ? nullptr : edge(static_cast<std::uint64_t>(p->edge));
        if (!current || current->twin != -1)
            p->edge = index;
    }
    return index;
}

// Builds everything from a soup, replacing what the mesh held. The tolerance is used in the
// merging route and ignored in the hashing one, which is why NaN is refused just for the former.
// The refusal comes before any member is changed, so the mesh is then still as it was.
template <typename T>
bool STMesh<T>::build(const STLmesh<T>& soup, bool checkOrientation, double tolerance)
{
    if (checkOrientation && std::isnan(tolerance)) {
        logDebug("ST_mesh: a merge tolerance that is not a number is refused\n");
        return false;
    }
    bbMin = soup.getMin();
    bbMax = soup.getMax();
    IDX_mesh<T> idx;
    if (checkOrientation)
        idx.buildByMerging(soup, tolerance);
    else
        idx.buildByHashing(soup);
    // This must come before the labels: it clears labels, hasLabels and maxLabel, and the loop
    // below needs the final number of faces.
    createFromIDX(idx);
    if (idx.labelsInUse()) {
        hasLabels = true;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const std::uint16_t label = idx.label(i);
            labels.push_back(label);
            if (label > maxLabel)
                maxLabel = label;
        }
    }
    return true;
}

// Rebuilds points, edges and faces. Opposite edges are paired through a map from (start, end) to
// edge index. Faces (0,1,2) and (2,1,3) show it: the first gives edges 0, 1, 2, the second 3, 4,
// 5; edge 3 runs from 2 to 1, looks up (1,2), finds edge 1, and the two become twins. Neither the
// box nor the material is set here, which is left to build and buildFromIDX.
template <typename T>
void STMesh<T>::createFromIDX(const IDX_mesh<T>& idx)
{
    // Point i must stay point i of the indexed mesh: start from an empty mesh.
    // Old labels go too, so that labels stay one per face.
    points.clear();
    edges.clear();
    faces.clear();
    labels.clear();
    hasLabels = false;
    maxLabel = 0;

    points.reserve(idx.pointCount());
    for (std::size_t i = 0; i < idx.pointCount(); ++i)
        points.emplace_back(idx.point(i), this);

    repeatedEdgeCount = 0;
    EdgeKeyMap edgeMap;
    edges.reserve(3 * idx.faceCount());
    faces.reserve(idx.faceCount());

    for (std::size_t l = 0; l < idx.faceCount(); ++l) {
        const std::int64_t a = idx.corner(l, 0);
        const std::int64_t b = idx.corner(l, 1);
        const std::int64_t c = idx.corner(l, 2);
        // With two equal corners an edge would start and end at the same point. Skipping also
        // guarantees three distinct corners, on which the twin search below relies.
        if (a == b || a == c || b == c) {
            logDebug("Attention: ST_mesh: Degenerate face no %d in input file skipped\n", static_cast<int>(l));
            continue;
        }
        // Index of the first edge of this face. The three edges are appended together after the
        // linking, so E, E + 1 and E + 2 are known before they exist in the vector.
        const std::int64_t E = static_cast<std::int64_t>(edges.size());
        const std::int64_t F = static_cast<std::int64_t>(faces.size());
        // The three sides are linked locally first, so that addEdge sees their twins when it
        // chooses the entry edge of a point.
        ST_Edge<T> side[3] = {ST_Edge<T>(a, F, this), ST_Edge<T>(b, F, this), ST_Edge<T>(c, F, this)};
        side[0].next = E + 1;
        side[1].next = E + 2;
        side[2].next = E;

        const std::int64_t from[3] = {a, b, c};
        const std::int64_t to[3] = {b, c, a};
        // If an earlier face already had an edge in the same direction, its map entry is replaced,
        // and later faces pair with the newer one.
        for (int k = 0; k < 3; ++k)
            edgeMap.insert_or_assign({from[k], to[k]}, E + k);

        for (int k = 0; k < 3; ++k) {
            const auto found = edgeMap.find({to[k], from[k]});
            if (found == edgeMap.end())
                continue;
            // The index found belongs to an earlier face: with three distinct corners no side of a
            // triangle is the reverse of another. So it is a valid position although this face's
            // own edges are not stored yet.
            ST_Edge<T>& reverse = edges[static_cast<std::size_t>(found->second)];
            if (reverse.twin == -1) {
                reverse.twin = E + k;
                side[k].twin = found->second;
            } else {
                // The opposite edge already has a partner, so more than two faces meet at this
                // side. This edge stays without a twin and is treated as a border, and the pair
                // found first is kept.
                ++repeatedEdgeCount;
            }
        }

        for (const ST_Edge<T>& e : side)
            addEdge(e);

        ST_Face<T> f(E, E + 1, E + 2, this);
        f.normal = idx.normal(l);
        faces.push_back(f);
        // Possible just now: the area reads the corners through the owner, which needs the three
        // edges added above.
        faces.back().computeArea();
        if (hasLabels)
            labels.push_back(noLabel);
    }

    if (repeatedEdgeCount != 0)
        logMessage("WARNING: %lu repeating edges detected!\n", static_cast<unsigned long>(repeatedEdgeCount));

    // These run after the loop because a twin may be set by any later face, and point normals need
    // the finished links to walk around a point.
    computeSideNormals();
    computeFaceAreas();
    computePointNormals();
}

// Linear search for the directed edge from a to b; the edge from b to a does not match. Where the
// points' entry edges are linked, edgeTo needs to look at just one star.
template <typename T>
std::int64_t STMesh<T>::findEdge(std::int64_t a, std::int64_t b) const
{
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (edges[i].start == a && edges[i].endPoint() == b)
            return static_cast<std::int64_t>(i);
    return -1;
}

// Adds the edge from a to b to face f and ties it to the edges already at both points: the edge of
// f at a gets it as next, the edge of f found at b becomes its next, and an edge from b to a in
// another face becomes its twin. Both points must exist, since they are used unchecked. Returns
// the index of the new edge.
template <typename T>
std::uint32_t STMesh<T>::insertEdge(std::int64_t f, std::int32_t a, std::int32_t b)
{
    // The index the new edge will get at the end. Links to N are written before the edge exists,
    // so nothing may be added to edges in between.
    const std::int64_t N = static_cast<std::int64_t>(edges.size());
    ST_Point<T>& A = points[static_cast<std::size_t>(a)];
    for (std::int64_t e : A.edgeStar(false)) {
        ST_Edge<T>& edge = edges[static_cast<std::size_t>(e)];
        if (edge.endPoint() == b)
            ++repeatedEdgeCount;
        if (edge.start == b)
            edge.twin = N;
    }
    ST_Edge<T> created(a, f, this);
    for (std::int64_t e : A.edgeStar(false))
        if (edges[static_cast<std::size_t>(e)].face == f) {
            edges[static_cast<std::size_t>(e)].next = N;
            break;
        }
    const std::vector<std::int64_t> starB = points[static_cast<std::size_t>(b)].edgeStar(false);
    for (std::int64_t e : starB)
        if (edges[static_cast<std::size_t>(e)].face == f) {
            created.next = e;
            break;
        }
    for (std::int64_t e : starB) {
        ST_Edge<T>& s = edges[static_cast<std::size_t>(e)];
        if (s.face != f && s.start == b && s.endPoint() == a) {
            s.twin = N;
            created.twin = e;
            break;
        }
    }
    // Replaces the entry edge without the test addEdge makes, so the next star of a begins at the
    // new edge even if the old entry was a border edge.
    A.edge = N;
    edges.push_back(created);
    return static_cast<std::uint32_t>(N);
}

// One label per face, and maxLabel follows, because groupFacesByLabel makes its groups from 0 up
// to maxLabel. Faces added afterwards are not covered.
template <typename T>
void STMesh<T>::setAllLabels(std::uint16_t n)
{
    hasLabels = true;
    labels.assign(faces.size(), n);
    maxLabel = n;
}

template <typename T>
void STMesh<T>::labelFaces(std::uint16_t label)
{
    labels.assign(faces.size(), label);
    hasLabels = true;
    maxLabel = label;
}

// Text dump of the index structure. Missing links appear as -1, and the third and fourth numbers
// of an edge are the faces on its two sides.
template <typename T>
bool STMesh<T>::writeDebugFile(const QString& path) const
{
    std::FILE* file = openFile(path, QStringLiteral("wb"));
    if (!file)
        return false;
    const auto i32 = [](std::int64_t v) { return static_cast<int>(static_cast<std::int32_t>(v)); };
    std::fprintf(file, "Typ STL\n[Vertecies]\n");
    for (const ST_Point<T>& p : points)
        std::fprintf(file, "{%le;%le;%le}\n", double(p.pos.x), double(p.pos.y), double(p.pos.z));
    std::fprintf(file, "[/Vertecies]\n[Edges]\n");
    for (const ST_Edge<T>& e : edges)
        std::fprintf(file, "{%d;%d;%d;%d}\n", i32(e.start), i32(e.endPoint()), i32(e.face), i32(e.twinFace()));
    std::fprintf(file, "[/Edges]\n[Faces]\n");
    for (const ST_Face<T>& f : faces)
        std::fprintf(file, "{%d;%d;%d}\n", i32(f.edge1), i32(f.edge2), i32(f.edge3));
    std::fprintf(file, "[/Faces]\n");
    // The error flag has to be read before fclose, which ends the stream. fclose stands first in
    // the condition below, so the file is closed even after a failed write; its own result reports
    // errors from the last flush.
    const bool ok = !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

// Without link just the box and the material are taken over, and points, edges and faces stay as
// they are.
template <typename T>
bool STMesh<T>::buildFromIDX(const IDX_mesh<T>& idx, bool link)
{
    bbMin = idx.getMin();
    bbMax = idx.getMax();
    if (link)
        createFromIDX(idx);
    material = static_cast<std::uint16_t>(idx.getMaterial());
    return true;
}

// Linear search that returns the first point isEqual accepts, or -1.
template <typename T>
std::int64_t STMesh<T>::findPoint(const Vec3<T>& p) const
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (isEqual(points[i].pos, p))
            return static_cast<std::int64_t>(i);
    return -1;
}

template <typename T>
std::int64_t STMesh<T>::findPointCoarse(const Vec3<T>& p) const
{
    logDebug("using coars seach\n");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3<T>& q = points[i].pos;
        // Compared in double for both instances, so the limit of 1e-9 is applied per axis without
        // rounding it to float. The first point in range is returned, not the nearest.
        if (std::abs(double(q.x) - double(p.x)) < 1e-9 && std::abs(double(q.y) - double(p.y)) < 1e-9 &&
            std::abs(double(q.z) - double(p.z)) < 1e-9)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

template <typename T>
void STMesh<T>::computeFaceAreas()
{
    for (std::size_t i = 0; i < faces.size(); ++i) {
        ST_Face<T>& f = faces[i];
        const ST_Edge<T>* e = edge(static_cast<std::uint64_t>(f.edge1));
        const ST_Edge<T>* g = edge(static_cast<std::uint64_t>(f.edge2));
        if (!e || !g) {
            f.area = T(0);
            continue;
        }
        // An edge is read in the direction this face sees it: from its start when the face owns
        // it, from its end when the edge belongs to the face across. Edge 1 supplies one corner
        // and edge 2 the other two. The area has no sign, so the winding does not affect it.
        const std::int64_t self = static_cast<std::int64_t>(i);
        const std::int64_t P = e->face == self ? e->start : e->endPoint();
        const bool gHere = g->face == self;
        const std::int64_t Q = gHere ? g->start : g->endPoint();
        const std::int64_t R = gHere ? g->endPoint() : g->start;
        const Vec3<T>* p = positionOf(this, P);
        const Vec3<T>* q = positionOf(this, Q);
        const Vec3<T>* r = positionOf(this, R);
        f.area = (p && q && r) ? T(0.5) * length(cross(*q - *p, *r - *p)) : T(0);
    }
}

// Takes the face of the edge, or the one across when the edge has none. Dividing by the edge
// length before the cross product gives unit length when the face normal is a unit vector. Edges
// without a face or with a missing end keep their old value.
template <typename T>
void STMesh<T>::computeSideNormals()
{
    for (ST_Edge<T>& e : edges) {
        const std::int64_t left = e.face;
        const std::int64_t right = e.twinFace();
        if (left == -1 && right == -1)
            continue;
        const ST_Face<T>* f = face(static_cast<std::uint64_t>(left != -1 ? left : right));
        const Vec3<T>* a = positionOf(this, e.start);
        const Vec3<T>* b = positionOf(this, e.endPoint());
        if (!f || !a || !b)
            continue;
        e.sideNormal = cross(f->normal, (*b - *a).normalized());
    }
}

namespace {

// Each point's normal: the angle-weighted normals of the faces about it that
// keep() accepts. Each face may count through two edges; only the direction
// matters.
template <typename T, typename Keep>
void accumulatePointNormals(STMesh<T>& mesh, Keep keep)
{
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
        const std::int64_t self = static_cast<std::int64_t>(i);
        Vec3<T> s;
        for (std::int64_t ei : mesh.points[i].edgeStar(true)) {
            const ST_Edge<T>* e = mesh.edge(static_cast<std::uint64_t>(ei));
            if (!e)
                continue;
            // Both sides of each outgoing edge are visited, and the angle at the point is the
            // weight. A corner cut into many thin triangles therefore counts about as much as the
            // same corner in one piece.
            for (std::int64_t fi : {e->face, e->twinFace()}) {
                if (fi == -1 || !keep(fi))
                    continue;
                if (const ST_Face<T>* f = mesh.face(static_cast<std::uint64_t>(fi)))
                    s += f->normal * f->angleAt(self);
            }
        }
        s.normalize();
        mesh.points[i].normal = s;
    }
}

}  // namespace

template <typename T>
void STMesh<T>::computePointNormals()
{
    accumulatePointNormals(*this, [](std::int64_t) { return true; });
}

// Normals as seen from the faces with one label, for example where two labelled regions share a
// sharp border. The normals of points without such a face are overwritten too, so the result
// replaces the one for the whole mesh. Without labels no face is accepted.
template <typename T>
void STMesh<T>::computePointNormals(int label)
{
    accumulatePointNormals(*this, [this, label](std::int64_t fi) {
        const auto i = static_cast<std::size_t>(fi);
        return hasLabels && i < labels.size() && int(labels[i]) == label;
    });
}

// Scales the points and the box per axis. Stored normals and areas are not touched: after unequal
// factors updateNormals is needed, and computeFaceAreas refreshes the areas. The factors should
// not be negative, so that bbMin stays below bbMax.
template <typename T>
void STMesh<T>::scale(const Vec3<T>& f)
{
    for (int k = 0; k < 3; ++k) {
        bbMin[k] *= f[k];
        bbMax[k] *= f[k];
        for (ST_Point<T>& p : points)
            p.pos[k] *= f[k];
    }
}

// Differences between points stay the same, so side lengths, areas and normals need no update.
template <typename T>
void STMesh<T>::translate(const Vec3<T>& d)
{
    for (ST_Point<T>& p : points)
        p.pos += d;
}

// The face normals come first because both following steps read them. Areas are not part of this.
template <typename T>
void STMesh<T>::updateNormals()
{
    for (ST_Face<T>& f : faces)
        f.computeNormal();
    computeSideNormals();
    computePointNormals();
}

namespace {

template <typename To, typename From>
Vec3<To> convertVector(const Vec3<From>& v)
{
    return Vec3<To>{static_cast<To>(v.x), static_cast<To>(v.y), static_cast<To>(v.z)};
}

}  // namespace

// Field by field, in the order points, edges, faces, so that every index
// stays valid; nothing derived per mesh is carried over.
template <typename T>
template <typename U>
    requires(!std::is_same_v<U, T>)
STMesh<T>::STMesh(const STMesh<U>& mesh)
{
    points.reserve(mesh.points.size());
    for (const ST_Point<U>& p : mesh.points) {
        // The point normal is not carried over, while face and side normals are. Call
        // computePointNormals on the new mesh before using them.
        ST_Point<T> q(convertVector<T>(p.pos), p.edge, this);
        q.tag = p.tag;
        points.push_back(q);
    }
    edges.reserve(mesh.edges.size());
    for (const ST_Edge<U>& e : mesh.edges) {
        ST_Edge<T> d(e.start, e.face, this);
        d.next = e.next;
        d.twin = e.twin;
        d.tag = e.tag;
        d.sideNormal = convertVector<T>(e.sideNormal);
        edges.push_back(d);
    }
    faces.reserve(mesh.faces.size());
    for (const ST_Face<U>& f : mesh.faces) {
        ST_Face<T> g(f.edge1, f.edge2, f.edge3, this);
        g.tag = f.tag;
        g.area = static_cast<T>(f.area);
        g.normal = convertVector<T>(f.normal);
        faces.push_back(g);
    }
    labels = mesh.labels;
    // An empty box's corners are the largest finite values of U: they
    // become T's, not an overflow.
    const auto corner = [](const Vec3<U>& v) {
        const auto c = [](U x) {
            const double top = static_cast<double>(std::numeric_limits<T>::max());
            // From double to float the empty box's 1.8e308 becomes about 3.4e38, the largest
            // float; a plain cast of a value beyond float's range is undefined. From float to
            // double the clamp changes nothing.
            return static_cast<T>(std::clamp(static_cast<double>(x), -top, top));
        };
        return Vec3<T>{c(v.x), c(v.y), c(v.z)};
    };
    bbMin = corner(mesh.bbMin);
    bbMax = corner(mesh.bbMax);
    hasLabels = mesh.hasLabels;
    maxLabel = mesh.maxLabel;
    material = mesh.material;
}

// Instantiating the class does not instantiate its member templates, so both conversions are
// requested by name; otherwise other source files could not link to them.
template STMesh<float>::STMesh(const STMesh<double>&);
template STMesh<double>::STMesh(const STMesh<float>&);

template <typename T>
std::unique_ptr<STMesh<double>> STMesh<T>::convertFromFloat(const STMesh<float>& mesh)
{
    return std::make_unique<STMesh<double>>(mesh);
}

template <typename T>
std::unique_ptr<STMesh<float>> STMesh<T>::convertFromDouble(const STMesh<double>& mesh)
{
    return std::make_unique<STMesh<float>>(mesh);
}

// Quality is 4 * sqrt(3) * area / (sum of squared sides): 1 for an equilateral triangle, 0 for a
// collapsed one. Legs of 1 and 1 at a right angle give 4 * 1.732 * 0.5 / 4 = 0.866. The values are
// appended, so a second call adds another set behind the first.
template <typename T>
void STMesh<T>::computeFaceQuality()
{
    faceQuality.reserve(faceQuality.size() + faces.size());
    for (const ST_Face<T>& f : faces) {
        const Vec3<T>* p = positionOf(this, f.point1());
        const Vec3<T>* q = positionOf(this, f.point2());
        const Vec3<T>* r = positionOf(this, f.point3());
        if (!p || !q || !r) {
            faceQuality.push_back(T(0));
            continue;
        }
        const T sides = dot(*p - *q, *p - *q) + dot(*q - *r, *q - *r) + dot(*r - *p, *r - *p);
        const T area = length(cross(*q - *p, *r - *p)) / T(2);
        faceQuality.push_back(sides > T(0) ? T(4) * std::sqrt(T(3)) * area / sides : T(0));
    }
}

// Writes the faces across the three edges to out, which must have room for three, and returns how
// many there are. Borders are skipped, so the position in out does not tell which edge was
// crossed. The same face can appear twice.
template <typename T>
int STMesh<T>::faceNeighbours(std::int64_t f, std::int64_t* out) const
{
    const ST_Face<T>* face = f < 0 ? nullptr : this->face(static_cast<std::uint64_t>(f));
    if (!face)
        return 0;
    int n = 0;
    for (std::int64_t ei : {face->edge1, face->edge2, face->edge3}) {
        const ST_Edge<T>* e = ei < 0 ? nullptr : edge(static_cast<std::uint64_t>(ei));
        const std::int64_t across = e ? e->twinFace() : -1;
        if (across != -1)
            out[n++] = across;
    }
    return n;
}

// Finds connected parts by merging sets: componentLabels[i] leads to another face of the same
// part, and the smallest index is the root. With 0 and 1 both next to 2, face 0 gives 2 the label
// 0, face 1 starts with its own, then meets 2 and its label becomes 0: one part. Indices are
// stored in 32 bits, which bounds the number of faces.
template <typename T>
std::uint32_t STMesh<T>::labelComponents()
{
    const std::size_t n = faces.size();
    componentLabels.assign(n, -1);
    // A root is an entry that refers to itself. Entries refer to themselves or to a smaller index,
    // so this loop ends.
    const auto root = [this](std::int32_t i) {
        while (componentLabels[static_cast<std::size_t>(i)] != i)
            i = componentLabels[static_cast<std::size_t>(i)];
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        auto& own = componentLabels[i];
        if (own == -1)
            own = static_cast<std::int32_t>(i);
        std::int64_t across[3];
        const int count = faceNeighbours(static_cast<std::int64_t>(i), across);
        for (int k = 0; k < count; ++k) {
            const auto m = static_cast<std::size_t>(across[k]);
            if (m >= n)
                continue;
            if (componentLabels[m] == -1) {
                componentLabels[m] = componentLabels[i];
                continue;
            }
            // Two parts meet, so their roots are joined and not just the two faces; otherwise
            // faces that refer to the old root would stay behind. The larger root goes under the
            // smaller one, which keeps the links pointing downwards.
            const std::int32_t a = root(componentLabels[i]);
            const std::int32_t b = root(componentLabels[m]);
            componentLabels[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    std::uint32_t components = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Replaces chains by the final root, after which a face carries its own index exactly when
        // it is the smallest of its part. Counting those gives the number of parts, and
        // groupFacesByComponent relies on it.
        componentLabels[i] = root(componentLabels[i]);
        if (componentLabels[i] == static_cast<std::int32_t>(i))
            ++components;
    }
    return components;
}

template <typename T>
void STMesh<T>::groupFacesByComponent()
{
    labelComponents();
    faceGroups.clear();
    const std::size_t n = faces.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (componentLabels[i] != static_cast<std::int32_t>(i))
            continue;
        std::vector<std::int32_t> group;
        // Starting at i is enough, since the root is the smallest face of its part. The groups
        // come out in order of that face, each in ascending order. The time grows with faces times
        // parts.
        for (std::size_t j = i; j < n; ++j)
            if (componentLabels[j] == static_cast<std::int32_t>(i))
                group.push_back(static_cast<std::int32_t>(j));
        faceGroups.push_back(std::move(group));
    }
}

// Group k holds the faces with label k: labels 0, 2, 2 give {0}, {} and {1, 2}, so a group can be
// empty. It fills the same faceGroups as groupFacesByComponent, replacing that result. Without
// labels the old groups stay.
template <typename T>
void STMesh<T>::groupFacesByLabel()
{
    if (!hasLabels)
        return;
    faceGroups.assign(static_cast<std::size_t>(maxLabel) + 1, {});
    std::size_t ungrouped = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const std::uint16_t label = i < labels.size() ? labels[i] : noLabel;
        if (label > maxLabel) {
            ++ungrouped;
            continue;
        }
        faceGroups[label].push_back(static_cast<std::int32_t>(i));
    }
    if (ungrouped != 0)
        logDebug("%zu faces without a label group left out\n", ungrouped);
}

// Mean, Gauss and principal curvature per point from the angles and areas of the faces around it.
// A serial pass first marks the points whose surroundings are usable, then a parallel pass
// computes those. The entries of a point that fails the first pass stay 0, so readers must look at
// curvatureValid to tell them from flat ones.
template <typename T>
void STMesh<T>::computePointCurvature()
{
    const std::size_t n = points.size();
    meanCurvature.assign(n, T(0));
    curvatureNormal.assign(n, Vec3<T>());
    curvatureValid.assign(n, 0);
    gaussCurvature.assign(n, T(0));
    principalCurvature1.assign(n, T(0));
    principalCurvature2.assign(n, T(0));
    principalDirection1.assign(n, Vec3<T>());
    principalDirection2.assign(n, Vec3<T>());
    pointArea.assign(n, T(0));
    // One progress dot per step points, about 80 in all: 1000 points give step 12 and 83 dots. At
    // least 1, because counts are divided by it.
    const std::size_t step = std::max<std::size_t>(1, n / 80);
    // The quality of this run sits after any earlier run's values.
    const std::size_t qualityBase = faceQuality.size();
    computeFaceQuality();
    const auto quality = [&](std::int64_t f) { return faceQuality[qualityBase + static_cast<std::size_t>(f)]; };
    // Areas from the positions, not the stored ones: scale and translate
    // leave those as they were.
    const auto areaOf = [this](std::int64_t f) {
        const ST_Face<T>& face = faces[static_cast<std::size_t>(f)];
        const Vec3<T>* p = positionOf(this, face.point1());
        const Vec3<T>* q = positionOf(this, face.point2());
        const Vec3<T>* r = positionOf(this, face.point3());
        return (p && q && r) ? length(cross(*q - *p, *r - *p)) / T(2) : T(0);
    };
    const auto faceAt = [this](std::int64_t f) -> const ST_Face<T>* {
        return f < 0 ? nullptr : face(static_cast<std::uint64_t>(f));
    };

    logDebug("checking surface consistency\n");
    int noEdges = 0, noOpposite = 0, smallLeft = 0, smallRight = 0, lowQuality = 0, noLeft = 0, noRight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        curvatureValid[i] = 1;
        const std::vector<std::int64_t> star = points[i].edgeStar(true);
        if (star.empty()) {
            curvatureValid[i] = 0;
            ++noEdges;
            continue;
        }
        for (std::int64_t ei : star) {
            const ST_Edge<T>* e = edge(static_cast<std::uint64_t>(ei));
            const ST_Face<T>* left = e ? faceAt(e->face) : nullptr;
            int* failed = nullptr;
            // The order of the tests matters: areaOf and quality index the faces unchecked, so
            // each face is tested for existence first. The first failure ends the work on a point,
            // so a point adds to one counter at most.
            if (!left)
                failed = &noLeft;
            else if (left->findoppPt(ei) == -1)
                failed = &noOpposite;
            else if (areaOf(e->face) < T(1e-16))
                failed = &smallLeft;
            else if (!faceAt(e->twinFace()))
                failed = &noRight;
            else if (faceAt(e->twinFace())->findoppPt(e->twin) == -1)
                failed = &noOpposite;
            else if (areaOf(e->twinFace()) < T(1e-16))
                failed = &smallRight;
            else if (quality(e->face) < T(0.01) || quality(e->twinFace()) < T(0.01))
                failed = &lowQuality;
            if (failed) {
                ++*failed;
                curvatureValid[i] = 0;
                break;
            }
        }
    }

    logDebug("calculating curvature for %d points\n", static_cast<int>(n));
    const T pi = T(std::acos(-1.0));
    const T right = pi / T(2);
    // Cotangent written as a tangent, so that a right angle gives about 0 without dividing by a
    // huge tangent; an angle of pi/4 gives 1.
    const auto cot = [right](T angle) { return std::tan(right - angle); };
    // Each call writes only point i's entries and reads the mesh.
    const auto curvatureAt = [&](std::size_t i) {
        // The index of the point as a signed number for the face lookups, not related to pi.
        const auto pi64 = static_cast<std::int64_t>(i);
        const Vec3<T>& x = points[i].pos;
        const std::vector<std::int64_t> star = points[i].edgeStar(true);
        Vec3<T> sum;
        T angles = T(0);
        T area = T(0);
        for (std::int64_t ei : star) {
            // Unchecked access is possible here because the first pass found a face on both sides
            // of each edge in this star, and only points it accepted reach this code.
            const ST_Edge<T>& e = edges[static_cast<std::size_t>(ei)];
            const ST_Face<T>& left = faces[static_cast<std::size_t>(e.face)];
            const ST_Face<T>& across = faces[static_cast<std::size_t>(e.twinFace())];
            const Vec3<T>& xj = points[static_cast<std::size_t>(e.endPoint())].pos;
            // The angles facing the edge in its two triangles. The sum of their cotangents weights
            // the vector from the neighbour to this point, which is the cotangent form of the
            // surface Laplacian.
            const T alpha = left.angleAt(left.findoppPt(ei));
            const T beta = across.angleAt(across.findoppPt(e.twin));
            sum += (x - xj) * (cot(alpha) + cot(beta));

            const T theta = left.angleAt(pi64);
            angles += theta;
            if (left.isNotObtuse()) {
                const ST_Edge<T>* o = edge(static_cast<std::uint64_t>(left.findoppEd(pi64)));
                const Vec3<T>& xu = points[static_cast<std::size_t>(o->start)].pos;
                const Vec3<T>& xv = points[static_cast<std::size_t>(o->endPoint())].pos;
                // The part of the triangle nearest to this point: each side at the point, squared,
                // times the cotangent of the angle facing it, over 8. Legs of 1 and 1 with the
                // right angle here give (1 + 1) / 8 = 0.25, half of the area 0.5.
                area += (dot(x - xv, x - xv) * cot(left.angleAt(o->start)) +
                         dot(x - xu, x - xu) * cot(left.angleAt(o->endPoint()))) / T(8);
            } else {
                // In an obtuse triangle the formula above would reach outside it. The corner with
                // the obtuse angle takes half of the area and the other two a quarter each, which
                // adds up to the whole.
                area += areaOf(e.face) * (theta > right ? T(0.5) : T(0.25));
            }
        }
        // The mixed areas tile the surface, so dividing by them gives the
        // continuum H and K; a 4/3 scale on them gave 3/4 of 1/r on a sphere.
        const T scaled = area;
        pointArea[i] = scaled;
        const Vec3<T> k = sum * (T(1) / (T(2) * scaled));
        curvatureNormal[i] = k;
        // How much the angles around the point fall short of a full turn, per area. On a flat
        // surface they add up to 2 pi and the result is 0; at a cube corner they add up to 3 pi /
        // 2, leaving pi / 2.
        gaussCurvature[i] = (T(2) * pi - angles) / scaled;
        T h = length(k) / T(2);
        const ST_Face<T>& first = faces[static_cast<std::size_t>(edges[static_cast<std::size_t>(star.front())].face)];
        // The length has lost the sign. A bulge towards the side the normals point to is positive
        // and a hollow is negative, with the first face of the star deciding.
        if (dot(k, first.normal) < T(0))
            h = -h;
        if (!std::isfinite(h) || std::fabs(h) == std::numeric_limits<T>::max()) {
            // A comparison with NaN is false, so a point whose vector is not a number is marked
            // invalid, which also keeps it out of the sum below.
            if (dot(k, k) < T(1e-12))
                h = T(0);
            else
                curvatureValid[i] = 0;
        }
        meanCurvature[i] = h;
        // For exact values h * h is at least the Gauss curvature; rounding can make the difference
        // slightly negative and the root NaN. A cylinder of radius 1 has h = 0.5 and Gauss
        // curvature 0, so d = 0.25 and the principal curvatures are 1 and 0. The first is the
        // larger one.
        const T d = std::max(T(0), h * h - gaussCurvature[i]);
        principalCurvature1[i] = h + std::sqrt(d);
        principalCurvature2[i] = h - std::sqrt(d);
    };

    // The logger takes no lock: the workers only count, and the calling
    // thread (the team's thread 0) writes the dots the count has reached.
    std::atomic<std::size_t> done{0};
    std::size_t dots = 0;
    const auto writeDots = [&](std::size_t reached) {
        for (; dots < reached; ++dots)
            logDebug(".");
    };
    // An exception must not leave an OpenMP parallel region, or the program ends. The first one is
    // kept under the critical section and thrown again after the region.
    std::exception_ptr failure;
    const auto total = static_cast<std::int64_t>(n);
#pragma omp parallel
    {
        const bool caller = omp_get_thread_num() == 0;
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < total; ++i) {
            // Skipped points count as well, so the count ends at n whatever the first pass
            // decided. The order is relaxed because the number serves the progress line and guards
            // no data.
            const std::size_t count = done.fetch_add(1, std::memory_order_relaxed) + 1;
            try {
                if (caller)
                    writeDots(count / step);
                if (curvatureValid[static_cast<std::size_t>(i)])
                    curvatureAt(static_cast<std::size_t>(i));
            } catch (...) {
#pragma omp critical(pointCurvatureFailure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    // The calling thread can finish its share before the others do; this adds the dots still
    // missing.
    writeDots(n / step);

    T weighted = T(0);
    for (std::size_t i = 0; i < n; ++i)
        if (curvatureValid[i])
            weighted += meanCurvature[i] * pointArea[i];
    // The area-weighted sum, as the line has always shown it.
    logDebug("average curvature        : %5.20f\n", static_cast<double>(weighted));
    logDebug("points without edges     : %d\n", noEdges);
    logDebug("points without opp e     : %d\n", noOpposite);
    logDebug("points with small lfaces : %d\n", smallLeft);
    logDebug("points with small rfaces : %d\n", smallRight);
    logDebug("points with low tri qual.: %d\n", lowQuality);
    logDebug("edges  without lface     : %d\n", noLeft);
    logDebug("edges  without rface     : %d\n", noRight);
}

// Writes a single Shape node, so several meshes can follow one another in the same file; whatever
// has to stand before the first one is up to the caller. The points go out in mesh order, so face
// indices are used as they are, and -1 closes each triangle.
template <typename T>
bool STMesh<T>::writeVRML(std::FILE* file, double r, double g, double b, double scale)
{
    std::fprintf(file, "Shape {\n");
    std::fprintf(file, "  appearance Appearance {\n");
    std::fprintf(file, "    material Material { diffuseColor %le %le %le }\n", r, g, b);
    std::fprintf(file, "  }\n");
    std::fprintf(file, "  geometry IndexedFaceSet {\n");
    std::fprintf(file, "    coord Coordinate {\n");
    std::fprintf(file, "      point [\n");
    for (const ST_Point<T>& p : points) {
        std::fprintf(file, "        %le %le %le\n", scale * static_cast<double>(p.pos.x),
                     scale * static_cast<double>(p.pos.y), scale * static_cast<double>(p.pos.z));
    }
    std::fprintf(file, "      ]\n");
    std::fprintf(file, "    }\n");
    std::fprintf(file, "    coordIndex [\n");
    for (const ST_Face<T>& f : faces) {
        std::fprintf(file, "      %llu, %llu, %llu, -1,\n", static_cast<unsigned long long>(f.point3()),
                     static_cast<unsigned long long>(f.point1()), static_cast<unsigned long long>(f.point2()));
    }
    std::fprintf(file, "    ]\n");
    std::fprintf(file, "  }\n");
    std::fprintf(file, "}\n");
    std::fprintf(file, "\n");
    // Buffered output fails only when it reaches the file.
    const bool flushed = std::fflush(file) == 0;
    return flushed && !std::ferror(file);
}

// OBJ vertex numbers start at 1 and run through the whole file, so indexOffset is the number of
// vertices written before this mesh: with 8 earlier ones, point 0 becomes 9. The object number is
// the first face's label, or the material when there are no labels.
template <typename T>
void STMesh<T>::writeOBJ(std::FILE* file, std::uint64_t indexOffset, T scale) const
{
    const unsigned object = hasLabels && !faces.empty() && !labels.empty() ? labels.front() : material;
    std::fprintf(file, "o %u\n", object);
    std::fprintf(file, "usemtl %u\n", static_cast<unsigned>(material));
    for (const ST_Point<T>& p : points) {
        const Vec3<T> q = p.pos * scale;
        std::fprintf(file, "v %le %le %le\n", static_cast<double>(q.x), static_cast<double>(q.y),
                     static_cast<double>(q.z));
    }
    for (const ST_Face<T>& f : faces) {
        std::fprintf(file, "f %llu, %llu, %llu\n", static_cast<unsigned long long>(indexOffset + f.point3() + 1),
                     static_cast<unsigned long long>(indexOffset + f.point1() + 1),
                     static_cast<unsigned long long>(indexOffset + f.point2() + 1));
    }
}

namespace {

// Shifting fixes the byte order whatever the machine uses: 0x01020304 is written as 04 03 02 01.
void putLittleEndian32(unsigned char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
}

void putFloat(unsigned char*& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(f));
    // Copying the bytes is the defined way to get at the bits of a float; reading it through a
    // pointer to another type is not. 1.0 gives 0x3F800000, stored as 00 00 80 3F.
    std::memcpy(&bits, &f, sizeof(bits));
    putLittleEndian32(out, bits);
    out += 4;
}

}  // namespace

// The ASCII form writes a complete solid, and text follows the closing line without a line break
// of its own. The binary form writes just the triangle records, so the 80-byte header and the
// count the format requires must already be in the file.
template <typename T>
void STMesh<T>::writeSTL(std::FILE* file, std::uint32_t solidNumber, bool ascii, T scale, const std::string& text)
{
    if (ascii) {
        // glibc prints at least two exponent digits, as the format needs.
        std::fprintf(file, "solid %u\n", solidNumber);
        for (ST_Face<T>& f : faces) {
            Vec3<T> a, b, c;
            f.corners(a, b, c);
            a = a * scale;
            b = b * scale;
            c = c * scale;
            // This replaces the stored face normal with one from the current points, so writing
            // ASCII changes the mesh; the binary branch uses the stored normal as it is.
            f.computeNormal();
            const Vec3<T> n = f.normal.normalized();
            if (dot(n, cross(b - a, c - a)) < T(0))
                std::swap(b, c);
            std::fprintf(file, "  facet normal %+e %+e %+e\n", static_cast<double>(n.x), static_cast<double>(n.y),
                         static_cast<double>(n.z));
            std::fprintf(file, "    outer loop\n");
            for (const Vec3<T>* v : {&a, &b, &c}) {
                std::fprintf(file, "      vertex %e %e %e\n", static_cast<double>(v->x), static_cast<double>(v->y),
                             static_cast<double>(v->z));
            }
            std::fprintf(file, "    endloop\n");
            std::fprintf(file, "  endfacet\n");
        }
        std::fprintf(file, "endsolid %u %s", solidNumber, text.c_str());
        return;
    }
    logDebug("writing %d triangles\n", static_cast<int>(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const ST_Face<T>& f = faces[i];
        const std::uint16_t attribute = hasLabels && i < labels.size() ? labels[i] : 0;
        Vec3<T> a, b, c;
        f.corners(a, b, c);
        a = a * scale;
        b = b * scale;
        c = c * scale;
        // The test runs on the corners as written, in single precision.
        const Vec3<float> fa(float(a.x), float(a.y), float(a.z));
        Vec3<float> fb(float(b.x), float(b.y), float(b.z));
        Vec3<float> fc(float(c.x), float(c.y), float(c.z));
        const Vec3<T> n = f.normal.normalized();
        const Vec3<float> fn(float(n.x), float(n.y), float(n.z));
        // Readers may take the direction from the corner order. If that order disagrees with the
        // stored normal, two corners change places so that both say the same; a zero normal gives
        // 0 and leaves them.
        if (dot(fn, cross(fb - fa, fc - fa)) < 0.0f)
            std::swap(fb, fc);
        // Four vectors of three 4-byte floats make 48 bytes, and the label takes the last two, low
        // byte first. Filling a byte array avoids the padding a struct could have.
        unsigned char record[50];
        unsigned char* out = record;
        for (const Vec3<float>* v : std::initializer_list<const Vec3<float>*>{&fn, &fa, &fb, &fc}) {
            putFloat(out, v->x);
            putFloat(out, v->y);
            putFloat(out, v->z);
        }
        out[0] = static_cast<unsigned char>(attribute & 0xFFu);
        out[1] = static_cast<unsigned char>(attribute >> 8);
        std::fwrite(record, 1, sizeof(record), file);
    }
}

// Hash of a directed edge. Each index is mixed byte by byte, and the upper half is folded into the
// lower so that tables using the low bits profit from both. Shifting the second value breaks the
// symmetry: with a plain xor (1,2) and (2,1) would collide, and equal indices would all give 0.
std::uint64_t edgeKeyHash(std::int64_t start, std::int64_t end)
{
    auto fold = [](std::int64_t value) {
        const std::uint64_t v = static_cast<std::uint64_t>(value);
        std::uint64_t h = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
        return h ^ (h >> 32);
    };
    return fold(start) ^ (fold(end) << 1);
}

// The member definitions are in this source file, so other files can link against the float and
// double instances listed here; another type would need its own line.
template struct ST_Point<float>;
template struct ST_Point<double>;
template struct ST_Edge<float>;
template struct ST_Edge<double>;
template struct ST_Face<float>;
template struct ST_Face<double>;
template class STMesh<float>;
template class STMesh<double>;

}  // namespace tessaro
