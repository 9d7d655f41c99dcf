#pragma once

#include "structure/materials/MaterialLaw.h"
#include "structure/materials/PropertyList.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// All material laws of one constituent material, one of them current.
class MechanicalProperties : public PropertyList<MaterialLaw> {
public:
    // Stem of the law blocks "MaterialLaw1", "MaterialLaw2", ...
    static QString entryKey() { return QStringLiteral("MaterialLaw"); }

    // The law of that name (an empty name means "Undefined"); a missing one is
    // appended as NotDefined and becomes the current law.
    MaterialLaw& findOrAdd(const QString& lawName);
    // Whether one of the laws equals the law (MaterialLaw::operator==).
    bool contains(const MaterialLaw& law) const;

    // Material form, with the 1-based "Current".
    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);
    // Data-base form: no current index is stored; reading starts at the first law.
    void readDataBase(SettingsMap& map, int release, const QString& prefix);
    void writeDataBase(SettingsMap& map, const QString& prefix);
};

}  // namespace tessaro
