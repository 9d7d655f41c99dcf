#pragma once

#include "core/settings/Vec3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {
class VG;
}

namespace tessaro::tracker {

using Point3i = Vec3<std::int32_t>;

// Which voxels a particle's sphere may touch while its centre lies in a
// voxel: per radius (in voxel units) a shell of offsets, r - sqrt(3) <= |o| <=
// r + sqrt(3), with the way the shell carries over on each of the six face
// steps; per grid the wrap tables of the three axes. Both are built once and
// then only read, so checkers on many threads share them without a lock.
//
// The factory itself belongs to the driver's thread. Radii are cache keys
// exactly, bit for bit.
class ParticleCollisionCheckerFactory
{
public:
    struct VGData
    {
        std::shared_ptr<const VG> grid;
        std::int32_t nx = 0;
        std::int32_t ny = 0;
        std::int32_t nz = 0;
        bool periodicX = false;
        bool periodicY = false;
        bool periodicZ = false;
        // Entry of coordinate i at base[i] for -halo <= i < n + halo: i wrapped
        // into [0, n) on a periodic axis, -1 outside the grid on the others.
        std::vector<std::int32_t> wrapX;
        std::vector<std::int32_t> wrapY;
        std::vector<std::int32_t> wrapZ;
        const std::int32_t* baseX = nullptr;
        const std::int32_t* baseY = nullptr;
        const std::int32_t* baseZ = nullptr;
        std::int32_t halo = 0;
    };

    struct VoxelTransition
    {
        // Old offset index -> new offset index, -1 when the voxel leaves.
        std::vector<std::int32_t> oldToNew;
        // New offset indices, ascending, of the voxels that enter.
        std::vector<std::int32_t> added;
    };

    struct PerRadiusData
    {
        Point3i boxMin;
        Point3i boxMax;
        std::vector<Point3i> offsets;
        // k: step along axis k/2, by -1 for even k and +1 for odd k.
        VoxelTransition transitions[6];
        VoxelTransition fresh;
    };

    struct CandidateVoxel
    {
        std::int32_t offsetIndex;
        // Absolute coordinates (may lie outside the grid) ...
        std::int32_t x, y, z;
        // ... and the same voxel inside the grid.
        std::int32_t wx, wy, wz;

        friend bool operator==(const CandidateVoxel&, const CandidateVoxel&) = default;
    };

    // One particle's view. Keeps its last answer and derives the next one
    // from it after a face step. Used by one thread at a time; a copy shares
    // the immutable records and nothing else.
    class ParticleCollisionChecker
    {
    public:
        ParticleCollisionChecker(std::shared_ptr<const VGData> gridData,
                                 std::shared_ptr<const PerRadiusData> radiusData);
        ParticleCollisionChecker(const ParticleCollisionChecker&) = default;
        ParticleCollisionChecker& operator=(const ParticleCollisionChecker&) = default;
        virtual ~ParticleCollisionChecker();

        // The present voxels of the shell around centre (a voxel of the grid),
        // sorted by (x, y, z); valid until the next call on this checker.
        const std::vector<CandidateVoxel>& candidateVoxels(const Point3i& centre);

    private:
        std::shared_ptr<const VGData> m_gridData;
        std::shared_ptr<const PerRadiusData> m_radiusData;
        bool m_hasPrevious = false;
        Point3i m_previous;
        std::vector<CandidateVoxel> m_current;
        std::vector<CandidateVoxel> m_scratch;
    };

    // Throws Error when a periodic axis has no voxel.
    ParticleCollisionCheckerFactory(std::shared_ptr<const VG> grid, bool periodicX, bool periodicY, bool periodicZ,
                                    double maxRadius);
    virtual ~ParticleCollisionCheckerFactory();

    ParticleCollisionChecker createChecker(double radius);
    std::shared_ptr<const PerRadiusData> perRadiusData(double radius);
    const VGData& gridData() const { return *m_gridData; }

    // The record of a radius without a factory or grid; the factory caches it.
    static std::shared_ptr<const PerRadiusData> buildPerRadiusData(double radius);

private:
    std::shared_ptr<const VGData> m_gridData;
    std::map<double, std::shared_ptr<const PerRadiusData>> m_cache;
};

using ParticleCollisionChecker = ParticleCollisionCheckerFactory::ParticleCollisionChecker;

}  // namespace tessaro::tracker
