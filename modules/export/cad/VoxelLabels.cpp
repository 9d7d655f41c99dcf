#include "modules/export/cad/VoxelLabels.h"

#include "structure/fields/SmoothRepresentation.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"

#include <vector>

namespace tessaro {

std::unique_ptr<VG32> createLabelGrid(const VG& structure)
{
    auto grid = std::make_unique<VG32>(structure.nx(), structure.ny(), structure.nz());
    unsigned* out = grid->data();
    std::int64_t i = 0;
    for (int z = 0; z < structure.nz(); ++z)
        for (int y = 0; y < structure.ny(); ++y)
            for (int x = 0; x < structure.nx(); ++x)
                out[i++] = structure.get(x, y, z);
    return grid;
}

int labelAt(const VG32& grid, int x, int y, int z)
{
    if (x >= grid.nx())
        return -2;
    if (y >= grid.ny())
        return -3;
    if (z >= grid.nz())
        return -4;
    if (x < 0)
        return -5;
    if (y < 0)
        return -6;
    if (z < 0)
        return -7;
    return static_cast<int>(grid.get(x, y, z));
}

bool isUniformBlock(const VG32& grid, unsigned material, unsigned b, unsigned c, unsigned d)
{
    const auto beyond = [](unsigned v, int n) { return v >= 2u * static_cast<unsigned>(n) - 1u; };
    if (beyond(b, grid.nx()) || beyond(c, grid.ny()) || beyond(d, grid.nz()))
        return false;
    for (unsigned k = 0; k < 8; ++k) {
        const int x = static_cast<int>((b + (k & 1)) / 2);
        const int y = static_cast<int>((c + (k >> 1 & 1)) / 2);
        const int z = static_cast<int>((d + (k >> 2 & 1)) / 2);
        if (grid.get(x, y, z) != material)
            return false;
    }
    return true;
}

std::array<double, 4> smoothingKernel(int kernel)
{
    if (kernel == 0) {
        const double w = 65535.0 / 27.0;
        return {w, w, w, w};
    }
    return {8191.875, 4095.9375, 2047.96875, 1023.984375};
}

std::unique_ptr<VolumeField> smoothLabelField(const VG32* grid, unsigned label, const std::array<double, 4>& weights)
{
    if (!grid || !grid->hasData())
        return nullptr;
    const std::int64_t nx = grid->nx();
    const std::int64_t ny = grid->ny();
    const std::int64_t nz = grid->nz();
    std::vector<unsigned char> mask(static_cast<std::size_t>(nx * ny * nz));
    const unsigned* labels = grid->data();
    // Each thread fills its own z slices.
#pragma omp parallel for schedule(static)
    for (std::int64_t z = 0; z < nz; ++z) {
        const std::int64_t begin = z * nx * ny;
        for (std::int64_t i = begin; i < begin + nx * ny; ++i)
            mask[static_cast<std::size_t>(i)] = labels[i] == label ? 1 : 0;
    }
    std::array<unsigned char, 16> table{};
    for (std::size_t m = 1; m < 16; ++m)
        table[m] = 1;
    return smoothRepresentation(mask.data(), nx, ny, nz, table, weights);
}

}  // namespace tessaro
