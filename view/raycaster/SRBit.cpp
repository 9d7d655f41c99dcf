#include "view/raycaster/SRBit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <pthread.h>

namespace tessaro {

namespace {

// Argument of a build thread; it lives in the parent's call until the join.
struct OccupancyTreeTask
{
    std::uint64_t nodeIndex;
    SRBit* kernel;
    const std::uint16_t* box;
    std::int32_t threads;
    std::uint32_t result;
};

constexpr std::uint32_t kMixedBit = 0x80000000u;

// The parts of a threaded build: subtrees at one depth of the top levels,
// lower child first, taken by the threads in turn.
constexpr int kPartsPerThread = 16;
constexpr int kMaxPartDepth = 10;
constexpr int kMaxParts = 1 << kMaxPartDepth;

struct OccupancyTreeParts
{
    SRBit* kernel = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    OccupancyTreeTask tasks[kMaxParts];
    std::uint16_t boxes[kMaxParts][6];
};

// The split of a box: the longest axis (x before y before z on ties), its
// middle and the voxel count of the lower child.
struct BoxSplit
{
    int axis;
    std::uint16_t mid;
    std::uint64_t lowerCount;
};

[[gnu::always_inline]] inline BoxSplit splitOf(const std::uint16_t lo[3], const std::uint16_t hi[3])
{
    const std::uint64_t ext[3] = {std::uint64_t(hi[0] - lo[0]), std::uint64_t(hi[1] - lo[1]),
                                  std::uint64_t(hi[2] - lo[2])};
    int a = 0;
    if (ext[1] > ext[a])
        a = 1;
    if (ext[2] > ext[a])
        a = 2;
    const auto mid = std::uint16_t((unsigned(lo[a]) + unsigned(hi[a])) >> 1);
    const std::uint64_t others = ext[(a + 1) % 3] * ext[(a + 2) % 3];
    return {a, mid, std::uint64_t(mid - lo[a]) * others};
}

// Entry writes of one subtree's build. Only the words holding the subtree's
// first and last entries can hold another thread's entries; the words
// between belong to the one call and take plain writes (a locked write per
// entry costs more than the rest of the build).
struct NodeWriter
{
    std::uint32_t* values;
    std::uint32_t* mixedBits;
    std::uint32_t mask;
    std::uint32_t bitShift;
    std::uint32_t valueShift;
    std::uint64_t firstValueWord, lastValueWord, firstMixedWord, lastMixedWord;

    bool shared(std::uint64_t m) const
    {
        const std::uint64_t vw = m >> valueShift;
        const std::uint64_t mw = m >> 5;
        return vw == firstValueWord || vw == lastValueWord || mw == firstMixedWord || mw == lastMixedWord;
    }

    void plain(std::uint64_t m, std::uint32_t summary) const
    {
        const std::uint64_t vw = m >> valueShift;
        const std::uint32_t off = (std::uint32_t(m) << bitShift) & 31u;
        values[vw] = (values[vw] & ~(mask << off)) | ((summary & mask) << off);
        const std::uint32_t bit = 1u << (m & 31u);
        std::uint32_t& w = mixedBits[m >> 5];
        w = (summary & kMixedBit) ? (w | bit) : (w & ~bit);
    }

