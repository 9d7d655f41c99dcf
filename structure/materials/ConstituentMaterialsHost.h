#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <array>
#include <bitset>

namespace tessaro {

class SettingsMap;
class VG;

// The constituent materials of the 16 material IDs, indexed by ID.
using MaterialTable = std::array<ConstituentMaterial, 16>;
// One flag per material ID.
using MaterialIdSet = std::bitset<16>;

// What the material bookkeeping of this layer needs from the layers above
// it: the application core (its structure, its material table and the
// current settings) and the material data base. The application installs
// one host at start-up; this layer never depends on those libraries.
class ConstituentMaterialsHost {
public:
    virtual ~ConstituentMaterialsHost() = default;

    // The installed host, or none (no application core: no structure, and
    // nothing is recorded).
    static ConstituentMaterialsHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(ConstituentMaterialsHost* host);

    // The structure in memory, or none.
    virtual const VG* structure() const = 0;
    // The core's material of an ID 0 to 15.
    virtual ConstituentMaterial constituentMaterial(int id) const = 0;
    // Installs the table as the materials of the structure in memory.
    virtual void setConstituentMaterials(const MaterialTable& table) = 0;
    virtual void setConstituentMaterial(int id, const ConstituentMaterial& material) = 0;
    // The current map of the global settings store.
    virtual SettingsMap& currentSettings() = 0;

    // The map has the prefix "ConstituentMaterials" pushed. Writes the
    // records that differ from the stored blocks; the IDs written.
    virtual MaterialIdSet updateMaterialsInMap(SettingsMap& map, const MaterialTable& table) = 0;
    // Checks the recorded materials against the data base without comparing
    // any property block; a material that the data base does not know
    // becomes "Manual" in the table and in the map.
    virtual void updateConstituentMaterialsFromDataBase(SettingsMap& map, MaterialTable& table) = 0;
    // Writes every property block of the IDs in the set.
    virtual void writeConstituentMaterials(SettingsMap& map, const MaterialTable& table, const MaterialIdSet& ids) = 0;
};

}  // namespace tessaro
