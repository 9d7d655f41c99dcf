#include "core/TSUtilityLib/TimerScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/Voxelizer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <exception>
#include <unordered_map>

namespace tessaro {

namespace {

constexpr unsigned char maxMaterial = 15;

}  // namespace

bool Voxelizer::addToVG(const BaseTAD* object, unsigned char material, std::int32_t label)
{
    return addObject(object, material, label, nullptr);
}

bool Voxelizer::addToVG(const BaseTAD* object, unsigned char material, std::int32_t label,
                        std::vector<VoxelCoord>& kept)
{
    kept.clear();
    return addObject(object, material, label, &kept);
}

bool Voxelizer::addObject(const BaseTAD* object, unsigned char material, std::int32_t label,
                          std::vector<VoxelCoord>* kept)
{
    const TimerScope timer("Voxelizer::addToVG");
    if (material == 0 && m_overlapMode == 3)
        return true;
    // The 4-bit grid cannot hold more; a larger ID would be truncated into
    // another material.
    if (material > maxMaterial || (m_overlapMode == 3 && m_givenMaterial > maxMaterial))
        return false;
    m_overwrittenLabels = 0;
    if (!addToStack(object))
        return false;
    const bool written = addStackToVG(material, label);
    if (countStatistics && stackSize() > 0)
        m_sliceStatistics.changeObjectCount(1);
    // A copy of exactly the list's size: the stack keeps its capacity for
    // the next object, and the kept list wastes no memory.
    if (kept != nullptr && written)
        kept->assign(m_lists[0].stack.begin(), m_lists[0].stack.end());
    clearStacks();
    return written;
}

bool Voxelizer::addVoxelsToVG(std::vector<VoxelCoord>& voxels, unsigned char material, std::int32_t label)
{
    const TimerScope timer("Voxelizer::addVoxelsToVG");
    if (material == 0 && m_overlapMode == 3)
        return true;
    if (material > maxMaterial || (m_overlapMode == 3 && m_givenMaterial > maxMaterial))
        return false;
    m_overwrittenLabels = 0;
    clearStacks();
    // Lent to the first thread's stack, which addStackToVG writes.
    std::swap(m_lists[0].stack, voxels);
    const bool written = addStackToVG(material, label);
    if (countStatistics && stackSize() > 0)
        m_sliceStatistics.changeObjectCount(1);
    std::swap(m_lists[0].stack, voxels);
    return written;
}

void Voxelizer::writeMaterial(int x, int y, int z, unsigned char value)
{
    const unsigned char old = m_vg->get(x, y, z);
    m_vg->set(x, y, z, value);
    --m_materialCounts[old];
    ++m_materialCounts[value];
}

std::int32_t Voxelizer::pairLabelFor(std::int32_t b, std::int32_t c)
{
    if (c == 0 || c == b)
        return b;
    for (const LabelPair& entry : m_labelPairs) {
        if ((c == entry.pairLabel && (b == entry.first || b == entry.second)) ||
            (b == entry.first && c == entry.second) || (c == entry.first && b == entry.second))
            return entry.pairLabel;
    }
    --m_lastPairLabel;
    m_labelPairs.push_back({b, c, m_lastPairLabel});
    return m_lastPairLabel;
}

namespace {

// The 4-bit grid alone, with the overlap mode fixed for the whole loop.
template <int Mode>
void writeMaterialsOnly(VG& vg, const VoxelCoord* begin, const VoxelCoord* end, unsigned char a, unsigned given,
                        std::array<std::int64_t, 16>& delta)
{
    for (const VoxelCoord* v = begin; v != end; ++v) {
        const unsigned char old = vg.get(v->x, v->y, v->z);
        unsigned char now;
        if constexpr (Mode == 1)
            now = a;
        else if constexpr (Mode == 2)
            now = old != 0 ? old : a;
        else if constexpr (Mode == 3)
            now = old != 0 ? static_cast<unsigned char>(given) : a;
        else if constexpr (Mode == 4)
            now = old < maxMaterial ? static_cast<unsigned char>(old + 1) : maxMaterial;
        else
            now = static_cast<unsigned char>(a | old);
        vg.set(v->x, v->y, v->z, now);
        --delta[old];
        ++delta[now];
    }
}

}  // namespace

void Voxelizer::writeVoxels(const VoxelCoord* begin, const VoxelCoord* end, unsigned char a, std::int32_t b,
                            WriteTally& tally, PairCache& pairFor)
{
    if (m_vg != nullptr && m_vg32 == nullptr) {
        // The common case of generation: no label grid, and no branch on the
        // mode per voxel.
        auto& delta = tally.materialDelta;
        switch (m_overlapMode) {
        case 1: writeMaterialsOnly<1>(*m_vg, begin, end, a, m_givenMaterial, delta); break;
        case 2: writeMaterialsOnly<2>(*m_vg, begin, end, a, m_givenMaterial, delta); break;
        case 3: writeMaterialsOnly<3>(*m_vg, begin, end, a, m_givenMaterial, delta); break;
        case 4: writeMaterialsOnly<4>(*m_vg, begin, end, a, m_givenMaterial, delta); break;
        default: writeMaterialsOnly<0>(*m_vg, begin, end, a, m_givenMaterial, delta); break;
        }
        return;
    }
    for (const VoxelCoord* v = begin; v != end; ++v) {
        const int x = v->x;
        const int y = v->y;
        const int z = v->z;
        if (m_vg != nullptr) {
            const unsigned char old = m_vg->get(x, y, z);
            unsigned char now;
            switch (m_overlapMode) {
            case 1:
                now = a;
                break;
            case 2:
                now = old != 0 ? old : a;
                break;
            case 3:
                now = old != 0 ? static_cast<unsigned char>(m_givenMaterial) : a;
                break;
            case 4:
                // The count saturates at the largest ID the grid holds.
                now = old < maxMaterial ? static_cast<unsigned char>(old + 1) : maxMaterial;
                break;
            default:
                now = static_cast<unsigned char>(a | old);
                break;
            }
            m_vg->set(x, y, z, now);
            --tally.materialDelta[old];
            ++tally.materialDelta[now];
        }
        if (m_vg32 != nullptr) {
            const auto c = static_cast<std::int32_t>(m_vg32->get(x, y, z));
            std::int32_t now;
            switch (m_overlapHandling) {
            case 1:
                now = c != 0 ? c : b;
                break;
            case 2:
                now = c != 0 ? m_overlapLabel : b;
                break;
            case 3: {
                // Within one write the new label is fixed, so the pair label
                // depends only on the old label; the table search runs once
                // per distinct old label.
                const auto found = pairFor.find(c);
                if (found != pairFor.end()) {
                    now = found->second;
                } else {
                    now = pairLabelFor(b, c);
                    pairFor.emplace(c, now);
                }
                break;
            }
            default:
                now = b;
                if (c != 0)
                    ++tally.overwritten;
                break;
            }
            m_vg32->set(x, y, z, static_cast<unsigned int>(now));
            if (c == 0 && m_vg == nullptr && now != 0)
                --tally.materialDelta[0];
        }
    }
}

void Voxelizer::applyTally(const WriteTally& tally)
{
    for (int m = 0; m < 16; ++m)
        m_materialCounts[m] += tally.materialDelta[m];
    m_overwrittenLabels += tally.overwritten;
}

bool Voxelizer::addStackToVG(unsigned char a, std::int32_t b)
{
    const TimerScope timer("Voxelizer::addStackToVG");
    WriteTally tally;
    PairCache pairFor;
    // The slices an object touches are few next to the grid's: they are
    // listed, and the marks cleared again, instead of scanning every slice.
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis) {
            m_sliceMarks[axis].resize(static_cast<std::size_t>(m_n[axis]), 0);
            m_touchedSlices[axis].clear();
        }
    }
    for (const auto& lists : m_lists) {
        const auto& stack = lists.stack;
        if (countStatistics) {
            for (const VoxelCoord& v : stack) {
                const std::uint16_t index[3] = {static_cast<std::uint16_t>(v.x), static_cast<std::uint16_t>(v.y),
                                                static_cast<std::uint16_t>(v.z)};
                for (int axis = 0; axis < 3; ++axis) {
                    char& mark = m_sliceMarks[axis][index[axis]];
                    if (!mark) {
                        mark = 1;
                        m_touchedSlices[axis].push_back(index[axis]);
                    }
                }
            }
        }
        writeVoxels(stack.data(), stack.data() + stack.size(), a, b, tally, pairFor);
    }
    applyTally(tally);
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const std::uint16_t i : m_touchedSlices[axis]) {
                m_sliceMarks[axis][i] = 0;
                m_sliceStatistics.changeSliceCount(axis, i, 1);
            }
        }
    }
    return true;
}

