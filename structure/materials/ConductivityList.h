#pragma once

#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/PropertyList.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// The conductivity of a material: for a porous material one entry per fluid
// that can fill it, told apart by the entry's name.
class ConductivityList : public PropertyList<ConductivityProperty> {
public:
    // Stem of the entry blocks "Fluid1", "Fluid2", ...
    static QString entryKey() { return QStringLiteral("Fluid"); }

    // The entry of the fluid (an empty name means "Undefined"); a missing one
    // is appended as NotDefined and becomes the current entry.
    ConductivityProperty& findOrAdd(const QString& fluidName);
    // Whether an entry matches the record (ConductivityProperty::matches,
    // called on the entry).
    bool contains(const ConductivityProperty& record);

    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);
    void readDataBase(SettingsMap& map, int release, const QString& prefix);
    void writeDataBase(SettingsMap& map, const QString& prefix);
};

}  // namespace tessaro
