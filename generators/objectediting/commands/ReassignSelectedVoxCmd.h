#pragma once

#include "app/commands/Cmd.h"
#include "app/core/TS.h"

#include <vector>

namespace tessaro {

class VG;
class VG8;

// The voxels the edits of the selected voxels start from: s alone, or with
// applyToComponent the 6-connected component of s within its material, depth
// first (neighbours pushed +x, -x, +y, -y, +z, -z), each voxel marked in
// visited and listed once. s must lie inside the grid.
std::vector<VoxelPosition> collectComponent(const VG& grid, const VoxelPosition& s, bool applyToComponent,
                                            VG8& visited);

// "Morvane:ReassignSelectedVox": gives the selected voxels (or their
// components) a new material ID in place. The voxels come from the core's
// selection; "MaterialID" and "ApplyToComponent" are parameters, written by
// the dialog before it runs the command so that a recorded macro carries
// them (missing: 0 and false).
// The selection stays as it was.
class ReassignSelectedVoxCmd : public Cmd
{
public:
    ReassignSelectedVoxCmd(int materialID = 0, bool applyToComponent = false)
        : m_materialID(materialID), m_applyToComponent(applyToComponent)
    {
    }

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:ReassignSelectedVox"); }
    bool run() override;
    // A command made by name still needs a structure to edit.
    bool checkPreconditions() override { return TS::instance().getVG() != nullptr; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void setMaterialID(int id) { m_materialID = id; }
    void setApplyToComponent(bool on) { m_applyToComponent = on; }

private:
    int m_materialID;
    bool m_applyToComponent;
    VG* m_vg = nullptr;
    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
};

}  // namespace tessaro
