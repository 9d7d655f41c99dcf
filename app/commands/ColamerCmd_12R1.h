#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Stands for the filter commands "Colamer:SinglePass" and "Colamer:MultiPass"
// of an old release: it fails the framework's checks with a message that
// says so, so an old macro stops with a readable error.
class ColamerCmd_12R1 : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QString(); }
    bool run() override { return false; }
    bool checkPreconditions() override { return false; }
    bool adjustParameters() override { return false; }
    bool checkParameters() override;
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

// Adds the names whose classes belong to the command framework itself.
void addFrameworkCommands();

}  // namespace tessaro
