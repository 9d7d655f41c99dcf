#pragma once

#include "modules/poreanalysis/commands/GeometricPSD.h"
#include "modules/poreanalysis/commands/PoreSizeCmd.h"

#include <array>

namespace tessaro {

// "Lacuvar:PorosimetryPSD": intrusion of a non-wetting phase through the
// chosen faces. At each diameter, from the largest down, the phase fills the
// pore voxels that a sphere of that diameter reaches from an intrusion face
// while staying in the pore space (sphere centres joined to a face through
// 26-neighbours); the filled fractions give the pore throat size
// distribution. Not periodic. Also the post-processing twin.
class LacuvarMIPCmd : public PoreSizeCmd
{
public:
    QString name() override { return QStringLiteral("Lacuvar:PorosimetryPSD"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool run() override;

protected:
    QString kind() const override { return QStringLiteral("MIP"); }

private:
    // False after a cancel; throws CmdError for the run's failures.
    bool intrude(SettingsMap& resultMap);

    PoreSizeParameters m_parameters;
    std::array<bool, 6> m_sides{};
};

}  // namespace tessaro
