#include "tools/tracker/LocalWorld.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/tracker/Error.h"

#include <array>
#include <cmath>
#include <string>

namespace tessaro::tracker {

LocalWorld::LocalWorld(std::int32_t nx, std::int32_t ny, std::int32_t nz, double h, std::int32_t flowAxis_,
                       double maxRadius, std::int32_t rank_, std::int32_t processCount_)
    : processCount(processCount_), rank(rank_), flowAxis(flowAxis_)
{
    // The axis indexes three-element tables below; a bad deck value must not
    // reach them.
    if (flowAxis < 0 || flowAxis > 2)
        throw Error("FlowDirection is " + std::to_string(flowAxis) + ", but must be 0 (x), 1 (y) or 2 (z).");
    if (nx <= 0 || ny <= 0 || nz <= 0)
        throw Error("The structure has size " + std::to_string(nx) + "x" + std::to_string(ny) + "x" +
                    std::to_string(nz) + ", but every voxel count must be positive.");
    if (!(h > 0.0))
        throw Error("The voxel length must be positive.");
    if (processCount < 1 || rank < 0 || rank >= processCount)
        throw Error("Rank " + std::to_string(rank) + " of " + std::to_string(processCount) +
                    " processes is not a valid process.");

    std::array<bool, 3> periodic{true, true, true};
    periodic[static_cast<std::size_t>(flowAxis)] = false;
    world.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), nx, ny, nz, h, periodic);

    auto notCut = [this]() {
        splitAxis = -1;
        thirdAxis = -1;
        localWorld = world;
        overlap = 0;
        overlapLength = 0.0;
    };
    if (processCount == 1) {
        notCut();
        return;
    }

    const std::int32_t a = (flowAxis + 1) % 3;
    const std::int32_t b = (flowAxis + 2) % 3;
    const std::int32_t split = count(world, a) > count(world, b) ? a : b;
    const std::int32_t third = split == a ? b : a;
    const std::int32_t n = count(world, split);
    const double originSplit = world.origin[split];

    bndry.resize(static_cast<std::size_t>(processCount) + 1);
    bndryPos.resize(bndry.size());
    for (std::int32_t i = 0; i <= processCount; ++i) {
        bndry[i] = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * n / processCount);
        bndryPos[i] = bndry[i] * h + originSplit;
    }
    overlap = static_cast<std::int32_t>(std::ceil(maxRadius / h + 2.0));
    overlapLength = overlap * h;

    // Slabs differ by at most one voxel; the longest, ceil(n / P), decides for
    // every process, so that all of them keep or drop the cut together.
    const std::int64_t longest = (static_cast<std::int64_t>(n) + processCount - 1) / processCount;
    if (longest + 2 * static_cast<std::int64_t>(overlap) > n) {
        notCut();
        return;
    }

    splitAxis = split;
    thirdAxis = third;
    const std::int32_t length = bndry[rank + 1] - bndry[rank] + 2 * overlap;
    std::array<std::int32_t, 3> counts{nx, ny, nz};
    counts[static_cast<std::size_t>(split)] = length;
    Vec3<double> origin = world.origin;
    origin[split] = bndryPos[rank] - overlapLength;
    std::array<bool, 3> localPeriodic{};
    localPeriodic[static_cast<std::size_t>(third)] = true;
    localWorld.setByVoxelNumber(origin, counts[0], counts[1], counts[2], h, localPeriodic);

    for (std::int32_t i = 0; i <= processCount; ++i)
        logDebug("bndry[%d] = %d, %g\n", i, bndry[i], bndryPos[i]);
    logDebug("overlap = %d, %g\n", overlap, overlapLength);
    logDebug("localWorld  dim: %d,%d,%d, origin: %g,%g,%g, periodic: %d,%d,%d\n", counts[0], counts[1], counts[2],
             origin.x, origin.y, origin.z, int(localPeriodic[0]), int(localPeriodic[1]), int(localPeriodic[2]));
    logDebug("         bounds: x=(%g,%g), y=(%g,%g), z=(%g,%g)\n", origin.x, origin.x + counts[0] * h, origin.y,
             origin.y + counts[1] * h, origin.z, origin.z + counts[2] * h);
}

std::int32_t LocalWorld::count(const Domain& d, std::int32_t axis) const
{
    return axis == 0 ? d.getNX() : (axis == 1 ? d.getNY() : d.getNZ());
}

bool LocalWorld::localIndex(std::int32_t g, std::int32_t axis, std::int32_t& l) const
{
    if (axis != splitAxis) {
        l = g;
        return true;
    }
    const std::int32_t n = count(world, axis);
    const std::int32_t local = count(localWorld, axis);
    // The own slab, then the periodic images one period up and one down: the
    // overlap beyond the world's ends comes from its other end.
    l = g + overlap - bndry[rank];
    if (l >= 0 && l < local)
        return true;
    l += n;
    if (l >= 0 && l < local)
        return true;
    l -= 2 * n;
    return l >= 0 && l < local;
}

bool LocalWorld::localIndexX(std::int32_t g, std::int32_t& l) const
{
    return localIndex(g, 0, l);
}

bool LocalWorld::localIndexY(std::int32_t g, std::int32_t& l) const
{
    return localIndex(g, 1, l);
}

bool LocalWorld::localIndexZ(std::int32_t g, std::int32_t& l) const
{
    return localIndex(g, 2, l);
}

std::int32_t LocalWorld::ownerRank(const Vec3<double>& p)
{
    if (processCount == 1)
        return 0;
    if (!isCut()) {
        m_roundRobin = (m_roundRobin + 1) % processCount;
        return m_roundRobin;
    }
    Vec3<double> q = p;
    world.wrapPoint(q);
    const double v = q[splitAxis];
    if (v < bndryPos[0])
        return processCount - 1;
    for (std::int32_t i = 0; i < processCount; ++i)
        if (v < bndryPos[static_cast<std::size_t>(i) + 1])
            return i;
    return 0;
}

bool LocalWorld::leavesCore(const Vec3<double>& p) const
{
    if (!isCut())
        return false;
    const double v = p[splitAxis];
    const double c = localWorld.origin[splitAxis];
    const double h = localWorld.voxelLength();
    const double n = count(localWorld, splitAxis);
    return v < c + overlapLength - h || v > c + n * h - overlapLength + h;
}

}  // namespace tessaro::tracker
