#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Reads an analytic-object file with the domain stored in it, voxelizes its
// objects as the new structure and installs objects, domain, object
// statistics and the file's materials in the core. Until the voxelization has
// succeeded nothing of the core changes. False with the reason in errorText.
bool loadTadFile(const QString& fileName, int release, QString& errorText);

// "Tessaro:LoadTadFile".
class LoadTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Tessaro:LoadTadFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
