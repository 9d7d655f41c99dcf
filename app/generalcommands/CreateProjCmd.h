#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:CreateProjectFolder": creates a folder (an existing one is backed
// up into "00TessaroBackUp" or erased) and makes it the project folder.
class CreateProjCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:CreateProjectFolder"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString folderName;
};

}  // namespace tessaro
