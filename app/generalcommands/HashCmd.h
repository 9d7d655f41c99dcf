#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:Hash": writes the structure hash into a result file.
class HashCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:Hash"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
};

}  // namespace tessaro
