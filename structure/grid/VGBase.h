#pragma once

#include <cstdint>

namespace tessaro {

// The interface of every voxel grid: one value of type T per voxel (x, y, z).
// Coordinates are not checked; callers keep them inside the extents.
template <class T>
class VGBase
{
public:
    virtual ~VGBase() = default;

    virtual T get(int x, int y, int z) const = 0;
    virtual void set(int x, int y, int z, T value) = 0;
    virtual int nx() const = 0;
    virtual int ny() const = 0;
    virtual int nz() const = 0;
    // nx * ny * nz
    virtual std::int64_t size() const = 0;

protected:
    VGBase() = default;
    VGBase(const VGBase&) = default;
    VGBase& operator=(const VGBase&) = default;
};

}  // namespace tessaro
