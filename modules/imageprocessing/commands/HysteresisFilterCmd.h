/*
 * Declares a command that holds a lower and an upper threshold, both 0 until they are set, and
 * reports through modifiesStructure that it changes the structure.
 */
#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:HysteresisFilter": the hysteresis threshold in image mode.
class HysteresisFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:HysteresisFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    std::int32_t lowerThreshold = 0;
    std::int32_t upperThreshold = 0;
};

}  // namespace tessaro
