#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:LoadTsrFile": opens a result file, or re-reads it when it is open.
class LoadTsrCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:LoadTsrFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
