/*
 * Changes which material an ID stands for without touching a voxel. Both commands copy the core's
 * sixteen entries into a local table, edit the copy, bring the host's settings up to date if there
 * is a host, and then hand the result to the core. One selects entries by material, the other by
 * ID, and both leave early when there is nothing to replace.
 */
#include "generators/processing/commands/ReassignMaterialCmd.h"
#include "generators/processing/commands/ReassignMaterialOfIDCmd.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/materials/ConstituentMaterialsHost.h"

namespace tessaro {

namespace {

// Returns a copy, so edits reach the core only through the setters at the end of each run.
MaterialTable coreMaterialTable()
{
    MaterialTable table;
    for (int id = 0; id < 16; ++id)
        table[static_cast<std::size_t>(id)] = TS::instance().getConstituentMaterial(id);
    return table;
}

}  // namespace

bool materialInDataBase(const ConstituentMaterial& material, QString& errorText)
{
    // Pores and manual solids pass before the data base is read.
    if (material.materialType == 0 || material.solidName == QLatin1String("Manual"))
        return true;
    SettingsMap dataBase = readMaterialDataBase(false);
    if (dataBaseContainsMaterial(material.solidName, dataBase))
        return true;
    // The message has no closing quote after the name; scripts match it.
    errorText += QStringLiteral("Material '") + material.displayName(false) +
                 QStringLiteral(" was not found in the selected data-base.\n");
    return false;
}

// --- ReassignMaterial ---

bool ReassignMaterialCmd::checkPreconditions()
{
    // The structure is tested first, so the data base is not read without one. Only the new
    // material is looked up; the old one just selects entries.
    return processedStructure(m_errorMessage) && materialInDataBase(newMaterial, m_errorMessage);
}

bool ReassignMaterialCmd::readParameters(SettingsMap& map)
{
    oldMaterial.read(map, getRelease(), QStringLiteral("OldMaterial"));
    newMaterial.read(map, getRelease(), QStringLiteral("NewMaterial"));
    return true;
}

bool ReassignMaterialCmd::writeParameters(SettingsMap& map)
{
    oldMaterial.write(map, QStringLiteral("OldMaterial"));
    newMaterial.write(map, QStringLiteral("NewMaterial"));
    return true;
}

bool ReassignMaterialCmd::run()
{
    MaterialTable table = coreMaterialTable();
    // A pore request replaces each pore entry: with pores at IDs 0 and 3, both become newMaterial.
    const bool oldIsPore = oldMaterial.materialType == 0;
    bool replaced = false;
    for (ConstituentMaterial& entry : table) {
        // Only solid names are compared, whatever the entry's type.
        const bool match = oldIsPore ? entry.materialType == 0 : entry.solidName == oldMaterial.solidName;
        if (match) {
            entry = newMaterial;
            replaced = true;
        }
    }
    // Without a match the settings and the core stay as they are, and the command still succeeds.
    if (!replaced)
        return true;
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    // Without a host the settings step is skipped, but the core still gets the table below. The
    // IDs returned by the update are passed on to the write.
    if (host) {
        SettingsMap& current = host->currentSettings();
        MaterialsSectionScope section(current);
        const MaterialIdSet ids = host->updateMaterialsInMap(current, table);
        host->writeConstituentMaterials(current, table, ids);
    }
    TS::instance().setConstituentMaterials(table);
    return true;
}

// --- ReassignMaterialOfID ---

bool ReassignMaterialOfIDCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage) && materialInDataBase(newMaterial, m_errorMessage);
}

bool ReassignMaterialOfIDCmd::checkParameters()
{
    // run indexes the table with materialId without a test of its own, so this check must come
    // first.
    if (isMaterialId(materialId))
        return true;
    m_errorMessage = QStringLiteral("Material ID's must be in the range [0,15].");
    return false;
}

bool ReassignMaterialOfIDCmd::readParameters(SettingsMap& map)
{
    materialId = map.getInt(QStringLiteral("MaterialID"), 0);
    newMaterial.read(map, getRelease(), QStringLiteral("NewMaterial"));
    return true;
}

bool ReassignMaterialOfIDCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialID"), materialId);
    newMaterial.write(map, QStringLiteral("NewMaterial"));
    return true;
}

bool ReassignMaterialOfIDCmd::run()
{
    MaterialTable table = coreMaterialTable();
    ConstituentMaterial& entry = table[static_cast<std::size_t>(materialId)];
    if (entry == newMaterial)
        return true;
    // The entry is a reference into the table, so the table handed to the host below already holds
    // the new material.
    entry = newMaterial;
    if (ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance()) {
        SettingsMap& current = host->currentSettings();
        MaterialsSectionScope section(current);
        // The key has two digits, padded with zero: ID 3 gives Material03 and ID 12 gives
        // Material12.
        newMaterial.write(current, QStringLiteral("Material%1").arg(materialId, 2, 10, QLatin1Char('0')));
        MaterialIdSet ids;
        // Only the flag of the changed ID is set for the write.
        ids.set(static_cast<std::size_t>(materialId));
        host->writeConstituentMaterials(current, table, ids);
    }
    TS::instance().setConstituentMaterial(materialId, newMaterial);
    return true;
}

}  // namespace tessaro
