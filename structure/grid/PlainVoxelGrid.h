#pragma once

#include "structure/grid/VGBase.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaro {

// Storage shared by VG8, VG16 and VG32: 64-bit extents and one block of
// nx * ny * nz values from the plain memory allocator, x fastest, so voxel
// (x, y, z) sits at (z * ny + y) * nx + x. A grid of zero voxels has no data.
template <class T>
class PlainVoxelGrid : public VGBase<T>
{
public:
    PlainVoxelGrid& operator=(const PlainVoxelGrid&) = delete;

    T get(int x, int y, int z) const override { return m_data.get()[index(x, y, z)]; }
    void set(int x, int y, int z, T value) override { m_data.get()[index(x, y, z)] = value; }
    int nx() const override { return static_cast<int>(m_nx); }
    int ny() const override { return static_cast<int>(m_ny); }
    int nz() const override { return static_cast<int>(m_nz); }
    std::int64_t size() const override { return m_nx * m_ny * m_nz; }

    bool hasData() const { return m_data != nullptr; }
    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }

    std::int64_t index(int x, int y, int z) const
    {
        return (static_cast<std::int64_t>(z) * m_ny + y) * m_nx + x;
    }

    // All values 0, when the grid has data.
    void clear();

    // The text label format: "nx ny nz" on the first line, then one line per
    // (x, y), x slowest, holding the nz values of that z-row. Written to a
    // temporary file that replaces the target only on success; false when the
    // grid has no data or the file cannot be written.
    bool writeLesFile(const QString& fileName) const;

protected:
    struct FreeDeleter {
        void operator()(T* p) const { std::free(p); }
    };

    // className names the grid in the allocation failure message, e.g. "VG8::VG8()".
    explicit PlainVoxelGrid(const char* className) : m_className(className) {}
    PlainVoxelGrid(const char* className, std::int64_t nx, std::int64_t ny, std::int64_t nz);
    PlainVoxelGrid(const char* className, const VGBase<T>& other);
    ~PlainVoxelGrid() override = default;

    // Allocates nx * ny * nz values, zeroed or left as the allocator gives them;
    // throws std::runtime_error with the class's message when that fails or the
    // extents cannot describe a block.
    void allocate(std::int64_t nx, std::int64_t ny, std::int64_t nz, bool zeroed);
    bool writeLes(const QString& fileName, bool withProgress) const;

    const char* m_className;
    std::int64_t m_nx = 0;
    std::int64_t m_ny = 0;
    std::int64_t m_nz = 0;
    std::unique_ptr<T, FreeDeleter> m_data;
};

extern template class PlainVoxelGrid<unsigned char>;
extern template class PlainVoxelGrid<unsigned short>;
extern template class PlainVoxelGrid<unsigned int>;

}  // namespace tessaro
