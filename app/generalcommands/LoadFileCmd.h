#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Reads a structure file into the core; false when it holds no structure.
bool loadStructureFile(const QString& fileName);

// "Tessaro:LoadFile".
class LoadFileCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Tessaro:LoadFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
