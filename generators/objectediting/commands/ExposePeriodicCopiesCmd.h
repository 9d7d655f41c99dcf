#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:AddPeriodicCopies": moves the objects in memory into the domain
// along its periodic axes, adds the images of those reaching over a face,
// switches the periodicity off and installs the result revoxelized. Infinite
// fibres and unknown types keep no images; a warning box says so.
class ExposePeriodicCopiesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:AddPeriodicCopies"); }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;
};

}  // namespace tessaro
