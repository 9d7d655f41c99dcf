#pragma once

// Direct access to the packed half-bytes of a structure grid through its
// strides, without the virtual interface. Internal to this folder.

#include "structure/grid/VG.h"

#include <cstdint>

namespace tessaro::gridops {

template <class Byte>
class PackedView
{
public:
    template <class Grid>
    explicit PackedView(Grid& g)
        : m_data(g.data()), m_rowBytes(g.rowStride() / 2), m_planeBytes(g.planeStride() / 2)
    {
    }

    std::int64_t byteOf(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return (x >> 1) + y * m_rowBytes + z * m_planeBytes;
    }
    unsigned char get(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        const unsigned char b = m_data[byteOf(x, y, z)];
        return (x & 1) ? static_cast<unsigned char>(b >> 4) : static_cast<unsigned char>(b & 0x0F);
    }
    // Masks to four bits, so the other voxel of the byte never changes.
    void set(std::int64_t x, std::int64_t y, std::int64_t z, unsigned char value) const
    {
        Byte& b = m_data[byteOf(x, y, z)];
        const unsigned char id = value & 0x0F;
        b = (x & 1) ? static_cast<unsigned char>((id << 4) | (b & 0x0F))
                    : static_cast<unsigned char>(id | (b & 0xF0));
    }
    Byte* row(std::int64_t y, std::int64_t z) const { return m_data + y * m_rowBytes + z * m_planeBytes; }

private:
    Byte* m_data;
    std::int64_t m_rowBytes;
    std::int64_t m_planeBytes;
};

using ConstPacked = PackedView<const unsigned char>;
using Packed = PackedView<unsigned char>;

}  // namespace tessaro::gridops
