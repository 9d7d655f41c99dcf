#pragma once

#include "modules/imageprocessing/GrayValueImage.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Shared pieces of the image kernels: the store convention and small helpers.
namespace tessaro::imagekernel {

struct Extents
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    double voxelLength = 0.0;
    bool wide = false;

    std::int64_t index(int x, int y, int z) const { return (std::int64_t(z) * ny + y) * nx + x; }
    bool inside(int x, int y, int z) const { return x >= 0 && x < nx && y >= 0 && y < ny && z >= 0 && z < nz; }
};

inline Extents currentExtents()
{
    return {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz(), GrayValueImage::voxelLength(),
            GrayValueImage::is16Bit()};
}

// The current image becomes the read-only source (previous slot); a zeroed
// image of the same kind becomes the target.
inline Extents beginKernel()
{
    const Extents e = currentExtents();
    GrayValueImage::moveCurrentToPrevious();
    GrayValueImage::createCurrent(e.nx, e.ny, e.nz, e.voxelLength, e.wide);
    return e;
}

// f(source, target) with the typed value arrays of previous and current.
template <typename F>
void withPreviousAndCurrent(bool wide, F&& f)
{
    if (wide)
        f(static_cast<const std::uint16_t*>(GrayValueImage::previous16()->data()),
          GrayValueImage::current16()->data());
    else
        f(static_cast<const std::uint8_t*>(GrayValueImage::previous8()->data()), GrayValueImage::current8()->data());
}

// Half away from zero, the rounding of every kernel that computes in double.
inline long roundHalfAway(double v)
{
    return std::lround(v);
}

// The offsets of the ball dx^2 + dy^2 + dz^2 <= r^2, dx outermost, dz innermost.
struct Offset
{
    int dx, dy, dz;
};

inline std::vector<Offset> ballOffsets(int r)
{
    std::vector<Offset> offsets;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            for (int dz = -r; dz <= r; ++dz)
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    offsets.push_back({dx, dy, dz});
    return offsets;
}

// Whether the whole box of radius r around (x, y, z) lies in the image, so
// that the in-image tests can be left out.
inline bool interior(const Extents& e, int x, int y, int z, int r)
{
    return x >= r && x < e.nx - r && y >= r && y < e.ny - r && z >= r && z < e.nz - r;
}

}  // namespace tessaro::imagekernel
