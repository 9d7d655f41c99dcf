/*
 * Triangulates polygons by inserting their points one by one into a box of two triangles, forcing
 * in the polygon edges still missing, and dropping the triangles on the unwanted side. run()
 * drives these steps in that order on coordinates divided by a common scale, then scales the
 * result back. The faces list owns the triangles, which refer to each other by raw neighbour
 * pointers, so both ends of a link have to change together. Splits and flips can leave windings
 * mixed, so orientFaces() must run before a step that reads edge direction. A stamp raised for
 * each pass keeps legalization from revisiting faces.
 */
#include "structure/mesh/Delaunay.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/Error.h"
#include "structure/mesh/DelaunayPredicates.h"
#include "structure/mesh/MeshTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tessaro {

namespace {

double distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Ignores direction, unlike DelaunayFace::hasEdge, so neighbour look-ups work whatever the winding
// of the two faces.
bool sameEdge(std::int32_t a, std::int32_t b, std::int32_t u, std::int32_t v)
{
    return (a == u && b == v) || (a == v && b == u);
}

}  // namespace

// Throws on every path, so functions with a result can end on it without a return. The debug text
// goes to the log; the exception carries the general errorText.
void Delaunay::fail(const char* debugText)
{
    logDebug("%s", debugText);
    throw Error(errorText);
}

// ---------------------------------------------------------------- faces

const Point2& DelaunayFace::P(std::int32_t i) const
{
    return owner->vertices[static_cast<std::size_t>(i)];
}

// Side c0-c1 belongs to nb0, c1-c2 to nb1 and c2-c0 to nb2, a pairing that every change of the
// corners must keep. Null means a side without a neighbour; a pair that is no side of this face
// fails.
DelaunayFace* DelaunayFace::GetN(std::int32_t a, std::int32_t b) const
{
    if (sameEdge(a, b, c0, c1))
        return nb0;
    if (sameEdge(a, b, c1, c2))
        return nb1;
    if (sameEdge(a, b, c2, c0))
        return nb2;
    Delaunay::fail("GetN Error\n");
}

// Sets one end of the link only; the caller has to set the matching end in f.
void DelaunayFace::SetN(std::int32_t a, std::int32_t b, DelaunayFace* f)
{
    if (sameEdge(a, b, c0, c1))
        nb0 = f;
    else if (sameEdge(a, b, c1, c2))
        nb1 = f;
    else if (sameEdge(a, b, c2, c0))
        nb2 = f;
    else
        Delaunay::fail("SetN Error\n");
}

std::int32_t DelaunayFace::GetUncommon(std::int32_t a, std::int32_t b) const
{
    if (sameEdge(a, b, c0, c1))
        return c2;
    if (sameEdge(a, b, c1, c2))
        return c0;
    if (sameEdge(a, b, c2, c0))
        return c1;
    Delaunay::fail("GetUncommon Error\n");
}

// The shared corners come in the order of this face's c0, c1, c2, so swapping the faces can swap
// the results: (5, 2, 7) against (7, 5, 9) gives 5 then 7, the other way round 7 then 5. Fewer
// than two shared corners fail.
void DelaunayFace::GetCommon(const DelaunayFace& other, std::int32_t& first, std::int32_t& second) const
{
    int found = 0;
    for (std::int32_t v : {c0, c1, c2}) {
        if (!other.hasVertex(v))
            continue;
        if (found == 0)
            first = v;
        else if (found == 1)
            second = v;
        ++found;
    }
    if (found < 2)
        Delaunay::fail("GetCommon ERROR\n");
}

// Directed: corners (4, 5, 6) have the edges 4-5, 5-6 and 6-4, but not 5-4. removeOutside() tells
// the two sides of a polygon edge apart by this.
bool DelaunayFace::hasEdge(std::int32_t a, std::int32_t b) const
{
    return (a == c0 && b == c1) || (a == c1 && b == c2) || (a == c2 && b == c0);
}

bool DelaunayFace::contains(const Point2& p) const
{
    return pointInTriangle(P(c0), P(c1), P(c2), p);
}

bool DelaunayFace::touchesEdge(const Point2& p) const
{
    return onSegment(P(c0), P(c1), p) || onSegment(P(c1), P(c2), p) || onSegment(P(c2), P(c0), p);
}

// Swapping c0 and c1 leaves side c0-c1 with nb0 but exchanges the other two sides, so nb1 and nb2
// have to follow.
void DelaunayFace::reverse()
{
    std::swap(c0, c1);
    std::swap(nb1, nb2);
}