    // Consecutive entries m .. m + count - 1 (a bottom box, count < 64),
    // streamed through an accumulator a word at a time rather than one
    // read-modify-write per entry.
    void plainRun(std::uint64_t m, const std::uint32_t* entries, int count) const
    {
        const std::uint32_t bits = 1u << bitShift;
        std::uint32_t* w = values + (m >> valueShift);
        std::uint32_t fill = (std::uint32_t(m) << bitShift) & 31u;
        std::uint64_t acc = *w & ((std::uint64_t(1) << fill) - 1u);
        std::uint64_t mixed = 0;
        for (int k = 0; k < count; ++k) {
            acc |= std::uint64_t(entries[k] & mask) << fill;
            mixed |= std::uint64_t(entries[k] >> 31) << k;
            fill += bits;
            if (fill >= 32) {
                *w++ = std::uint32_t(acc);
                acc >>= 32;
                fill -= 32;
            }
        }
        if (fill > 0)
            *w = (*w & ~std::uint32_t((std::uint64_t(1) << fill) - 1u)) | std::uint32_t(acc);
        // The mixed bits, at most 63, over at most three words.
        std::uint32_t* mw = mixedBits + (m >> 5);
        const std::uint32_t off = std::uint32_t(m) & 31u;
        const std::uint64_t ones = (std::uint64_t(1) << count) - 1u;
        const std::uint64_t lowClear = ones << off;
        const std::uint64_t lowSet = mixed << off;
        mw[0] = (mw[0] & ~std::uint32_t(lowClear)) | std::uint32_t(lowSet);
        if (off + std::uint32_t(count) > 32)
            mw[1] = (mw[1] & ~std::uint32_t(lowClear >> 32)) | std::uint32_t(lowSet >> 32);
        if (off + std::uint32_t(count) > 64) {
            const std::uint32_t high = 64 - off;
            mw[2] = (mw[2] & ~std::uint32_t(ones >> high)) | std::uint32_t(mixed >> high);
        }
    }
};

// The bottom of a subtree, a box of at most 2^Depth voxels whose values are
// gathered in vals (x fastest, row length ex, slice size exy): the same
// split and numbering as the walk, unrolled by the compiler.
inline std::uint32_t joinSummaries(std::uint32_t left, std::uint32_t right)
{
    const bool mixed = left != right || (left & kMixedBit);
    return left | right | (mixed ? kMixedBit : 0u);
}

// A bottom box of 4 x 4 x 4 voxels, the usual one of volumes of even
// extents: its splits are known here, so the 63 entries come from the
// gathered values (x fastest) in straight-line code, at offsets from the
// box's own node.
template <int LX, int LY, int LZ, int HX, int HY, int HZ>
[[gnu::always_inline]] inline std::uint32_t cubeNode(const std::uint32_t* vals, std::uint32_t* entries, int off)
{
    constexpr int ex = HX - LX;
    constexpr int ey = HY - LY;
    constexpr int ez = HZ - LZ;
    if constexpr (ex * ey * ez == 1) {
        return vals[(LZ * 4 + LY) * 4 + LX];
    } else {
        constexpr int a1 = ey > ex ? 1 : 0;
        constexpr int a = ez > (a1 ? ey : ex) ? 2 : a1;
        constexpr int lo = a == 0 ? LX : (a == 1 ? LY : LZ);
        constexpr int hi = a == 0 ? HX : (a == 1 ? HY : HZ);
        constexpr int mid = (lo + hi) >> 1;
        constexpr int others = a == 0 ? ey * ez : (a == 1 ? ex * ez : ex * ey);
        constexpr int lowerCount = (mid - lo) * others;
        const std::uint32_t left = cubeNode<LX, LY, LZ, a == 0 ? mid : HX, a == 1 ? mid : HY, a == 2 ? mid : HZ>(
            vals, entries, off + 1);
        const std::uint32_t right = cubeNode<a == 0 ? mid : LX, a == 1 ? mid : LY, a == 2 ? mid : LZ, HX, HY, HZ>(
            vals, entries, off + lowerCount);
        const std::uint32_t summary = joinSummaries(left, right);
        entries[off] = summary;
        return summary;
    }
}

template <int Depth, typename Write>
[[gnu::always_inline]] inline std::uint32_t smallBox(const std::uint32_t* vals, int ex, int exy, std::uint64_t n, int lx, int ly, int lz,
                              int hx, int hy, int hz, const Write& write)
{
    const int e[3] = {hx - lx, hy - ly, hz - lz};
    if (e[0] * e[1] * e[2] == 1 || Depth == 0)
        return vals[lz * exy + ly * ex + lx];
    if constexpr (Depth > 0) {
        int a = 0;
        if (e[1] > e[a])
            a = 1;
        if (e[2] > e[a])
            a = 2;
        int lo[3] = {lx, ly, lz};
        int hi[3] = {hx, hy, hz};
        const int mid = (lo[a] + hi[a]) >> 1;
        const std::uint64_t lowerCount = std::uint64_t(mid - lo[a]) * std::uint64_t(e[(a + 1) % 3] * e[(a + 2) % 3]);
        const int saved = hi[a];
        hi[a] = mid;
        const std::uint32_t left =
            smallBox<Depth - 1>(vals, ex, exy, n + 1, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], write);
        hi[a] = saved;
        lo[a] = mid;
        const std::uint32_t right =
            smallBox<Depth - 1>(vals, ex, exy, n + lowerCount, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], write);
        const std::uint32_t summary = joinSummaries(left, right);
        write(n, summary);
        return summary;
    }
    return 0;
}

}  // namespace

