#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:CutFibersToWorld": cuts the fibres in memory at the planes of the
// domain lattice, moves the pieces into the domain along periodic axes, drops
// those outside along the others, and installs the result revoxelized. No
// parameters.
class CutFibersToWorldCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:CutFibersToWorld"); }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;
};

}  // namespace tessaro