void DelaunayFace::unlink()
{
    const std::int32_t ends[3][2] = {{c0, c1}, {c1, c2}, {c2, c0}};
    DelaunayFace* links[3] = {nb0, nb1, nb2};
    // A neighbour's back link is cleared only if it still points here. In a split the outer
    // neighbours already point to the new faces, and those links must survive.
    for (int k = 0; k < 3; ++k)
        if (links[k] && links[k]->GetN(ends[k][0], ends[k][1]) == this)
            links[k]->SetN(ends[k][0], ends[k][1], nullptr);
    nb0 = nb1 = nb2 = nullptr;
}

// Replaces this face by three around point k, or hands over to splitEdge() when k lies on a side.
// Old faces are merely listed in oldFaces, because this face must outlive its own running method;
// splitAt() destroys them afterwards.
void DelaunayFace::split(std::int32_t k, std::vector<std::unique_ptr<DelaunayFace>>& newFaces,
                         std::vector<DelaunayFace*>& oldFaces)
{
    const Point2& p = P(k);
    // The sides are tested first, since a point on one would give a triangle without area in the
    // three-way split.
    if (onEdgeOutside(P(c0), P(c1), P(c2), p)) {
        splitEdge(k, nb0, newFaces, oldFaces);
        return;
    }
    if (onEdgeOutside(P(c1), P(c2), P(c0), p)) {
        splitEdge(k, nb1, newFaces, oldFaces);
        return;
    }
    if (onEdgeOutside(P(c2), P(c0), P(c1), p)) {
        splitEdge(k, nb2, newFaces, oldFaces);
        return;
    }
    auto u = std::make_unique<DelaunayFace>(k, c0, c1, owner);
    auto t = std::make_unique<DelaunayFace>(k, c1, c2, owner);
    auto w = std::make_unique<DelaunayFace>(k, c2, c0, owner);
    // In u = (k, c0, c1) side k-c0 is shared with w, c0-c1 is the old outer side and c1-k is
    // shared with t. The other two follow the same pattern round k.
    u->nb0 = w.get();
    u->nb1 = nb0;
    u->nb2 = t.get();
    t->nb0 = u.get();
    t->nb1 = nb1;
    t->nb2 = w.get();
    w->nb0 = t.get();
    w->nb1 = nb2;
    w->nb2 = u.get();
    // Has to come before unlink(), which sets nb0 to nb2 to null.
    if (nb0)
        nb0->SetN(c0, c1, u.get());
    if (nb1)
        nb1->SetN(c1, c2, t.get());
    if (nb2)
        nb2->SetN(c2, c0, w.get());
    unlink();
    oldFaces.push_back(this);
    newFaces.push_back(std::move(u));
    newFaces.push_back(std::move(t));
    newFaces.push_back(std::move(w));
}

void DelaunayFace::splitEdge(std::int32_t k, DelaunayFace* other,
                             std::vector<std::unique_ptr<DelaunayFace>>& newFaces,
                             std::vector<DelaunayFace*>& oldFaces)
{
    // Without a neighbour the side lies on the border of the mesh, and there is no second triangle
    // to split.
    if (!other)
        Delaunay::fail("Illegal Point Inserted!\n");
    // d and e end the shared side, m is the far corner of the other face and o that of this one.
    // The four new faces go round k through m, e, o and d, each sharing its first side with the
    // face before it and its last with the one after.
    std::int32_t d = -1, e = -1;
    GetCommon(*other, d, e);
    const std::int32_t m = other->GetUncommon(d, e);
    const std::int32_t o = GetUncommon(d, e);
    auto F1 = std::make_unique<DelaunayFace>(k, m, e, owner);
    auto F2 = std::make_unique<DelaunayFace>(k, e, o, owner);
    auto F3 = std::make_unique<DelaunayFace>(k, o, d, owner);
    auto F4 = std::make_unique<DelaunayFace>(k, d, m, owner);
    // Read before any relinking, because the old faces hold the only record of what borders the
    // quadrilateral.
    DelaunayFace* outerME = other->GetN(m, e);
    DelaunayFace* outerEO = GetN(e, o);
    DelaunayFace* outerDO = GetN(d, o);
    DelaunayFace* outerDM = other->GetN(d, m);
    F1->nb0 = F4.get();
    F1->nb1 = outerME;
    F1->nb2 = F2.get();
    F2->nb0 = F1.get();
    F2->nb1 = outerEO;
    F2->nb2 = F3.get();
    F3->nb0 = F2.get();
    F3->nb1 = outerDO;
    F3->nb2 = F4.get();
    F4->nb0 = F3.get();
    F4->nb1 = outerDM;
    F4->nb2 = F1.get();
    if (outerME)
        outerME->SetN(m, e, F1.get());
    if (outerEO)
        outerEO->SetN(e, o, F2.get());
    if (outerDO)
        outerDO->SetN(d, o, F3.get());
    if (outerDM)
        outerDM->SetN(d, m, F4.get());
    SetN(d, e, nullptr);
    other->SetN(d, e, nullptr);
    other->unlink();
    unlink();
    oldFaces.push_back(other);
    oldFaces.push_back(this);
    newFaces.push_back(std::move(F1));
    newFaces.push_back(std::move(F2));
    newFaces.push_back(std::move(F3));
    newFaces.push_back(std::move(F4));
}

