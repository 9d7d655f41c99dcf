/*
 * Finds, compares and stores the laws of one material; the base class handles the list itself, and
 * the lambdas pass each entry's prefix on to MaterialLaw.
 */
#include "structure/materials/MechanicalProperties.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

MaterialLaw& MechanicalProperties::findOrAdd(const QString& lawName)
{
    const QString name = lawName.isEmpty() ? QStringLiteral("Undefined") : lawName;
    for (MaterialLaw& law : m_entries) {
        // The first match wins and the current index stays as it was.
        if (law.name() == name)
            return law;
    }
    MaterialLaw added;
    added.setState(PropertyState::NotDefined);
    added.setName(name);
    add(added);
    // Taken after add(), so with two laws already present the new one gets index 2.
    m_currentIndex = count() - 1;
    return m_entries.back();
}

bool MechanicalProperties::contains(const MaterialLaw& law) const
{
    for (const MaterialLaw& entry : m_entries) {
        // Names are not compared, so equal constants under another name also match.
        if (entry == law)
            return true;
    }
    return false;
}

void MechanicalProperties::read(SettingsMap& map, int release, const QString& prefix)
{
    // The lambda supplies release, which readList is not given.
    readList(map, prefix, entryKey(), true, [&](MaterialLaw& law, const QString& p) { law.read(map, release, p); });
}

void MechanicalProperties::write(SettingsMap& map, const QString& prefix)
{
    writeList(map, prefix, entryKey(), true, [&](MaterialLaw& law, const QString& p) { law.write(map, p); });
}

void MechanicalProperties::readDataBase(SettingsMap& map, int release, const QString& prefix)
{
    // Here false means that no "Current" is expected.
    readList(map, prefix, entryKey(), false, [&](MaterialLaw& law, const QString& p) { law.read(map, release, p); });
}

void MechanicalProperties::writeDataBase(SettingsMap& map, const QString& prefix)
{
    writeList(map, prefix, entryKey(), false, [&](MaterialLaw& law, const QString& p) { law.write(map, p); });
}

}  // namespace tessaro
