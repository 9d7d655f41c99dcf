#include "generators/randomstructure/TadCreateMaterials.h"

#include "structure/grid/VG.h"

#include <cstddef>

namespace tessaro {

namespace {

ConstituentMaterial manualSolid()
{
    ConstituentMaterial m;
    m.setManualSolid();
    return m;
}

} // namespace

MaterialIDSetUp setUpMaterialIDs(const std::vector<int>& generatorIDs, const std::vector<bool>& hasInnerMaterial,
                                 int matrixMaterialID, bool keepStructure)
{
    MaterialIDSetUp s;
    if (!keepStructure) {
        ConstituentMaterial pore;
        pore.setPore();
        s.ids.push_back(0);
        s.materials.push_back(pore);
    }
    for (std::size_t i = 0; i < generatorIDs.size(); ++i) {
        s.ids.push_back(generatorIDs[i]);
        s.materials.push_back(manualSolid());
        if (i < hasInnerMaterial.size() && hasInnerMaterial[i])
            s.hollow = true;
    }
    if (matrixMaterialID != 0) {
        s.ids.push_back(matrixMaterialID);
        s.materials.push_back(manualSolid());
    }
    s.overlapMode = 0;
    s.overlapMaterialID = 15;
    s.hollowMaterialID = matrixMaterialID;
    if (matrixMaterialID != 0) {
        s.warning = QStringLiteral(
            "In this Tessaro version the matrix material ID in a tad-file is always 0.\nThis is not compatible with "
            "your parameters!\n\nTherefore, no analytic data will be availabe after structure creation.");
        s.matrixIDFlag = true;
    }
    return s;
}

void swapMatrixMaterialID(VG& grid, int matrixMaterialID)
{
    if (matrixMaterialID == 0)
        return;
    const auto m = static_cast<unsigned char>(matrixMaterialID & 0x0F);
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x) {
                const unsigned char v = grid.get(x, y, z);
                if (v == m)
                    grid.set(x, y, z, 0);
                else if (v == 0)
                    grid.set(x, y, z, m);
            }
    grid.gatherStatistics();
}

} // namespace tessaro
