#pragma once

#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterial.h"

#include <array>

namespace tessaro {

class VG;

// The mass of the solid materials of a structure and its mass per unit area
// of the faces normal to x, y and z, from the grid's voxel counts (its
// statistics must be current), the voxel length h in metres, the constituent
// material of each ID and each ID's solid density in kg/m^3. An ID counts when
// its material is solid or porous (a porous material by its skeleton); pore
// and undefined IDs weigh nothing. Cost: 16 look-ups, no grid scan.
class MassStatistics
{
public:
    MassStatistics(const VG& grid, double voxelLength, const std::array<ConstituentMaterial, 16>& materials,
                   const std::array<double, 16>& densities);

    // kg.
    double mass() const { return m_mass; }
    // kg/m^2: mass / (ny nz h^2), mass / (nz nx h^2), mass / (nx ny h^2); the z
    // value is the grammage of a sheet in the xy plane. 0 for an empty face.
    Vec3<double> arealMasses() const { return m_arealMasses; }

private:
    double m_mass = 0.0;
    Vec3<double> m_arealMasses{0.0, 0.0, 0.0};
};

}  // namespace tessaro
