/*
 * Computes both results once in the constructor; the loop must finish the total mass before it is
 * divided by the face areas.
 */
#include "modules/statistics/mass/MassStatistics.h"

#include "structure/grid/VG.h"

namespace tessaro {

MassStatistics::MassStatistics(const VG& grid, double voxelLength,
                               const std::array<ConstituentMaterial, 16>& materials,
                               const std::array<double, 16>& densities)
{
    const double voxelVolume = voxelLength * voxelLength * voxelLength;
    for (int id = 0; id < 16; ++id) {
        const int type = materials[std::size_t(id)].materialType;
        if (type != 1 && type != 2)
            continue;
        m_mass += double(grid.voxelCount(id)) * voxelVolume * densities[std::size_t(id)];
    }
    const double h2 = voxelLength * voxelLength;
    // Reads m_mass at the time of the call. A grid with a zero extent has a zero face area and
    // gets 0.0 instead of a division by zero.
    const auto perArea = [&](double a, double b) { return a * b * h2 > 0.0 ? m_mass / (a * b * h2) : 0.0; };
    const double nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    m_arealMasses = Vec3<double>(perArea(ny, nz), perArea(nz, nx), perArea(nx, ny));
}

}  // namespace tessaro
