#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:DeleteResultFile": removes a result file and its result folder.
class DeleteResultCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:DeleteResultFile"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
};

}  // namespace tessaro
