#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:Invert": material 0 becomes 1, every other material 0.
class InvertCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Tessaro:Invert"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
