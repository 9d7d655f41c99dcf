#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:Save2DImagesCmd": one PNG image per slice from Minimum to
// Maximum (0-based, inclusive) across Direction "X", "Y" or "Z".
class Save2DImagesCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("ImageProcessing:Save2DImagesCmd"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString direction;
    QString fileNames;
    int minimum = 0;
    int maximum = 0;
};

}  // namespace tessaro
