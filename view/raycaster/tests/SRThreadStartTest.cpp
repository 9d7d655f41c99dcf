// Builds and frames when worker threads cannot be started: every tree and
// table is still complete, byte for byte the one-thread result, and a frame
// is still the one-thread picture; a grid whose axis block cannot be
// allocated is not made at all. The executable links with
// --wrap=pthread_create and --wrap=calloc, so that the ray caster's thread
// starts and allocations can be made to fail here.
#include "view/raycaster/SRBit.h"
#include "view/raycaster/SRRectGrid.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/raycaster/SRRenderer.h"
#include "view/raycaster/SRScl.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// 0: every start goes through; n: every n-th start from the first fails.
std::atomic<int> gFailEvery{0};
// Counts starts only while failures are armed, because the test in __wrap_pthread_create
// short-circuits when gFailEvery is 0.
std::atomic<int> gStarts{0};
std::atomic<int> gRefused{0};

}  // namespace

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* arg);

// The linker option sends calls of pthread_create here, while __real_pthread_create still names
// the library's function. The counters are atomic because starts may come from several threads at
// once.
extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    const int every = gFailEvery.load();
    // fetch_add returns the count before the addition, so the first armed start is always refused.
    // With every = 2, starts 0, 2 and 4 fail and 1, 3 and 5 go through; with every = 1 none goes
    // through.
    if (every > 0 && gStarts.fetch_add(1) % every == 0) {
        gRefused.fetch_add(1);
        // pthread_create reports failure through its return value, not errno; EAGAIN is what a
        // system short of thread resources gives.
        return EAGAIN;
    }
    return __real_pthread_create(thread, attr, start, arg);
}

// calloc (count, size) of these two fails once while armed.
std::atomic<std::size_t> gRefusedCallocCount{0};
std::atomic<std::size_t> gRefusedCallocSize{0};

extern "C" void* __real_calloc(std::size_t count, std::size_t size);

extern "C" void* __wrap_calloc(std::size_t count, std::size_t size)
{
    // A count of 0 means unarmed, so a calloc of zero elements can never match by accident.
    if (count != 0 && gRefusedCallocCount.load() == count && gRefusedCallocSize.load() == size) {
        // Disarming before the return limits the failure to one request and leaves a trace: a
        // count back at 0 tells the test that the refusal took place.
        gRefusedCallocCount = 0;
        return nullptr;
    }
    return __real_calloc(count, size);
}