// Replaces the shared side a-b by c-d in place, so pointers to both faces stay valid. p becomes
// (d, c, a) and q becomes (d, c, b); a and b lie on opposite sides of c-d, so the two have
// opposite windings until orientFaces() runs.
void DelaunayFace::flip(DelaunayFace& p, DelaunayFace& q)
{
    std::int32_t b = -1, a = -1;
    p.GetCommon(q, b, a);
    const std::int32_t c = p.GetUncommon(b, a);
    const std::int32_t d = q.GetUncommon(b, a);
    // Looked up by side while the corners are still the old ones.
    DelaunayFace* qBD = q.GetN(b, d);
    DelaunayFace* pBC = p.GetN(b, c);
    DelaunayFace* pCA = p.GetN(c, a);
    DelaunayFace* qAD = q.GetN(a, d);
    p.c0 = d;
    p.c1 = c;
    p.c2 = a;
    p.nb0 = &q;
    p.nb1 = pCA;
    p.nb2 = qAD;
    q.c0 = d;
    q.c1 = c;
    q.c2 = b;
    q.nb0 = &p;
    q.nb1 = pBC;
    q.nb2 = qBD;
    // Side b-c moves from p to q and a-d from q to p, so those neighbours get a new partner; the
    // other two calls confirm the link that was there.
    if (qBD)
        qBD->SetN(b, d, &q);
    if (pBC)
        pBC->SetN(c, b, &q);
    if (pCA)
        pCA->SetN(a, c, &p);
    if (qAD)
        qAD->SetN(d, a, &p);
}

// Says yes when a far corner lies in or on the other triangle's circle and the exchanged pair
// would pass the strict test. A tie keeps the present side: in a unit square all four corners are
// equally far from (0.5, 0.5), so the diagonal is not flipped back and forth.
bool DelaunayFace::shouldFlip(const DelaunayFace& p, const DelaunayFace& q)
{
    std::int32_t b = -1, a = -1;
    p.GetCommon(q, b, a);
    const std::int32_t d = p.GetUncommon(b, a);
    const std::int32_t e = q.GetUncommon(b, a);
    if (b == a || b == d || b == e || a == d || a == e || d == e)
        return false;
    // Polygon edges are constraints; a flip would take them out of the mesh again.
    if (p.owner->isPolygonEdge(b, a))
        return false;
    const Point2 &Pb = p.P(b), &Pa = p.P(a), &Pd = p.P(d), &Pe = p.P(e);
    const Point2 C1 = circumcentre(Pe, Pb, Pa);
    const Point2 C2 = circumcentre(Pd, Pb, Pa);
    const Point2 C3 = circumcentre(Pb, Pd, Pe);
    const Point2 C4 = circumcentre(Pa, Pd, Pe);
    const bool delaunay = distance(C1, Pb) < distance(C1, Pd) && distance(C2, Pb) < distance(C2, Pe);
    const bool flippedFails = distance(C3, Pd) >= distance(C3, Pa) || distance(C4, Pd) >= distance(C4, Pb);
    return !delaunay && !flippedFails;
}

// Restores the circle condition around a changed face. A face already stamped s is done for this
// pass, and each round of the loop stamps one that was not, so a pass makes at most one flip per
// face and ends.
void DelaunayFace::legalize(std::uint32_t s)
{
    DelaunayFace* f = this;
    while (f && static_cast<std::int32_t>(f->stamp) < static_cast<std::int32_t>(s)) {
        f->stamp = s;
        DelaunayFace* partner = nullptr;
        for (DelaunayFace* nb : {f->nb0, f->nb1, f->nb2})
            if (nb && shouldFlip(*f, *nb)) {
                partner = nb;
                break;
            }
        if (!partner)
            break;
        flip(*f, *partner);
        partner->stamp = s;
        // partner->nb0 is now f, already stamped, so that call returns at once. partner->nb2 is
        // left for the loop to go on with instead of recursing.
        DelaunayFace* around[5] = {f->nb0, f->nb1, f->nb2, partner->nb0, partner->nb1};
        for (DelaunayFace* g : around)
            if (g)
                g->legalize(s);
        f = partner->nb2;
    }
}

