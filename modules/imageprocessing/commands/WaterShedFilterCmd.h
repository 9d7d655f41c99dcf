#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:WaterShed": paints the watershed regions of the image's
// gradient with their seed's grey value. "Radius" is kept but not used.
class WaterShedFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:WaterShed"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int radius = 0;
};

}  // namespace tessaro