namespace tessaro {
namespace {

// Thread starts fail while one of these lives.
class RefusedStarts
{
public:
    // Arms last, after both counters are zero, so that the first start seen is number 0 and is
    // refused. The state is global: a second object alive at the same time would restart the
    // counts, and its end would disarm the first.
    explicit RefusedStarts(int every)
    {
        gStarts = 0;
        gRefused = 0;
        gFailEvery = every;
    }
    // Runs on an early return from a failed ASSERT as well, so a failed test does not pass its
    // refusals on to the next one.
    ~RefusedStarts() { gFailEvery = 0; }
    RefusedStarts(const RefusedStarts&) = delete;
    RefusedStarts& operator=(const RefusedStarts&) = delete;
    int refused() const { return gRefused.load(); }
};

// All refused, and every other one (the others then run beside the caller).
constexpr int kFailures[] = {1, 2};

// The same n, mask and seed give the same values on each call. About a third are noise; the rest
// follow runs of eleven, 0 for indices 0 to 10, mask for 11 to 21, then 0 again.
std::vector<std::uint32_t> randomValues(std::size_t n, std::uint32_t mask, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> v(n);
    // Runs of one value among noise, so that trees hold uniform and mixed nodes.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = rng() % 3 == 0 ? (rng() & mask) : (i / 11 % 2 ? mask : 0u);
    return v;
}

// Puts value i at bit i * bits, lowest bits first: with 4 bits, value 9 starts at bit 36, which is
// word 1, shift 4. The bit width must divide 32, or a value would straddle two words, and no value
// may be wider than it, or it would spill into its neighbour.
std::vector<std::uint32_t> pack(const std::vector<std::uint32_t>& values, int bits)
{
    // Rounds up to whole words and adds a zero word: 5049 one-bit values need 158 words and get
    // 159.
    std::vector<std::uint32_t> words((values.size() * std::size_t(bits) + 31) / 32 + 1, 0u);
    for (std::size_t i = 0; i < values.size(); ++i)
        words[i * bits / 32] |= values[i] << (i * bits % 32);
    return words;
}

// Reads the tree through its accessors and folds the mixed flag into bit 31, so that one vector
// comparison covers values and flags together.
std::vector<std::uint32_t> bitTree(const SRBit& k)
{
    std::vector<std::uint32_t> entries;
    for (std::uint64_t n = 0; n < k.voxelCount; ++n)
        entries.push_back(k.nodeValue(n) | (std::uint32_t(k.nodeIsMixed(n)) << 31));
    return entries;
}

TEST(SRThreadStartTest, OccupancyTreeIsCompleteWhenThreadsCannotStart)
{
    for (const int bits : {1, 4, 16}) {
        // Each size is a power of two plus one, so halving gives unequal parts.
        const int n[3] = {33, 17, 9};
        const std::vector<std::uint32_t> words = pack(randomValues(33 * 17 * 9, (1u << bits) - 1u, 5u), bits);
        // The reference is finished before any RefusedStarts exists, so refusals cannot touch it.
        SRBit one;
        one.threadCount = 1;
        ASSERT_TRUE(one.setVolume(n, words.data(), bits));
        const std::vector<std::uint32_t> expected = bitTree(one);
        for (const int every : kFailures) {
            SCOPED_TRACE(testing::Message() << bits << " bits, every " << every << " start refused");
            // Declared before the object under test and so destroyed after it: starts stay refused
            // for that object's whole life.
            RefusedStarts refusing(every);
            SRBit many;
            many.threadCount = 8;
            ASSERT_TRUE(many.setVolume(n, words.data(), bits));
            // Without a refused start the comparison would prove nothing, as the build might never
            // have asked for a thread.
            EXPECT_GT(refusing.refused(), 0);
            EXPECT_EQ(bitTree(many), expected);
        }
    }
}

TEST(SRThreadStartTest, GridConstructionEndsWithAFailedAxisAllocation)
{
    // The axis block of 1000 x 3 x 5 cells: 1011 pairs of floats.
    gRefusedCallocSize = sizeof(float);
    // An axis has one more grid line than cells: 1001 + 4 + 6 = 1011, times two floats. The count
    // is set after the size because the count is what arms the failure.
    gRefusedCallocCount = 2 * 1011;
    EXPECT_THROW(SRRectGrid(1000, 3, 5), std::bad_alloc);
    // Shows that the exception came with the intended allocation; a bad_alloc from elsewhere would
    // leave 2022 here.
    EXPECT_EQ(gRefusedCallocCount.load(), 0u);
    // Disarms even if the expectations above failed, so that the next construction is not hit.
    gRefusedCallocCount = 0;
    EXPECT_EQ(SRRectGrid(1000, 3, 5).dimX, 1000);
}

TEST(SRThreadStartTest, GridTreeAndTablesAreCompleteWhenThreadsCannotStart)
{
    const int nx = 16, ny = 13, nz = 11;
    std::vector<float> table;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 37 * 4; ++i)
        table.push_back(u(rng));
    for (const int layout : {1, 2}) {
        // Layout 1 has a value per cell, 16 * 13 * 11 = 2288; layout 2 has one per cell corner, 17
        // * 14 * 12 = 2856.
        const std::size_t count = layout == 1 ? std::size_t(nx) * ny * nz : std::size_t(nx + 1) * (ny + 1) * (nz + 1);
        const std::vector<std::uint32_t> words = pack(randomValues(count, 0xffffu, 7u), 16);
        SRRectGrid one(nx, ny, nz);
        ASSERT_TRUE(one.setValues(words.data(), 16, layout));
        one.colorTable = table.data();
        one.colorCount = 37;
        one.updatePreintegrationTable();
        one.updateRangeTables();
        // Sixteen bits per slot, rounded up to whole 32-bit words and turned into bytes: 5 slots
        // are 80 bits, 3 words, 12 bytes.
        const std::size_t treeBytes = (one.treeSlots() * 16 + 31) / 32 * 4;
        const std::size_t tableBytes = std::size_t(one.valueBins) * one.valueBins * one.lengthBins * 4 * sizeof(float);
        for (const int every : kFailures) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << ", every " << every << " start refused");
            RefusedStarts refusing(every);
            SRRectGrid many(nx, ny, nz);
            many.threadCount = 8;
            ASSERT_TRUE(many.setValues(words.data(), 16, layout));
            many.colorTable = table.data();
            many.colorCount = 37;
            many.updatePreintegrationTable();
            many.updateRangeTables();
            EXPECT_GT(refusing.refused(), 0);
            // Stops the test here on a missing tree, since memcmp must not be given a null
            // pointer.
            ASSERT_NE(many.minMaxTree, nullptr);
            EXPECT_EQ(std::memcmp(one.minMaxTree, many.minMaxTree, treeBytes), 0);
            ASSERT_NE(many.preintegrationTable, nullptr);
            EXPECT_EQ(std::memcmp(one.preintegrationTable, many.preintegrationTable, tableBytes), 0);
            EXPECT_EQ(std::memcmp(one.uniformRangeTable, many.uniformRangeTable,
                                  std::size_t(one.valueBins) * one.valueBins),
                      0);
        }
        one.colorTable = nullptr;
        one.colorCount = 0;
    }
}

