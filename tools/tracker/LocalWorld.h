#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/Domain.h"

#include <cstdint>
#include <vector>

namespace tessaro::tracker {

// The cut of the tracking domain into slabs of the axis perpendicular to the
// flow with the larger voxel count, one slab per process, each widened on both
// sides by the largest particle radius plus two voxels. Answers where the own
// slab lies, which local voxel a global index is, which process owns a point
// and whether a point has left the own slab. Lengths in metres.
//
// The cut decision is taken on the longest slab, which every process computes
// alike, so all processes agree on splitAxis and bndry. A domain too thin for
// that slab with its overlap is not cut: every process then holds it whole.
// Built once by the main thread; the index maps and leavesCore may be called
// from any thread, ownerRank (round-robin state) only from the main thread.
class LocalWorld
{
public:
    // Throws Error for a flow axis outside 0..2, a non-positive count or voxel
    // length, or a process count or rank that cannot be.
    LocalWorld(std::int32_t nx, std::int32_t ny, std::int32_t nz, double h, std::int32_t flowAxis,
               double maxRadius, std::int32_t rank, std::int32_t processCount);
    LocalWorld(const LocalWorld&) = delete;
    LocalWorld& operator=(const LocalWorld&) = delete;

    bool localIndexX(std::int32_t g, std::int32_t& l) const;
    bool localIndexY(std::int32_t g, std::int32_t& l) const;
    bool localIndexZ(std::int32_t g, std::int32_t& l) const;
    std::int32_t ownerRank(const Vec3<double>& p);
    bool leavesCore(const Vec3<double>& p) const;

    bool isCut() const { return splitAxis >= 0; }

    Domain world;
    Domain localWorld;
    std::int32_t processCount = 1;
    std::int32_t rank = 0;
    std::int32_t flowAxis = 0;
    std::int32_t splitAxis = -1;
    std::int32_t thirdAxis = -1;
    std::vector<std::int32_t> bndry;
    std::vector<double> bndryPos;
    std::int32_t overlap = 0;
    double overlapLength = 0.0;

private:
    bool localIndex(std::int32_t g, std::int32_t axis, std::int32_t& l) const;
    std::int32_t count(const Domain& d, std::int32_t axis) const;

    std::int32_t m_roundRobin = 0;
};

}  // namespace tessaro::tracker
