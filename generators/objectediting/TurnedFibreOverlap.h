#pragma once

#include "core/settings/Vec3.h"
#include "structure/grid/VoxelCoord.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class Voxelizer;

// Overlap counts of a straight round fibre's copies turned slightly about its
// centre, as overlap removal tries them (turns of up to a degree). Every voxel
// such a copy holds lies within r + (L/2)|D' - D| of the fibre's axis, so the
// voxels of the grid that hold material around the fibre are gathered once,
// and a turned copy's count is the number of them its sampling takes
// (Voxelizer::countTakenAmong): equal to Voxelizer::countOverlap on the copy,
// at a cost per occupied voxel near the fibre instead of per voxel of the
// copy. The grid must not change between gather and the counts.
//
// Serves finite straight fibres with a constant circular profile and flat or
// rounded ends (cut ends may reach beyond the axis' end); anything else, and
// a copy turned further than the gathered reach, answers -1: count it with
// the voxelizer.
class TurnedFibreOverlap
{
public:
    // Gathers the occupied voxels around the object; false, and nothing
    // kept, for an object it does not serve.
    bool gather(Voxelizer& voxelizer, const VG& grid, const Domain& domain, const BaseTAD& object);
    // countOverlap (turned, limit) of a copy of the gathered object turned
    // about its centre, or -1.
    std::int64_t overlap(const Voxelizer& voxelizer, const BaseTAD& turned, std::int64_t limit) const;
    // The voxels gathered, unwrapped as the sampling forms them.
    const std::vector<VoxelCoord>& occupied() const { return m_occupied; }

private:
    std::vector<VoxelCoord> m_occupied;
    bool m_valid = false;
    Vec3<double> m_centre;
    Vec3<double> m_axis;
    double m_length = 0.0;
    double m_radius = 0.0;
    // The largest displacement of the axis segment the gathered voxels cover.
    double m_reach = 0.0;
};

} // namespace tessaro
