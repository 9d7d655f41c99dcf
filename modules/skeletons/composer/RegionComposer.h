#pragma once

#include "core/numerics/Point2.h"
#include "modules/skeletons/composer/CutLine.h"
#include "structure/mesh/MeshList.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

using ComposerMesh = STMesh<double>;
using ComposerSoup = STLmesh<double>;
using ComposerTriangle = Triangle<double>;

// Lower corner and extent. Boxes overlap when on every axis each lower end
// lies strictly below the other's upper end: boxes that only touch do not.
struct BoundingBox
{
    Vec3<double> lower;
    Vec3<double> extent;

    static BoundingBox fromCorners(const Vec3<double>& lo, const Vec3<double>& hi)
    {
        return {lo, Vec3<double>(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z)};
    }
    bool overlaps(const BoundingBox& other) const;
};

// The plane triangulation the retriangulation calls: polylines (the first the
// face boundary), one closed flag per polyline and whether the boundary runs
// clockwise; three points per triangle. Throws on failure.
using ConstrainedTriangulator = std::function<std::vector<Point2>(
    std::vector<std::vector<Point2>> polylines, const std::vector<unsigned char>& closed, bool reversed)>;

// Turns the closed, outward triangle surfaces of overlapping objects into
// non-overlapping closed region surfaces: per inserted object the part of
// space that belongs to it alone (list 0) and per overlap of a new object
// with an existing region the common part (list 1); after the last object,
// the pore space of the domain box. Usage: addObject per object, each followed
// by collapseShortEdges(0.03); then createPoreSpace(box) and toMeshList().
//
// All comparisons use the process-wide mesh tolerance (meshTolerance()), which
// the insertion and every mesh merge set from the coordinates in play, so two
// composers must never run at the same time. The hit searches and the region
// retriangulations are OpenMP loops; their results do not depend on the thread
// count. Cost: the hit search tests every new triangle against every face of
// every region whose box it overlaps; the rest only sees the cut faces.
class RegionComposer
{
public:
    RegionComposer();

    // Scales every corner, recomputes the normals (the given ones are not
    // used) and inserts the surface. objectNumber is not used.
    void addObject(std::vector<TriangleListEntry> triangles, int objectNumber, double scale);
    // Inserts one closed surface; the list is not changed.
    void addSurface(const ComposerSoup& surface);

    // Cuts the closed outward box surface against all regions: afterwards the
    // regions are clipped to the box and the pore-space list holds the box
    // parts outside every region and the reversed region surfaces inside it.
    void createPoreSpace(const ComposerSoup& box);

    // Collapses the edges shorter than fraction of their triangle's perimeter
    // in every region, and the same edges in every neighbouring region, so
    // that shared interfaces keep identical corners.
    void collapseShortEdges(double fraction);

    // Copies of all regions (list 0, list 1, then the pore space if created)
    // with fresh normals and material IDs: entry i of objectMaterials for
    // object region i, overlapMaterial for every overlap region, 0 for the
    // pore space (low 16 bits each). A missing object entry throws.
    std::unique_ptr<MeshList<double>> toMeshList(const std::vector<int>& objectMaterials,
                                                 int overlapMaterial) const;
    // As above with the structure host's object material IDs and its domain's
    // overlap material ID.
    std::unique_ptr<MeshList<double>> toMeshList() const;

    // Replaces the plane triangulation (the constrained Delaunay by default).
    void setTriangulator(ConstrainedTriangulator triangulator) { m_triangulate = std::move(triangulator); }

