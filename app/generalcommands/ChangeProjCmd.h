#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:ChangeProjectFolder": makes another folder the project folder and
// the working directory, creating it on request.
class ChangeProjCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:ChangeProjectFolder"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString folderName;
    bool createIfNotPresent = false;
};

}  // namespace tessaro
