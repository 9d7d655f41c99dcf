#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:Preferences": applies the thread count, the debug output and the
// waiting behaviour of message boxes to the running program.
class PreferencesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:Preferences"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    bool specifyThreadNumber = false;
    int numberOfThreads = 0;
    bool debugToConsole = false;
    bool debugToLogFile = false;
    bool useWaiting = false;
    int waitingSeconds = 0;
    bool keepStructure = false;
    bool useXmlStyle = false;
    bool useDiameter = false;
};

}  // namespace tessaro
