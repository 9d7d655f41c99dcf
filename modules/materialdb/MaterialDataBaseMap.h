#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

#include <memory>

namespace tessaro {

// The data base map as the cache of readMaterialDataBase holds it: entries
// "Material1", "Material2", ... up to the first missing number. Copies of a
// handle share one map that nobody changes, so handing it out costs no copy
// of the map; whoever wants to change it (push prefixes, remove keys) takes
// an own SettingsMap by conversion, which nothing else sees. Main thread
// only, like the cache.
class MaterialDataBaseMap
{
public:
    // No entries.
    MaterialDataBaseMap();
    // Takes over a data base map, which nobody changes from then on.
    explicit MaterialDataBaseMap(SettingsMap map);

    // A deep copy at its root that the caller owns and may change.
    operator SettingsMap() const { return copy(); }
    SettingsMap copy() const;

    // The shared map, at its root; alive as long as a handle on it.
    const SettingsMap& map() const;

    int entryCount() const;
    // Number 1 to entryCount; empty outside.
    QString entryName(int number) const;
    // The number of the first entry of exactly that name; 0 when none.
    int findEntry(const QString& name) const;
    // A copy of one entry with its keys at the top level (small next to the
    // whole map); null outside 1 to entryCount.
    std::unique_ptr<SettingsMap> entry(int number) const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

}  // namespace tessaro
