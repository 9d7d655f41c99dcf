/*
 * Indexes a data base map once, on construction, so that lookups by number or name need not search
 * it again. The constructor moves the map in and walks "Material1", "Material2", ... to the first
 * gap, filling a list of names and a hash from name to number. Copies of a handle share this data
 * through one shared pointer.
 */
#include "modules/materialdb/MaterialDataBaseMap.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/materials/PropertyMapAccess.h"

#include <QHash>

#include <vector>

namespace tessaro {

struct MaterialDataBaseMap::Data {
    // Mutable only so that entry() can enter an entry that exists and leave
    // it again; the nodes never change once the handle holds them.
    mutable SettingsMap map;
    // Counted from 0, so names[0] belongs to "Material1".
    std::vector<QString> names;
    QHash<QString, int> firstByName;
};

namespace {

QString entryKey(int number)
{
    return keys::Material + QString::number(number);
}

}  // namespace

MaterialDataBaseMap::MaterialDataBaseMap()
{
    // One empty Data serves all default handles, so the accessors find data to dereference there
    // too.
    static const std::shared_ptr<const Data> empty = std::make_shared<Data>();
    m_data = empty;
}

MaterialDataBaseMap::MaterialDataBaseMap(SettingsMap map)
{
    auto data = std::make_shared<Data>();
    data->map = std::move(map);
    SettingsMap& m = data->map;
    // The keys below are looked up from the root.
    m.resetPrefix();
    m.clearError();
    for (int number = 1; m.contains(entryKey(number)); ++number) {
        const QString name = PropertyMapAccess::text(m, entryKey(number) + QLatin1Char(':') + keys::Name);
        data->names.push_back(name);
        // The first number wins: for "Water", "Glass", "Water" the hash gives 1 for "Water", while
        // names keeps all three.
        if (!data->firstByName.contains(name))
            data->firstByName.insert(name, number);
    }
    m.clearError();
    m_data = std::move(data);
}

SettingsMap MaterialDataBaseMap::copy() const
{
    return SettingsMap(m_data->map);
}

const SettingsMap& MaterialDataBaseMap::map() const
{
    return m_data->map;
}

int MaterialDataBaseMap::entryCount() const
{
    return int(m_data->names.size());
}

QString MaterialDataBaseMap::entryName(int number) const
{
    return number >= 1 && number <= entryCount() ? m_data->names[std::size_t(number - 1)] : QString();
}

int MaterialDataBaseMap::findEntry(const QString& name) const
{
    // Entries count from 1, which leaves 0 free for "none".
    return m_data->firstByName.value(name, 0);
}

std::unique_ptr<SettingsMap> MaterialDataBaseMap::entry(int number) const
{
    if (number < 1 || number > entryCount())
        return nullptr;
    // The entry exists, so entering it creates no node.
    PropertyMapAccess::PrefixScope scope(m_data->map, entryKey(number));
    // The result is built before scope is destroyed, so it is taken inside the entry and the
    // shared map is back at its root afterwards.
    return m_data->map.makeSubMap();
}

}  // namespace tessaro
