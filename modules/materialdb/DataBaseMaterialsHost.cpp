/*
 * Forwards the structure layer's material calls to the data base module's free functions, fixing
 * which property blocks take part.
 */
#include "modules/materialdb/DataBaseMaterialsHost.h"

#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"

namespace tessaro {

MaterialIdSet DataBaseMaterialsHost::updateMaterialsInMap(SettingsMap& map, const MaterialTable& table)
{
    // The tessaro:: qualifier picks the free function; unqualified, the name would find this
    // member and recurse without end.
    return tessaro::updateMaterialsInMap(map, table);
}

void DataBaseMaterialsHost::updateConstituentMaterialsFromDataBase(SettingsMap& map, MaterialTable& table)
{
    QString chosenFluid;
    QString error;
    // With the fluid check off the call cannot return false, so its result and error are dropped.
    tessaro::updateConstituentMaterialsFromDataBase(map, table, chosenFluid, error, PhysicsSelection::none(),
                                                    false);
}

void DataBaseMaterialsHost::writeConstituentMaterials(SettingsMap& map, const MaterialTable& table,
                                                      const MaterialIdSet& ids)
{
    tessaro::writeConstituentMaterials(map, table, ids, PhysicsSelection::all());
}

}  // namespace tessaro
