#pragma once

#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class ParticleDistribution;
class ResistivityModel;
class SettingsMap;
class VG;
class VolumeFractionField;

// The porous filter media of a filter-scale life-time run: one permeability
// per material ID, an optional density field that scales the media's
// resistivity voxel by voxel, and the voxel states of the filter-scale
// structure. The deposit grows in front of the media (cake, pore voxels)
// and inside them (depth, porous voxels).
//
// Usage: construct with the command's materials, readPermeabilities, then
// init with the structure and model (neither owned; both must outlive the
// object) before any voxel query or file. Permeabilities in m^2, viscosity
// in Pa s. Not thread safe.
class FilterScaleMedia
{
public:
    using MaterialList = std::array<ConstituentMaterial, 16>;

    explicit FilterScaleMedia(const MaterialList& commandMaterials);

    // Reads the density file at once when useDensity; its exceptions leave.
    void init(const VG* structure, const ResistivityModel* depositModel, double voxelLengthM, double viscosityPaS,
              int useResistivity, const QString& resistivityFile, bool useDensity, const QString& densityFile,
              const ParticleDistribution* distribution, const MaterialList& structureMaterials);

    // version is the parameter set's release (Release values).
    void readPermeabilities(SettingsMap& map, int version);
    void writePermeabilities(SettingsMap& map);

    // exp(10 (density - 1)) of the voxel; 1 without density field.
    double densityFactor(int x, int y, int z) const;
    int mediaState(int x, int y, int z, const VolumeFractionField& field) const;
    int porousState(int x, int y, int z, const VolumeFractionField& field) const;
    int depositState(int material, double fraction) const;
    // Porous IDs 1 to 15 ascending, then 14 when the first particle type
    // does not pass material 14 freely (14 may then stand twice).
    std::vector<int> porousMaterialIds() const;
    std::int64_t voxelIndex(int x, int y, int z) const
    {
        return x + std::int64_t(nx) * (y + std::int64_t(ny) * z);
    }
    bool isPorous(int material) const;

    // Structure file (.tst) of the filter-scale voxel states; FileWriteError.
    void writeStructure(const VolumeFractionField& field, const QString& fileName) const;
    // Scalar TFR1 file of deposit plus media, or a copy of the given file.
    void writeResistivityFile(const VolumeFractionField& field, const QString& fileName) const;
    void readDensityFile(const QString& fileName);

    MaterialList materials;
    std::array<PermeabilityProperty, 16> permeability;
    std::int32_t useResistivityFile = 0;
    QString resistivityFileName;
    bool useDensityFile = false;
    QString densityFileName;
    std::vector<double> density;
    const ParticleDistribution* particleDistribution = nullptr;
    const VG* grid = nullptr;
    const ResistivityModel* model = nullptr;
    double voxelLength = 0.0;
    double viscosity = 0.0;
    std::int16_t nx = 0;
    std::int16_t ny = 0;
    std::int16_t nz = 0;
    MaterialList materialList;

private:
    // The permeability components at the current temperature, taken once
    // after reading so that the voxel queries do not evaluate the tables.
    void refreshComponents();
    int materialOf(int x, int y, int z) const;
    int passThroughOf(int material) const;

    std::array<std::array<double, 3>, 16> m_k{};
};

}  // namespace tessaro
