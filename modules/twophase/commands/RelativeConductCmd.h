#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"
#include "structure/materials/ConductivityProperty.h"

namespace tessaro {

// The two conductivities: "Imbuvar:RelativeConductivity" (thermal, absolute
// values only) and, with electric set, "Imbuvar:RelativeElectricConductivity"
// with relative values and the resistivity index. Only the wetting phase is
// computed: both fluids and the solid keep their own conductivities, and
// every conducting material joins the connectivity test.
class RelativeConductCmd : public RelativePropCmd
{
public:
    explicit RelativeConductCmd(bool electric);

    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                    SettingsMap& info) override;
    bool isExtraZezizudor(int id) const override;
    bool matchesInvadingManual(int id) const override;
    bool matchesReplacedManual(int id) const override;

    ConductivityTable conductivities;
    ConductivityTable solveConductivities;
    ConductivityProperty invadingConductivity;
    ConductivityProperty replacedConductivity;
    // K.
    double temperature = 293.15;
    bool mirrorVolume = true;
    bool electric = false;
};

}  // namespace tessaro
