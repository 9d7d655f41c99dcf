#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:ChangeTadMaterial": every object in memory with OldMaterial gets
// NewMaterial (0 to 15); the objects are revoxelized.
class ChangeTadMaterialCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:ChangeTadMaterial"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    int m_oldId = 0;
    int m_newId = 0;
};

}  // namespace tessaro
