#pragma once

#include "structure/mesh/Triangle.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace tessaro {

// Triangle soup: independent triangles with one normal each, optional 16-bit
// object numbers (labels), the box of everything added and the length unit.
// Instances exist for float and double.
template <typename T>
class STLmesh
{
public:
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
    bool writeSTL(const QString& path, bool ascii, T scale, const QString& comment) const;

    Vec3<T> getMin() const { return bbMin; }
    Vec3<T> getMax() const { return bbMax; }
    QString getUnit() const { return unit; }
    // i must be valid; the label query needs a labelled soup.
    Vec3<T>& getNormal(std::size_t i) { return normals[i]; }
    std::uint16_t getLabel(std::size_t i) const { return labels[i]; }
    bool labelsInUse() const { return hasLabels; }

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
