#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:SharpenFilter": unsharp masking of the image store. The
// blur's sigma is the radius, so a "Radius" below 1 is refused.
class SharpenFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:SharpenFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int radius = 0;
    int strength = 0;   // percent
    int threshold = 0;  // grey values
};

}  // namespace tessaro
