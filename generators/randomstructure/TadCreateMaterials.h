#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// What the "MaterialID" material mode settles before a run: the ID and
// material lists handed to the run's ConstituentMaterials, and the domain's
// overlap handling.
struct MaterialIDSetUp {
    std::vector<std::int32_t> ids;
    std::vector<ConstituentMaterial> materials;
    bool hollow = false;
    bool matrixIDFlag = false;
    int overlapMode = 0;  // "OverlapMaterial": overlapping IDs are ORed
    int overlapMaterialID = 15;
    int hollowMaterialID = 0;
    QString warning;  // shown in a box titled "TadCreate" when not empty
};

// generatorIDs and hasInnerMaterial hold one entry per generator.
MaterialIDSetUp setUpMaterialIDs(const std::vector<int>& generatorIDs, const std::vector<bool>& hasInnerMaterial,
                                 int matrixMaterialID, bool keepStructure);

// A matrix ID m other than 0 cannot be stored with analytic objects, so the
// structure swaps it with pore: voxels equal to m become 0 and pore becomes m.
void swapMatrixMaterialID(VG& grid, int matrixMaterialID);

} // namespace tessaro
