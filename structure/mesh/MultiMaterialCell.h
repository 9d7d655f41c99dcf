#pragma once

#include "structure/mesh/MeshVector.h"

#include <array>
#include <cassert>
#include <span>
#include <vector>

namespace tessaro {

struct CellSegment;

// A node of a cell's boundary net: the midpoint of a cell edge (ids 1-12) or
// the centre of a cell face (13-18), with the segments that touch it.
struct CellNode
{
    // The other end of the first segment whose label on this node's side is
    // key; PolygonTriangulationError when there is none.
    CellNode* otherEnd(int key) const;
    CellSegment* segmentFor(int key) const;
    bool touchesLabel(int key) const;

    // An edge node lies on two faces with at most two segments each, a face
    // centre on one face with at most four: no heap for them.
    std::span<CellSegment* const> segments() const { return {m_segments.data(), m_segmentCount}; }
    void addSegment(CellSegment* s)
    {
        assert(m_segmentCount < m_segments.size());
        m_segments[m_segmentCount++] = s;
    }

    Vec3<double> position;
    bool faceCentre = false;
    int id = 0;
    int stamp = 0;

private:
    std::array<CellSegment*, 4> m_segments{};
    std::size_t m_segmentCount = 0;
};

// Seen from outside the cell, the first label lies right of the direction
// from -> to and the second label left of it.
struct CellSegment
{
    CellNode* from = nullptr;
    CellNode* to = nullptr;
    int first = 0;
    int second = 0;

    // The label on the given end's side: first at from, second at to.
    int labelAt(const CellNode* node) const { return node == from ? first : second; }
};

// One face of a cell: corner labels with (l0, l3) and (l1, l2) diagonally
// opposite, and its centre node.
struct CellFace
{
    // Three or more distinct labels with both diagonals differing.
    void classify();

    int l0 = 0, l1 = 0, l2 = 0, l3 = 0;
    int centre = 0;
    bool flagged = false;
};

// The boundary of material L inside one cell, the cube between the centres of
// a 2 x 2 x 2 voxel block (corner k at centre + (k&4, k&2, k&1 ? +1/2 : -1/2),
// voxel units): triangles through the voxel face centres, the voxel edge
// midpoints and, for cells of many materials, the cell centre, their normals
// pointing away from L. The label -1 never bounds anything. Two labels give
// the same triangles for both, turned.
class MultiMaterialCell
{
public:
    MultiMaterialCell(const Vec3<double>& centre, int L, const std::array<int, 8>& corners);
    MultiMaterialCell(const MultiMaterialCell&) = delete;
    MultiMaterialCell& operator=(const MultiMaterialCell&) = delete;

    // Three points per triangle; empty when L is no corner's label. The same
    // labels anywhere give the same triangles moved with the centre, bit for
    // bit (CellTriangulationCache relies on it). Throws
    // PolygonTriangulationError on inconsistent segments or a loop without
    // a triangulation.
    std::vector<Vec3<double>> triangles();

    bool separates(int a, int b) const { return a != b && (a == m_label || b == m_label) && a != -1 && b != -1; }
    int flaggedFaces() const { return m_flagged; }
    // In creation order.
    std::span<CellSegment* const> segments() const { return {m_segmentOrder.data(), m_segmentCount}; }

private:
    CellNode& node(int id) { return m_nodes[static_cast<std::size_t>(id - 1)]; }

    Vec3<double> m_centre;
    std::array<CellNode, 18> m_nodes;
    // A face divided by a star has no corner cuts, so it has at most four
    // segments: 24 per cell, held in place because the export makes millions
    // of cells.
    std::array<CellSegment, 24> m_segments;
    std::array<CellSegment*, 24> m_segmentOrder{};
    std::size_t m_segmentCount = 0;
    std::array<int, 8> m_corners;
    int m_label;
    int m_flagged = 0;
    std::array<CellFace, 6> m_faces;
    int m_pass = 0;
};

// p0 != p2 and p1 != p3 for four labels in cyclic order.
inline bool diagonalsDiffer(int p0, int p1, int p2, int p3)
{
    return p0 != p2 && p1 != p3;
}

// The label that cuts corner p off, given its neighbours s, t and the
// opposite corner o; -1 for no cut.
int cornerCutLabel(int p, int s, int t, int o);

// The points of a followed by those of b.
std::vector<Vec3<double>> appendPoints(std::vector<Vec3<double>> a, std::vector<Vec3<double>> b);

}  // namespace tessaro
