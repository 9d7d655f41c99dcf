#pragma once

#include "structure/grid/VoxelCoord.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class Voxelizer;

// One object's voxel samples as the voxelizer takes them: every voxel centre
// inside the object, once per part that holds it (a voxel inside two parts of
// a union is there twice), wrapped into the domain along periodic axes and
// left as sampled along the others, so that samples beyond an open face can
// move in. Moving the object by whole voxels moves its samples by the same
// offsets, so the overlap and voxel counts of a shifted copy are one pass over
// the list instead of a voxelization:
//   overlap(grid, s)     = Voxelizer::countOverlap of the copy moved by s voxels,
//   insideCount(s)       = Voxelizer::countObjectVoxels of that copy,
//   cover()              = the voxels Voxelizer::addToVG writes for the object.
// They agree with the voxelizer up to voxel centres that lie on the object's
// surface within rounding, where the moved copy's own test may round the other
// way. Cost: O(samples) per call, cover() O(samples log samples).
class VoxelSamples
{
public:
    using Offset = std::array<int, 3>;

    explicit VoxelSamples(const Domain& domain);

    // False, and no samples, for what the voxelizer cannot sample unwrapped
    // (infinite fibres, unsupported classes, candidates beyond the 16-bit
    // index range): such an object is counted by voxelizing its copies.
    bool sample(Voxelizer& voxelizer, const BaseTAD& object);
    // The same from candidates the voxelizer sampled before
    // (Voxelizer::sampleSignedObjects), ok as it answered.
    bool take(const std::vector<VoxelCoord>& candidates, bool ok, const BaseTAD& object);
    bool valid() const { return m_valid; }
    // After a change that is not a whole-voxel move.
    void invalidate();
    // Forms the linear indices for the grid's strides ahead of the counts,
    // which otherwise form them at the first call.
    void index(const VG& grid) const;
    // Follows the object's move by s voxels.
    void shift(const Offset& s);

    // Samples, moved by s, that land in the domain on a voxel of the grid
    // that is not 0.
    std::int64_t overlap(const VG& grid, const Offset& s) const { return overlap(grid, s, -1); }
    // As above, but the count may stop once it is above limit (a negative
    // limit counts all), as Voxelizer::countOverlap (object, limit) does.
    std::int64_t overlap(const VG& grid, const Offset& s, std::int64_t limit) const;
    // Samples, moved by s, that land in the domain.
    std::int64_t insideCount(const Offset& s) const;
    // The voxels in the domain, sorted as the voxelizer's stacks and without
    // repeats.
    void cover(std::vector<VoxelCoord>& out) const;
    // The same voxels in no particular order: without the sort when the
    // samples cannot repeat (one part, shorter than the domain along every
    // periodic axis), for writes whose result does not depend on the order.
    void coverUnordered(std::vector<VoxelCoord>& out) const;

private:
    // The index along an axis after a move by d, wrapped when periodic; false
    // when it falls outside an open axis.
    bool moved(int axis, int index, int d, int& out) const
    {
        int w = index + d;
        const int n = m_n[static_cast<std::size_t>(axis)];
        if (n <= 0)
            return false;
        if (m_periodic[static_cast<std::size_t>(axis)]) {
            if (w < 0 || w >= n) {
                w %= n;
                if (w < 0)
                    w += n;
            }
        } else if (w < 0 || w >= n) {
            return false;
        }
        out = w;
        return true;
    }

    // Appends one candidate, wrapped along periodic axes.
    void add(const VoxelCoord& c, std::array<int, 3>& lo, std::array<int, 3>& hi);
    void finish(const BaseTAD& object, const std::array<int, 3>& lo, const std::array<int, 3>& hi);
    // The samples' box and linear grid indices, after every change.
    void refresh();
    // Whether the samples moved by s all land in the domain unwrapped: their
    // overlap is then a read at a fixed offset from each linear index.
    bool staysInside(const Offset& s) const;

    std::array<int, 3> m_n{};
    std::array<bool, 3> m_periodic{};
    std::vector<VoxelCoord> m_samples;
    bool m_valid = false;
    bool m_distinct = false;
    std::array<int, 3> m_lo{};
    std::array<int, 3> m_hi{};
    // x + y * rowStride + z * planeStride of each sample, for the strides of
    // m_strides (0: not yet formed).
    mutable std::vector<std::int64_t> m_linear;
    mutable std::array<std::int64_t, 2> m_strides{};
};

} // namespace tessaro
