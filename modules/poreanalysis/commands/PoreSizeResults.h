#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <array>
#include <vector>

namespace tessaro {

class SettingsMap;
class VG;

// One diameter bin of a pore size distribution; bins run from the largest
// diameter down.
struct PoreSizeBin
{
    double minDiameter = 0.0;     // m, the sphere diameter of this step
    double maxDiameter = 0.0;     // m, that of the previous, larger step
    double volumeFraction = 0.0;  // of the pore volume, newly filled in this step
    double absoluteVolume = 0.0;  // m^3
    double saturation = 0.0;      // filled fraction after this step
};

// Porosimetry variant: a diameter per fraction reached by the summed
// percentages; fractions beyond the last bin get none (a shorter list).
std::vector<double> porosimetryCharacteristicDiameters(const std::vector<PoreSizeBin>& bins,
                                                       const std::vector<double>& fractions);

// Structure weight in kg: domain volume times the sum of volume fraction times
// density over the solid and porous IDs. Densities (kg/m^3) by material ID.
double structureWeight(const VG& grid, double voxelLength, const std::vector<ConstituentMaterial>& materials,
                       const std::array<double, 16>& densities);
// The 16 solid densities of the current parameters ("ConstituentMaterials").
std::array<double, 16> currentDensities();

// The per-step structure file "Pores_Diam_<2r>_Voxels.tst" (2r in voxel
// lengths, two decimals, right-aligned in digits + 3 characters padded with
// "0"), relative to the current folder: covered voxels (x fastest) get
// filledID, the other pore voxels poreID, the rest keep their IDs. The
// entries of poreID and secondPoreID of materials become the two fluids.
void writePoreStepStructure(const VG& grid, const std::vector<bool>& covered, const bool isPore[16], int poreID,
                            int secondPoreID, int filledID, std::vector<ConstituentMaterial>& materials,
                            const ConstituentMaterial& smallPores, const ConstituentMaterial& largePores,
                            double diameter, int digits, double voxelLength);

// The result keys of a pore size distribution; porosimetry puts
// "dVdLogDiameter" after "CharacteristicDiameters", the geometric kind after
// "Saturation".
void writePoreSizeResults(const std::vector<double>& fractions, SettingsMap& resultMap,
                          const std::vector<PoreSizeBin>& bins, const std::vector<double>& characteristicDiameters,
                          double porosity, double weight, bool porosimetryOrder = false);

}  // namespace tessaro
