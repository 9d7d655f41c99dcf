#pragma once

#include "core/numerics/Point2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

class Delaunay;

// One triangle of the triangulation: vertex indices in cyclic order and the
// neighbours across c0-c1 (nb0), c1-c2 (nb1) and c2-c0 (nb2), null on the
// start rectangle's border. Links are symmetric; the owner holds the faces.
class DelaunayFace
{
public:
    DelaunayFace(std::int32_t a, std::int32_t b, std::int32_t c, Delaunay* owner_)
        : c0(a), c1(b), c2(c), owner(owner_)
    {
    }

    // Neighbour across the undirected edge {a, b}; a pair that is no edge of
    // the face is a topology error.
    DelaunayFace* GetN(std::int32_t a, std::int32_t b) const;
    void SetN(std::int32_t a, std::int32_t b, DelaunayFace* f);
    std::int32_t GetUncommon(std::int32_t a, std::int32_t b) const;
    // The first and second vertex of this face (order c0, c1, c2) that other has.
    void GetCommon(const DelaunayFace& other, std::int32_t& first, std::int32_t& second) const;

    bool hasEdge(std::int32_t a, std::int32_t b) const;
    bool hasVertex(std::int32_t a) const { return a == c0 || a == c1 || a == c2; }
    bool contains(const Point2& p) const;
    bool touchesEdge(const Point2& p) const;
    // Swaps c0 and c1 and the links nb1 and nb2.
    void reverse();
    // Clears the neighbours' links to this face, then its own.
    void unlink();
    void split(std::int32_t k, std::vector<std::unique_ptr<DelaunayFace>>& newFaces,
               std::vector<DelaunayFace*>& oldFaces);
    void splitEdge(std::int32_t k, DelaunayFace* other, std::vector<std::unique_ptr<DelaunayFace>>& newFaces,
                   std::vector<DelaunayFace*>& oldFaces);
    // Edge flips from this face under the stamp, never across a polygon edge.
    void legalize(std::uint32_t s);
    void spreadMark();
    bool inCircle(std::int32_t k, const DelaunayFace& other) const;

    // The common edge {b, a} of p and q becomes {d, c}.
    static void flip(DelaunayFace& p, DelaunayFace& q);
    // The pair breaks the empty-circle rule and the flipped pair keeps it
    // strictly; never across a polygon edge.
    static bool shouldFlip(const DelaunayFace& p, const DelaunayFace& q);

    std::vector<std::int32_t> rightOf(std::int32_t a, std::int32_t b) const;
    std::vector<std::int32_t> notRightOf(std::int32_t a, std::int32_t b) const;
    // a is a vertex and the segment a-b leaves through the inside of the
    // opposite edge.
    bool leavesThrough(std::int32_t a, std::int32_t b) const;
    DelaunayFace* nextAlong(std::int32_t a, std::int32_t b, const DelaunayFace* skip) const;

    std::int32_t c0, c1, c2;
    DelaunayFace* nb0 = nullptr;
    DelaunayFace* nb1 = nullptr;
    DelaunayFace* nb2 = nullptr;
    // 0 unclassified, 1 keep, 2 delete.
    std::int32_t region = 0;
    std::uint32_t stamp = 0;
    Delaunay* owner;

private:
    const Point2& P(std::int32_t i) const;
};

// Constrained Delaunay triangulation of plane polygons in double precision:
// the polygon points go into an enlarged start rectangle one by one, every
// polygon edge is forced into the triangulation and the faces on the
// discarded side of the polygons are removed. No spatial index: the cost is
// quadratic in the number of points. Topology errors throw Error with the
// fixed text after a debug line; an edge that cannot be forced is dumped to
// "delaunyerror.cf" in the working folder and left out. The tolerance reads
// the shared mesh coordinate range (no mesh merge may run meanwhile).
class Delaunay
{
public:
    static constexpr const char* errorText = "Error in Delaunay. See Debug Command Line for more information.";

    Delaunay() = default;
    Delaunay(const Delaunay&) = delete;
    Delaunay& operator=(const Delaunay&) = delete;

    // Three points per surviving face, counter-clockwise, in the caller's
    // units. flags: one per polygon, nonzero closed; null: all closed. Every
    // polygon decides the kept region, its left side survives.
    std::vector<Point2> triangulate(std::vector<std::vector<Point2>> polygons, const unsigned char* flags);
    // As above, but only the first polygon decides the kept region, keepRight
    // keeps the right side of its edges, and the scale is summed in float.
    std::vector<Point2> triangulate(std::vector<std::vector<Point2>> polygons, const unsigned char* flags,
                                    bool keepRight);

    void setBox(const Point2& lower, const Point2& upper);
    void insertPoint(std::int32_t k);
    void splitAt(DelaunayFace* face, std::int32_t k);
    void orientFaces();
    void removeOutside(bool keepRight);
    std::vector<Point2> getTriangles() const;
    std::size_t flipAll();
    DelaunayFace* findFace(const Point2& p) const;
    Point2 vertex(std::int32_t i) const { return vertices[static_cast<std::size_t>(i)]; }
    // Unlinks f and removes (deletes) its first occurrence from the list; the
    // rest keep their order. The one-argument form works on the face list.
    void removeFace(std::vector<std::unique_ptr<DelaunayFace>>& list, DelaunayFace* f);
    void removeFace(DelaunayFace* f) { removeFace(faces, f); }
    // Appends the face (a, b, c) linked to the faces sharing its edges and
    // legalizes it under a new stamp.
    void addFace(std::int32_t a, std::int32_t b, std::int32_t c);
    void Force(const unsigned char* flags);
    // The text dump; false when the file cannot be written.
    bool write(const std::string& fileName) const;
    // The next face from current along the segment a to b, entered from
    // previous (null: start at vertex a).
    DelaunayFace* Next(DelaunayFace* current, std::int32_t a, std::int32_t b, const DelaunayFace* previous) const;

    // Whether {a, b} is an edge of some polygon (consecutive in it, the last
    // and first only when it is closed).
    bool isPolygonEdge(std::int32_t a, std::int32_t b) const;
    // Logs the text and throws the triangulation error.
    [[noreturn]] static void fail(const char* debugText);

    std::vector<Point2> vertices;
    std::vector<std::unique_ptr<DelaunayFace>> faces;
    std::vector<std::vector<std::int32_t>> shapes;
    // One per polygon, or null: every polygon closed.
    const unsigned char* wrapFlags = nullptr;
    std::uint32_t stamp = 0;

private:
    std::vector<Point2> run(std::vector<std::vector<Point2>> polygons, const unsigned char* flags, bool keepRight,
                            bool floatSums, bool firstPolygonOnly);
    std::vector<unsigned char> m_ownFlags;
};

}  // namespace tessaro
