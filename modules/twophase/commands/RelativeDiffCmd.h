#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"

namespace tessaro {

// "Imbuvar:RelativeDiffusivity": both phases, absolute values only; the
// phase's fluid diffuses, the other phase and the solid block.
class RelativeDiffCmd : public RelativePropCmd
{
public:
    RelativeDiffCmd();

    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                    SettingsMap& info) override;

    bool mirrorVolume = true;
};

}  // namespace tessaro