extern "C" void* occupancyTreeThread(void* record)
{
    auto* task = static_cast<OccupancyTreeTask*>(record);
    std::uint16_t box[6];
    std::copy(task->box, task->box + 6, box);
    task->result = task->kernel->buildOccupancyTree(task->nodeIndex, box, task->threads);
    return nullptr;
}

// Thread entry of a threaded build: parts in turn until none is left.
extern "C" void* occupancyTreeWorker(void* record)
{
    auto* parts = static_cast<OccupancyTreeParts*>(record);
    for (int i; (i = parts->next.fetch_add(1, std::memory_order_relaxed)) < parts->count;)
        occupancyTreeThread(&parts->tasks[i]);
    return nullptr;
}

SRBit::SRBit() : SRKrnl(1) {}

SRBit::SRBit(int nx, int ny, int nz) : SRKrnl(1)
{
    // Invalid dimensions become 0 x 0 x 0, which still get their (single)
    // unit coordinates and a point at the origin as bounds.
    setDimensions(nx, ny, nz);
    unitCoordinates();
}

SRBit::SRBit(const SRBit& other) : SRKrnl(1)
{
    copyFrom(other);
    copyVolume(other);
}

SRBit& SRBit::assign(const SRBit& other)
{
    if (this == &other)
        return *this;
    releaseVolume();
    resetVolume();
    copyFrom(other);
    copyVolume(other);
    return *this;
}

SRBit::~SRBit()
{
    releaseVolume();
    resetVolume();
}

void SRBit::releaseVolume()
{
    delete[] nodeValues;
    delete[] nodeMixed;
    delete[] coordStore;
    nodeValues = nullptr;
    nodeMixed = nullptr;
    coordStore = nullptr;
}

void SRBit::resetVolume()
{
    allVisible = colourByValue = shadingEnabled = 0;
    bitsPerVoxel = bitShift = valueMask = visibleMask = 0;
    voxelCount = 0;
    dimX = dimY = dimZ = 0;
    voxels = nullptr;
    nodeMixed = nodeValues = nullptr;
    coordStore = nullptr;
    axisCoords[0] = axisCoords[1] = axisCoords[2] = nullptr;
}

void SRBit::copyVolume(const SRBit& o)
{
    dimX = o.dimX;
    dimY = o.dimY;
    dimZ = o.dimZ;
    if (o.coordStore) {
        const std::size_t n = std::size_t(dimX) + dimY + dimZ + 3;
        coordStore = new float[n];
        std::copy(o.coordStore, o.coordStore + n, coordStore);
        axisCoords[0] = coordStore;
        axisCoords[1] = coordStore + dimX + 1;
        axisCoords[2] = coordStore + dimX + dimY + 2;
    }
    voxelCount = o.voxelCount;
    bitsPerVoxel = o.bitsPerVoxel;
    bitShift = o.bitShift;
    valueMask = o.valueMask;
    visibleMask = o.visibleMask;
    allVisible = o.allVisible;
    colourByValue = o.colourByValue;
    shadingEnabled = o.shadingEnabled;
    voxels = o.voxels;
    const std::uint64_t valueWords = (voxelCount * bitsPerVoxel + 31) / 32;
    const std::uint64_t mixedWords = (voxelCount + 31) / 32;
    if (o.nodeValues) {
        nodeValues = new (std::nothrow) std::uint32_t[valueWords];
        if (nodeValues)
            std::copy(o.nodeValues, o.nodeValues + valueWords, nodeValues);
    }
    if (o.nodeMixed) {
        nodeMixed = new (std::nothrow) std::uint32_t[mixedWords];
        if (nodeMixed)
            std::copy(o.nodeMixed, o.nodeMixed + mixedWords, nodeMixed);
    }
}