void DelaunayFace::spreadMark()
{
    // Depth first as a recursion would go (a neighbour is marked and spread
    // from before the next one is looked at), on an explicit stack because
    // the depth can reach the number of faces.
    std::vector<std::pair<DelaunayFace*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        // These refer into the stack's storage, which emplace_back may move. So next is advanced
        // before the push, and neither name is used after it.
        auto& [f, next] = stack.back();
        if (next == 3) {
            stack.pop_back();
            continue;
        }
        DelaunayFace* nb = next == 0 ? f->nb0 : (next == 1 ? f->nb1 : f->nb2);
        ++next;
        // Region 0 means unmarked. Marks already set are not overwritten and so stop the spread.
        if (nb && nb->region == 0) {
            nb->region = f->region;
            stack.emplace_back(nb, 0);
        }
    }
}

// True if point k lies strictly inside the circle through this face's corners. The centre is where
// the perpendicular bisectors of c2-c1 and c2-c0 meet: for (0,0), (2,0), (0,2) they pass through
// (1,1) and (0,1) and meet at (1,1).
bool DelaunayFace::inCircle(std::int32_t k, const DelaunayFace& other) const
{
    std::int32_t first = -1, second = -1;
    GetCommon(other, first, second);
    const std::int32_t opposite = GetUncommon(first, second);
    if (isDegenerate(P(k), P(first), P(opposite)) || isDegenerate(P(k), P(second), P(opposite)))
        return false;
    const Point2 m1{(P(c2).x + P(c1).x) / 2, (P(c2).y + P(c1).y) / 2};
    const Point2 m2{(P(c2).x + P(c0).x) / 2, (P(c2).y + P(c0).y) / 2};
    const Point2 d1{P(c1).y - P(c2).y, -(P(c1).x - P(c2).x)};
    const Point2 d2{P(c0).y - P(c2).y, -(P(c0).x - P(c2).x)};
    bool parallel = false;
    const Point2 c = lineIntersection(m1, {m1.x + d1.x, m1.y + d1.y}, m2, {m2.x + d2.x, m2.y + d2.y}, parallel);
    return !parallel && distance(c, P(k)) < distance(c, P(c2));
}

std::vector<std::int32_t> DelaunayFace::rightOf(std::int32_t a, std::int32_t b) const
{
    std::vector<std::int32_t> out;
    for (std::int32_t v : {c0, c1, c2})
        if (isRightOf(P(a), P(b), P(v)))
            out.push_back(v);
    return out;
}

// The exact complement of rightOf(): a corner judged to be on the line falls here, so each corner
// lands in one of the two lists.
std::vector<std::int32_t> DelaunayFace::notRightOf(std::int32_t a, std::int32_t b) const
{
    std::vector<std::int32_t> out;
    for (std::int32_t v : {c0, c1, c2})
        if (!isRightOf(P(a), P(b), P(v)))
            out.push_back(v);
    return out;
}

// Tests whether the line from corner a towards b leaves through the opposite side d-c. X must lie
// strictly between d and c, and nearer to b than a is, which rules out a crossing behind a. With a
// (0,0) and b (4,0), a side from (1,-1) to (1,1) is crossed 3 from b and passes; at x = -1 the
// distance is 5 and it fails.
bool DelaunayFace::leavesThrough(std::int32_t a, std::int32_t b) const
{
    std::int32_t d, c;
    if (a == c0) {
        d = c1;
        c = c2;
    } else if (a == c1) {
        d = c2;
        c = c0;
    } else if (a == c2) {
        d = c0;
        c = c1;
    } else {
        return false;
    }
    bool parallel = false;
    const Point2 X = lineIntersection(P(a), P(b), P(d), P(c), parallel);
    if (parallel)
        return false;
    const double dc = distance(P(d), P(c));
    return distance(P(a), P(b)) > distance(P(b), X) && dc > distance(P(d), X) && dc > distance(P(c), X);
}

DelaunayFace* DelaunayFace::nextAlong(std::int32_t a, std::int32_t b, const DelaunayFace* skip) const
{
    for (DelaunayFace* nb : {nb0, nb1, nb2}) {
        // Faces at corner a are passed over, since their sides meet the segment at a anyway.
        if (!nb || nb == skip || nb->hasVertex(a))
            continue;
        const std::int32_t sides[3][2] = {{nb->c1, nb->c0}, {nb->c2, nb->c1}, {nb->c0, nb->c2}};
        for (const auto& s : sides)
            if (segmentsIntersect(P(a), P(b), P(s[0]), P(s[1])))
                return nb;
    }
    return nullptr;
}

// ---------------------------------------------------------------- triangulation

