/*
 * Builds the material list of a weave in the fixed order matrix, thread types, overlap and hands
 * it over with IDs that are either assigned from the named materials or taken from the thread
 * types. In the first case the assigned IDs are written back into the types, so code that needs
 * types[i].materialID must run after the set-up. The mode check is separate: the set-up itself
 * treats a text other than "Material" as ID mode.
 */
#include "generators/weaves/commands/WeaveMaterials.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro::Textavo {

void setUpWeaveMaterials(SettingsMap& map, int release, const QString& materialMode, const QString* idMode,
                         std::vector<ThreadType>& types, ConstituentMaterials& materials)
{
    // Maps older than Release2015 go by IDs even if the mode text says "Material".
    const bool byMaterial = release >= Release2015 && materialMode == QLatin1String("Material");
    std::vector<ConstituentMaterial> list(types.size() + 2);
    std::vector<std::int32_t> ids(list.size(), 0);
    if (byMaterial) {
        list.front().read(map, release, QStringLiteral("MatrixMaterial"));
        for (std::size_t i = 0; i < types.size(); ++i)
            list[i + 1] = types[i].material;
        list.back().read(map, release, QStringLiteral("OverlapMaterial"));
    } else {
        list.front().setPore();
        for (std::size_t i = 1; i < list.size(); ++i)
            list[i].setManualSolid();
        for (std::size_t i = 0; i < types.size(); ++i)
            ids[i + 1] = types[i].materialID;
        // The search leaves out the overlap's own entry but includes the matrix's 0, so the
        // overlap lands neither on pore nor on a thread's ID.
        ids.back() = firstUnusedMaterialID(std::vector<std::int32_t>(ids.begin(), ids.end() - 1));
    }
    // A pore filled with a fluid fills every pore and porous entry.
    if (list.front().materialType == 0 && list.front().hasFluid) {
        for (ConstituentMaterial& m : list) {
            if (m.materialType == 0 || m.materialType == 2) {
                m.hasFluid = 1;
                m.fluidName = list.front().fluidName;
            }
        }
    }
    if (idMode)
        materials.setMaterialIDMode(*idMode);
    if (byMaterial) {
        materials.setMatrixShared(true);
        materials.assignMaterialIDs(list);
        const std::vector<std::int32_t> assigned = materials.getMaterialIDs();
        for (std::size_t i = 0; i < types.size() && i + 1 < assigned.size(); ++i)
            types[i].materialID = assigned[i + 1];
    } else {
        materials.setMaterials(list, ids);
    }
}

bool checkWeaveMaterialMode(const QString& materialMode, QString& error)
{
    if (materialMode != QLatin1String("Material") && materialMode != QLatin1String("MaterialID")) {
        error = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
        return false;
    }
    return true;
}

}  // namespace tessaro::Textavo
