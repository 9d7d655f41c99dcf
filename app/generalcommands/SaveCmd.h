#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:SaveFile": writes the structure in the format of the file suffix.
class SaveCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SaveFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    QString suffix;
};

}  // namespace tessaro
