#pragma once

#include "structure/mesh/STLmesh.h"

#include <cstdint>
#include <limits>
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
    // A negative tolerance selects the relative comparison of samePoint.
    void buildByMerging(const STLmesh<T>& soup, double tolerance);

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