    // Pieces of the insertion, public for the tests.
    void traceMeshCuts(const ComposerMesh& a, const ComposerMesh& b, RegionId own, RegionId other,
                       CutLists& cuts) const;
    std::vector<CutLine> traceTriangleCuts(const ComposerMesh& b, const ComposerTriangle& t, RegionId own,
                                           RegionId other) const;
    CutLine traceCut(const ComposerMesh& b, std::int64_t startFace, const ComposerTriangle& t,
                     std::vector<std::uint8_t>& visited, int entryKind, const Vec3<double>& start) const;
    // Faces without cuts are copied as (c3, c1, c2); faces with cuts are
    // triangulated in their plane with the cuts as edges. A face whose
    // triangulation fails is dumped (named by owner, object counter and face)
    // and dropped; one whose result leaves the face's box is dropped.
    ComposerSoup retriangulateCutFaces(const ComposerMesh& mesh, CutLists cuts, RegionId owner) const;
    // Removes the twins of every edge along a cut line and recomputes the
    // patches (faceGroups).
    void splitAlongCuts(CutLists cuts, ComposerMesh& mesh) const;
    void filePatch(CutLine cut, ComposerSoup& patch);
    void recomposeRegion(CutLists cuts, ComposerMesh& mesh, std::int32_t list, std::int32_t index);
    void clipRegionToBox(CutLists cuts, ComposerMesh& mesh, std::int32_t list, std::int32_t index);

    MeshList<double>& regions(int list) { return m_regions[list]; }
    const MeshList<double>& regions(int list) const { return m_regions[list]; }
    const ComposerSoup& scratch() const { return m_scratch; }
    const ComposerSoup* poreSpace() const { return m_poreSpace.get(); }
    const std::map<RegionId, RegionId>& regionMap() const { return m_regionMap; }
    std::int32_t objectCounter() const { return m_objectCounter; }

private:
    ComposerMesh& slot(std::int32_t list, std::int32_t index);
    // The overlap region registered for id in this insertion.
    ComposerMesh& overlapFor(const RegionId& id);
    // Steps 1 and 2 shared by recomposition and clipping: per patch its
    // triangles, per cut line the (patch, triangle) pairs on its first segment.
    struct PatchSet;
    PatchSet collectPatches(const CutLists& cuts, const ComposerMesh& mesh) const;

    MeshList<double> m_regions[2];
    ComposerSoup m_scratch;
    std::unique_ptr<ComposerSoup> m_poreSpace;
    std::int32_t m_objectCounter = 0;
    std::map<RegionId, RegionId> m_regionMap;
    ConstrainedTriangulator m_triangulate;
};

// A new list of the triangles scaled by scale, labels -1, normals recomputed.
ComposerSoup makeScaledTriangleList(std::vector<TriangleListEntry> triangles, double scale);

// Whether segment s-e hits the triangle; point is the hit, edge 1, 2 or 3 when
// it lies on side t1-t2, t2-t0 or t0-t1, -1 inside.
bool segmentHitsTriangle(const ComposerTriangle& t, const Vec3<double>& s, const Vec3<double>& e,
                         Vec3<double>& point, int& edge);
// Whether the triangles cut each other; touching at a corner of a does not
// count, touching at a corner of b does. Coplanar triangles never cut.
bool trianglesCut(const ComposerTriangle& a, const ComposerTriangle& b);

// a and b are both corners of t (possibly the same one).
bool hasCornerPair(const ComposerTriangle& t, const Vec3<double>& a, const Vec3<double>& b);
// Every corner of t is a corner of u, in any order.
bool sameTriangle(const ComposerTriangle& t, const ComposerTriangle& u);
// The triangles that occur once (corner order ignored), in input order.
ComposerSoup removeDoubleTriangles(const ComposerSoup& soup);

// |ap| + |pb| - |ab| is zero within the mesh tolerance.
bool pointOnSegment2D(const Point2& a, const Point2& b, const Point2& p);
// The constrained Delaunay triangulation of the mesh library.
ConstrainedTriangulator defaultTriangulator();

// The text and STL dumps of a failed triangulation's input.
void writeDelaunayInputText(const std::string& path, std::vector<std::vector<Point2>> polylines);
void writeDelaunayInputSTL(std::vector<std::vector<Point2>> polylines, const std::string& path);

}  // namespace tessaro