// --- batches ---

namespace {

// Objects sampled before their voxels are written: enough to keep every
// thread busy and the slabs evenly loaded, few enough to bound the memory
// the stacks of one batch hold.
constexpr std::size_t batchObjects = 2048;
// Slabs per writing thread, taken dynamically, so that slabs holding more
// voxels than others do not leave threads idle.
constexpr std::int64_t slabsPerThread = 4;

// Runs body(i, thread) for i in [0, count) on the given number of threads,
// handing out indices in small chunks. An exception stops the remaining
// indices through the shared flag and is rethrown on the calling thread.
template <class Body>
void parallelDynamic(int threads, std::int64_t count, Body body)
{
    if (threads <= 1) {
        for (std::int64_t i = 0; i < count; ++i)
            body(i, 0);
        return;
    }
    std::atomic<bool> stop{false};
    std::exception_ptr error;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (std::int64_t i = 0; i < count; ++i) {
        if (stop.load(std::memory_order_relaxed))
            continue;
        try {
            body(i, omp_get_thread_num());
        } catch (...) {
#pragma omp critical(tessaro_voxelizer_batch_error)
            {
                if (!error)
                    error = std::current_exception();
            }
            stop.store(true);
        }
    }
    if (error)
        std::rethrow_exception(error);
}

}  // namespace