void Delaunay::setBox(const Point2& lower, const Point2& upper)
{
    stamp = 0;
    shapes.clear();
    // Upper left, lower right, lower left, upper right. Both faces share the diagonal 2-3, which
    // is side c2-c0 in each, hence nb2 below.
    vertices = {{lower.x, upper.y}, {upper.x, lower.y}, {lower.x, lower.y}, {upper.x, upper.y}};
    faces.clear();
    faces.push_back(std::make_unique<DelaunayFace>(2, 0, 3, this));
    faces.push_back(std::make_unique<DelaunayFace>(2, 1, 3, this));
    faces[0]->nb2 = faces[1].get();
    faces[1]->nb2 = faces[0].get();
}

// Sides are tried only once no face contains the point; a point that fits neither test fails. Each
// hit returns at once, because splitAt() changes the list being iterated.
void Delaunay::insertPoint(std::int32_t k)
{
    const Point2 p = vertex(k);
    for (const auto& f : faces)
        if (f->contains(p)) {
            splitAt(f.get(), k);
            return;
        }
    for (const auto& f : faces)
        if (f->touchesEdge(p)) {
            splitAt(f.get(), k);
            return;
        }
    fail("Delaunay Error: Not Inserted!\n");
}

void Delaunay::splitAt(DelaunayFace* face, std::int32_t k)
{
    std::vector<std::unique_ptr<DelaunayFace>> created;
    std::vector<DelaunayFace*> replaced;
    face->split(k, created, replaced);
    // Destroys the replaced faces, the one passed in as face among them, so face must not be used
    // below.
    for (DelaunayFace* old : replaced)
        removeFace(old);
    std::vector<DelaunayFace*> added;
    for (auto& f : created) {
        added.push_back(f.get());
        faces.push_back(std::move(f));
    }
    // The new faces are all linked and in the list before the first legalize(), which may flip
    // beyond them.
    ++stamp;
    for (DelaunayFace* f : added)
        f->legalize(stamp);
}

// Unlinks first, so that no neighbour keeps a pointer to a destroyed face. After the erase f
// itself is dangling.
void Delaunay::removeFace(std::vector<std::unique_ptr<DelaunayFace>>& list, DelaunayFace* f)
{
    f->unlink();
    const auto it = std::find_if(list.begin(), list.end(), [f](const auto& g) { return g.get() == f; });
    if (it != list.end())
        list.erase(it);
}

void Delaunay::orientFaces()
{
    for (const auto& f : faces)
        if (!isCounterClockwise({vertex(f->c0), vertex(f->c1), vertex(f->c2)}))
            f->reverse();
}

// Region 1 is kept and region 2 dropped. With counterclockwise faces, one that holds a polygon
// edge in the polygon's own direction lies to its left, so a counterclockwise polygon keeps its
// inside unless keepRight is set. Every shape is taken as closed here, whatever its flag.
void Delaunay::removeOutside(bool keepRight)
{
    for (const auto& f : faces) {
        bool same = false, opposite = false;
        for (const std::vector<std::int32_t>& shape : shapes) {
            for (std::size_t j = 0; j < shape.size(); ++j) {
                const std::int32_t s = shape[j], t = shape[(j + 1) % shape.size()];
                if (f->hasEdge(s, t)) {
                    same = true;
                    break;
                }
                if (f->hasEdge(t, s))
                    opposite = true;
            }
        }
        f->region = same ? (keepRight ? 2 : 1) : (opposite ? (keepRight ? 1 : 2) : 0);
    }
    // Faces on both sides of the polygon edges are marked before any spreading starts, so a mark
    // stops there instead of crossing. Faces that no mark reaches stay at 0 and are kept.
    for (const auto& f : faces)
        if (f->region != 0)
            f->spreadMark();
    faces.erase(std::remove_if(faces.begin(), faces.end(), [](const auto& f) { return f->region == 2; }),
                faces.end());
}

std::vector<Point2> Delaunay::getTriangles() const
{
    std::vector<Point2> out;
    out.reserve(3 * faces.size());
    for (const auto& f : faces) {
        out.push_back(vertex(f->c0));
        out.push_back(vertex(f->c1));
        out.push_back(vertex(f->c2));
    }
    return out;
}

// One legalizing pass over the whole mesh; the result is the number of faces, not of flips.
std::size_t Delaunay::flipAll()
{
    ++stamp;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        DelaunayFace* f = faces[i].get();
        if (static_cast<std::int32_t>(f->stamp) >= static_cast<std::int32_t>(stamp))
            continue;
        f->stamp = stamp;
        for (DelaunayFace* partner : {f->nb0, f->nb1, f->nb2}) {
            if (!partner || !DelaunayFace::shouldFlip(*f, *partner))
                continue;
            DelaunayFace::flip(*f, *partner);
            partner->stamp = stamp;
            for (DelaunayFace* g : {f->nb0, f->nb1, f->nb2, partner->nb0, partner->nb1, partner->nb2})
                if (g)
                    g->legalize(stamp);
            // The flip gave f other neighbours, so the remaining partners in the list are out of
            // date.
            break;
        }
    }
    return faces.size();
}

