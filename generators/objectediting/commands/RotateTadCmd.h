#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:RotateTad": turns every object in memory about the domain centre by
// the z-x-z angles Phi, Theta, Psi (degrees), R = Rz(Phi) Rx(Theta) Rz(Psi),
// and revoxelizes them into the same domain.
class RotateTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:RotateTad"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    double m_psi = 0.0;
    double m_theta = 0.0;
    double m_phi = 0.0;
};

}  // namespace tessaro
