#pragma once

#include "app/commands/Cmd.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// "Tessaro:GetMaterialInformation": whether the material data base holds a
// material of a given name, with that entry in the result file. Created by
// the command factory only; it has no dialog.
class GetMaterialInformationCmd : public Cmd
{
public:
    GetMaterialInformationCmd() = default;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:GetMaterialInformation"); }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // Throws FileWriteError when the result file cannot be written.
    bool run() override;

    QString materialName;
};

// Searches the entries Material1, Material2, ... of a data-base map up to the
// first missing number for one whose "Name" equals name (case-sensitive) and
// puts "HasMaterial" and, when found, the whole entry under
// "MaterialDataBase" into result. True when found.
bool lookUpDataBaseMaterial(SettingsMap& dataBase, const QString& name, SettingsMap& result);

}  // namespace tessaro
