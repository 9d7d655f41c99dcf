#pragma once

#include "app/commands/Cmd.h"
#include "modules/imageprocessing/AxisTransforms.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

// "ImageProcessing:RotateRight": old (x, y, z) goes to new (y, z, x), extents ny, nz, nx. No
// parameters and no checks; the run refuses an empty store.
class ImageProcessingRotateRightCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:RotateRight"); }
    bool run() override
    {
        return imagecommand::requireImage(m_errorMessage) && transformImage(AxisTransform::RotateRight, m_errorMessage);
    }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
