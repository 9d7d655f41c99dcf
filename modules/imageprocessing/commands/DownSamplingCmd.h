#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "ImageProcessing:DownSampling": maps the grey values of the window
// [MinGrayValue, MaxGrayValue] onto an 8-bit image; an empty window splits
// the grey values at its value.
class DownSamplingCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:DownSampling"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    std::uint16_t minimum = 0;
    std::uint16_t maximum = 0;
};

}  // namespace tessaro
