/*
 * Derives volume fractions, mass and grammage in one pass over the 16 material IDs, without
 * visiting voxels itself. The constructor first fixes a density per ID, then collects the
 * fractions by ID and by name, and last sums the mass, which needs both.
 */
#include "modules/statistics/commands/StructureStatistics.h"

#include "modules/statistics/commands/StatisticsMaterials.h"
#include "structure/grid/VG.h"

#include <utility>

namespace tessaro {

StructureStatistics::StructureStatistics(const VG& structure, double voxelLength, MaterialTable materials,
                                         std::array<DensityProperty, 16> densities)
    : m_materials(std::move(materials)), m_densities(std::move(densities))
{
    std::array<double, 16> rho{};
    for (std::size_t id = 0; id < 16; ++id) {
        const int type = m_materials[id].materialType;
        rho[id] = type == 1 || type == 2 ? m_densities[id].value() : 0.0;
    }
    const double nx = structure.nx(), ny = structure.ny(), nz = structure.nz();
    const double h = voxelLength;
    const double area[3] = {ny * nz * h * h, nx * nz * h * h, nx * ny * h * h};
    volume = nx * ny * nz * h * h * h;

    for (int id = 0; id < 16; ++id) {
        const double phi = structure.volumeFraction(id);
        m_volumeFractionsByID.push_back(phi);
        if (phi <= 0.0)
            continue;
        // If IDs 1 and 3 carry name A and ID 2 carries B, the names become A, B and the ID lists
        // {1, 3} and {2}.
        const QString name = StatisticsMaterials::groupName(m_materials[std::size_t(id)]);
        const qsizetype known = m_materialNames.indexOf(name);
        if (known < 0) {
            m_materialNames << name;
            m_volumeFractionsByName.push_back(phi);
            m_materialIDsByName.push_back({id});
        } else {
            m_volumeFractionsByName[std::size_t(known)] += phi;
            m_materialIDsByName[std::size_t(known)].push_back(id);
        }
    }
    // Guards the division by area. For 100^3 voxels of 1e-6 m, a fraction of 0.2 at 1500 kg/m^3
    // gives 3e-10 kg, and over 1e-8 m^2 a grammage of 0.03 kg/m^2.
    if (h > 0.0) {
        for (std::size_t id = 0; id < 16; ++id)
            mass += volume * m_volumeFractionsByID[id] * rho[id];
        for (int a = 0; a < 3; ++a)
            m_grammage[std::size_t(a)] = mass / area[a];
    }
}

}  // namespace tessaro