bool SRBit::setDimensions(int nx, int ny, int nz)
{
    const auto ok = [](int n) { return n >= 1 && n <= 32767; };
    if (!ok(nx) || !ok(ny) || !ok(nz)) {
        dimX = dimY = dimZ = 0;
        voxelCount = 0;
        return false;
    }
    dimX = std::uint16_t(nx);
    dimY = std::uint16_t(ny);
    dimZ = std::uint16_t(nz);
    voxelCount = std::uint64_t(nx) * std::uint64_t(ny) * std::uint64_t(nz);
    return true;
}

void SRBit::unitCoordinates()
{
    delete[] coordStore;
    coordStore = new float[std::size_t(dimX) + dimY + dimZ + 3];
    axisCoords[0] = coordStore;
    axisCoords[1] = coordStore + dimX + 1;
    axisCoords[2] = coordStore + dimX + dimY + 2;
    const std::uint16_t dims[3] = {dimX, dimY, dimZ};
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k <= dims[a]; ++k)
            axisCoords[a][k] = float(k);
    for (int a = 0; a < 3; ++a) {
        bounds[a] = clippedBounds[a] = axisCoords[a][0];
        bounds[a + 3] = clippedBounds[a + 3] = axisCoords[a][dims[a]];
    }
}

bool SRBit::setVolume(const int dims[3], const std::uint32_t* words, int bits)
{
    releaseVolume();
    resetVolume();
    int shift = -1;
    switch (bits) {
    case 1: shift = 0; break;
    case 2: shift = 1; break;
    case 4: shift = 2; break;
    case 8: shift = 3; break;
    case 16: shift = 4; break;
    default: break;
    }
    if (!words || shift < 0 || !setDimensions(dims[0], dims[1], dims[2])) {
        dimX = dimY = dimZ = 0;
        voxelCount = 0;
        return false;
    }
    bitShift = std::uint32_t(shift);
    bitsPerVoxel = std::uint32_t(bits);
    valueMask = (1u << bits) - 1u;
    visibleMask = valueMask;
    voxels = words;
    unitCoordinates();
    const std::uint64_t valueWords = (voxelCount * bitsPerVoxel + 31) / 32;
    const std::uint64_t mixedWords = (voxelCount + 31) / 32;
    nodeValues = new (std::nothrow) std::uint32_t[valueWords];
    nodeMixed = new (std::nothrow) std::uint32_t[mixedWords];
    if (!nodeValues || !nodeMixed) {
        delete[] nodeValues;
        delete[] nodeMixed;
        nodeValues = nodeMixed = nullptr;
        return false;
    }
    // The build writes entries 1 .. V - 1 and keeps the bits around them:
    // entry 0 and the bits past entry V - 1 in the last words belong to no
    // node and are cleared here, so that one volume always gives the same
    // words.
    nodeValues[valueWords - 1] = 0;
    nodeMixed[mixedWords - 1] = 0;
    nodeValues[0] &= ~valueMask;
    nodeMixed[0] &= ~1u;
    const std::uint16_t box[6] = {0, 0, 0, dimX, dimY, dimZ};
    buildOccupancyTree(1, box, threadCount);
    return true;
}

bool SRBit::setSpacing(float sx, float sy, float sz)
{
    if (dimX == 0 || !coordStore)
        return false;
    const float s[3] = {sx, sy, sz};
    const std::uint16_t dims[3] = {dimX, dimY, dimZ};
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k <= dims[a]; ++k)
            axisCoords[a][k] = float(k) * s[a];
    coordinatesChanged();
    return true;
}

void SRBit::setCoordinates(const float* xs, const float* ys, const float* zs)
{
    if (dimX == 0 || !coordStore || !xs || !ys || !zs)
        return;
    std::copy(xs, xs + dimX + 1, axisCoords[0]);
    std::copy(ys, ys + dimY + 1, axisCoords[1]);
    std::copy(zs, zs + dimZ + 1, axisCoords[2]);
    coordinatesChanged();
}

