#pragma once

#include "generators/distributions/ValueDistribution.h"
#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>
#include <string>

namespace tessaro::foam {

// The run parameters of the foam generator, filled once by the deck reader.
// Lengths in metres. For a random foam the regular-foam fields stay zero
// until the basis file gives the voxel length.
struct FoamParameters
{
    std::string deckName;
    std::string outputFile;  // TADFileName
    std::string basisFile;   // InputFileName, random foam only
    std::int32_t numberOfThreads = 0;
    bool regular = false;
    bool closedCells = false;
    double closedProbability = 0.0;
    std::int32_t randomSeed = 0;
    double edgeThinning = 0.0;
    std::string profileShape;
    ValueDistribution diameter;
    ValueDistribution cellWallThickness;
    ValueDistribution edgeWallThickness;
    std::int32_t strutMaterialID = 0;
    std::int32_t faceMaterialID = 0;
    ConstituentMaterial matrixMaterial;
    ConstituentMaterial strutMaterial;
    ConstituentMaterial faceMaterial;
    Vec3<double> gridLengths;
    double voxelLength = 0.0;
    double inlet = 0.0;
    double outlet = 0.0;
    std::int32_t cellsX = 0;
    std::int32_t cellsY = 0;
    std::int32_t cellsZ = 0;

    // Only the exact text selects hollow struts.
    bool hollow() const { return profileShape == "Hollow"; }
    bool layers() const { return inlet > 0.0 || outlet > 0.0; }
};

}  // namespace tessaro::foam
