#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"

namespace tessaro {

// The data-base side of the constituent-materials host: the material
// bookkeeping of the structure layer reaches the data base through it. The
// application core derives from it and adds its structure and table.
class DataBaseMaterialsHost : public ConstituentMaterialsHost {
public:
    MaterialIdSet updateMaterialsInMap(SettingsMap& map, const MaterialTable& table) override;
    void updateConstituentMaterialsFromDataBase(SettingsMap& map, MaterialTable& table) override;
    void writeConstituentMaterials(SettingsMap& map, const MaterialTable& table, const MaterialIdSet& ids) override;
};

}  // namespace tessaro
