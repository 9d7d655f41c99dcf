#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:EditFinished": after painting, tells the core that the structure
// changed in place; the analytic objects no longer describe it.
class RetracoFinishedCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Tessaro:EditFinished"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
