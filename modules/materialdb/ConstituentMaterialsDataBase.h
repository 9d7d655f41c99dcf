#pragma once

#include "modules/materialdb/PhysicsSelection.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// The constituent-materials section of a parameter map (the map with the
// section prefix, normally "ConstituentMaterials", pushed) kept in step with
// the material data base. Both store the section as start-up settings.

// Writes the selected property blocks and the colours of the IDs in the set
// from the data base (or the values a material kind implies), and the chosen
// fluid when it follows from the structure in memory.
void writeConstituentMaterials(SettingsMap& section, const MaterialTable& materials, const MaterialIdSet& ids,
                               const PhysicsSelection& physics);

// Checks the stored materials and their selected blocks against the data
// base; a material that disagrees becomes "Manual" in the table and in the
// section, and the user is told in one information box. False only when the
// chosen fluid conflicts (checkChosenFluid), with the reason in error.
bool updateConstituentMaterialsFromDataBase(SettingsMap& section, MaterialTable& materials, QString& chosenFluid,
                                            QString& error, const PhysicsSelection& physics,
                                            bool checkChosenFluid);

// Positions a map at its "ConstituentMaterials" section for the calls above
// and resets the prefix on every way out.
class MaterialsSectionScope
{
public:
    explicit MaterialsSectionScope(SettingsMap& map);
    ~MaterialsSectionScope();
    MaterialsSectionScope(const MaterialsSectionScope&) = delete;
    MaterialsSectionScope& operator=(const MaterialsSectionScope&) = delete;

private:
    SettingsMap& m_map;
};

}  // namespace tessaro
