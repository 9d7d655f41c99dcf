#pragma once

#include "structure/voxelizer/VoxelStacks.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class FiberBaseTAD;
class ListBaseTAD;
class SphereBaseTAD;
class VG;
class VG32;

// A voxel's indices in 16 bits each. Stacks sort by x, then y, then z, each
// compared as an unsigned 16-bit number.
struct VoxelCoord
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    friend bool operator==(const VoxelCoord& a, const VoxelCoord& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    friend bool operator<(const VoxelCoord& a, const VoxelCoord& b)
    {
        const auto ux = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
        if (a.x != b.x)
            return ux(a.x) < ux(b.x);
        if (a.y != b.y)
            return ux(a.y) < ux(b.y);
        return ux(a.z) < ux(b.z);
    }
};

// One entry of the label-pair table: pairLabel (negative) stands for the
// union of the label sets of first and second.
struct LabelPair
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t pairLabel = 0;

    friend bool operator==(const LabelPair&, const LabelPair&) = default;
};

enum class VoxelizeMode
{
    Check = 0,
    Stack = 1,
    SignedStack = 2,
    CountOverlap = 3,
    CountObject = 4
};

// Turns analytic objects into voxels of a 4-bit structure grid, a 32-bit
// label grid, or both, over a Domain. Objects are sampled at voxel centres on
// up to 8 threads into per-thread stacks, which are merged, sorted and freed
// of duplicates; writing and removal then run on the calling thread, so an
// object is written whole or not at all and results do not depend on the
// thread count. The grids, the domain and the check mask are borrowed.
class Voxelizer
{
public:
    static constexpr int maxThreads = 8;
    // Indices are held in 16 bits.
    static constexpr int maxAxisVoxels = 32767;

    // vg and vg32 may each be null. Throws std::invalid_argument for a domain
    // with 32768 or more voxels along an axis.
    Voxelizer(VG* vg, VG32* vg32, const Domain* domain, int threads);

    // --- sampling and stacks ---
    // The object's voxels, merged, sorted and duplicate-free, in the first
    // thread's stack. False for an unsupported class, a voxel rejected by the
    // overlap check, or candidates beyond the 16-bit index range; the stacks
    // are then empty. Appends to what the stacks hold.
    bool addToStack(const BaseTAD* object);
    // Candidate voxels, unwrapped and unsorted, in the per-thread signed stacks.
    bool addToSignedStack(const BaseTAD* object);
    void clearStacks();
    void clearSignedStacks();
    void clearAllStacks();
    std::int64_t stackSize() const;
    const std::vector<VoxelCoord>& stack(int thread = 0) const { return m_lists[thread].stack; }
    const std::vector<VoxelCoord>& signedStack(int thread) const { return m_lists[thread].signedStack; }
    int numberOfThreads() const { return m_numberOfThreads; }

    // --- overlap checks, counts and removal ---
    void setOverlapCheck(int check) { m_overlapCheck = check; }
    // d in voxel lengths; rebuilds the isolation neighbourhood.
    void setIsolationDistance(double d);
    void setCheckMask(const VG* mask) { m_checkMask = mask; }
    const std::vector<VoxelCoord>& neighbourOffsets() const { return m_neighbourOffsets; }
    bool checkVoxel(int x, int y, int z) const;
    bool checkOverlap(const BaseTAD* object);
    // Voxels inside the object that are already occupied.
    std::int64_t countOverlap(const BaseTAD* object);
    // Voxel centres inside the object within the sampled ranges.
    std::int64_t countObjectVoxels(const BaseTAD* object);
    void removeFromVG(const BaseTAD* object, std::int32_t label, unsigned char material);
    void removeStackFromVG(std::int32_t label, std::vector<std::pair<std::int32_t, std::int32_t>>& replacements,
                           unsigned char material);
    // The object labels of a pair label's set, possibly repeated; false for an
    // object label.
    bool expandLabel(std::int32_t label, std::vector<std::int32_t>& out) const;
    bool findPairLabel(std::vector<std::int32_t> labels, std::int32_t& result) const;
    bool reachesUpperFace(const BaseTAD* object, int axis, int margin);

    // --- writing and statistics ---
    // False when the stack cannot be built or the material is above 15.
    bool addToVG(const BaseTAD* object, unsigned char material, std::int32_t label);
    bool addStackToVG(unsigned char material, std::int32_t label);
    void setOverlapMode(int mode) { m_overlapMode = mode; }
    void setGivenMaterial(unsigned material) { m_givenMaterial = material; }
    void setOverlapHandling(int handling) { m_overlapHandling = handling; }
    void setOverlapLabel(std::int32_t label) { m_overlapLabel = label; }
    VoxelStacks getStacks() const;
    const std::vector<LabelPair>& labelPairs() const { return m_labelPairs; }
    std::uint64_t overwrittenLabels() const { return m_overwrittenLabels; }

    std::int64_t materialCount(int id) const;
    double materialFraction(int id) const;
    double solidVolumeFraction() const;
    std::int64_t solidVoxelCount() const;
    double bitMaterialFraction(int k) const;
    double bitMaterialSolidFraction() const;

    // Whether added and removed objects update the slice statistics.
    bool countStatistics = true;

private:
    struct Sampling;

    bool dispatch(const BaseTAD* object, VoxelizeMode mode, bool& supported);
    bool voxelizeCompact(const SphereBaseTAD* object, VoxelizeMode mode);
    bool voxelizeFiber(const FiberBaseTAD* object, VoxelizeMode mode);
    bool voxelizeList(const ListBaseTAD* object, VoxelizeMode mode);
    // The mode's action for a voxel whose centre lies inside; false when the
    // overlap check rejects it.
    bool apply(VoxelizeMode mode, int thread, int x, int y, int z);
    bool wrapAxis(int axis, std::int64_t& index) const;
    std::int32_t pairLabelFor(std::int32_t newLabel, std::int32_t oldLabel);
    void writeMaterial(int x, int y, int z, unsigned char value);

    VG* m_vg = nullptr;
    VG32* m_vg32 = nullptr;
    const Domain* m_domain = nullptr;
    int m_numberOfThreads = 1;
    int m_overlapCheck = 0;
    double m_isolationDistance = 0.0;
    const VG* m_checkMask = nullptr;
    int m_overlapMode = 0;
    unsigned m_givenMaterial = 2;
    int m_overlapHandling = 0;
    std::int32_t m_overlapLabel = 2;
    std::vector<LabelPair> m_labelPairs;
    std::int32_t m_lastPairLabel = -1;
    VoxelStacks m_sliceStatistics;
    std::array<std::int64_t, 16> m_materialCounts{};
    std::uint64_t m_overwrittenLabels = 0;
    // What each sampling thread writes, a cache line apart from the others
    // so that the threads do not contend for the lists' bookkeeping.
    struct alignas(64) ThreadLists
    {
        std::vector<VoxelCoord> stack;
        // Candidate voxels, unwrapped.
        std::vector<VoxelCoord> signedStack;
        std::int64_t overlapCount = 0;
        std::int64_t objectVoxelCount = 0;
    };
    std::vector<ThreadLists> m_lists;
    std::vector<VoxelCoord> m_neighbourOffsets;

    // Geometry copied from the domain at construction.
    std::array<std::int64_t, 3> m_n{};
    std::array<double, 3> m_origin{};
    std::array<bool, 3> m_periodic{};
    double m_h = 1.0;
    std::int64_t m_total = 0;
};

}  // namespace tessaro
