#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <cstdint>

namespace tessaro {

class VG;

// "Lacuvar:ThreePhaseLine": the length of the line where three material IDs
// meet, as the number of interior voxel edges whose four voxels hold all
// three IDs, per axis, times the voxel length. Not periodic.
class ThreePhaseLineCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:ThreePhaseLine"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // Edges along x, y and z around which all three IDs occur.
    static std::array<std::int32_t, 3> countEdges(const VG& grid, const std::array<int, 3>& ids);

private:
    std::array<int, 3> m_ids{0, 1, 2};
};

}  // namespace tessaro
