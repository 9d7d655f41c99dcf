#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <vector>

namespace tessaro {

class SettingsMap;
class VG;
struct PoreSizeBin;

// The parameters of a geometric pore size distribution, shared by its
// command and by other callers of computeGeometricPSD.
struct PoreSizeParameters
{
    PoreSizeParameters();

    int release = 5;  // of the parameters read: 0 = 2012R1 ... 4 = 2015, 5 = 2017
    double binSize = 2.0;  // diameter step in voxel lengths
    bool writeStructureFiles = false;
    std::vector<double> fractions;  // percent, ascending
    int filledPoreID = 15;  // covered pores in the per-step files of releases before 2015
    ConstituentMaterial fluidSmallPores;
    ConstituentMaterial fluidLargePores;
    bool periodic[3] = {false, false, false};

    // One diameter per fraction, interpolated in the bin (largest diameter
    // first) where the summed volume fractions reach it; 0 where none does.
    std::vector<double> characteristicDiameters(const std::vector<PoreSizeBin>& bins) const;
};

// Granulometry of the pore space (IDs whose entry in materials is a pore): a
// pore voxel belongs to the largest sphere diameter whose sphere fits into
// the pore space and covers it, without any connectivity condition. Steps of
// parameters.binSize voxel lengths in diameter, largest first; each step is
// one exact distance transform over the squared pore distances. Writes the
// pore size result keys into resultMap; throws CmdError for a structure
// without pores or without a free ID for the per-step files, CmdCancelled
// when cancelled. Relative per-step file names go to the current folder.
void computeGeometricPSD(const PoreSizeParameters& parameters, SettingsMap& resultMap, VG& grid, double voxelLength,
                         std::vector<ConstituentMaterial> materials);

}  // namespace tessaro
