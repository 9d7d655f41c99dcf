#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "ImageProcessing:ChangeImageSize": crops or embeds the image. Starts are held
// 0-based and written 1-based; blocks before release 2015 carry 0-based starts.
class ChangeImageSizeCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:ChangeImageSize"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int start[3] = {0, 0, 0};
    int length[3] = {0, 0, 0};
};

}  // namespace tessaro
