#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"
#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"

#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <deque>
#include <optional>

namespace tessaro {

std::vector<VoxelPosition> collectComponent(const VG& grid, const VoxelPosition& s, bool applyToComponent,
                                            VG8& visited)
{
    if (!applyToComponent)
        return {s};
    std::vector<VoxelPosition> list;
    const unsigned char m = grid.get(s[0], s[1], s[2]);
    std::deque<VoxelPosition> stack{s};
    while (!stack.empty()) {
        const VoxelPosition p = stack.back();
        stack.pop_back();
        const int x = p[0], y = p[1], z = p[2];
        if (!grid.contains(x, y, z) || visited.get(x, y, z) != 0 || grid.get(x, y, z) != m)
            continue;
        list.push_back(p);
        visited.set(x, y, z, 1);
        stack.push_back({x + 1, y, z});
        stack.push_back({x - 1, y, z});
        stack.push_back({x, y + 1, z});
        stack.push_back({x, y - 1, z});
        stack.push_back({x, y, z + 1});
        stack.push_back({x, y, z - 1});
    }
    return list;
}

namespace {

// The start both edits share: the core's structure and its extents (none:
// false), then, for each selected voxel inside the grid, the voxels its edit
// starts from and the mask of that component (null without the flood). One
// mask serves the whole run, made at the first seed: after each seed exactly
// the voxels its flood marked are cleared, so every seed starts from an empty
// mask.
template <class Edit>
bool editSelection(VG*& vg, int& nx, int& ny, int& nz, const std::vector<VoxelPosition>& selection,
                   bool applyToComponent, Edit edit)
{
    vg = TS::instance().getVG();
    if (!vg)
        return false;
    nx = vg->nx();
    ny = vg->ny();
    nz = vg->nz();
    std::optional<VG8> mask;
    for (const VoxelPosition& s : selection) {
        if (!vg->contains(s[0], s[1], s[2]))
            continue;
        if (!applyToComponent) {
            edit(std::vector<VoxelPosition>{s}, static_cast<const VG8*>(nullptr));
            continue;
        }
        if (!mask)
            mask.emplace(nx, ny, nz);
        const std::vector<VoxelPosition> component = collectComponent(*vg, s, true, *mask);
        edit(component, &*mask);
        for (const VoxelPosition& v : component)
            mask->set(v[0], v[1], v[2], 0);
    }
    return true;
}

}  // namespace

bool ReassignSelectedVoxCmd::run()
{
    TS& core = TS::instance();
    const std::vector<VoxelPosition> selection = core.selectedVoxels;
    const auto id = static_cast<unsigned char>(m_materialID);
    const bool edited = editSelection(m_vg, m_nx, m_ny, m_nz, selection, m_applyToComponent,
                                      [&](const std::vector<VoxelPosition>& voxels, const VG8*) {
                                          for (const VoxelPosition& v : voxels)
                                              m_vg->set(v[0], v[1], v[2], id);
                                      });
    if (!edited)
        return false;
    m_vg->gatherStatistics();
    core.notifyVGModified(false);
    core.selectedVoxels = selection;
    emit core.VoxSelectionChanged();
    return true;
}

bool DilateSelectedVoxCmd::run()
{
    TS& core = TS::instance();
    const int r = m_radius;
    const auto coat = static_cast<unsigned char>(m_coatingID);
    // Marked voxels (the seed's own component) are never coated themselves.
    const auto dilate = [&](const std::vector<VoxelPosition>& voxels, const VG8* marked) {
        for (const VoxelPosition& v : voxels) {
            for (int dz = -r; dz <= r; ++dz)
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        if (dx * dx + dy * dy + dz * dz > r * r)
                            continue;
                        const int x = v[0] + dx, y = v[1] + dy, z = v[2] + dz;
                        if (!m_vg->contains(x, y, z) || (marked && marked->get(x, y, z) != 0))
                            continue;
                        if (m_reassignOnly && m_vg->get(x, y, z) != m_reassignID)
                            continue;
                        m_vg->set(x, y, z, coat);
                    }
        }
    };
    if (!editSelection(m_vg, m_nx, m_ny, m_nz, core.selectedVoxels, m_applyToComponent, dilate))
        return false;
    m_vg->gatherStatistics();
    core.notifyVGModified(false);
    return true;
}

bool ReassignSelectedVoxCmd::readParameters(SettingsMap& map)
{
    m_materialID = map.getInt(QStringLiteral("MaterialID"), 0);
    m_applyToComponent = map.getBool(QStringLiteral("ApplyToComponent"), false);
    return true;
}

bool ReassignSelectedVoxCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialID"), m_materialID);
    map.put(QStringLiteral("ApplyToComponent"), m_applyToComponent);
    return true;
}

bool DilateSelectedVoxCmd::readParameters(SettingsMap& map)
{
    m_coatingID = map.getInt(QStringLiteral("CoatingMaterialID"), 0);
    m_reassignID = map.getInt(QStringLiteral("ReassignMaterialID"), 0);
    m_reassignOnly = map.getBool(QStringLiteral("ReassignOnly"), false);
    m_applyToComponent = map.getBool(QStringLiteral("ApplyToComponent"), false);
    m_radius = map.getInt(QStringLiteral("Radius"), 0);
    return true;
}

bool DilateSelectedVoxCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("CoatingMaterialID"), m_coatingID);
    map.put(QStringLiteral("ReassignMaterialID"), m_reassignID);
    map.put(QStringLiteral("ReassignOnly"), m_reassignOnly);
    map.put(QStringLiteral("ApplyToComponent"), m_applyToComponent);
    map.put(QStringLiteral("Radius"), m_radius);
    return true;
}

}  // namespace tessaro
