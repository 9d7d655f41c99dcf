#pragma once

#include "structure/grid/VGBase.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tessaro {

// General voxel grid with int extents and its values in a growable array,
// x fastest: voxel (x, y, z) at (ny * z + y) * nx + x. VGT<bool> packs its
// values into 32-bit words, position i in bit i % 32 of word i / 32, so
// concurrent writes within one word race; every other instance may be written
// from several threads at different voxels.
template <class T>
class VGT : public VGBase<T>
{
public:
    using Storage = std::conditional_t<std::is_same_v<T, bool>, std::uint32_t, T>;

    // All values zero (false).
    VGT(int nx, int ny, int nz)
        : m_nx(nx), m_ny(ny), m_nz(nz), m_size(std::int64_t(nx) * ny * nz),
          m_values(static_cast<std::size_t>(storageLength(m_size)))
    {
    }
    VGT(const VGT& other)
        : VGBase<T>(other), m_nx(other.nx()), m_ny(other.ny()), m_nz(other.nz()), m_size(other.size()),
          m_values(other.m_values)
    {
    }
    VGT& operator=(const VGT&) = delete;
    ~VGT() override = default;

    T get(int x, int y, int z) const override
    {
        const std::int64_t i = index(x, y, z);
        if constexpr (std::is_same_v<T, bool>)
            return (m_values[i >> 5] >> (i & 31)) & 1u;
        else
            return m_values[i];
    }
    void set(int x, int y, int z, T value) override
    {
        const std::int64_t i = index(x, y, z);
        if constexpr (std::is_same_v<T, bool>) {
            const std::uint32_t bit = 1u << (i & 31);
            if (value)
                m_values[i >> 5] |= bit;
            else
                m_values[i >> 5] &= ~bit;
        } else {
            m_values[i] = value;
        }
    }
    int nx() const override { return m_nx; }
    int ny() const override { return m_ny; }
    int nz() const override { return m_nz; }
    std::int64_t size() const override { return m_size; }

    std::int64_t index(int x, int y, int z) const
    {
        return (std::int64_t(m_ny) * z + y) * m_nx + x;
    }

    void clear() { fill(T{}); }
    void fill(T value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            std::fill(m_values.begin(), m_values.end(), value ? ~0u : 0u);
            // Bits past the last voxel stay clear.
            if (value && (m_size & 31))
                m_values.back() = (1u << (m_size & 31)) - 1u;
        } else {
            std::fill(m_values.begin(), m_values.end(), value);
        }
    }

    // The stored values; for VGT<bool> the packed words.
    const std::vector<Storage>& values() const { return m_values; }

private:
    static std::int64_t storageLength(std::int64_t voxels)
    {
        if constexpr (std::is_same_v<T, bool>)
            return (voxels + 31) / 32;
        else
            return voxels;
    }

    int m_nx;
    int m_ny;
    int m_nz;
    std::int64_t m_size;
    std::vector<Storage> m_values;
};

extern template class VGT<bool>;
extern template class VGT<unsigned char>;
extern template class VGT<short>;
extern template class VGT<unsigned short>;
extern template class VGT<int>;
extern template class VGT<float>;
extern template class VGT<double>;

}  // namespace tessaro
