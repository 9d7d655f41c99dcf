#pragma once

#include "app/commands/Cmd.h"
#include "gui/inputs/MaterialAnalysisChoice.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class VG;

// "Lacuvar:Path": the requested number of percolation paths along one axis,
// one after another. Each found particle tube is closed with a free material
// ID in a working copy of the structure, so that the next path has to use
// other pores. Writes the marked structure, the centre lines as particle
// trajectories ("trajectories.tpt") and as curved fibres ("particlePath.tad").
class LacuvarPathCmd : public Cmd
{
public:
    LacuvarPathCmd();
    ~LacuvarPathCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:Path"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // Metres, structure axes, from the inlet to the outlet face. Marks the
    // visited voxels of pathGrid with 2.
    static std::vector<std::array<double, 3>> centreLine(VG& pathGrid, int direction, bool highRes,
                                                         double voxelLength);

private:
    int m_direction = 2;
    int m_numberOfPaths = 1;
    bool m_highRes = false;
    bool m_saveIntermediateData = false;
    std::array<bool, 3> m_periodic{};
    int m_diameterMode = 0;
    double m_diameter = 0.0;
    std::unique_ptr<MaterialAnalysisChoice> m_materialSelection;
};

}  // namespace tessaro
