#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/DensityProperty.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tessaro {

class VG;

// Volume fractions, mass and grammage of a structure from its per-material
// voxel counts (gathered statistics) and the solid densities of its solid and
// porous materials. Materials are grouped by name ("Pore", the solid name or
// "Undefined") in order of the lowest ID present. Everything is computed by
// the constructor; a voxel length of 0 leaves mass and grammage 0.
class StructureStatistics
{
public:
    StructureStatistics(const VG& structure, double voxelLength, MaterialTable materials,
                        std::array<DensityProperty, 16> densities);

    std::array<double, 3> grammage() const { return m_grammage; }
    QStringList materialNames() const { return m_materialNames; }
    std::vector<double> volumeFractionsByName() const { return m_volumeFractionsByName; }
    std::vector<std::vector<int>> materialIDsByName() const { return m_materialIDsByName; }
    std::vector<double> volumeFractionsByID() const { return m_volumeFractionsByID; }

    double mass = 0.0;    // kg
    double volume = 0.0;  // m^3

private:
    MaterialTable m_materials;
    std::array<DensityProperty, 16> m_densities;
    std::array<double, 3> m_grammage{};  // kg/m^2 seen along x, y, z
    std::vector<double> m_volumeFractionsByID;
    QStringList m_materialNames;
    std::vector<double> m_volumeFractionsByName;
    std::vector<std::vector<int>> m_materialIDsByName;
};

}  // namespace tessaro
