#pragma once

#include "structure/mesh/Triangle.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace tessaro {

// Triangle soup: independent triangles with one normal each, optional 16-bit
// object numbers (labels), the box of everything added and the length unit.
// Instances exist for float and double.
template <typename T>
class STLmesh
{
public:
    // Point pairs (a, b) of collapsed sides, in the order they were collapsed.
    using EdgeList = std::vector<std::pair<Vec3<T>, Vec3<T>>>;

    STLmesh();

    // label -1 means no label; a stored label is the low 16 bits of label. The
    // first labelled addition gives every earlier triangle the label 0.
    void addTriangle(const Triangle<T>& t, int label);
    // Adds the triangles of an ASCII or binary STL file; false (and a debug
    // line) when it cannot be opened or is not STL.
    bool readSTL(const QString& path);
    // Writes every triangle with its coordinates times scale: ASCII ("solid 0"
    // ... "endsolid 0 " and the comment) or binary (the 80-byte header with the
    // unit, the count, per triangle the stored normal, the corners as 32-bit
    // floats and the label, 0 without labels). False when the file cannot be
    // opened or written; nothing is written then to another file.
    bool writeSTL(const QString& path, bool ascii, double scale, const QString& comment) const;

    Vec3<T> getMin() const { return bbMin; }
    Vec3<T> getMax() const { return bbMax; }
    QString getUnit() const { return unit; }
    // i must be valid; the label query needs a labelled soup.
    Vec3<T>& getNormal(std::size_t i) { return normals[i]; }
    std::uint16_t getLabel(std::size_t i) const { return labels[i]; }
    bool labelsInUse() const { return hasLabels; }

    // As addTriangle(t, label), then the stored normal is the given one, as it is.
    void addTriangle(const Triangle<T>& t, const Vec3<T>& normal, int label);
    // The box becomes tight around the corners held now.
    void computeBoundingBox();
    // Every corner and the box, componentwise; normals stay.
    void scale(const Vec3<T>& f);
    // Appends other's triangles with recomputed normals and grows the box by
    // other's box. Labels survive only when both soups have them (or this one
    // held nothing); renumber shifts other's labels above the largest here.
    void append(STLmesh other, bool renumber);
    // Triangles, normals and labels go; the flags, the box and the unit stay.
    void clear();
    // Later entries move down; the box stays. i must be valid.
    void removeTriangle(std::size_t i);
    // Reverses every winding; the stored normals keep their direction.
    void flip();

    // A new soup of the triangles that occur once (winding ignored): every
    // copy of a repeated triangle is dropped. Normals recomputed, no labels,
    // unit "micron". Quadratic in the triangle count.
    STLmesh removeDuplicateTriangles() const;
    // Collapses, triangle by triangle, the first side whose share of the
    // perimeter is below ratio into its midpoint, in every triangle of the
    // soup; returns the collapsed pairs so that neighbouring soups can follow
    // with collapseEdges. Normals and the box are left as they were.
    EdgeList collapseShortEdges(T ratio);
    void collapseEdges(EdgeList list);

    std::vector<Triangle<T>> triangles;
    std::vector<Vec3<T>> normals;
    bool writtenBySystem = false;
    // The empty box: the first corner added replaces it.
    Vec3<T> bbMin{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(),
                  std::numeric_limits<T>::max()};
    Vec3<T> bbMax{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
                  -std::numeric_limits<T>::max()};
    bool hasLabels = false;
    std::vector<std::uint16_t> labels;
    QString unit;
};

// Whether the closed polygon's shoelace area is positive.
bool isCounterClockwise(const std::vector<Vec3<float>>& polygon);

extern template class STLmesh<float>;
extern template class STLmesh<double>;

}  // namespace tessaro
