#pragma once

#include "app/commands/Cmd.h"
#include "modules/imageprocessing/AxisTransforms.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

// "ImageProcessing:FlipX": mirrors the image in X. No parameters and no checks; the run refuses an
// empty store.
class ImageProcessingFlipXCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:FlipX"); }
    bool run() override
    {
        return imagecommand::requireImage(m_errorMessage) && transformImage(AxisTransform::FlipX, m_errorMessage);
    }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
