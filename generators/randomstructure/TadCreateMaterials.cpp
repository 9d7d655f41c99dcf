/*
 * Prepares the material data of a random structure run and can exchange matrix and pore voxels in
 * a grid. The two set-up functions return separate results and leave their inputs alone, while the
 * name replacement edits its arguments in place. Material lists hold copies, so a replacement made
 * after a list was built does not reach that list.
 */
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
    // IDs and materials are pushed in pairs, so equal indices belong together. Generator IDs 1 and
    // 2 with matrix ID 3 give 0, 1, 2, 3, or 1, 2, 3 when the structure is kept.
    if (!keepStructure) {
        ConstituentMaterial pore;
        pore.setPore();
        s.ids.push_back(0);
        s.materials.push_back(pore);
    }
    for (std::size_t i = 0; i < generatorIDs.size(); ++i) {
        s.ids.push_back(generatorIDs[i]);
        s.materials.push_back(manualSolid());
        // A missing flag counts as no inner material.
        if (i < hasInnerMaterial.size() && hasInnerMaterial[i])
            s.hollow = true;
    }
    if (matrixMaterialID != 0) {
        s.ids.push_back(matrixMaterialID);
        s.materials.push_back(manualSolid());
    }
    s.overlapMode = 0;
    // 15 has all four low bits set, which is what ORing 1, 2, 4 and 8 gives.
    s.overlapMaterialID = 15;
    // Cavities get the same ID as the matrix, so they are 0 when the matrix is.
    s.hollowMaterialID = matrixMaterialID;
    if (matrixMaterialID != 0) {
        s.warning = QStringLiteral(
            "In this Tessaro version the matrix material ID in a tad-file is always 0.\nThis is not compatible with "
            "your parameters!\n\nTherefore, no analytic data will be availabe after structure creation.");
        s.matrixIDFlag = true;
    }
    return s;
}

MaterialListSetUp setUpMaterialList(const ConstituentMaterial& matrix,
                                    const std::vector<ConstituentMaterial>& generatorMaterials,
                                    const std::vector<bool>& hasInnerMaterial,
                                    const ConstituentMaterial& overlapMaterial, int matrixType, bool keepStructure)
{
    MaterialListSetUp s;
    // The order fixes the indices: with two generators the matrix is 0, the generators 1 and 2,
    // the overlap material 3 and the cavity pore 4. Keeping the structure shifts each down by one.
    if (!keepStructure)
        s.materials.push_back(matrix);
    for (std::size_t i = 0; i < generatorMaterials.size(); ++i) {
        s.materials.push_back(generatorMaterials[i]);
        if (i < hasInnerMaterial.size() && hasInnerMaterial[i])
            s.hollow = true;
    }
    s.materials.push_back(overlapMaterial);
    // Has to follow the loop, which may have set the flag; a pore matrix then needs no extra
    // entry.
    if (matrixType == 0)
        s.hollow = false;
    if (s.hollow) {
        ConstituentMaterial pore;
        pore.setPore();
        s.materials.push_back(pore);
    }
    // The list holds at least the overlap material, so front() is valid. The reference is taken
    // after the last push_back, since a reallocation would leave it dangling.
    const ConstituentMaterial& first = s.materials.front();
    if (first.hasFluid) {
        for (ConstituentMaterial& m : s.materials) {
            if (m.materialType == 0 || m.materialType == 2) {
                m.hasFluid = 1;
                m.fluidName = first.fluidName;
            }
        }
    }
    return s;
}

QString replaceUnknownMaterials(std::vector<ConstituentMaterial>& generatorMaterials, ConstituentMaterial& matrix,
                                ConstituentMaterial& overlapMaterial,
                                const std::function<bool(const QString&)>& known)
{
    const ConstituentMaterial manual = manualSolid();
    QString message;
    auto check = [&](ConstituentMaterial& m, const char* what) {
        // The tests run left to right, so the data base is asked only about named solids that are
        // not pore.
        if (m.materialType == 0 || m.solidName == QLatin1String("Manual") || known(m.solidName))
            return;
        // The message has no closing quote after the name; scripts match it.
        message += QLatin1String(what) + m.solidName + QStringLiteral(" was not found in the selected data-base.\n");
        // Overwrites the whole material, including its name, so the message has to be built first.
        m = manual;
    };
    for (ConstituentMaterial& m : generatorMaterials)
        check(m, "Object material '");
    check(matrix, "Domain material '");
    check(overlapMaterial, "Overlap material '");
    // Added only after a replacement, which keeps an empty text as the sign that nothing changed.
    if (!message.isEmpty())
        message += QStringLiteral("Set material(s) to 'Manual'.");
    return message;
}

void swapMatrixMaterialID(VG& grid, int matrixMaterialID)
{
    if (matrixMaterialID == 0)
        return;
    // Only the low four bits count: 3 stays 3, while 18 would become 2.
    const auto m = static_cast<unsigned char>(matrixMaterialID & 0x0F);
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x) {
                // Each voxel is read once and changed at most once. With m = 3, a 3 becomes 0, a 0
                // becomes 3 and a 5 stays. Two separate passes would merge both values into one.
                const unsigned char v = grid.get(x, y, z);
                if (v == m)
                    grid.set(x, y, z, 0);
                else if (v == 0)
                    grid.set(x, y, z, m);
            }
    // Comes after the loops because the swap changes how many voxels hold each value.
    grid.gatherStatistics();
}

} // namespace tessaro
