#pragma once

#include "app/commands/Cmd.h"

namespace tessaro::testing {

// A command of the given name that reads nothing and runs at once: it stands
// in for a command a panel starts when the test looks only at the panel.
template <const char* Name>
class StandInCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QString::fromLatin1(Name); }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro::testing
