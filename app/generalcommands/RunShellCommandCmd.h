#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:RunShellCommand": runs a program with its arguments and waits for
// it. The program is started directly with an argument list, never through a
// shell; "Arguments" is split like a command line (quotes group words).
// Macros that arrive over the network may not use it.
class RunShellCommandCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:RunShellCommand"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Set by the remote-macro server while it runs a received macro.
    static void setRemoteMacroActive(bool active);
    static bool remoteMacroActive();

    QString windowsCommandName;
    QString linuxCommandName;
    QString arguments;
};

}  // namespace tessaro
