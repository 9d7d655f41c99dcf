#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:PCARotation": logs the principal axes of the voxels at or
// above "Threshold"; the image is not changed.
class ImageRotatePCACmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:PCARotation"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int threshold = 0;
};

}  // namespace tessaro