void SRBit::coordinatesChanged()
{
    const std::uint16_t dims[3] = {dimX, dimY, dimZ};
    for (int a = 0; a < 3; ++a) {
        bounds[a] = clippedBounds[a] = axisCoords[a][0];
        bounds[a + 3] = clippedBounds[a + 3] = axisCoords[a][dims[a]];
    }
    const float dx = bounds[3] - bounds[0];
    const float dy = bounds[4] - bounds[1];
    const float dz = bounds[5] - bounds[2];
    volumeDiagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    invVolumeDiagonal = 1.0f / volumeDiagonal;
    opacityDistance = 0.1f * volumeDiagonal;
    invOpacityDistance = float(1.0 / double(opacityDistance));
    updatePreintegrationTable();
    updateRangeTables();
}

void SRBit::writeNode(std::uint64_t n, std::uint32_t summary)
{
    // Neighbouring entries may belong to a subtree on another thread.
    const std::uint32_t off = (n << bitShift) & 31u;
    std::atomic_ref<std::uint32_t> values(nodeValues[n >> (5 - bitShift)]);
    values.fetch_and(~(valueMask << off));
    values.fetch_or((summary & valueMask) << off);
    std::atomic_ref<std::uint32_t> mixed(nodeMixed[n >> 5]);
    if (summary & kMixedBit)
        mixed.fetch_or(1u << (n & 31u));
    else
        mixed.fetch_and(~(1u << (n & 31u)));
}

bool SRBit::lookupVoxel(float* colourOut, const std::uint16_t voxel[3], std::uint32_t& valueOut) const
{
    const std::uint64_t i = (std::uint64_t(dimY) * voxel[2] + voxel[1]) * dimX + voxel[0];
    std::uint32_t value = voxelValue(i);
    valueOut = value;
    if (!allVisible) {
        value &= visibleMask;
        valueOut = value;
        if (value == 0)
            return false;
    }
    if (!colourOut)
        return true;
    if (colourByValue && colorTable && colorCount > 0) {
        const float* e = colorTable + 4 * std::size_t(std::min<std::uint32_t>(value, std::uint32_t(colorCount - 1)));
        std::copy(e, e + 4, colourOut);
        return true;
    }
    if (!colourByValue && value != 0 && colorTable && colorCount > 0) {
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int n = 0;
        const int last = std::min<int>(int(bitsPerVoxel), colorCount);
        for (int j = 0; j < last; ++j)
            if ((value >> j) & 1u) {
                for (int k = 0; k < 4; ++k)
                    sum[k] += colorTable[4 * j + k];
                ++n;
            }
        if (n > 0) {
            static constexpr float kReciprocals[16] = {1.0f,        0.5f,        1.0f / 3,  0.25f,
                                                       0.2f,        1.0f / 6,    1.0f / 7,  0.125f,
                                                       1.0f / 9,    0.1f,        1.0f / 11, 1.0f / 12,
                                                       1.0f / 13,   1.0f / 14,   1.0f / 15, 0.0625f};
            for (int k = 0; k < 4; ++k)
                colourOut[k] = sum[k] * kReciprocals[n - 1];
            return true;
        }
    }
    std::copy(uniformColor, uniformColor + 4, colourOut);
    return true;
}

