/*
 * Builds and refits a binary tree over a kernel's primitives in which inner nodes carry two planes
 * on one axis plus quantised value ranges, and leaves carry a run of primOrder and up to two
 * tightening planes. buildHierarchy makes the topology from the primitive boxes; updateValueRanges
 * then walks it bottom-up to store value codes and shrink the planes to the active primitives. As
 * the build clears the value scale and threshold, setThreshold belongs after both. Links between
 * nodes are relative, so the node array can be moved or copied as raw bytes. The threaded passes
 * work on disjoint subtrees and join before a parent reads its children.
 */
#include "view/raycaster/SRMinMaxBVH.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <vector>

namespace tessaro {

namespace {

// A leaf keeps its count in the upper 23 bits of word0, and this is the largest value that fits
// there.
constexpr std::uint32_t kBvhMaxLeafCount = 0x7FFFFFu;
// Nodes at this depth become leaves whatever they hold, which bounds the recursion and the length
// of a path from the root.
constexpr std::int32_t kBvhMaxDepth = 30;
// Records per primitive in the node block, besides the header.
constexpr std::uint64_t kBvhRecordsPerPrim = 6;

// An inverted box is the neutral start for bvhGrow: the first box merged in replaces every side.
void bvhEmptyBox(float box[6])
{
    for (int a = 0; a < 3; ++a) {
        box[a] = FLT_MAX;
        box[3 + a] = -FLT_MAX;
    }
}

void bvhGrow(float box[6], const float other[6])
{
    for (int a = 0; a < 3; ++a) {
        if (other[a] < box[a])
            box[a] = other[a];
        if (other[3 + a] > box[3 + a])
            box[3 + a] = other[3 + a];
    }
}

// The first 32-byte boundary at least 16 bytes into the block.
MinMaxNode* bvhPlaceNodes(void* block)
{
    // An address that is already a multiple of 32 moves on by 32, and one that is 16 past a
    // multiple moves on by 16. Blocks are therefore allocated with 32 spare bytes. With the header
    // at index 0 and the root at 1, sibling pairs start at even indices, so the two siblings share
    // one aligned 32-byte slot.
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<MinMaxNode*>((p & ~std::uintptr_t(31)) + 32);
}

// The low two bits hold the split axis 0 to 2 in an inner node and 3 in a leaf.
bool bvhIsLeaf(const MinMaxNode& n) { return (n.word0 & 3u) == 3u; }

}  // namespace

SRMinMaxBVH::SRMinMaxBVH(int kindCode) : SRKrnl(kindCode)
{
    resetHierarchy();
}

SRMinMaxBVH::SRMinMaxBVH(const SRMinMaxBVH& other) : SRKrnl(other.kind)
{
    copyFrom(other);
    // copyHierarchy clears the pointers before it allocates, so after a failure only this object's
    // own blocks are freed. The destructor doesn't run for a constructor that throws, hence the
    // release here.
    if (!copyHierarchy(other)) {
        releaseHierarchy();
        throw std::bad_alloc();
    }
}

SRMinMaxBVH& SRMinMaxBVH::operator=(const SRMinMaxBVH& other)
{
    // Without this test the release below would free the very arrays that are to be copied.
    if (this == &other)
        return *this;
    releaseHierarchy();
    resetHierarchy();
    copyFrom(other);
    if (!copyHierarchy(other)) {
        // After a failed copy the object holds an empty hierarchy and can still be destroyed or
        // assigned, but its former tree is gone.
        releaseHierarchy();
        resetHierarchy();
        throw std::bad_alloc();
    }
    return *this;
}

SRMinMaxBVH::~SRMinMaxBVH()
{
    releaseHierarchy();
    resetHierarchy();
}

// Only overwrites the fields and frees nothing, so releaseHierarchy has to come first whenever
// blocks are held.
std::int32_t SRMinMaxBVH::resetHierarchy()
{
    keepAbove = -1;
    keepBelow = -1;
    primOrder = nullptr;
    primCount = 0;
    valueMin = 0.0f;
    valueMax = 0.0f;
    valueScale = 0.0f;
    threshold = 0.0f;
    nodes = nullptr;
    nodeBlock = nullptr;
    buildPrims = nullptr;
    nodeCount = 0;
    return 0;
}

// Leaves the freed pointers in place. Unless the object is about to vanish, resetHierarchy must
// follow, or a second release would free them again.
void SRMinMaxBVH::releaseHierarchy()
{
    std::free(nodeBlock);
    std::free(primOrder);
    std::free(buildPrims);
}

// Returns false when memory runs out, with whatever was allocated so far still owned by this
// object for the caller to release. buildPrims isn't copied, as it lives only during a build.
bool SRMinMaxBVH::copyHierarchy(const SRMinMaxBVH& o)
{
    keepAbove = o.keepAbove;
    keepBelow = o.keepBelow;
    threshold = o.threshold;
    quantizedThreshold = o.quantizedThreshold;
    valueMin = o.valueMin;
    valueMax = o.valueMax;
    valueScale = o.valueScale;
    primCount = o.primCount;
    primOrder = nullptr;
    nodeBlock = nullptr;
    nodes = nullptr;
    buildPrims = nullptr;
    nodeCount = 0;
    if (o.primOrder && primCount > 0) {
        primOrder = static_cast<std::uint32_t*>(std::malloc(std::size_t(primCount) * sizeof(std::uint32_t)));
        if (!primOrder)
            return false;
        std::memcpy(primOrder, o.primOrder, std::size_t(primCount) * sizeof(std::uint32_t));
    }
    if (o.nodes) {
        // The two extra records cover the shift to the 32-byte boundary.
        nodeBlock = std::malloc((std::size_t(o.nodeCount) + 2) * sizeof(MinMaxNode));
        if (!nodeBlock)
            return false;
        nodes = bvhPlaceNodes(nodeBlock);
        std::memcpy(nodes, o.nodes, std::size_t(o.nodeCount) * sizeof(MinMaxNode));
        nodeCount = o.nodeCount;
    }
    return true;
}

// The defaults here and in the next two methods stand for a kernel without primitives: a box of
// zeros, -1 in every result lane, and an empty mask.
void SRMinMaxBVH::primBounds(std::uint32_t, float out[6]) const
{
    std::fill(out, out + 6, 0.0f);
}

void SRMinMaxBVH::intersectLeaf4(const float[3][4], const float[3][4], const float[4], float[4], float (*)[4],
                                 float (*)[4], std::uint32_t, std::uint32_t, void*, std::int32_t result[4]) const
{
    std::fill(result, result + 4, -1);
}

void SRMinMaxBVH::shadeHit4(const float[3][4], const float[3][4], float[4], const float[4], float (*)[4],
                            float (*)[4], const std::int32_t[4], void*, std::uint32_t mask[4]) const
{
    std::fill(mask, mask + 4, 0u);
}

// Maps a value to a 13-bit code, 0 to 8191, rounding down. The negated comparison also sends NaN
// to 0, which matters when all data values are equal: valueScale is then infinite and 0 times
// infinity is NaN.
std::uint32_t SRMinMaxBVH::lowerCode(float v) const
{
    float x = (v - valueMin) * valueScale;
    if (!(x > 0.0f))
        x = 0.0f;
    else if (!(x < 1.0f))
        x = 1.0f;
    return std::uint32_t(x * 8191.0f);
}

// One above the lower code, capped at 8191, so that a lower and an upper code enclose the values
// they stand for. On a range of 0 to 1, the value 0.5 scales to 4095.5 and gives 4095 and 4096.
std::uint32_t SRMinMaxBVH::upperCode(float v) const
{
    const std::uint32_t lower = lowerCode(v);
    return lower >= 8191u ? 8191u : lower + 1u;
}

// Puts the threshold on the scale of the node codes, but neither clamped nor truncated. It uses
// the current valueMin and valueScale, so it must be called again after updateValueRanges has
// changed them.
void SRMinMaxBVH::setThreshold(float value)
{
    threshold = value;
    quantizedThreshold = ((value - valueMin) * 8191.0f) * valueScale;
}

// Fills only the entries of its own range and grows the caller's box, which must start out empty
// or valid. Several threads run it at once, so an override of primBounds has to tolerate
// concurrent calls.
void SRMinMaxBVH::gatherPrimBounds(std::uint32_t begin, std::uint32_t end, float box[6])
{
    for (std::uint32_t i = begin; i < end; ++i) {
        BuildPrim& p = buildPrims[i];
        primBounds(i, p.box);
        p.index = i;
        bvhGrow(box, p.box);
    }
}

void* SRMinMaxBVH::primBoundsThread(void* arg)
{
    auto* task = static_cast<PrimBoundsTask*>(arg);
    const std::uint32_t count = task->kernel->primCount;
    const std::uint32_t t = std::uint32_t(task->threadCount);
    const std::uint32_t k = std::uint32_t(task->threadIndex);
    const std::uint32_t q = count / t;
    const std::uint32_t r = count % t;
    // The first r shares get one primitive more. For 10 primitives on 4 threads, q = 2 and r = 2
    // give [0, 3), [3, 6), [6, 8) and [8, 10).
    const std::uint32_t begin = k < r ? k * (q + 1) : k * q + r;
    const std::uint32_t end = k < r ? (k + 1) * (q + 1) : (k + 1) * q + r;
    task->kernel->gatherPrimBounds(begin, end, task->box);
    return nullptr;
}

// Returns 0 on every path, including a failed allocation, after which nodes is null and nodeCount
// is 0.
std::int32_t SRMinMaxBVH::buildHierarchy(std::uint32_t count)
{
    releaseHierarchy();
    resetHierarchy();
    primCount = count;
    if (count == 0) {
        bvhEmptyBox(bounds);
        bvhEmptyBox(clippedBounds);
        // Without primitives there is only a header, marked as an empty leaf. The 48 bytes hold
        // one 16-byte record after a shift of up to 32. nodeCount = 1 tells updateValueRanges that
        // there is no root.
        nodeBlock = std::malloc(48);
        if (!nodeBlock)
            return 0;
        nodes = bvhPlaceNodes(nodeBlock);
        nodes[0] = MinMaxNode{7u, 0u, 0.0f, 0.0f};
        nodeCount = 1;
        return 0;
    }
    buildPrims = static_cast<BuildPrim*>(std::malloc(std::size_t(count) * sizeof(BuildPrim)));
    primOrder = static_cast<std::uint32_t*>(std::malloc(std::size_t(count) * sizeof(std::uint32_t)));
    const std::size_t blockBytes = std::size_t(kBvhRecordsPerPrim * sizeof(MinMaxNode)) * count + 32;
    // The zeroed memory matters for the root: no parent sets its word1, and 0 there places its
    // children directly behind it.
    nodeBlock = std::calloc(blockBytes, 1);
    if (!buildPrims || !primOrder || !nodeBlock) {
        releaseHierarchy();
        resetHierarchy();
        return 0;
    }
    bvhEmptyBox(bounds);
    const int threads = std::max(1, threadCount);
    if (threads == 1) {
        gatherPrimBounds(0, count, bounds);
    } else {
        const std::size_t threadSlots = std::size_t(threads);
        std::vector<PrimBoundsTask> tasks(threadSlots);
        std::vector<pthread_t> ids(threadSlots);
        std::vector<char> started(threadSlots, 0);
        for (int k = 0; k < threads; ++k) {
            tasks[k].kernel = this;
            tasks[k].threadIndex = k;
            tasks[k].threadCount = threads;
            // Each task starts from the still empty box and grows its own copy, so the threads
            // need no lock; the boxes are merged after the joins.
            std::copy(bounds, bounds + 6, tasks[k].box);
            started[k] = pthread_create(&ids[k], nullptr, primBoundsThread, &tasks[k]) == 0;
        }
        for (int k = 0; k < threads; ++k) {
            // A share whose thread could not start is gathered here.
            if (started[k])
                pthread_join(ids[k], nullptr);
            else
                primBoundsThread(&tasks[k]);
        }
        for (int k = 0; k < threads; ++k)
            bvhGrow(bounds, tasks[k].box);
    }
    std::copy(bounds, bounds + 6, clippedBounds);
    const float ex = bounds[3] - bounds[0];
    const float ey = bounds[4] - bounds[1];
    const float ez = bounds[5] - bounds[2];
    volumeDiagonal = std::sqrt((ex * ex + ey * ey) + ez * ez);

    nodes = bvhPlaceNodes(nodeBlock);
    MinMaxNode* root = nodes + 1;
    // The header and the root take two of the block's records.
    const std::uint64_t capacity = kBvhRecordsPerPrim * count - 2;
    const std::uint32_t r = buildSubtree(root, count, buildPrims, bounds, 0, threads, capacity);
    nodeCount = std::int32_t(r + 2);

    // The build block is sized for the worst case, so the used records move to one that fits: r
    // below the root, the root, the header and two for alignment. If this allocation fails, the
    // large block simply stays in use.
    void* trimmed = std::malloc((std::size_t(r) + 4) * sizeof(MinMaxNode));
    if (trimmed) {
        MinMaxNode* moved = bvhPlaceNodes(trimmed);
        std::memcpy(moved, nodes, std::size_t(nodeCount) * sizeof(MinMaxNode));
        std::free(nodeBlock);
        nodeBlock = trimmed;
        nodes = moved;
    }
    // Leaves store positions in buildPrims, and copying the indices in that order makes the same
    // positions valid in primOrder. fitLeafPlanes reads primOrder, so it has to run after this
    // loop.
    for (std::uint32_t i = 0; i < count; ++i)
        primOrder[i] = buildPrims[i].index;
    std::free(buildPrims);
    buildPrims = nullptr;
    fitLeafPlanes(nodes + 1, bounds, std::uint32_t(threads));
    return 0;
}

// Sorts the primitives around the middle of the box's widest axis and returns that axis, or 3 when
// the node should become a leaf. The planes are the upper end of the first group and the lower end
// of the second; they may overlap or leave a gap.
std::uint32_t SRMinMaxBVH::splitPrims(const float box[6], BuildPrim* prims, std::uint32_t n, std::uint32_t counts[2],
                                      float planes[2]) const
{
    if (n == 0)
        return 3;
    const float e[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    const std::uint32_t a = e[0] > e[1] ? 0 : 1;
    const std::uint32_t axis = e[a] > e[2] ? a : 2;
    // Both sides of the comparison are sums of two ends, that is doubled centres, which saves the
    // halving. In a box from 0 to 10, m is 10: a primitive from 1 to 3 has c = 4 and goes first,
    // one from 6 to 8 has c = 14 and goes second.
    const float m = box[3 + axis] + box[axis];
    std::uint32_t i = 0;
    std::uint32_t j = n;
    while (i < j) {
        const float c = prims[i].box[3 + axis] + prims[i].box[axis];
        if (c < m) {
            ++i;
        } else {
            // i stays put, because the primitive swapped into its place hasn't been tested yet.
            --j;
            std::swap(prims[i], prims[j]);
        }
    }
    counts[0] = i;
    counts[1] = n - i;
    planes[0] = box[axis];
    for (std::uint32_t k = 0; k < i; ++k)
        if (!(planes[0] > prims[k].box[3 + axis]))
            planes[0] = prims[k].box[3 + axis];
    planes[1] = box[3 + axis];
    for (std::uint32_t k = i; k < n; ++k)
        if (!(planes[1] < prims[k].box[axis]))
            planes[1] = prims[k].box[axis];
    // With all primitives on one side and the box not shrinking, the next level would repeat the
    // same split. If it does shrink, splitting goes on: with everything between 8 and 10 of a 0 to
    // 10 box, the second child starts at 8 and is next cut at 9.
    if ((counts[0] == 0 && planes[1] == box[axis]) || (counts[1] == 0 && planes[0] == box[3 + axis]))
        return 3;
    // An empty child gets a plane beyond any coordinate, which leaves its box inverted.
    if (counts[0] == 0)
        planes[0] = -FLT_MAX;
    if (counts[1] == 0)
        planes[1] = FLT_MAX;
    return axis;
}

void* SRMinMaxBVH::buildSubtreeThread(void* arg)
{
    auto* t = static_cast<SubtreeTask*>(arg);
    t->result = t->kernel->buildSubtree(t->node, t->count, t->prims, t->box, t->depth, t->budget, t->capacity);
    return nullptr;
}

// Returns the number of records written below node. On entry word1 of an inner node already holds
// the distance to its child pair, set by the parent. capacity is the number of records free for
// descendants, and a split needs two of them.
std::uint32_t SRMinMaxBVH::buildSubtree(MinMaxNode* node, std::uint32_t n, BuildPrim* prims, const float box[6],
                                        std::int32_t depth, std::int32_t budget, std::uint64_t capacity)
{
    std::uint32_t counts[2] = {0, 0};
    float planes[2] = {0.0f, 0.0f};
    const std::uint32_t axis =
        depth >= kBvhMaxDepth || n <= 2 || capacity < 2 ? 3u : splitPrims(box, prims, n, counts, planes);
    if (axis == 3) {
        // 0xDB sets the leaf mark and the code 3, no plane, in both plane fields; bit 2 marks a
        // leaf without primitives. word1 changes meaning here and becomes the position of the
        // first primitive.
        node->word0 = (std::min(n, kBvhMaxLeafCount) << 9) | 0xDBu | (n == 0 ? 4u : 0u);
        node->word1 = std::uint32_t(prims - buildPrims);
        return 0;
    }
    node->word0 = axis;
    node->word2 = planes[0];
    node->word3 = planes[1];
    MinMaxNode* first = node + node->word1 + 1;
    MinMaxNode* second = node + node->word1 + 2;
    float firstBox[6];
    float secondBox[6];
    std::copy(box, box + 6, firstBox);
    std::copy(box, box + 6, secondBox);
    firstBox[3 + axis] = planes[0];
    secondBox[axis] = planes[1];
    // The first child's own children follow right after its sibling, one record further on than
    // for the root.
    first->word1 = 1;

    const std::uint64_t provisional = kBvhRecordsPerPrim * counts[0];
    if (budget <= 1 || capacity < provisional + 2) {
        const std::uint32_t l = buildSubtree(first, counts[0], prims, firstBox, depth + 1, 1, capacity - 2);
        // The second child's descendants start behind the l records of the first, so its link can
        // only be set once l is known and before the recursion that reads it.
        second->word1 = l;
        const std::uint32_t r =
            buildSubtree(second, counts[1], prims + counts[0], secondBox, depth + 1, 1, capacity - 2 - l);
        return l + r + 2;
    }
    // The first child's subtree is built on a thread of its own into room
    // for six records per primitive; the second one's after that room, so
    // the two never write the same record. The second is then moved down.
    SubtreeTask task{first, counts[0], 0, prims, {}, depth + 1, budget / 2, provisional, this};
    std::copy(firstBox, firstBox + 6, task.box);
    pthread_t thread;
    const bool started = pthread_create(&thread, nullptr, buildSubtreeThread, &task) == 0;
    second->word1 = std::uint32_t(provisional);
    const std::uint32_t r = buildSubtree(second, counts[1], prims + counts[0], secondBox, depth + 1,
                                         budget - budget / 2, capacity - 2 - provisional);
    if (started)
        pthread_join(thread, nullptr);
    else
        buildSubtreeThread(&task);
    const std::uint32_t l = task.result;
    // With counts[0] = 100 the second subtree starts 600 records on; if the first used only 80, it
    // moves down by 520. Relative links survive the move. When r is 0 the second child is a leaf
    // whose word1 is a primitive position and must not be overwritten.
    if (r > 0) {
        std::memmove(second + l + 1, second + provisional + 1, std::size_t(r) * sizeof(MinMaxNode));
        second->word1 = l;
    }
    return l + r + 2;
}

void* SRMinMaxBVH::fitLeafPlanesThread(void* arg)
{
    auto* t = static_cast<LeafPlanesTask*>(arg);
    t->kernel->fitLeafPlanes(t->node, t->box, t->budget);
    return nullptr;
}

// Walks down rebuilding each node's box from the stored planes, then gives every non-empty leaf
// the two planes that cut off the most empty space between that box and its primitives.
void SRMinMaxBVH::fitLeafPlanes(MinMaxNode* node, const float box[6], std::uint32_t budget)
{
    if (!bvhIsLeaf(*node)) {
        const std::uint32_t axis = node->word0 & 3u;
        MinMaxNode* first = node + node->word1 + 1;
        MinMaxNode* second = node + node->word1 + 2;
        float firstBox[6];
        float secondBox[6];
        std::copy(box, box + 6, firstBox);
        std::copy(box, box + 6, secondBox);
        firstBox[3 + axis] = node->word2;
        secondBox[axis] = node->word3;
        if (budget >= 2) {
            LeafPlanesTask task{this, first, budget / 2, {}};
            std::copy(firstBox, firstBox + 6, task.box);
            pthread_t thread;
            const bool started = pthread_create(&thread, nullptr, fitLeafPlanesThread, &task) == 0;
            fitLeafPlanes(second, secondBox, budget - budget / 2);
            if (started)
                pthread_join(thread, nullptr);
            else
                fitLeafPlanesThread(&task);
        } else {
            fitLeafPlanes(first, firstBox, 1);
            fitLeafPlanes(second, secondBox, 1);
        }
        return;
    }
    const std::uint32_t count = node->word0 >> 9;
    if (count == 0)
        return;
    float tight[6];
    bvhEmptyBox(tight);
    for (std::uint32_t k = 0; k < count; ++k) {
        float b[6];
        // The top bit of an entry is the inactive mark, not part of the index.
        primBounds(primOrder[node->word1 + k] & 0x7FFFFFFFu, b);
        bvhGrow(tight, b);
    }
    // Plane codes 0-2 bound x, y, z from below, 4-6 from above.
    float gap[7] = {};
    for (int a = 0; a < 3; ++a) {
        gap[a] = tight[a] - box[a];
        gap[4 + a] = box[3 + a] - tight[3 + a];
    }
    const std::uint32_t codes[6] = {0, 1, 2, 4, 5, 6};
    std::uint32_t chosen[2] = {3, 3};
    for (int p = 0; p < 2; ++p) {
        float best = 0.0f;
        for (std::uint32_t c : codes) {
            if (p == 1 && c == chosen[0])
                continue;
            // Only a positive gap counts, so a side that is already tight gets no plane. With x
            // from 0 to 10 and primitives from 4 to 9, the gaps are 4 and 1: code 0 at position 4
            // is chosen first, then code 4 at position 9.
            if (gap[c] > best) {
                best = gap[c];
                chosen[p] = c;
            }
        }
    }
    float* positions[2] = {&node->word2, &node->word3};
    for (int p = 0; p < 2; ++p) {
        const std::uint32_t c = chosen[p];
        if (c == 3)
            continue;
        *positions[p] = c < 3 ? tight[c] : tight[3 + (c - 4)];
    }
    // The codes go into bits 3 to 5 and 6 to 8; the leaf mark, the empty bit and the count are
    // kept.
    node->word0 = (node->word0 & ~(0x3Fu << 3)) | (chosen[0] << 3) | (chosen[1] << 6);
}

void* SRMinMaxBVH::valueRangeThread(void* arg)
{
    auto* t = static_cast<ValueRangeTask*>(arg);
    t->kernel->updateValueSubtree(t->node, t->box, t->range, t->budget);
    return nullptr;
}

// Takes the data range from the concrete kernel and refits the existing tree without changing its
// topology. To be run after a build and whenever values or active primitives change.
void SRMinMaxBVH::updateValueRanges()
{
    valueMin = dataValueMin();
    valueMax = dataValueMax();
    const float diff = valueMax - valueMin;
    valueScale = float(1.0 / double(diff));
    // Without a root there is nothing to fit.
    if (!nodes || nodeCount < 2)
        return;
    float range[2];
    // bounds is the output box here, so it shrinks to the active primitives. The copy below also
    // replaces any clipped box set before.
    updateValueSubtree(nodes + 1, bounds, range, std::max(1, threadCount));
    std::copy(bounds, bounds + 6, clippedBounds);
    MinMaxNode& header = nodes[0];
    header.word2 = range[0];
    header.word3 = range[1];
    // The header holds the codes of the whole tree's range, the lower in bits 5 to 17 and the
    // upper in bits 19 to 31. A walk needs them as its start, since inner nodes store only what
    // differs from their parent.
    header.word0 = (header.word0 & ~(0x3FFFu << 4)) | (lowerCode(range[0]) << 5);
    header.word0 = (header.word0 & ~(0x3FFFu << 18)) | (upperCode(range[1]) << 19);
}

// Returns box and range of the active primitives below node. Both start inverted, so a subtree
// without any leaves its parent's box and range unaffected.
void SRMinMaxBVH::updateValueSubtree(MinMaxNode* node, float box[6], float range[2], std::int32_t budget)
{
    bvhEmptyBox(box);
    range[0] = valueMax;
    range[1] = valueMin;
    if (bvhIsLeaf(*node)) {
        const std::uint32_t count = node->word0 >> 9;
        if (count == 0)
            return;
        bool anyActive = false;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t& entry = primOrder[node->word1 + k];
            // The mark from an earlier pass is cleared first, so that isPrimActive gets the plain
            // index and a primitive can become active again.
            entry &= 0x7FFFFFFFu;
            if (!isPrimActive(entry)) {
                entry |= 0x80000000u;
                continue;
            }
            anyActive = true;
            const float lo = primValueMin(entry);
            const float hi = primValueMax(entry);
            if (!(range[0] < lo))
                range[0] = lo;
            if (!(range[1] > hi))
                range[1] = hi;
            float b[6];
            primBounds(entry, b);
            bvhGrow(box, b);
        }
        node->word0 &= ~4u;
        if (!anyActive) {
            node->word0 |= 4u;
            return;
        }
        float* positions[2] = {&node->word2, &node->word3};
        for (int p = 0; p < 2; ++p) {
            // The sides chosen at build time stay and only their positions move. Code 4, for
            // example, splits into axis 0 and side 1, the upper x plane. A missing first plane
            // implies a missing second, hence the break.
            const std::uint32_t axis = (node->word0 >> (3 + 3 * p)) & 3u;
            if (axis == 3)
                break;
            const std::uint32_t side = (node->word0 >> (5 + 3 * p)) & 1u;
            *positions[p] = side == 0 ? box[axis] : box[3 + axis];
        }
        return;
    }
    MinMaxNode* first = node + node->word1 + 1;
    MinMaxNode* second = node + node->word1 + 2;
    float lBox[6];
    float rBox[6];
    float lRange[2];
    float rRange[2];
    if (budget >= 2) {
        ValueRangeTask task{first, this, {}, {}, budget / 2};
        pthread_t thread;
        const bool started = pthread_create(&thread, nullptr, valueRangeThread, &task) == 0;
        updateValueSubtree(second, rBox, rRange, budget - budget / 2);
        // The child's box, range and flag are complete only after the join, and task lives on this
        // stack frame.
        if (started)
            pthread_join(thread, nullptr);
        else
            valueRangeThread(&task);
        std::copy(task.box, task.box + 6, lBox);
        std::copy(task.range, task.range + 2, lRange);
    } else {
        updateValueSubtree(first, lBox, lRange, 1);
        updateValueSubtree(second, rBox, rRange, 1);
    }
    const std::uint32_t axis = node->word0 & 3u;
    node->word2 = lBox[3 + axis];
    node->word3 = rBox[axis];
    std::copy(lBox, lBox + 6, box);
    bvhGrow(box, rBox);
    // Keeping just the axis bits drops the codes and the inactive flag of the previous pass.
    std::uint32_t w = node->word0 & 3u;
    // One of the two minima equals the parent's, so only the larger is stored, with bit 4 set if
    // it is the second child's. On a 0 to 1 scale, children 0.2 to 0.5 and 0.1 to 0.9 store the
    // first child's 0.2 as code 1638 with bit 4 clear, and 0.1 goes up as the parent's minimum.
    if (rRange[0] > lRange[0]) {
        w |= (lowerCode(rRange[0]) << 5) | (1u << 4);
        range[0] = lRange[0];
    } else {
        w |= lowerCode(lRange[0]) << 5;
        range[0] = rRange[0];
    }
    // The maxima mirror this: the smaller one is stored, and bit 18 says whether it belongs to the
    // second child.
    if (lRange[1] > rRange[1]) {
        w |= (upperCode(rRange[1]) << 19) | (1u << 18);
        range[1] = lRange[1];
    } else {
        w |= upperCode(lRange[1]) << 19;
        range[1] = rRange[1];
    }
    // Bit 2 rises only when both children carry it, so it marks subtrees without a single active
    // primitive.
    if ((first->word0 & 4u) && (second->word0 & 4u))
        w |= 4u;
    node->word0 = w;
}

}  // namespace tessaro
