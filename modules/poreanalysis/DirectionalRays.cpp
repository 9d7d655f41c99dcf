/*
 * Adds squared run lengths along one lattice direction to six tensor grids by checking the
 * arguments and handing the work to a ChordRayCaster without periodicity.
 */
#include "modules/poreanalysis/DirectionalRays.h"

#include "modules/poreanalysis/ChordRayCaster.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <stdexcept>

namespace tessaro {

DirectionalRays::DirectionalRays(const VG& grid, int dx, int dy, int dz) : m_grid(grid), m_d{dx, dy, dz}
{
    for (int a = 0; a < 3; ++a)
        if (m_d[a] < -1 || m_d[a] > 1)
            throw std::invalid_argument("DirectionalRays: direction components must be -1, 0 or 1");
    if (dx == 0 && dy == 0 && dz == 0)
        throw std::invalid_argument("DirectionalRays: zero direction");
}

void DirectionalRays::addStarLengthTensor(const std::array<VGT<float>*, 6>& tensor, int target) const
{
    const int n[3] = {m_grid.nx(), m_grid.ny(), m_grid.nz()};
    // All six grids are checked before any is written, so a rejected call leaves them unchanged.
    for (VGT<float>* t : tensor)
        if (!t || t->nx() != n[0] || t->ny() != n[1] || t->nz() != n[2])
            throw std::invalid_argument("DirectionalRays: tensor grids must have the structure's extents");
    // Target -1 names material 1 here; the caster's own -1 would take every
    // non-zero voxel.
    VGBase<float>* fields[6];
    for (std::size_t c = 0; c < 6; ++c)
        fields[c] = tensor[c];
    // The temporary caster lives until the full expression ends, which covers its single pass.
    // With no periodic axis its rays cannot overlap, so it takes the parallel path.
    ChordRayCaster(m_grid, m_d[0], m_d[1], m_d[2], false, false, false)
        .updateTensorFields(fields, target == -1 ? 1 : target);
}

}  // namespace tessaro
