#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// "Tessaro:RunShellScript": runs a script with its arguments through the
// script manager and waits for it. "Arguments" is one text split at ",".
class RunShellScriptCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:RunShellScript"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The Linux name when given, else the Windows one.
    QString scriptPath() const;

    QString windowsScriptName;
    QString linuxScriptName;
    QStringList arguments;
};

}  // namespace tessaro
