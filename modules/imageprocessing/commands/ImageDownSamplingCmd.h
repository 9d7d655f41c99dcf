#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "ImageProcessing:SizeDownSampling": shrinks the image by an integer factor of
// at least 2, by block mean (mode 0) or block median (any other mode).
class ImageDownSamplingCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:SizeDownSampling"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int factor = 0;
    int mode = 0;
};

}  // namespace tessaro
