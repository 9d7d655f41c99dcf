#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:Rotation": rotates the image by z-x-z Euler angles in
// degrees; "AutoResize" (blocks of release 2015 on) fits the new box.
class ImageRotationCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:Rotation"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double psi = 0.0;
    double theta = 0.0;
    double phi = 0.0;
    bool autoResize = false;
};

}  // namespace tessaro
