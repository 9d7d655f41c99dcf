#pragma once

#include "tools/fftsolver/images/Vector.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::fft {

// A voxel field of C components per voxel over a slab of x planes. Component
// c of voxel (x, y, z) is element (x - offsetX) * strideX + y * strideY +
// z * C + c: x slowest, z fastest, the components of a voxel adjacent. The
// NX, NY, NZ of a structure file are the extents of x, y and z.
template <class T>
class Image : public Vector<T>
{
public:
    explicit Image(const std::string& label)
        : Vector<T>(label)
    {
    }
    Image(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& label)
        : Vector<T>(c * nx * ny * nz, label)
    {
        setLayout(c, nx, ny, nz);
    }
    Image(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const T& value,
          const std::string& label)
        : Vector<T>(c * nx * ny * nz, value, label)
    {
        setLayout(c, nx, ny, nz);
    }

    virtual std::uint64_t getComponents() const { return m_components; }
    virtual std::uint64_t getExtentX() const { return m_extentX; }
    virtual std::uint64_t getExtentY() const { return m_extentY; }
    virtual std::uint64_t getExtentZ() const { return m_extentZ; }

    std::uint64_t strideX() const { return m_strideX; }
    std::uint64_t strideY() const { return m_strideY; }
    std::uint64_t offsetX() const { return m_offsetX; }
    bool fourierSpace() const { return m_fourierSpace; }

    // x is global; no bounds are checked.
    T& at(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return (*this)[index(0, x, y, z)]; }
    const T& at(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return (*this)[index(0, x, y, z)]; }
    T& at(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) { return (*this)[index(c, x, y, z)]; }
    const T& at(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return (*this)[index(c, x, y, z)];
    }

    // The index in the whole global image (no offsetX), and its inverse.
    std::uint64_t linearIndex(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return c + z * m_components + y * m_strideY + x * m_strideX;
    }
    std::array<std::uint64_t, 4> splitIndex(std::uint64_t i) const
    {
        const std::uint64_t x = i / m_strideX;
        i -= x * m_strideX;
        const std::uint64_t y = i / m_strideY;
        i -= y * m_strideY;
        const std::uint64_t z = i / m_components;
        return {i - z * m_components, x, y, z};
    }

    void resize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz) { resize(1, nx, ny, nz); }
    void resize(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        resizeLayout(c, nx, ny, nz, c * nx * ny * nz);
    }
    // The layout of the four numbers over a storage of total elements.
    void resizeLayout(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t total)
    {
        setLayout(c, nx, ny, nz);
        Vector<T>::resize(total);
    }
    // The named array of a .vti or .pvti file over [0, extent) on every
    // axis; a nine-component tensor read into six components takes xx, yy,
    // zz, zy, zx, yx (file components 0, 4, 8, 7, 6, 3), otherwise component
    // c takes component c. Defined for doubles; a missing array ends the run.
    void readVtiArray(const std::string& fileName, const std::string& arrayName);
    // The same over the box {x0, x1, y0, y1, z0, z1} (a process's slab).
    void readVtiArray(const std::string& fileName, const std::string& arrayName,
                      const std::array<std::uint64_t, 6>& box);

    // Capacity for C x nx x ny x nz elements; size, extents and offsetX stay.
    void reserve(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        this->reserveElements(c * nx * ny * nz);
    }

protected:
    std::uint64_t index(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return (x - m_offsetX) * m_strideX + y * m_strideY + z * m_components + c;
    }
    void setLayout(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        m_components = c;
        m_extentX = nx;
        m_extentY = ny;
        m_extentZ = nz;
        m_strideY = c * nz;
        m_strideX = m_strideY * ny;
    }
    void setOffsetX(std::uint64_t offset) { m_offsetX = offset; }
    void setFourierSpace(bool fourier) { m_fourierSpace = fourier; }

    std::uint64_t m_components = 0;
    std::uint64_t m_extentX = 0;
    std::uint64_t m_extentY = 0;
    std::uint64_t m_extentZ = 0;
    std::uint64_t m_strideX = 0;
    std::uint64_t m_strideY = 0;
    std::uint64_t m_offsetX = 0;
    bool m_fourierSpace = false;
};

template <>
void Image<double>::readVtiArray(const std::string& fileName, const std::string& arrayName);
template <>
void Image<double>::readVtiArray(const std::string& fileName, const std::string& arrayName,
                                 const std::array<std::uint64_t, 6>& box);

}  // namespace tessaro::fft
