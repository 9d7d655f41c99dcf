/*
 * Joins and splits colon-separated keys, asks the map whether a key exists before converting its
 * value, and ties a temporary prefix to the lifetime of an object.
 */
#include "structure/materials/PropertyMapAccess.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

QString PropertyMapAccess::key(const QString& prefix, const QString& name)
{
    // Without this case a top-level key would begin with a colon.
    if (prefix.isEmpty())
        return name;
    return prefix + QLatin1Char(':') + name;
}

// Cuts at the last colon: "Material01:Permeability" gives "Material01", and "Material01" gives an
// empty prefix.
QString PropertyMapAccess::parentPrefix(const QString& prefix)
{
    const qsizetype colon = prefix.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : prefix.left(colon);
}

QString PropertyMapAccess::text(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

double PropertyMapAccess::number(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDouble(key) : 0.0;
}

int PropertyMapAccess::integer(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getInt(key) : 0;
}

bool PropertyMapAccess::flag(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getBool(key) : false;
}

QStringList PropertyMapAccess::textList(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getStringList(key) : QStringList();
}

std::vector<double> PropertyMapAccess::numberList(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDoubleVector(key) : std::vector<double>();
}

// The old prefix is saved in the initialiser list, before the push changes it. The map is held by
// reference and must outlive the scope.
PropertyMapAccess::PrefixScope::PrefixScope(SettingsMap& map, const QString& prefix)
    : m_map(map), m_saved(map.currentPrefix())
{
    m_map.push(prefix);
}

PropertyMapAccess::PrefixScope::~PrefixScope()
{
    m_map.setPrefix(m_saved);
}

}  // namespace tessaro
