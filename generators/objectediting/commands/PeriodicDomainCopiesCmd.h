#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:PeriodicDomainCopies": repeats the objects in memory
// PeriodicCopiesX, Y and Z times along their periodic axes, enlarges the
// domain to match and installs the result revoxelized.
class PeriodicDomainCopiesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:PeriodicDomainCopies"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    // Negative counts would give no voxels at all.
    bool checkParameters() override;
    bool run() override;

private:
    int m_copies[3] = {0, 0, 0};
};

}  // namespace tessaro