// One object of a batch between its sampling and its writing.
struct Voxelizer::BatchSlot
{
    enum class State
    {
        Skipped,  // true at once, nothing sampled (material 0 under mode 3)
        Refused,  // false at once (material out of range)
        Failed,  // false after sampling
        Sampled
    };
    State state = State::Skipped;
    // Sorted and free of duplicates.
    std::vector<VoxelCoord> stack;
    // The item's known voxels, used in place of stack.
    const std::vector<VoxelCoord>* known = nullptr;
    const std::vector<VoxelCoord>& voxels() const { return known != nullptr ? *known : stack; }
    // The slices of each axis the object touches.
    std::vector<std::uint16_t> slices[3];
    std::uint64_t overwritten = 0;
};

std::vector<bool> Voxelizer::addObjectsToVG(const std::vector<VoxelizeItem>& items)
{
    const TimerScope timer("Voxelizer::addObjectsToVG");
    std::vector<bool> results(items.size(), false);
    if (checkReadsGrid()) {
        for (std::size_t i = 0; i < items.size(); ++i)
            results[i] = addToVG(items[i].object, items[i].material, items[i].label);
        return results;
    }
    std::vector<BatchSlot> batch(std::min(items.size(), batchObjects));
    for (std::size_t first = 0; first < items.size(); first += batchObjects)
        addBatch(items, first, std::min(batchObjects, items.size() - first), batch, results);
    return results;
}

