#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/Vec3.h"

namespace tessaro {

// "Solidra:ShiftTad": translates every object in memory by ShiftVector
// (metres) and revoxelizes them into the same domain.
class ShiftTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:ShiftTad"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    Vec3<double> m_shift;
};

}  // namespace tessaro
