#pragma once

#include "tools/pdesolver/simple/EFVsimple.h"

#include <array>
#include <cstdint>

namespace tessaro::pdesolver {

// Axis-indexed view of the grid and boundary members of an EFVsimple, so
// that the three velocity components share one rule. Neighbour steps wrap
// periodically; across a symmetric or inlet/outlet plane the neighbour is the
// voxel itself.
struct SimpleGrid
{
    explicit SimpleGrid(const EFVsimple& s)
        : size{s.nx, s.ny, s.nz}
        , stride{1, s.nx, s.nx * s.ny}
        , h{s.dx, s.dy, s.dz}
        , h2{s.dx2, s.dy2, s.dz2}
        , symmetric{s.symmetricX, s.symmetricY, s.symmetricZ}
        , vinPout{s.vinPoutX, s.vinPoutY, s.vinPoutZ}
        , flat{s.flatX != 0, s.flatY != 0, s.flatZ != 0}
    {
    }

    bool closed(int a) const { return symmetric[a] || vinPout[a]; }

    std::uint64_t plus(int a, std::uint64_t P, const std::array<std::uint64_t, 3>& x) const
    {
        if (x[a] + 1 < size[a])
            return P + stride[a];
        return closed(a) ? P : P + stride[a] - size[a] * stride[a];
    }
    std::uint64_t minus(int a, std::uint64_t P, const std::array<std::uint64_t, 3>& x) const
    {
        if (x[a] > 0)
            return P - stride[a];
        return closed(a) ? P : P + size[a] * stride[a] - stride[a];
    }
    // The unclamped periodic step towards +a (as an unsigned offset).
    std::uint64_t forwardStep(int a, const std::array<std::uint64_t, 3>& x) const
    {
        return x[a] + 1 < size[a] ? stride[a] : stride[a] - size[a] * stride[a];
    }
    // Index of the cell in a plane across axis a: x: j + ny k, y: i + nx k, z: i + nx j.
    std::uint64_t planeIndex(int a, const std::array<std::uint64_t, 3>& x) const
    {
        if (a == 0)
            return x[1] + size[1] * x[2];
        if (a == 1)
            return x[0] + size[0] * x[2];
        return x[0] + size[0] * x[1];
    }

    std::array<std::uint64_t, 3> size;
    std::array<std::uint64_t, 3> stride;
    std::array<double, 3> h;
    std::array<double, 3> h2;
    std::array<bool, 3> symmetric;
    std::array<bool, 3> vinPout;
    std::array<bool, 3> flat;
};

} // namespace tessaro::pdesolver
