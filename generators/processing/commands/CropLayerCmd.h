#pragma once

#include "app/commands/Cmd.h"
#include "generators/processing/commands/ProcessingSupport.h"

namespace tessaro {

// "Morvane:Crop": Removes the margins' voxel layers from the faces of the structure; matching objects
// are cropped with it and voxelized again, other objects are cropped and kept as
// not matching.
class CropLayerCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Crop"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int xPlus = 0;
    int xMinus = 0;
    int yPlus = 0;
    int yMinus = 0;
    int zPlus = 0;
    int zMinus = 0;
};

}  // namespace tessaro
