#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:MedianFilter": the median over a ball; refuses a negative "Radius".
class MedianFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:MedianFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int radius = 0;
};

}  // namespace tessaro
