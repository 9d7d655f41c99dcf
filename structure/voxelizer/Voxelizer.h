#pragma once

#include "structure/grid/VoxelCoord.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class FiberBaseTAD;
class ListBaseTAD;
class SphereBaseTAD;
class VG;
class VG32;

// The order of operator< as one integer, which sorts without branches.
inline std::uint64_t stackKey(const VoxelCoord& v)
{
    return (std::uint64_t{static_cast<std::uint16_t>(v.x)} << 32) |
           (std::uint64_t{static_cast<std::uint16_t>(v.y)} << 16) | std::uint64_t{static_cast<std::uint16_t>(v.z)};
}

inline void sortStack(std::vector<VoxelCoord>& stack)
{
    const auto less = [](const VoxelCoord& a, const VoxelCoord& b) { return stackKey(a) < stackKey(b); };
    if (!std::is_sorted(stack.begin(), stack.end(), less))
        std::sort(stack.begin(), stack.end(), less);
}

// One entry of the label-pair table: pairLabel (negative) stands for the
// union of the label sets of first and second.
struct LabelPair
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t pairLabel = 0;

    friend bool operator==(const LabelPair&, const LabelPair&) = default;
};

// One object of a batch given to Voxelizer::addObjectsToVG.
struct VoxelizeItem
{
    const BaseTAD* object = nullptr;
    unsigned char material = 0;
    std::int32_t label = 0;
    // The object's voxels as an earlier addToVG over the same domain kept
    // them (sorted, free of duplicates); they are then written without
    // sampling the object again. Borrowed.
    const std::vector<VoxelCoord>* voxels = nullptr;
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
// of duplicates; writing and removal of one object then run on the calling
// thread, so an object is written whole or not at all and results do not
// depend on the thread count. addObjectsToVG spreads many objects over the
// threads with the same result. The grids, the domain and the check mask are
// borrowed.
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
    // As above, but the count may stop once it is above limit (a negative
    // limit counts all): a result above limit then stands for any number
    // above it, a result up to limit is exact. For a search that only takes
    // counts up to its best so far.
    std::int64_t countOverlap(const BaseTAD* object, std::int64_t limit);
    // Voxel centres inside the object within the sampled ranges.
    std::int64_t countObjectVoxels(const BaseTAD* object);
    // How many of the given voxels the object's CountOverlap sampling takes,
    // each given by the unwrapped indices that sampling forms, at most once
    // per list. With the voxels of a region that hold material this is
    // countOverlap (object, limit) for an object inside the region, at a cost
    // per listed voxel instead of per voxel of the object. Straight finite
    // fibres only (the per-voxel decision is that of their slice sampling);
    // -1 for any other object, and for one whose sampling would stop at the
    // 16-bit index range: count those with countOverlap.
    std::int64_t countTakenAmong(const BaseTAD* object, const std::vector<VoxelCoord>& voxels,
                                 std::int64_t limit) const;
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
    // As above; when the object is written, kept receives its voxels, sorted
    // and free of duplicates, for a later VoxelizeItem. Otherwise kept is
    // emptied.
    bool addToVG(const BaseTAD* object, unsigned char material, std::int32_t label, std::vector<VoxelCoord>& kept);
    bool addStackToVG(unsigned char material, std::int32_t label);
    // addToVG for an object whose voxels were sampled before over the same
    // domain; voxels is left as it was.
    bool addVoxelsToVG(std::vector<VoxelCoord>& voxels, unsigned char material, std::int32_t label);
    // Each object's voxels as addToVG would write them, into lists[i], the
    // objects side by side on the threads; nothing of the voxelizer changes.
    // Without an overlap check only: no grid is read. An object that addToVG
    // would refuse gets an empty list and ok[i] 0; an exception goes to
    // errors[i], so the caller meets it where a serial run would. ok holds
    // chars, as threads set neighbouring entries.
    void sampleObjects(const std::vector<const BaseTAD*>& objects, std::vector<std::vector<VoxelCoord>>& lists,
                       std::vector<char>& ok, std::vector<std::exception_ptr>& errors);
    // addToVG for each item in order, one result per item. Batches of objects
    // are sampled side by side, one object per thread, and each thread then
    // writes all objects of the batch, in item order, into its own x-slabs
    // (of even width, so no byte of the 4-bit grid has two writers). Grids,
    // counts, label pairs and statistics therefore end as with addToVG one
    // object after the other, on any thread count. Under overlap checks 1
    // and 2, which read what earlier objects wrote, the items are added one
    // after the other, and under label-pair handling one thread writes. An
    // exception while sampling is rethrown after the batches before the one
    // in which it arose were written; nothing of that batch is written.
    // Items with known voxels skip the sampling unless an overlap check
    // applies, which must test each voxel against the grid or mask.
    std::vector<bool> addObjectsToVG(const std::vector<VoxelizeItem>& items);
    // Each object's candidates as addToSignedStack gives them (the same
    // entries, in one list per object), the objects side by side on the
    // threads; nothing of the voxelizer changes. Where addToSignedStack would
    // return false the list is empty and ok[i] 0; an exception goes to
    // errors[i]. The objects must not change while they are sampled.
    void sampleSignedObjects(const std::vector<const BaseTAD*>& objects, std::vector<std::vector<VoxelCoord>>& lists,
                             std::vector<char>& ok, std::vector<std::exception_ptr>& errors);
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
    struct BatchSlot;
    struct FiberSlices;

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
    // The lists one sampling step fills, one per thread it may use.
    struct SampleTarget
    {
        ThreadLists* lists = nullptr;
        int count = 1;
    };
    // Changes of one writer, applied to the shared counts afterwards.
    struct WriteTally
    {
        std::array<std::int64_t, 16> materialDelta{};
        std::uint64_t overwritten = 0;
    };
    using PairCache = std::unordered_map<std::int32_t, std::int32_t>;

