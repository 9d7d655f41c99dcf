#pragma once

#include "app/commands/Cmd.h"
#include "modules/imageprocessing/AxisTransforms.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

// "ImageProcessing:RotateLeft": old (x, y, z) goes to new (z, x, y), extents nz, nx, ny. No
// parameters and no checks; the run refuses an empty store.
class ImageProcessingRotateLeftCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:RotateLeft"); }
    bool run() override
    {
        return imagecommand::requireImage(m_errorMessage) && transformImage(AxisTransform::RotateLeft, m_errorMessage);
    }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
