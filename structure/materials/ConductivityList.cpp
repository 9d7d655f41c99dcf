#include "structure/materials/ConductivityList.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

ConductivityProperty& ConductivityList::findOrAdd(const QString& fluidName)
{
    const QString name = fluidName.isEmpty() ? QStringLiteral("Undefined") : fluidName;
    for (ConductivityProperty& e : m_entries) {
        if (e.name() == name)
            return e;
    }
    ConductivityProperty added;
    added.setState(PropertyState::NotDefined);
    added.setName(name);
    add(added);
    m_currentIndex = count() - 1;
    return m_entries.back();
}

bool ConductivityList::contains(const ConductivityProperty& record)
{
    for (ConductivityProperty& e : m_entries) {
        if (e.matches(record))
            return true;
    }
    return false;
}

void ConductivityList::read(SettingsMap& map, int release, const QString& prefix)
{
    readList(map, prefix, entryKey(), true,
             [&](ConductivityProperty& e, const QString& p) { e.read(map, release, p); });
}

void ConductivityList::write(SettingsMap& map, const QString& prefix)
{
    writeList(map, prefix, entryKey(), true, [&](ConductivityProperty& e, const QString& p) { e.write(map, p); });
}

void ConductivityList::readDataBase(SettingsMap& map, int release, const QString& prefix)
{
    readList(map, prefix, entryKey(), false,
             [&](ConductivityProperty& e, const QString& p) { e.readDataBase(map, release, p); });
}

void ConductivityList::writeDataBase(SettingsMap& map, const QString& prefix)
{
    writeList(map, prefix, entryKey(), false,
              [&](ConductivityProperty& e, const QString& p) { e.writeDataBase(map, p); });
}

}  // namespace tessaro
