#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:Terminate": asks the event loop to quit; the program ends when
// control returns to it.
class TerminateCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:Terminate"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
