#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:RemoveTadOverlap": moves, turns and bends the objects in memory
// until their voxel overlap reaches OverlapSVP percent of the domain, stops
// shrinking or the iteration limit, and installs them revoxelized. Giving up
// is no failure: the remaining overlap is shown in a warning box.
class RemoveTadOverlapCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:RemoveTadOverlap"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool run() override;

private:
    int m_seed = 0;
    int m_iterations = 0;
    int m_unchanged = 0;
    double m_overlapSvp = 0.0;
    bool m_allowShift = false;
    bool m_allowRotation = false;
    bool m_allowDeformation = false;
    int m_shiftDistance = 0;
    int m_numberOfShifts = 0;
    int m_numberOfRotations = 0;
    double m_maximalAngle = 0.0;
    bool m_useIsolationDistance = false;
    double m_isolationDistance = 0.0;
};

}  // namespace tessaro