    SampleTarget allThreads() { return {m_lists.data(), m_numberOfThreads}; }
    bool addObject(const BaseTAD* object, unsigned char material, std::int32_t label, std::vector<VoxelCoord>* kept);
    bool dispatch(const BaseTAD* object, VoxelizeMode mode, bool& supported, SampleTarget target);
    bool voxelizeCompact(const SphereBaseTAD* object, VoxelizeMode mode, SampleTarget target);
    bool voxelizeFiber(const FiberBaseTAD* object, VoxelizeMode mode, SampleTarget target);
    bool voxelizeList(const ListBaseTAD* object, VoxelizeMode mode, SampleTarget target);
    // The mode's action for a voxel whose centre lies inside; false when the
    // overlap check rejects it.
    bool apply(VoxelizeMode mode, ThreadLists& lists, int x, int y, int z) const;
    // Whether checkVoxel reads vg, which the objects being written change.
    bool checkReadsGrid() const;
    bool wrapAxis(int axis, std::int64_t& index) const;
    std::int32_t pairLabelFor(std::int32_t newLabel, std::int32_t oldLabel);
    // Writes one object's voxels [begin, end) by the overlap mode and
    // handling. The pair cache serves one object and one writer only.
    void writeVoxels(const VoxelCoord* begin, const VoxelCoord* end, unsigned char material, std::int32_t label,
                     WriteTally& tally, PairCache& pairFor);
    void applyTally(const WriteTally& tally);
    void writeMaterial(int x, int y, int z, unsigned char value);
    void addBatch(const std::vector<VoxelizeItem>& items, std::size_t first, std::size_t count,
                  std::vector<BatchSlot>& batch, std::vector<bool>& results);

    VG* m_vg = nullptr;
    VG32* m_vg32 = nullptr;
    const Domain* m_domain = nullptr;
    int m_numberOfThreads = 1;
    int m_overlapCheck = 0;
    double m_isolationDistance = 0.0;
    const VG* m_checkMask = nullptr;
    // The bound of the running countOverlap; -1 for none.
    std::int64_t m_overlapLimit = -1;
    int m_overlapMode = 0;
    unsigned m_givenMaterial = 2;
    int m_overlapHandling = 0;
    std::int32_t m_overlapLabel = 2;
    std::vector<LabelPair> m_labelPairs;
    std::int32_t m_lastPairLabel = -1;
    VoxelStacks m_sliceStatistics;
    std::array<std::int64_t, 16> m_materialCounts{};
    std::uint64_t m_overwrittenLabels = 0;
    std::vector<ThreadLists> m_lists;
    std::vector<VoxelCoord> m_neighbourOffsets;
    // Kept between addStackToVG calls so that no object allocates them; the
    // marks are all 0 outside a call.
    std::array<std::vector<char>, 3> m_sliceMarks;
    std::array<std::vector<std::uint16_t>, 3> m_touchedSlices;

    // Geometry copied from the domain at construction.
    std::array<std::int64_t, 3> m_n{};
    std::array<double, 3> m_origin{};
    std::array<bool, 3> m_periodic{};
    double m_h = 1.0;
    std::int64_t m_total = 0;
};

}  // namespace tessaro
