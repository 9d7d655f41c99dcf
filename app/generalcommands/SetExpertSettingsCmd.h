#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// "Tessaro:SetExpertSettings": writes key/value pairs into this process's
// expert-settings file, which every later command reads.
class SetExpertSettingsCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SetExpertSettings"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QStringList keys;
    QStringList values;
};

}  // namespace tessaro
