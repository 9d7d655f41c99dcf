#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:NLMFilter": non-local means; refuses negative radii and a
// "FilterStrength" that is not above 0.
class NLMFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:NLMFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int patchRadius = 0;
    int windowRadius = 0;
    double filterStrength = 0.0;
};

}  // namespace tessaro