void Voxelizer::addBatch(const std::vector<VoxelizeItem>& items, std::size_t first, std::size_t count,
                         std::vector<BatchSlot>& batch, std::vector<bool>& results)
{
    const int threads = m_numberOfThreads;
    const bool statistics = countStatistics;

    // A check must see every voxel of the object against the grid or mask.
    const bool useKnown = m_vg == nullptr || m_overlapCheck < 1 || m_overlapCheck > 3;
    std::vector<ThreadLists> lists(static_cast<std::size_t>(threads));
    std::vector<std::vector<char>> marks(static_cast<std::size_t>(threads));
    const auto sample = [&](std::int64_t k, int thread, SampleTarget target) {
        const VoxelizeItem& item = items[first + static_cast<std::size_t>(k)];
        BatchSlot& slot = batch[static_cast<std::size_t>(k)];
        slot.stack.clear();
        slot.known = nullptr;
        for (auto& s : slot.slices)
            s.clear();
        slot.overwritten = 0;
        if (item.material == 0 && m_overlapMode == 3) {
            slot.state = BatchSlot::State::Skipped;
            return;
        }
        if (item.material > maxMaterial || (m_overlapMode == 3 && m_givenMaterial > maxMaterial)) {
            slot.state = BatchSlot::State::Refused;
            return;
        }
        if (item.voxels != nullptr && useKnown) {
            // Strictly increasing: sorted and free of duplicates.
            assert(std::adjacent_find(item.voxels->begin(), item.voxels->end(), [](const VoxelCoord& a,
                                      const VoxelCoord& b) { return !(a < b); }) == item.voxels->end());
            slot.known = item.voxels;
        } else {
            for (int t = 0; t < target.count; ++t) {
                target.lists[t].stack.clear();
                target.lists[t].signedStack.clear();
            }
            bool supported = false;
            const bool ok = dispatch(item.object, VoxelizeMode::Stack, supported, target);
            if (!supported || !ok) {
                slot.state = BatchSlot::State::Failed;
                return;
            }
            auto& stack = target.lists[0].stack;
            for (int t = 1; t < target.count; ++t) {
                stack.insert(stack.end(), target.lists[t].stack.begin(), target.lists[t].stack.end());
                target.lists[t].stack.clear();
            }
            sortStack(stack);
            stack.erase(std::unique(stack.begin(), stack.end()), stack.end());
            // The slot's old list becomes the thread's, so no copy is made.
            std::swap(slot.stack, stack);
        }
        slot.state = BatchSlot::State::Sampled;
        const std::vector<VoxelCoord>& voxels = slot.voxels();
        if (statistics && !voxels.empty()) {
            // Sorted by x, so the x-slices come in runs; y and z are marked.
            for (const VoxelCoord& v : voxels) {
                const auto x = static_cast<std::uint16_t>(v.x);
                if (slot.slices[0].empty() || slot.slices[0].back() != x)
                    slot.slices[0].push_back(x);
            }
            auto& mark = marks[static_cast<std::size_t>(thread)];
            // Marks are cleared after use, so they are set up only once.
            mark.resize(static_cast<std::size_t>(std::max(m_n[1], m_n[2])), 0);
            for (int axis = 1; axis < 3; ++axis) {
                for (const VoxelCoord& v : voxels) {
                    const auto i = static_cast<std::uint16_t>(axis == 1 ? v.y : v.z);
                    if (!mark[i]) {
                        mark[i] = 1;
                        slot.slices[axis].push_back(i);
                    }
                }
                for (const std::uint16_t i : slot.slices[axis])
                    mark[i] = 0;
            }
        }
    };
    // Many objects: one per thread at a time, each into the thread's own
    // lists. Fewer objects than threads: each object on all threads.
    if (count >= static_cast<std::size_t>(threads)) {
        parallelDynamic(threads, static_cast<std::int64_t>(count), [&](std::int64_t k, int thread) {
            sample(k, thread, {&lists[static_cast<std::size_t>(thread)], 1});
        });
    } else {
        for (std::size_t k = 0; k < count; ++k)
            sample(static_cast<std::int64_t>(k), 0, {lists.data(), threads});
    }

    // Writing. New pair labels are numbered in the order the serial write
    // meets the old labels, so that handling has a single writer.
    const bool pairs = m_vg32 != nullptr && m_overlapHandling == 3;
    const int writers = pairs ? 1 : threads;
    const std::int64_t nx = m_n[0];
    const std::int64_t halves = (nx + 1) / 2;
    const std::int64_t slabs = writers == 1 ? 1 : std::clamp<std::int64_t>(writers * slabsPerThread, 1, halves);
    std::vector<WriteTally> tallies(static_cast<std::size_t>(writers));
    // The counts follow what was written even when a writer failed.
    const auto applyTallies = [&]() {
        for (WriteTally& tally : tallies) {
            tally.overwritten = 0;
            applyTally(tally);
        }
    };
    try {
        parallelDynamic(writers, slabs, [&](std::int64_t s, int thread) {
            // Even boundaries: the two voxels of a byte share a row, x = 2i and
            // 2i + 1, and so a slab.
            const std::int64_t lo = std::min(nx, 2 * (s * halves / slabs));
            const std::int64_t hi = std::min(nx, 2 * ((s + 1) * halves / slabs));
            WriteTally& tally = tallies[static_cast<std::size_t>(thread)];
            PairCache pairFor;
            for (std::size_t k = 0; k < count; ++k) {
                BatchSlot& slot = batch[k];
                const std::vector<VoxelCoord>& voxels = slot.voxels();
                if (slot.state != BatchSlot::State::Sampled || voxels.empty())
                    continue;
                const VoxelCoord* begin = voxels.data();
                const VoxelCoord* end = begin + voxels.size();
                const auto ux = [](const VoxelCoord& v) {
                    return static_cast<std::int64_t>(static_cast<std::uint16_t>(v.x));
                };
                if (ux(*begin) >= hi || ux(*(end - 1)) < lo)
                    continue;
                const VoxelCoord* from =
                    std::partition_point(begin, end, [&](const VoxelCoord& v) { return ux(v) < lo; });
                const VoxelCoord* to = std::partition_point(from, end, [&](const VoxelCoord& v) { return ux(v) < hi; });
                const std::uint64_t before = tally.overwritten;
                pairFor.clear();
                const VoxelizeItem& item = items[first + k];
                writeVoxels(from, to, item.material, item.label, tally, pairFor);
                if (tally.overwritten != before) {
                    std::atomic_ref<std::uint64_t> total(slot.overwritten);
                    total.fetch_add(tally.overwritten - before, std::memory_order_relaxed);
                }
            }
        });
    } catch (...) {
        applyTallies();
        throw;
    }
    applyTallies();

    // What addToVG leaves behind, object after object.
    for (std::size_t k = 0; k < count; ++k) {
        const BatchSlot& slot = batch[k];
        switch (slot.state) {
        case BatchSlot::State::Skipped:
            results[first + k] = true;
            break;
        case BatchSlot::State::Refused:
            break;
        case BatchSlot::State::Failed:
            m_overwrittenLabels = 0;
            break;
        case BatchSlot::State::Sampled:
            results[first + k] = true;
            m_overwrittenLabels = slot.overwritten;
            if (statistics && !slot.voxels().empty()) {
                m_sliceStatistics.changeObjectCount(1);
                for (int axis = 0; axis < 3; ++axis) {
                    for (const std::uint16_t i : slot.slices[axis])
                        m_sliceStatistics.changeSliceCount(axis, i, 1);
                }
            }
            break;
        }
    }
}

