#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:CoarsenFibers": merges nearly straight, untwisted or short joints
// of the curved and general fibres in memory and installs the result
// revoxelized. Thresholds have no range: a criterion that is off, or a
// threshold that no joint reaches, keeps the joints it governs.
class CoarsenFibersCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:CoarsenFibers"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    double m_angle = 0.0;
    double m_torsion = 0.0;
    double m_length = 0.0;
    bool m_useAngle = false;
    bool m_useTorsion = false;
    bool m_useLength = false;
};

}  // namespace tessaro