TEST(SRThreadStartTest, ScalarTreesAreCompleteWhenThreadsCannotStart)
{
    const int nx = 19, ny = 12, nz = 10;
    const std::vector<std::uint32_t> words = pack(randomValues(std::size_t(nx) * ny * nz, 0xffu, 11u), 8);
    // One bit per cell, 18 * 11 * 9 = 1782 bits, so 56 words and a spare one.
    std::vector<std::uint32_t> mask((std::size_t(nx - 1) * (ny - 1) * (nz - 1) + 31) / 32 + 1);
    std::mt19937 rng(13);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = i % 3 ? 0xffffffffu : std::uint32_t(rng());
    SRScl one(nx, ny, nz);
    ASSERT_TRUE(one.setValues(8, words.data()));
    ASSERT_TRUE(one.setCellMask(mask.data()));
    const std::uint64_t entries = SRScl::volume(one.rootBox());
    for (const int every : kFailures) {
        SCOPED_TRACE(testing::Message() << "every " << every << " start refused");
        RefusedStarts refusing(every);
        SRScl many(nx, ny, nz);
        many.threadCount = 8;
        ASSERT_TRUE(many.setValues(8, words.data()));
        ASSERT_TRUE(many.setCellMask(mask.data()));
        EXPECT_GT(refusing.refused(), 0);
        // Mismatches are counted, so a broken tree gives one failure with a number instead of one
        // per entry.
        int wrongEntries = 0;
        for (std::uint64_t e = 0; e < entries; ++e)
            wrongEntries += one.treeEntry(e) != many.treeEntry(e);
        EXPECT_EQ(wrongEntries, 0);
        // Mask bits exist for the nodes of two cells and more.
        int nodes = 0;
        int wrongBits = 0;
        // Walks both trees from the root box down. A lambda cannot name itself, so it receives
        // itself as self.
        const auto visit = [&](const auto& self, std::uint64_t node, const CellBox& box) -> void {
            if (SRScl::volume(box) <= 1)
                return;
            ++nodes;
            wrongBits += one.maskMixedBit(node) != many.maskMixedBit(node);
            int split = 0;
            std::uint64_t lowerVolume = 0;
            const int axis = SRScl::splitAxis(box, split, lowerVolume);
            CellBox lower = box;
            CellBox upper = box;
            lower.hi[axis] = std::uint16_t(split);
            upper.lo[axis] = std::uint16_t(split);
            self(self, node + 1, lower);
            // Only boxes of two or more cells have a number, and a box of V cells holds V - 1 of
            // them. The lower half thus uses node + 1 to node + lowerVolume - 1, and the upper
            // half starts right after. Four cells split 2 and 2 give root 0, lower 1, upper 2.
            self(self, node + lowerVolume, upper);
        };
        visit(visit, 0, one.rootBox());
        // Guards against a walk that ends at once and so compares nothing.
        EXPECT_GT(nodes, 100);
        EXPECT_EQ(wrongBits, 0);
    }
}