void Voxelizer::sampleObjects(const std::vector<const BaseTAD*>& objects, std::vector<std::vector<VoxelCoord>>& lists,
                              std::vector<char>& ok, std::vector<std::exception_ptr>& errors)
{
    const TimerScope timer("Voxelizer::sampleObjects");
    assert(m_vg == nullptr || m_overlapCheck < 1 || m_overlapCheck > 3);
    const auto count = static_cast<std::int64_t>(objects.size());
    lists.resize(objects.size());
    ok.assign(objects.size(), 0);
    errors.assign(objects.size(), nullptr);
    std::vector<ThreadLists> scratch(static_cast<std::size_t>(m_numberOfThreads));
    parallelDynamic(m_numberOfThreads, count, [&](std::int64_t k, int thread) {
        const auto i = static_cast<std::size_t>(k);
        ThreadLists& own = scratch[static_cast<std::size_t>(thread)];
        own.stack.clear();
        lists[i].clear();
        try {
            bool supported = false;
            if (!dispatch(objects[i], VoxelizeMode::Stack, supported, {&own, 1}) || !supported)
                return;
            sortStack(own.stack);
            own.stack.erase(std::unique(own.stack.begin(), own.stack.end()), own.stack.end());
            // Exactly the list's size; the scratch keeps its capacity.
            lists[i].assign(own.stack.begin(), own.stack.end());
            ok[i] = 1;
        } catch (...) {
            errors[i] = std::current_exception();
        }
    });
}

