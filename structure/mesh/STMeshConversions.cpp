/*
 * Converts an STMesh to an indexed mesh, hands out triangle corners and builds a mesh from a plain
 * list of coordinates. The orientation flip is a round trip: export with toIDX_mesh, flip there,
 * then rebuild through createFromIDX. The template bodies live here, so the macro at the end has
 * to instantiate them for each scalar type in use.
 */
#include "structure/mesh/IDX_mesh.h"
#include "structure/mesh/STMesh.h"

#include <utility>

namespace tessaro {

template <typename T>
std::unique_ptr<IDX_mesh<T>> STMesh<T>::toIDX_mesh() const
{
    auto idx = std::make_unique<IDX_mesh<T>>();
    for (const ST_Point<T>& p : points)
        idx->addPoint(p.pos);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const ST_Face<T>& f = faces[i];
        // The label -1 marks a face without one: with two labels and three faces, the third face
        // gets -1.
        const int label = hasLabels && i < labels.size() ? int(labels[i]) : -1;
        // The order 3, 1, 2 is a cyclic shift of 1, 2, 3, so the winding is kept.
        idx->addFace(f.point3(), f.point1(), f.point2(), f.normal, label);
    }
    idx->setMaterial(static_cast<std::int16_t>(material));
    return idx;
}

template <typename T>
void STMesh<T>::getTriangle(std::size_t i, Vec3<T>& a, Vec3<T>& b, Vec3<T>& c) const
{
    // For an index without a face, a, b and c keep the caller's values.
    if (const ST_Face<T>* f = face(i))
        f->corners(a, b, c);
}

template <typename T>
void STMesh<T>::flipOrientation()
{
    std::unique_ptr<IDX_mesh<T>> idx = toIDX_mesh();
    idx->flipOrientation();
    // The rebuild starts its label list afresh; the faces keep their order,
    // so the labels are put back as they were, one per face.
    std::vector<std::uint16_t> keptLabels = std::move(labels);
    const bool keptHasLabels = hasLabels;
    const std::uint16_t keptMaxLabel = maxLabel;
    points.clear();
    edges.clear();
    faces.clear();
    bbMin = idx->getMin();
    bbMax = idx->getMax();
    createFromIDX(*idx);
    labels = std::move(keptLabels);
    hasLabels = keptHasLabels;
    maxLabel = keptMaxLabel;
    material = static_cast<std::uint16_t>(idx->getMaterial());
}

template <typename T>
std::unique_ptr<STMesh<T>> createSTMesh(std::vector<TriangleListEntry> triangles)
{
    STLmesh<T> soup;
    for (const TriangleListEntry& e : triangles) {
        const std::vector<double>& c = e.coordinates;
        // Each entry must hold at least nine coordinates, x, y and z for three corners in turn.
        soup.addTriangle(Triangle<T>(Vec3<T>(T(c[0]), T(c[1]), T(c[2])), Vec3<T>(T(c[3]), T(c[4]), T(c[5])),
                                     Vec3<T>(T(c[6]), T(c[7]), T(c[8]))),
                         -1);
    }
    triangles.clear();
    auto mesh = std::make_unique<STMesh<T>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

#define TESSARO_STMESH_CONVERSIONS(T)                                                         \
    template std::unique_ptr<IDX_mesh<T>> STMesh<T>::toIDX_mesh() const;                      \
    template void STMesh<T>::getTriangle(std::size_t, Vec3<T>&, Vec3<T>&, Vec3<T>&) const;    \
    template void STMesh<T>::flipOrientation();                                               \
    template std::unique_ptr<STMesh<T>> createSTMesh<T>(std::vector<TriangleListEntry>);

TESSARO_STMESH_CONVERSIONS(float)
TESSARO_STMESH_CONVERSIONS(double)

#undef TESSARO_STMESH_CONVERSIONS

}  // namespace tessaro
