#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <cstdint>
#include <functional>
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

// The material list of the "Material" mode before IDs are assigned: the
// matrix (unless the current structure is kept), one entry per generator, the
// overlap material and, when cavities need their own ID, a pore entry last.
struct MaterialListSetUp {
    std::vector<ConstituentMaterial> materials;
    bool hollow = false;
};

// matrixType: type of the matrix the objects sit in (the kept structure's
// material 0 with keepStructure); cavities in a pore matrix stay pore.
MaterialListSetUp setUpMaterialList(const ConstituentMaterial& matrix,
                                    const std::vector<ConstituentMaterial>& generatorMaterials,
                                    const std::vector<bool>& hasInnerMaterial,
                                    const ConstituentMaterial& overlapMaterial, int matrixType, bool keepStructure);

// Replaces every named solid the data base does not know (known answers
// false) by a manual solid; pore materials and "Manual" ones stay. Returns
// the warning text, empty when nothing was replaced.
QString replaceUnknownMaterials(std::vector<ConstituentMaterial>& generatorMaterials, ConstituentMaterial& matrix,
                                ConstituentMaterial& overlapMaterial,
                                const std::function<bool(const QString&)>& known);

// A matrix ID m other than 0 cannot be stored with analytic objects, so the
// structure swaps it with pore: voxels equal to m become 0 and pore becomes m.
void swapMatrixMaterialID(VG& grid, int matrixMaterialID);

} // namespace tessaro
