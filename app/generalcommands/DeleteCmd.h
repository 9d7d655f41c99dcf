#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:DeleteStructure": removes the structure from memory.
class DeleteCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Tessaro:DeleteStructure"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
