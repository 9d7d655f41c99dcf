#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "ImageProcessing:Scaling": resamples the image from per-axis voxel lengths to one
// new voxel length; "Nearest" picks the nearest-neighbour kernel, any other text
// the trilinear one. A new voxel length of 0 or below is refused.
class ImageScalingCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:Scaling"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double newVoxelLength = 0.0;
    double oldVoxelLength[3] = {0.0, 0.0, 0.0};
    QString scaleFunction;
};

}  // namespace tessaro