DelaunayFace* Delaunay::findFace(const Point2& p) const
{
    for (const auto& f : faces)
        if (f->contains(p))
            return f.get();
    return nullptr;
}

// Links the new triangle to faces that already hold its sides, found by searching the list. Faces
// it is meant to replace must be removed first, or they would be taken for neighbours.
void Delaunay::addFace(std::int32_t a, std::int32_t b, std::int32_t c)
{
    auto face = std::make_unique<DelaunayFace>(a, b, c, this);
    const std::int32_t ends[3][2] = {{a, b}, {b, c}, {c, a}};
    for (int k = 0; k < 3; ++k) {
        DelaunayFace* across = nullptr;
        for (const auto& f : faces)
            if (f->hasVertex(ends[k][0]) && f->hasVertex(ends[k][1]))
                across = f.get();
        if (!across)
            continue;
        face->SetN(ends[k][0], ends[k][1], across);
        across->SetN(ends[k][0], ends[k][1], face.get());
    }
    DelaunayFace* added = face.get();
    faces.push_back(std::move(face));
    ++stamp;
    added->legalize(stamp);
}

bool Delaunay::isPolygonEdge(std::int32_t a, std::int32_t b) const
{
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const std::vector<std::int32_t>& shape = shapes[i];
        const std::size_t n = shape.size();
        for (std::size_t j = 0; j + 1 < n; ++j)
            if (sameEdge(a, b, shape[j], shape[j + 1]))
                return true;
        // An open polygon has no edge from its last point to its first. The flags are read by
        // shape index, so there must be one per shape.
        const bool closed = !wrapFlags || wrapFlags[i] != 0;
        if (closed && n > 1 && sameEdge(a, b, shape[n - 1], shape[0]))
            return true;
    }
    return false;
}

// One step of the walk from a to b. The first step has no previous face and leaves through the
// side opposite corner a; later steps go by which side of the line the corners lie on. The result
// is null at the border of the mesh.
DelaunayFace* Delaunay::Next(DelaunayFace* current, std::int32_t a, std::int32_t b,
                             const DelaunayFace* previous) const
{
    const DelaunayFace& f = *current;
    if (!previous) {
        if (a == f.c0)
            return f.nb1;
        if (a == f.c1)
            return f.nb2;
        if (a == f.c2)
            return f.nb0;
        fail("NextERROR_n0");
    }
    const bool r0 = isRightOf(vertex(a), vertex(b), vertex(f.c0));
    const bool r1 = isRightOf(vertex(a), vertex(b), vertex(f.c1));
    const bool r2 = isRightOf(vertex(a), vertex(b), vertex(f.c2));
    // The walk entered through one side, whose ends lie on either side of the
    // line, and leaves through the other side whose ends do.
    static const char* const errors[12] = {"Next_Error0", "Next_Error1", "Next_Error2",  "Next_Error3",
                                           "Next_Error4", "Next_Error5", "Next_Error6",  "Next_Error7",
                                           "Next_Error8", "Next_Error9", "Next_Error10", "Next_Error11"};
    // Say c0 is right of the line and c1 is not. If c2 is right too, c1 and c2 differ and the walk
    // leaves through nb1, otherwise through nb2. Equal r0 and r1 mean the line does not cross the
    // side it came in by.
    if (previous == f.nb0) {
        if (r0 == r1)
            fail(errors[r0 ? (r2 ? 0 : 1) : (r2 ? 2 : 3)]);
        return r1 != r2 ? f.nb1 : f.nb2;
    }
    if (previous == f.nb1) {
        if (r1 == r2)
            fail(errors[r1 ? (r0 ? 4 : 6) : (r0 ? 5 : 7)]);
        return r0 != r1 ? f.nb0 : f.nb2;
    }
    if (previous == f.nb2) {
        if (r2 == r0)
            fail(errors[r0 ? (r1 ? 8 : 9) : (r1 ? 10 : 11)]);
        return r0 != r1 ? f.nb0 : f.nb1;
    }
    fail("Delaunay::Next(): Wrong Case!");
}

