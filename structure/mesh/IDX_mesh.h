#pragma once

#include "structure/mesh/STLmesh.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tessaro {

namespace detail {
struct MergeGrid;
}

// Indexed triangle mesh: shared points and three point indices per face, one
// normal per face as supplied and optional 16-bit labels. The builds turn a
// soup into shared points, exactly (hashing) or within a tolerance (merging).
template <typename T>
class IDX_mesh
{
public:
    // Cells per axis of the merge grid.
    static constexpr int gridCells = 101;
    static constexpr std::uint64_t hashBuckets = 81397;

    IDX_mesh() = default;
    ~IDX_mesh() { clear(); }

    // Releases labels, normals, points and faces, in that order.
    void clear();

    void addPoint(const Vec3<T>& p);
    // label -1 means none; with a label the label list is grown to the face
    // count with zeros.
    void addFace(std::int64_t i0, std::int64_t i1, std::int64_t i2, const Vec3<T>& normal,
                 int label);

    Vec3<T> getMin() const { return bbMin; }
    Vec3<T> getMax() const { return bbMax; }
    void setMaterial(std::int16_t m) { material = m; }
    std::int16_t getMaterial() const { return material; }

    std::size_t pointCount() const { return points.size(); }
    std::size_t faceCount() const { return normals.size(); }
    const Vec3<T>& point(std::size_t i) const { return points[i]; }
    std::int64_t corner(std::size_t face, int c) const { return faces[3 * face + c]; }
    const Vec3<T>& normal(std::size_t i) const { return normals[i]; }
    std::uint16_t label(std::size_t i) const { return labels[i]; }
    bool labelsInUse() const { return hasLabels; }
    double getTolerance() const { return tolerance; }

    // Both expect a freshly constructed mesh and append to it.
    void buildByHashing(const STLmesh<T>& soup);
    // A negative tolerance selects the relative comparison of samePoint; a
    // NaN one is refused with a debug line and leaves the mesh as it was.
    void buildByMerging(const STLmesh<T>& soup, double tolerance);

    // Every face's first and third index exchanged and its normal negated.
    void flipOrientation();

    // Appends the points and triangles of an OFF file (the first word is not
    // checked, numbers may be split over lines at will, '#' starts a comment
    // to the line end, each face is exactly a corner count of 3 and three
    // indices, normals (0, 0, 0)). False with a
    // debug line naming the file line for a file that cannot be opened, ends
    // early, holds a non-number, a negative count, a non-finite coordinate, a
    // face of other than three corners or an index outside the points; the
    // mesh is then left as it was.
    bool readOFF(const std::string& path);
    // ASCII: "solid 0", per face the stored normal and the scaled points 0, 1,
    // 2, then the trailer and a line end (the caller supplies "endsolid").
    // Binary: the fixed header text, the count, per face the unit normal (zero
    // for a zero normal), the scaled points as 32-bit floats and attribute 0.
    // The file is replaced only when all of it was written; false otherwise.
    bool writeSTL(const std::string& path, bool ascii, double scale, const std::string& trailer) const;

    // Per coordinate: within the relative bound K * 2^-23 * (|u| + |v|) when
    // the tolerance is negative, else within the tolerance.
    bool samePoint(const Vec3<T>& a, const Vec3<T>& b, int K) const;
    static std::uint64_t hashKey(const Vec3<T>& p);
    static int cellLow(int c, int r) { return c - r > 0 ? c - r : 0; }
    static int cellHigh(int c, int r) { return c + r < gridCells - 1 ? c + r : gridCells - 1; }

    std::vector<std::int64_t> faces;
    std::vector<Vec3<T>> points;
    std::vector<Vec3<T>> normals;
    Vec3<T> bbMin{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(),
                  std::numeric_limits<T>::max()};
    Vec3<T> bbMax{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
                  -std::numeric_limits<T>::max()};
    bool hasLabels = false;
    std::vector<std::uint16_t> labels;
    double tolerance = 0.0;
    std::int16_t material = 0;

private:
    std::int64_t findOrInsertPoint(const Vec3<T>& p, detail::MergeGrid& grid,
                                   std::vector<Vec3<T>>& merged);
    int cellOf(T value, int axis) const;
};

extern template class IDX_mesh<float>;
extern template class IDX_mesh<double>;

}  // namespace tessaro
