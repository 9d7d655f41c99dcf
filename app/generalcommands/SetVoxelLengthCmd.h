#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:SetVoxelLength": gives the structure a new voxel length.
class SetVoxelLengthCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Tessaro:SetVoxelLength"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double voxelLength = 0.0;
};

}  // namespace tessaro
