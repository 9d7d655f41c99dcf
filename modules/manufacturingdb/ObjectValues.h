#pragma once

#include "modules/manufacturingdb/TypeValues.h"

namespace tessaro {

// A web (or a web's machine) with the values of its parameters and the name
// of its web type.
class ObjectValues : public TypeValues
{
public:
    explicit ObjectValues(int kind);

    QString typeName() const { return m_typeName; }
    void setTypeName(const QString& name) { m_typeName = name; }
    // The description and every value of other; CmdError when the counts differ.
    void takeValues(const TypeValues& other);

    // "Material" pushed by the caller.
    bool readMachine(SettingsMap& map);
    bool readFunctionalValues(SettingsMap& map);
    bool readStructuralValues(SettingsMap& map);
    bool readMaterialFunctionalValues(SettingsMap& map);
    bool readMaterialStructuralValues(SettingsMap& map);
    // A web file with its embedded type; "Material" stays pushed.
    bool readMaterial(SettingsMap& map);
    bool readEmbeddedType(SettingsMap& map);

private:
    QString m_typeName;
};

}  // namespace tessaro
