#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:CloseTsrFile": closes the pages of a result file.
class CloseTsrCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:CloseTsrFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
