#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:AddTadFile": the objects of an analytic-object file, rotated about
// the domain centre and shifted, are voxelized into the structure in memory
// and join the core's objects. The materials stay as they are.
class AddTadFileCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:AddTadFile"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    double shiftX = 0.0;  // metres
    double shiftY = 0.0;
    double shiftZ = 0.0;
    double psi = 0.0;  // degrees
    double theta = 0.0;
    double phi = 0.0;
};

}  // namespace tessaro