std::uint32_t SRBit::buildOccupancyTree(std::uint64_t n, const std::uint16_t box[6], int threads)
{
    if (threads <= 1)
        return buildOccupancySubtree(n, box);
    // The top levels are cut into many parts of about equal size, which the
    // threads take in turn from a shared counter: halving the thread budget
    // per level left one thread in seven a quarter of the volume, and a
    // thread that a loaded machine holds back stalls only its current part.
    int depth = 0;
    while ((1 << depth) < kPartsPerThread * threads && depth < kMaxPartDepth)
        ++depth;
    OccupancyTreeParts parts;
    parts.kernel = this;
    // The same walk twice: first to list the parts, then, once they are
    // built, to join them into the nodes above.
    const auto cut = [&](auto& self, std::uint64_t m, const std::uint16_t* b, int d) -> void {
        const std::uint64_t v =
            std::uint64_t(b[3] - b[0]) * std::uint64_t(b[4] - b[1]) * std::uint64_t(b[5] - b[2]);
        if (d == 0 || v <= 1) {
            std::uint16_t* partBox = parts.boxes[parts.count];
            std::copy(b, b + 6, partBox);
            parts.tasks[parts.count++] = {m, this, partBox, 1, 0u};
            return;
        }
        const BoxSplit s = splitOf(b, b + 3);
        std::uint16_t lower[6];
        std::uint16_t upper[6];
        std::copy(b, b + 6, lower);
        std::copy(b, b + 6, upper);
        lower[3 + s.axis] = s.mid;
        upper[s.axis] = s.mid;
        self(self, m + 1, lower, d - 1);
        self(self, m + s.lowerCount, upper, d - 1);
    };
    int taken = 0;
    const auto join = [&](auto& self, std::uint64_t m, const std::uint16_t* b, int d) -> std::uint32_t {
        const std::uint64_t v =
            std::uint64_t(b[3] - b[0]) * std::uint64_t(b[4] - b[1]) * std::uint64_t(b[5] - b[2]);
        if (d == 0 || v <= 1)
            return parts.tasks[taken++].result;
        const BoxSplit s = splitOf(b, b + 3);
        std::uint16_t lower[6];
        std::uint16_t upper[6];
        std::copy(b, b + 6, lower);
        std::copy(b, b + 6, upper);
        lower[3 + s.axis] = s.mid;
        upper[s.axis] = s.mid;
        const std::uint32_t left = self(self, m + 1, lower, d - 1);
        const std::uint32_t right = self(self, m + s.lowerCount, upper, d - 1);
        const std::uint32_t summary = joinSummaries(left, right);
        writeNode(m, summary);
        return summary;
    };
    cut(cut, n, box, depth);
    const int helpers = std::min(threads, parts.count) - 1;
    pthread_t pool[kMaxParts];
    int started = 0;
    // A thread that cannot start leaves its parts to the others and to this one.
    for (int t = 0; t < helpers; ++t)
        if (pthread_create(&pool[started], nullptr, occupancyTreeWorker, &parts) == 0)
            ++started;
    occupancyTreeWorker(&parts);
    for (int t = 0; t < started; ++t)
        pthread_join(pool[t], nullptr);
    return join(join, n, box, depth);
}

