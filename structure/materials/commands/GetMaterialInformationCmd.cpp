/*
 * Looks up one material by name in the data-base map and writes the outcome to a result file.
 * run() supplies the map and the file, while the search is a free function that works on the maps
 * it is given.
 */
#include "structure/materials/commands/GetMaterialInformationCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

bool GetMaterialInformationCmd::readParameters(SettingsMap& map)
{
    setResultFileName(PropertyMapAccess::text(map, keys::ResultFileName));
    materialName = PropertyMapAccess::text(map, keys::Name);
    return true;
}

bool GetMaterialInformationCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::ResultFileName, getResultFileName());
    map.put(keys::Name, materialName);
    return true;
}

bool GetMaterialInformationCmd::run()
{
    // The data base as it is held now; the folder is not read again.
    SettingsMap dataBase = materialDataBaseMap();
    SettingsMap result;
    // The return value is not needed: a name that is not found still produces a file, with
    // "HasMaterial" set to false.
    lookUpDataBaseMaterial(dataBase, materialName, result);
    return writeResultFile(result, QString());
}

bool lookUpDataBaseMaterial(SettingsMap& dataBase, const QString& name, SettingsMap& result)
{
    const QString savedPrefix = dataBase.currentPrefix();
    // The entry keys are composed from the top level, so a prefix left by the caller must not
    // apply; it is put back at the end.
    dataBase.resetPrefix();
    QString found;
    for (int n = 1;; ++n) {
        const QString entry = QStringLiteral("Material") + QString::number(n);
        if (!dataBase.contains(entry))
            break;
        const QString entryName = PropertyMapAccess::text(dataBase, PropertyMapAccess::key(entry, QStringLiteral("Name")));
        logDebug("name = (%s,%s).\n", entryName.toUtf8().constData(), name.toUtf8().constData());
        // With duplicate names the lowest number wins.
        if (entryName == name) {
            found = entry;
            break;
        }
    }

    result.put(QStringLiteral("HasMaterial"), QString::fromLatin1(found.isEmpty() ? "false" : "true"));
    if (!found.isEmpty()) {
        // Source and target prefixes are both set before the merge, so that the entry lands below
        // "MaterialDataBase" and "HasMaterial" stays outside that block.
        dataBase.setPrefix(found);
        result.push(QStringLiteral("MaterialDataBase"));
        result.merge(&dataBase);
        result.pop(1);
    }
    dataBase.setPrefix(savedPrefix);
    return !found.isEmpty();
}

}  // namespace tessaro
