/*
 * Finds materials by name in the data base map, reads single values of an entry, and brings a
 * section's material records in line with the table. The look-ups on a SettingsMap share one
 * linear search, while those on the cached map use its own index. Number 0 means "no entry"
 * throughout, as entries count from 1.
 */
#include "modules/materialdb/DataBaseQueries.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/MaterialDataBaseMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

namespace {

// The number k of the first entry named name, 0 when none.
int findEntry(const QString& name, SettingsMap& dataBase)
{
    // The first gap ends the search: with Material1 and Material3 present, Material3 is not
    // reached.
    for (int k = 1;; ++k) {
        const QString entry = QStringLiteral("Material") + QString::number(k);
        if (!dataBase.contains(entry))
            return 0;
        if (PropertyMapAccess::text(dataBase, entry + QStringLiteral(":Name")) == name)
            return k;
    }
}

}  // namespace

QString constituentMaterialKey(int id)
{
    // Pads to two decimal digits: 3 gives "Material03", 12 gives "Material12".
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

bool dataBaseContainsMaterial(const QString& name, SettingsMap& dataBase)
{
    return findEntry(name, dataBase) != 0;
}

std::unique_ptr<SettingsMap> getDataBaseMaterial(const QString& name, SettingsMap& dataBase)
{
    const int k = findEntry(name, dataBase);
    if (k == 0)
        return nullptr;
    // The pushed prefix limits the copy to this entry; the scope ends only after the copy is made.
    PropertyMapAccess::PrefixScope scope(dataBase, QStringLiteral("Material") + QString::number(k));
    return dataBase.makeSubMap();
}

bool dataBaseContainsMaterial(const QString& name, const MaterialDataBaseMap& dataBase)
{
    return dataBase.findEntry(name) != 0;
}

std::unique_ptr<SettingsMap> getDataBaseMaterial(const QString& name, const MaterialDataBaseMap& dataBase)
{
    return dataBase.entry(dataBase.findEntry(name));
}

bool readMaterialColor(SettingsMap* entry, std::vector<std::int32_t>& rgb)
{
    rgb.clear();
    if (!entry || !entry->contains(keys::Color))
        return false;
    const QString key = QStringLiteral("Color:RGB");
    if (entry->contains(key))
        rgb = entry->getIntVector(key);
    // Only short lists are padded: {255} becomes {255, 0, 0}, and a list of four values stays as
    // it is.
    while (rgb.size() < 3)
        rgb.push_back(0);
    return true;
}

bool readMaterialType(SettingsMap* entry, QString& type)
{
    type.clear();
    if (!entry || !entry->contains(keys::Type))
        return false;
    type = entry->getString(keys::Type);
    return true;
}

MaterialIdSet updateMaterialsInMap(SettingsMap& map, const MaterialTable& materials)
{
    MaterialIdSet written;
    // Starts with every ID marked as written; an ID whose stored record already equals the table
    // loses its mark and is not rewritten.
    written.set();
    for (int id = 0; id < 16; ++id) {
        const QString key = constituentMaterialKey(id);
        ConstituentMaterial stored;
        stored.read(map, 5, key);
        if (stored == materials[std::size_t(id)]) {
            written.reset(std::size_t(id));
            continue;
        }
        ConstituentMaterial record = materials[std::size_t(id)];
        record.write(map, key);
    }
    return written;
}

}  // namespace tessaro