std::uint32_t SRBit::buildOccupancySubtree(std::uint64_t node, const std::uint16_t box[6])
{
    struct Pending
    {
        std::uint64_t node;
        std::uint64_t lowerCount;
        std::uint32_t axis;
        std::uint32_t left;
        std::uint16_t savedHi;
        std::uint16_t savedLo;
        std::uint8_t visited;
    };
    // The depth is at most 45 for 32767 voxels an axis.
    Pending stack[64];
    int sp = 0;
    std::uint16_t lo[3] = {box[0], box[1], box[2]};
    std::uint16_t hi[3] = {box[3], box[4], box[5]};
    const std::uint64_t total =
        std::uint64_t(hi[0] - lo[0]) * std::uint64_t(hi[1] - lo[1]) * std::uint64_t(hi[2] - lo[2]);
    if (total <= 1)
        return total == 0 ? 0u : voxelValue((std::uint64_t(dimY) * lo[2] + lo[1]) * dimX + lo[0]);

    // The subtree's entries are node .. node + total - 2.
    const std::uint32_t valueShift = 5 - bitShift;
    const std::uint64_t last = node + total - 2;
    const NodeWriter writer{nodeValues, nodeMixed, valueMask,          bitShift,  valueShift,
                            node >> valueShift, last >> valueShift, node >> 5, last >> 5};
    const auto write = [&](std::uint64_t m, std::uint32_t summary) {
        if (writer.shared(m))
            writeNode(m, summary);
        else
            writer.plain(m, summary);
    };
    const std::uint32_t* const words = voxels;
    const std::uint32_t mask = valueMask;
    const std::uint32_t shift = bitShift;
    const auto read = [&](std::uint64_t i) { return (words[i >> valueShift] >> ((i << shift) & 31u)) & mask; };
    const std::uint64_t sx = dimX;
    const std::uint64_t sxy = std::uint64_t(dimX) * dimY;

    std::uint64_t n = node;
    std::uint32_t result = 0;
    for (;;) {
        // Down the lower children to a box of at most eight voxels, which
        // is finished at once from its gathered values.
        for (;;) {
            const int ex = hi[0] - lo[0];
            const int ey = hi[1] - lo[1];
            const int ez = hi[2] - lo[2];
            const std::uint64_t v = std::uint64_t(ex) * std::uint64_t(ey) * std::uint64_t(ez);
            const std::uint64_t base = sxy * lo[2] + sx * lo[1] + lo[0];
            if (ex == 4 && ey == 4 && ez == 4) {
                std::uint32_t vals[64];
                for (int r = 0; r < 16; ++r) {
                    const std::uint64_t i = base + sxy * std::uint64_t(r >> 2) + sx * std::uint64_t(r & 3);
                    if (shift <= 3 && (i & 3u) == 0) {
                        // Four values of at most 8 bits in one word.
                        const std::uint32_t w = words[i >> valueShift] >> ((i << shift) & 31u);
                        for (int x = 0; x < 4; ++x)
                            vals[4 * r + x] = (w >> (std::uint32_t(x) << shift)) & mask;
                    } else {
                        for (int x = 0; x < 4; ++x)
                            vals[4 * r + x] = read(i + std::uint64_t(x));
                    }
                }
                std::uint32_t entries[63];
                result = cubeNode<0, 0, 0, 4, 4, 4>(vals, entries, 0);
                if (!writer.shared(n) && !writer.shared(n + 62))
                    writer.plainRun(n, entries, 63);
                else
                    for (int e = 0; e < 63; ++e)
                        write(n + std::uint64_t(e), entries[e]);
                break;
            }
            if (ex == 2 && ey == 2 && ez == 2) {
                // The usual bottom box: split on x, then y, then z, its
                // seven entries n .. n + 6 in this order.
                const std::uint32_t a0 = joinSummaries(read(base), read(base + sxy));
                const std::uint32_t a1 = joinSummaries(read(base + sx), read(base + sx + sxy));
                const std::uint32_t b0 = joinSummaries(read(base + 1), read(base + 1 + sxy));
                const std::uint32_t b1 = joinSummaries(read(base + 1 + sx), read(base + 1 + sx + sxy));
                const std::uint32_t a = joinSummaries(a0, a1);
                const std::uint32_t b = joinSummaries(b0, b1);
                result = joinSummaries(a, b);
                const std::uint32_t entries[7] = {result, a, a0, a1, b, b0, b1};
                // The words between two unshared ones are unshared too.
                if (!writer.shared(n) && !writer.shared(n + 6))
                    writer.plainRun(n, entries, 7);
                else
                    for (int e = 0; e < 7; ++e)
                        write(n + std::uint64_t(e), entries[e]);
                break;
            }
            if (v <= 8) {
                std::uint32_t vals[8];
                int k = 0;
                for (int z = 0; z < ez; ++z)
                    for (int y = 0; y < ey; ++y)
                        for (int x = 0; x < ex; ++x)
                            vals[k++] = read(base + sxy * std::uint64_t(z) + sx * std::uint64_t(y) + std::uint64_t(x));
                result = smallBox<3>(vals, ex, ex * ey, n, 0, 0, 0, ex, ey, ez, write);
                break;
            }
            const BoxSplit s = splitOf(lo, hi);
            stack[sp++] = {n, s.lowerCount, std::uint32_t(s.axis), 0u, hi[s.axis], lo[s.axis], 0};
            hi[s.axis] = s.mid;
            n = n + 1;
        }
        // Up while the upper children are done.
        bool descend = false;
        while (sp > 0) {
            Pending& top = stack[sp - 1];
            const int a = int(top.axis);
            if (!top.visited) {
                top.visited = 1;
                top.left = result;
                const auto mid = std::uint16_t((unsigned(top.savedLo) + unsigned(top.savedHi)) >> 1);
                hi[a] = top.savedHi;
                lo[a] = mid;
                n = top.node + top.lowerCount;
                descend = true;
                break;
            }
            const std::uint32_t left = top.left;
            const bool mixed = left != result || (left & kMixedBit);
            result = left | result | (mixed ? kMixedBit : 0u);
            write(top.node, result);
            lo[a] = top.savedLo;
            --sp;
        }
        if (!descend)
            return result;
    }
}

}  // namespace tessaro
