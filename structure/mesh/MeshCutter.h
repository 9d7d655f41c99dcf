#pragma once

#include "core/numerics/Point2.h"
#include "structure/mesh/STMesh.h"

#include <memory>
#include <vector>

namespace tessaro {

// Where the segment start-end meets the plane at c on the axis, as the
// fraction |start - c| / (|start - c| + |end - c|) of the segment's length,
// with the axis component set to exactly c. NaN for a segment of length 0 or
// an end on the plane, which a straddling segment of finite points never is.
Vec3<double> planeIntersection(const Vec3<double>& start, const Vec3<double>& end, int axis, double c);

// The pieces of a triangle that straddles the plane (corners within 1e-8 of
// it count as on it) appended to the two soups, in the triangle's winding
// and with its label. One corner on the plane: two triangles through it and
// the crossing of the opposite side. Otherwise the corner alone on its side
// gives one triangle, the quadrilateral on the other side two, split from the
// first corner after the lone one when below, from the last when above.
// Throws std::runtime_error when a crossing is not finite.
void CutTriangle(double c, int axis, const Triangle<double>& triangle, int label, STLmesh<double>& lower,
                 STLmesh<double>& upper);

// The closed curves in which the surface meets the plane, as planar loops
// (the two coordinates beside the axis, for axis 2 as (y, x)) with the solid
// on their left, one loop per curve. Each is traced by walking from face to
// face: across edges that cross the plane (their crossing is a point of the
// loop), about corners within 1e-8 of the plane through the faces above it,
// and along edges in the plane that have a face above on one side only. A
// face lying in the plane counts as above when it faces down (the solid is
// above it), so the loops bound where the solid runs through the plane.
// Faces touching the plane at corners, and edges in the plane with the same
// side on both faces, give no loop. A missing neighbour where the curve goes
// on (an open surface) writes the mesh to "dbg.cf" (the debug dump) and
// "bugThrow.stl" in the current folder and throws std::runtime_error; so do,
// without the dumps, broken links and non-finite crossings.
std::vector<std::vector<Point2>> GetLoops(const STMesh<double>& mesh, double c, int axis);

// The faces below (at most touching) and above the plane as new meshes;
// faces that cross are divided at the plane, a face in it goes to the
// half on its inner side (below when it faces up, both when it has no
// area). A corner within 1e-8 of the plane counts as on it. Labels follow the
// faces when the mesh has them; without, every face gets the label 65535.
// The mesh is left unchanged.
void splitMeshAtPlane(const STMesh<double>& mesh, double c, int axis, std::unique_ptr<STMesh<double>>& lower,
                      std::unique_ptr<STMesh<double>>& upper);

// The cross-section as a soup: its closed loops of three or more points,
// solid on their left, grouped by their rectangles (groupLoops), each
// group triangulated by the constrained Delaunay triangulation (the
// loops' sides decide outlines and holes) and lifted into the plane. The
// triangles face +x for axis 0, -y for axis 1 and -z for axis 2. Each
// carries the mesh's first face label when it has labels, else 65535.
STLmesh<double> buildCutCap(const STMesh<double>& mesh, double c, int axis);

// Cuts one closed double mesh at an axis-aligned plane (axis 0, 1, 2 and the
// coordinate c on it) into a lower and an upper half, each closed with the
// cross-section. The mesh is borrowed and left unchanged.
class MeshCutter
{
public:
    explicit MeshCutter(STMesh<double>* mesh_) : mesh(mesh_) {}

    // Planar points (the two coordinates beside the axis, for axis 2 as
    // (y, x)) back in space: axis 0 (c, u, v), axis 1 (u, c, v), else (v, u, c).
    static std::vector<Vec3<double>> liftToPlane(std::vector<Point2> points, double c, int axis);

    // splitMeshAtPlane, then buildCutCap added to both halves (turned for one of them); a
    // half thinner than 1e-4 along some axis becomes an empty mesh and
    // neither half gets a cap.
    void cutAndCap(double c, int axis, std::unique_ptr<STMesh<double>>& lower,
                   std::unique_ptr<STMesh<double>>& upper) const;

    STMesh<double>* mesh;
    // Left to the export's cutting routines; empty after construction.
    std::vector<std::int64_t> list;
};

}  // namespace tessaro
