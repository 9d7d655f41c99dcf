#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Matlab:Execute": runs a Matlab script file without the desktop and waits
// for Matlab to end. A failed start fails the command with the
// "Error opening Matlab:" text.
class MatlabExecuteCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Matlab:Execute"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    // Extra Matlab options; "None" in a map.
    QString arguments;
    // Empty: the installation's dispatcher script.
    QString dispatcher;
};

}  // namespace tessaro