bool Delaunay::write(const std::string& fileName) const
{
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file)
        return false;
    const auto position = [this](const DelaunayFace* f) {
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (faces[i].get() == f)
                return static_cast<int>(i);
        return -1;
    };
    std::fprintf(file, "Typ Delaunay\n[Vertecies]\n");
    // The plane's y goes out as the third coordinate: (1, 2) is written as 1, 0, 2 in exponent
    // form.
    for (const Point2& v : vertices)
        std::fprintf(file, "{%le;%le;%le}\n", v.x, 0.0, v.y);
    std::fprintf(file, "[/Vertecies]\n[Faces]\n");
    for (const auto& f : faces)
        std::fprintf(file, "{%d;%d;%d}\n", f->c0, f->c1, f->c2);
    std::fprintf(file, "[/Faces]\n[Connections]\n");
    // A side without a neighbour is written as -1.
    for (const auto& f : faces)
        std::fprintf(file, "{%d;%d;%d}\n", position(f->nb0), position(f->nb1), position(f->nb2));
    std::fprintf(file, "[/Connections]\n");
    for (std::size_t j = 0; j < shapes.size(); ++j) {
        std::fprintf(file, "<Shape%d>\nwraparound %d\n[Points]\n", static_cast<int>(j),
                     (!wrapFlags || wrapFlags[j] != 0) ? 1 : 0);
        for (std::int32_t k : shapes[j])
            std::fprintf(file, "%d\n", k);
        std::fprintf(file, "[/Points]\n</Shape%d>\n", static_cast<int>(j));
    }
    // The error flag is read while the file is open, and fclose runs in either case; it can fail
    // as well when it flushes the last data.
    const bool ok = !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

// Brings missing polygon edges K-L into the mesh: the faces such an edge crosses are collected as
// a corridor and removed, and the holes on its two sides are filled with new triangles.
void Delaunay::Force(const unsigned char* flags)
{
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const bool closed = !flags || flags[i] != 0;
        const std::vector<std::int32_t> list = shapes[i];
        for (std::size_t j = 0; j < list.size(); ++j) {
            orientFaces();
            const std::int32_t K = list[j];
            std::int32_t L;
            // For a list 4, 5, 6 the edges are 4-5, 5-6 and, if closed, 6-4.
            if (j + 1 < list.size())
                L = list[j + 1];
            else if (closed)
                L = list[0];
            else
                break;
            bool exists = false;
            for (const auto& f : faces)
                exists = exists || f->hasEdge(K, L) || f->hasEdge(L, K);
            if (exists)
                continue;
            // M is the face at K that the edge enters first, N its counterpart at L. N only
            // confirms the far end; the walk starts from M. If either is missing, the mesh is
            // dumped and this edge is skipped.
            DelaunayFace* M = nullptr;
            DelaunayFace* N = nullptr;
            for (const auto& f : faces) {
                if (f->leavesThrough(K, L))
                    M = f.get();
                if (f->leavesThrough(L, K))
                    N = f.get();
            }
            if (faces.empty() || !M || !N) {
                write("delaunyerror.cf");
                continue;
            }

            std::vector<DelaunayFace*> corridor{M};
            const DelaunayFace* previous = nullptr;
            DelaunayFace* current = M;
            while (!current->hasVertex(L)) {
                DelaunayFace* next = Next(current, K, L, previous);
                // A consistent triangulation never walks a face twice.
                if (!next || corridor.size() > faces.size())
                    fail("Force_NoNext ERROR");
                corridor.push_back(next);
                previous = current;
                current = next;
            }

            // Corners are added in walking order, so each chain runs from K to L along one side.
            // For faces (K, a, b) and (a, b, L) with a on the right, the chains become K, a, L and
            // K, b, L.
            std::vector<std::int32_t> right{K}, left{K};
            const auto addNew = [](std::vector<std::int32_t>& chain, std::int32_t v) {
                if (std::find(chain.begin(), chain.end(), v) == chain.end())
                    chain.push_back(v);
            };
            for (const DelaunayFace* f : corridor) {
                for (std::int32_t v : f->rightOf(K, L))
                    addNew(right, v);
                for (std::int32_t v : f->notRightOf(K, L))
                    addNew(left, v);
            }
            addNew(right, L);
            addNew(left, L);
            // Gives both outlines the same winding.
            std::reverse(right.begin(), right.end());

            for (DelaunayFace* f : corridor)
                removeFace(f);
            for (const std::vector<std::int32_t>* chain : {&right, &left}) {
                std::vector<std::array<std::int32_t, 3>> triples;
                try {
                    triples = earClipIndices(*chain, vertices);
                } catch (const PolygonTriangulationError&) {
                    write("delaunyerror.cf");
                    fail("Delaunay: the corridor of a polygon edge could not be triangulated\n");
                }
                for (const auto& t : triples)
                    addFace(t[0], t[1], t[2]);
            }
        }
    }
}

std::vector<Point2> Delaunay::triangulate(std::vector<std::vector<Point2>> polygons, const unsigned char* flags)
{
    if (!flags) {
        // Held in a member, because wrapFlags goes on pointing to the flags after this call.
        m_ownFlags.assign(polygons.size(), 1);
        flags = m_ownFlags.data();
    }
    return run(std::move(polygons), flags, false, false, false);
}