void Voxelizer::sampleSignedObjects(const std::vector<const BaseTAD*>& objects,
                                    std::vector<std::vector<VoxelCoord>>& lists, std::vector<char>& ok,
                                    std::vector<std::exception_ptr>& errors)
{
    const TimerScope timer("Voxelizer::sampleSignedObjects");
    const auto count = static_cast<std::int64_t>(objects.size());
    lists.resize(objects.size());
    ok.assign(objects.size(), 0);
    errors.assign(objects.size(), nullptr);
    std::vector<ThreadLists> scratch(static_cast<std::size_t>(m_numberOfThreads));
    parallelDynamic(m_numberOfThreads, count, [&](std::int64_t k, int thread) {
        const auto i = static_cast<std::size_t>(k);
        ThreadLists& own = scratch[static_cast<std::size_t>(thread)];
        own.signedStack.clear();
        lists[i].clear();
        try {
            bool supported = false;
            if (!dispatch(objects[i], VoxelizeMode::SignedStack, supported, {&own, 1}) || !supported)
                return;
            lists[i].assign(own.signedStack.begin(), own.signedStack.end());
            ok[i] = 1;
        } catch (...) {
            errors[i] = std::current_exception();
        }
    });
}

VoxelStacks Voxelizer::getStacks() const
{
    VoxelStacks copy;
    copy.copyFrom(m_sliceStatistics);
    return copy;
}

std::int64_t Voxelizer::materialCount(int id) const
{
    return id >= 0 && id < 16 ? m_materialCounts[id] : 0;
}

double Voxelizer::materialFraction(int id) const
{
    return m_total > 0 ? static_cast<double>(materialCount(id)) / static_cast<double>(m_total) : 0.0;
}

double Voxelizer::solidVolumeFraction() const
{
    return m_total > 0 ? 1.0 - static_cast<double>(m_materialCounts[0]) / static_cast<double>(m_total) : 0.0;
}

std::int64_t Voxelizer::solidVoxelCount() const
{
    return m_total - m_materialCounts[0];
}

double Voxelizer::bitMaterialFraction(int k) const
{
    if (k < 0 || k > 3 || m_total <= 0)
        return 0.0;
    double sum = 0.0;
    for (unsigned m = 1; m < 16; ++m) {
        if (m & (1u << k))
            sum += static_cast<double>(m_materialCounts[m]) / std::popcount(m);
    }
    return sum / static_cast<double>(m_total);
}

double Voxelizer::bitMaterialSolidFraction() const
{
    if (m_total <= 0)
        return 0.0;
    // Each ID 1..7 shares its voxels among its base materials 1, 2 and 4, so
    // the three fractions together count every such voxel once.
    double sum = 0.0;
    for (int m = 1; m <= 7; ++m)
        sum += static_cast<double>(m_materialCounts[m]);
    return sum / static_cast<double>(m_total);
}

}  // namespace tessaro
