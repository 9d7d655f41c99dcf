#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"

namespace tessaro {

// "Imbuvar:RelativePermeability": both phases, values relative to the
// reference state. Each state is solved by the chosen flow solver with the
// phase's fluid flowing and the other phase at rest.
class RelativePermCmd : public RelativePropCmd
{
public:
    RelativePermCmd();

    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;
    void solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                    SettingsMap& info) override;

    // 0 "EJ", 1 "DurozoZUV", 2 "Ramix"; -1 another name.
    int solver = 1;
    double relaxationVelocity = 1.0;
    double relaxationPressure = 1.0;
    // Adaptive tree: false "Memory", true "Speed"; false "Ramix-Tree", true
    // "RegularGrid".
    bool optimization = true;
    bool regularGrid = false;
    double relaxation = 1.0;
    // 0 "ENABLED", 1 "DISABLED", 2 "MANUAL".
    int refinement = 1;
    int numberOfRefinements = 0;
    double threshold = 0.1;
    bool useErrorBound = true;
    double errorBound = 0.01;
    bool restart = true;
    bool relativeStoppingCriterion = true;
    // The largest permeability found so far (m^2), the solver's reference.
    double referencePermeability = 0.0;
};

}  // namespace tessaro