// A perspective view of random node values: the frame of tile workers that
// could not all start is the one-thread frame.
TEST(SRThreadStartTest, FrameIsCompleteWhenWorkersCannotStart)
{
    const int n = 12;
    std::vector<std::uint16_t> nodes;
    std::uint32_t state = 7;
    for (int i = 0; i < (n + 1) * (n + 1) * (n + 1); ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same
        // everywhere. The upper half is used because the low bits of such a generator repeat after
        // short periods.
        state = state * 1664525u + 1013904223u;
        nodes.push_back(std::uint16_t(state >> 16));
    }
    std::vector<float> grey;
    for (int i = 0; i < 8; ++i)
        for (float c : {float(i) / 7.0f, float(i) / 7.0f, float(i) / 7.0f, 1.0f})
            grey.push_back(c);
    // Builds a new grid and renderer on each call, so two frames share only their input. The
    // buffers are copied out because the renderer is gone after the return.
    const auto draw = [&](int threads, bool packets) {
        SRRectilinearGrid grid(n, n, n);
        grid.setThreadCount(threads);
        EXPECT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
        // Roughly a quarter of the 16-bit values lie above this, so the surface crosses much of
        // the grid.
        grid.setIsovalue(50000.0f);
        grid.setColorData(nodes.data(), 16, 2);
        grid.setColorTable(grey.data(), 8);
        SRRenderer renderer;
        // glFrustum(-1, 1, -1, 1, 1, 100) looking down -z at the grid.
        const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
        const float modelView[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, -6.1f, -4.0f, -25.0f, 1};
        renderer.setProjectionMatrix(projection);
        renderer.setModelViewMatrix(modelView);
        renderer.setViewport(std::array<int, 4>{0, 0, 64, 48}.data());
        SRKernel* list[] = {&grid};
        renderer.setKernels(list, 1);
        renderer.setThreadCount(threads);
        renderer.setPackets(packets);
        EXPECT_TRUE(renderer.render());
        return std::make_pair(std::vector<unsigned char>(renderer.colorBuffer(), renderer.colorBuffer() + 4 * 64 * 48),
                              std::vector<float>(renderer.depthBuffer(), renderer.depthBuffer() + 64 * 48));
    };
    for (const bool packets : {false, true}) {
        const auto one = draw(1, packets);
        int covered = 0;
        for (std::size_t p = 0; p < one.second.size(); ++p)
            covered += one.first[4 * p + 3] == 255;
        // More than 307 of the 3072 pixels must be opaque, or two empty frames would count as
        // equal.
        ASSERT_GT(covered, 64 * 48 / 10);
        for (const int every : kFailures) {
            SCOPED_TRACE(testing::Message() << "packets " << packets << ", every " << every << " start refused");
            RefusedStarts refusing(every);
            const auto many = draw(6, packets);
            EXPECT_GT(refusing.refused(), 0);
            EXPECT_EQ(many.first, one.first);
            // Depths are compared exactly, without a tolerance, so they may not depend on which
            // thread draws a tile.
            EXPECT_EQ(many.second, one.second);
        }
    }
}

}  // namespace
}  // namespace tessaro
