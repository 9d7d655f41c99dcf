#pragma once

#include "structure/grid/predicates/Functor.h"
#include "structure/grid/VGBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// For every voxel of a grid the exact squared Euclidean distance, in voxel
// units, to the nearest feature voxel (one the functor accepts; distance 0),
// by the separable Saito-Toriwaki transform: run lengths along x, then the
// lower envelope of parabolas along y and along z. A periodic axis wraps
// around. The work is split among `parts` worker threads, in whole z slices
// for the x and y scans and whole y rows for the z scans, so the result does
// not depend on the part count.
//
// The map is itself a 32-bit grid, x fastest: voxel (x, y, z) at
// (ny * z + y) * nx + x. It can also be resized and filled as a plain grid.
// Squared distances are exact below 65535²; a voxel farther than 65535 voxels
// from every feature keeps at least that value. In a grid without any feature
// every value exceeds (nx + ny + nz)² and every nearest record is 0.
template <class T>
class NewDistanceMap final : public VGBase<unsigned int>
{
public:
    // A part count below 1 counts as 1. No arrays until a computation or resize.
    explicit NewDistanceMap(int parts);
    ~NewDistanceMap() override;
    NewDistanceMap(const NewDistanceMap&) = delete;
    NewDistanceMap& operator=(const NewDistanceMap&) = delete;

    // False at once, and nothing changed, without a grid; false when the user
    // cancelled (checked between the two phases; the distances then hold only
    // the x and y scans and must not be used); true otherwise. The functor is
    // tested from all workers at once. Throws std::bad_alloc when the arrays
    // cannot be allocated. Each computation drops the nearest records it
    // does not fill.
    bool compute(const VGBase<T>* grid, const std::array<bool, 3>& periodic, const Functor<T>& functor);
    // As compute with the NonZero feature test, also recording the linear
    // index (or the value) of a nearest feature voxel of every voxel.
    bool computeWithNearestIndex(const VGBase<T>* grid, const std::array<bool, 3>& periodic);
    bool computeWithNearestValue(const VGBase<T>* grid, const std::array<bool, 3>& periodic);

    // Extents 0 and no arrays.
    void clear();
    // Distances of undefined contents, for use as a plain 32-bit grid.
    void resize(int nx, int ny, int nz);

    unsigned int get(int x, int y, int z) const override { return m_distances[index(x, y, z)]; }
    void set(int x, int y, int z, unsigned int value) override { m_distances[index(x, y, z)] = value; }
    int nx() const override { return m_nx; }
    int ny() const override { return m_ny; }
    int nz() const override { return m_nz; }
    std::int64_t size() const override { return m_size; }

    unsigned int at(std::uint64_t i) const { return m_distances[i]; }
    void setAt(std::uint64_t i, unsigned int value) { m_distances[i] = value; }
    // The value array, read directly by callers that walk the whole map.
    unsigned int* data() { return m_distances.get(); }
    const unsigned int* data() const { return m_distances.get(); }

    // Only after computeWithNearestIndex / computeWithNearestValue.
    bool hasNearestIndices() const { return m_nearestIndices != nullptr; }
    bool hasNearestValues() const { return m_nearestValues != nullptr; }
    std::int64_t nearestIndex(int x, int y, int z) const { return m_nearestIndices[index(x, y, z)]; }
    T nearestValue(int x, int y, int z) const { return m_nearestValues[index(x, y, z)]; }

    std::int64_t index(int x, int y, int z) const
    {
        return (std::int64_t(m_ny) * z + y) * m_nx + x;
    }

private:
    template <class Worker>
    bool computeWith(const VGBase<T>* grid, const std::array<bool, 3>& periodic, const Functor<T>& functor);
    template <class Worker>
    bool runWorkers(std::vector<std::unique_ptr<Worker>>& workers);

    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    std::int64_t m_size = 0;
    int m_parts;
    std::unique_ptr<unsigned int[]> m_distances;
    std::unique_ptr<std::int64_t[]> m_nearestIndices;
    std::unique_ptr<T[]> m_nearestValues;
};

extern template class NewDistanceMap<unsigned char>;
extern template class NewDistanceMap<unsigned int>;

}  // namespace tessaro
