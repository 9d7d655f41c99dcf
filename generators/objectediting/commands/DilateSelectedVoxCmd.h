#pragma once

#include "app/commands/Cmd.h"
#include "app/core/TS.h"

namespace tessaro {

class VG;

// "Morvane:DilateSelectedVox": coats each selected voxel (or, with
// applyToComponent, its component, which itself stays) with the coating
// material within a Euclidean ball of the radius, in place; with reassignOnly
// only voxels of the reassign material change. Later selected voxels see the
// changes made for earlier ones. (2R + 1)^3 tests per listed voxel. The
// values are parameters ("CoatingMaterialID", "ReassignMaterialID",
// "ReassignOnly", "ApplyToComponent", "Radius"; missing: 0 and false) that
// the dialog writes before it runs the command; the selection stays.
class DilateSelectedVoxCmd : public Cmd
{
public:
    DilateSelectedVoxCmd() = default;

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:DilateSelectedVox"); }
    bool run() override;
    bool checkPreconditions() override { return TS::instance().getVG() != nullptr; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void setCoatingMaterialID(int id) { m_coatingID = id; }
    void setReassignMaterialID(int id) { m_reassignID = id; }
    void setReassignOnly(bool on) { m_reassignOnly = on; }
    void setApplyToComponent(bool on) { m_applyToComponent = on; }
    void setRadius(int radius) { m_radius = radius; }

private:
    int m_coatingID = 0;
    int m_reassignID = 0;
    bool m_reassignOnly = false;
    bool m_applyToComponent = false;
    int m_radius = 1;
    VG* m_vg = nullptr;
    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
};

}  // namespace tessaro
