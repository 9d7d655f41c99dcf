#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:SaveImage": the voxel data of the current image, 1 or 2
// bytes per voxel, no header; a name containing ".trw" is appended to.
class SaveImageCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("ImageProcessing:SaveImage"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
