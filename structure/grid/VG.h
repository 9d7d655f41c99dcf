#pragma once

#include "structure/grid/VGBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// The structure grid: one material ID 0..15 per voxel in four bits, two voxels
// to a byte, x fastest. Voxel (x, y, z) has the linear index
// v = x + y * rowStride() + z * planeStride() and lives in byte v / 2, in the low
// half for even x and the high half for odd x. Rows and planes are padded by
// 8 bytes when their byte length modulo 64 is below 8, which keeps the strides
// away from multiples of 64 bytes. Other code reads and writes the packed bytes
// through data() and the strides, so this layout is a contract.
//
// Beside the voxels the grid caches per-material voxel counts of every x-, y-
// and z-slice. The cache agrees with the voxels after resize(), clear() and
// gatherStatistics(); set(), the copies and fillMaterial1() leave it as it was
// reset, so code that changes voxels gathers the statistics before reading counts.
//
// set() from several threads is safe while no two threads write the two voxels
// of one byte; parallel writers split their work by rows or planes.
class VG final : public VGBase<unsigned char>
{
public:
    static constexpr int MaterialCount = 16;

    VG() = default;
    // Same extents and packed bytes as the other grid; statistics reset.
    VG(const VG& other);
    VG& operator=(const VG&) = delete;
    ~VG() override = default;

    // All voxels pore, statistics reset. When the allocation fails the grid is
    // left empty (extents 0) and std::bad_alloc propagates.
    void resize(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    void copyFrom(const VG& other);
    void clear();
    // Every byte, padding included, becomes 0x11; statistics reset, not recounted.
    void fillMaterial1();
    // Counts of an all-pore grid.
    void resetStatistics();

    unsigned char get(int x, int y, int z) const override
    {
        const unsigned char byte = m_data[linearIndex(x, y, z) >> 1];
        return (x & 1) ? static_cast<unsigned char>(byte >> 4) : static_cast<unsigned char>(byte & 0x0F);
    }
    // Only the low four bits of the value are stored, so the neighbouring voxel
    // of the same byte is never touched.
    void set(int x, int y, int z, unsigned char value) override
    {
        unsigned char& byte = m_data[linearIndex(x, y, z) >> 1];
        const unsigned char id = value & 0x0F;
        byte = (x & 1) ? static_cast<unsigned char>((id << 4) | (byte & 0x0F))
                       : static_cast<unsigned char>(id | (byte & 0xF0));
    }
    // One voxel's edits that keep the slice statistics current without a
    // recount: the old ID's counts of the voxel's x, y and z slices go down,
    // the new ID's up. The voxel must lie inside the grid.
    void setVoxelCounted(int x, int y, int z, unsigned char id);
    // The ID becomes old | bits.
    void orVoxelCounted(int x, int y, int z, unsigned char bits);
    // The ID becomes old & ~bits.
    void clearVoxelBitsCounted(int x, int y, int z, unsigned char bits);
    // old & ~bits with the statistics left as they are.
    void clearVoxelBits(int x, int y, int z, unsigned char bits) { set(x, y, z, get(x, y, z) & ~bits); }
    int nx() const override { return static_cast<int>(m_nx); }
    int ny() const override { return static_cast<int>(m_ny); }
    int nz() const override { return static_cast<int>(m_nz); }
    std::int64_t size() const override { return m_nx * m_ny * m_nz; }
    bool contains(int x, int y, int z) const
    {
        return x >= 0 && x < m_nx && y >= 0 && y < m_ny && z >= 0 && z < m_nz;
    }

    unsigned char* data() { return m_data.get(); }
    const unsigned char* data() const { return m_data.get(); }
    // In voxels (half-bytes): 2 * row bytes and 2 * plane bytes.
    std::int64_t rowStride() const { return m_rowStride; }
    std::int64_t planeStride() const { return m_planeStride; }
    std::int64_t byteCount() const { return m_byteCount; }

    // Recounts the whole grid in parallel over z-slices, with a progress level.
    void gatherStatistics();
    // Counts only the voxels of the inclusive box; afterwards the statistics
    // describe that box alone. The box is clipped to the grid.
    void gatherStatistics(int x0, int x1, int y0, int y1, int z0, int z1);

    // axis 'X', 'Y' or 'Z' (another character gives 0); material -1 sums IDs 1..15.
    std::uint64_t sliceCount(char axis, std::int64_t index, int material) const;
    // Material -1 sums IDs 1..15, the solid voxels.
    std::uint64_t voxelCount(int material) const;
    double sliceFraction(char axis, std::int64_t index, int material) const;
    double volumeFraction(int material) const;

    // Identifies a structure by its voxel length and three middle-slice counts;
    // the statistics must be current.
    std::uint32_t structureHash(double voxelLength) const;
    // MurmurHash3 (x86, 32 bit, seed 17) of the packed bytes, padding included.
    std::uint32_t dataHash() const;

    void printVoxelCountsBefore(const QString& label) const;
    void printVoxelCountsAfter(const QString& label) const;
    // The counts of IDs 0..15, four to a line.
    void printVoxelCounts() const;

private:
    std::int64_t linearIndex(int x, int y, int z) const
    {
        return x + y * m_rowStride + z * m_planeStride;
    }
    void release();
    void recountVoxel(int x, int y, int z, unsigned char before, unsigned char after);
    void countBox(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::int64_t z0,
                  std::int64_t z1);
    static std::uint64_t countAt(const std::vector<std::uint64_t>& axisCounts, std::int64_t extent,
                                 std::int64_t index, int material);

    std::unique_ptr<unsigned char[]> m_data;
    std::int64_t m_nx = 0;
    std::int64_t m_ny = 0;
    std::int64_t m_nz = 0;
    std::int64_t m_rowStride = 0;
    std::int64_t m_planeStride = 0;
    std::int64_t m_byteCount = 0;
    // 16 arrays per axis, material m's slice i at m * extent + i.
    std::vector<std::uint64_t> m_xCounts;
    std::vector<std::uint64_t> m_yCounts;
    std::vector<std::uint64_t> m_zCounts;
};

}  // namespace tessaro