// Unlike the overload above, sums the scale in single precision and lets the first polygon alone
// decide what is cut away. Null flags pass through and mean closed.
std::vector<Point2> Delaunay::triangulate(std::vector<std::vector<Point2>> polygons, const unsigned char* flags,
                                          bool keepRight)
{
    return run(std::move(polygons), flags, keepRight, true, true);
}

std::vector<Point2> Delaunay::run(std::vector<std::vector<Point2>> polygons, const unsigned char* flags,
                                  bool keepRight, bool floatSums, bool firstPolygonOnly)
{
    // Just the pointer is stored, so the array must stay alive for later calls that read it, such
    // as write().
    wrapFlags = flags;
    // Scale: every second edge length over the point count plus one per
    // polygon, so that a typical edge is about 1 long for the tolerance.
    std::size_t count = 0;
    for (const auto& polygon : polygons)
        count += polygon.size() + 1;
    // A square of side 10 gives a count of 5 and terms of 10 / 5 for j = 0 and 2, so the scale is
    // 4 and its sides become 2.5 long.
    double scale = 0.0;
    float scaleFloat = 0.0f;
    for (const auto& polygon : polygons) {
        const std::size_t n = polygon.size();
        for (std::size_t j = 0; j < n; j += 2) {
            const double term = distance(polygon[j], polygon[(j + 1) % n]) / double(count);
            if (floatSums)
                scaleFloat = static_cast<float>(double(scaleFloat) + term);
            else
                scale += term;
        }
    }
    if (floatSums)
        scale = scaleFloat;
    // The negated comparison catches NaN too. The first polygon needs a point because the bounds
    // start from it; later ones may be empty.
    if (polygons.empty() || polygons[0].empty() || !(scale > 0.0) || !std::isfinite(scale)) {
        logDebug("Delaunay: the polygons have no extent to triangulate\n");
        throw Error(errorText);
    }

    Point2 low = polygons[0][0], high = polygons[0][0];
    for (const auto& polygon : polygons)
        for (const Point2& p : polygon) {
            low.x = std::min(low.x, p.x);
            low.y = std::min(low.y, p.y);
            high.x = std::max(high.x, p.x);
            high.y = std::max(high.y, p.y);
        }
    // The width is added on all four sides: points spanning 0 to 10 by 0 to 4 get a box of -10 to
    // 20 by -10 to 14 before scaling.
    const double margin = high.x - low.x;
    const Point2 lower{(low.x - margin) / scale, (low.y - margin) / scale};
    const Point2 upper{(high.x + margin) / scale, (high.y + margin) / scale};
    for (auto& polygon : polygons)
        for (Point2& p : polygon) {
            p.x /= scale;
            p.y /= scale;
        }

    setBox(lower, upper);
    for (const auto& polygon : polygons) {
        std::vector<std::int32_t> list;
        for (const Point2& p : polygon) {
            // Points within the tolerance of a known vertex take its index, across polygons too,
            // so a shared point is inserted once.
            std::int32_t index = -1;
            for (std::size_t q = 0; q < vertices.size() && index == -1; ++q)
                if (isZeroWithinTolerance(std::abs(p.x - vertices[q].x)) &&
                    isZeroWithinTolerance(std::abs(p.y - vertices[q].y)))
                    index = static_cast<std::int32_t>(q);
            if (index == -1) {
                index = static_cast<std::int32_t>(vertices.size());
                vertices.push_back(p);
            }
            list.push_back(index);
            // Otherwise a point merged with its predecessor would form an edge from a vertex to
            // itself.
            if (list.size() >= 2 && list[list.size() - 1] == list[list.size() - 2])
                list.pop_back();
        }
        // A repeated start point goes too: 4, 5, 6, 4 becomes 4, 5, 6. A list with a single index
        // becomes empty.
        if (!list.empty() && list.back() == list.front())
            list.pop_back();
        // Pushed even when empty, so that shape indices keep matching the flags.
        shapes.push_back(std::move(list));
    }
    // The shapes are complete by now, so polygon edges that arise during insertion are already
    // protected from flips.
    for (std::size_t k = 4; k < vertices.size(); ++k)
        insertPoint(static_cast<std::int32_t>(k));
    orientFaces();
    Force(flags);
    // Force() flips while adding faces, and removeOutside() relies on a common winding.
    orientFaces();
    // Done after Force(), so the edges of the other polygons have been handled as well, though
    // they no longer separate inside from outside.
    if (firstPolygonOnly)
        shapes.resize(1);
    removeOutside(keepRight);
    orientFaces();

    std::vector<Point2> result = getTriangles();
    // Dividing and multiplying by the scale can change the last digit, so results need not match
    // the input points bit for bit.
    for (Point2& p : result) {
        p.x *= scale;
        p.y *= scale;
    }
    return result;
}

}  // namespace tessaro
