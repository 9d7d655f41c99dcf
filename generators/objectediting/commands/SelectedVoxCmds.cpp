#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"
#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"

#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <deque>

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

bool ReassignSelectedVoxCmd::run()
{
    TS& core = TS::instance();
    m_vg = core.getVG();
    if (!m_vg)
        return false;
    m_nx = m_vg->nx();
    m_ny = m_vg->ny();
    m_nz = m_vg->nz();
    const std::vector<VoxelPosition> selection = core.selectedVoxels;
    const auto id = static_cast<unsigned char>(m_materialID);
    for (const VoxelPosition& s : selection) {
        if (!m_vg->contains(s[0], s[1], s[2]))
            continue;
        VG8 visited(m_nx, m_ny, m_nz);
        for (const VoxelPosition& v : collectComponent(*m_vg, s, m_applyToComponent, visited))
            m_vg->set(v[0], v[1], v[2], id);
    }
    m_vg->gatherStatistics();
    core.notifyVGModified(false);
    core.selectedVoxels = selection;
    emit core.VoxSelectionChanged();
    return true;
}

bool DilateSelectedVoxCmd::run()
{
    TS& core = TS::instance();
    m_vg = core.getVG();
    if (!m_vg)
        return false;
    m_nx = m_vg->nx();
    m_ny = m_vg->ny();
    m_nz = m_vg->nz();
    const int r = m_radius;
    const auto coat = static_cast<unsigned char>(m_coatingID);
    for (const VoxelPosition& s : core.selectedVoxels) {
        if (!m_vg->contains(s[0], s[1], s[2]))
            continue;
        VG8 visited(m_nx, m_ny, m_nz);
        // Marked voxels (the component) are never coated themselves.
        for (const VoxelPosition& v : collectComponent(*m_vg, s, m_applyToComponent, visited)) {
            for (int dz = -r; dz <= r; ++dz)
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        if (dx * dx + dy * dy + dz * dz > r * r)
                            continue;
                        const int x = v[0] + dx, y = v[1] + dy, z = v[2] + dz;
                        if (!m_vg->contains(x, y, z) || visited.get(x, y, z) != 0)
                            continue;
                        if (m_reassignOnly && m_vg->get(x, y, z) != m_reassignID)
                            continue;
                        m_vg->set(x, y, z, coat);
                    }
        }
    }
    m_vg->gatherStatistics();
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
