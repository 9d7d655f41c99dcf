#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:PhansalkarFilter": Phansalkar's local threshold in image
// mode; k must lie in 0.2 to 0.5.
class PhansalkarFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:PhansalkarFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    std::int32_t radius = 0;
    double phansalkarK = 0.0;
    double phansalkarR = 0.0;
};

}  // namespace tessaro
