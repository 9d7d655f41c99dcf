/*
 * Keeps the memory and derived tables behind a packed scalar grid: point coordinates, min/max
 * tree, brick ranges, change bits of the cell mask, code-to-bin table and contour levels. The
 * constructor fixes the point counts and allocates the coordinates. setValues then borrows the
 * packed words and builds tree, bricks and bins in turn, setting the width before the tree and the
 * scale before the bins. Parallel builds hand halves or slabs to pthreads through small task
 * records and join them before returning. Copies duplicate the owned blocks and share the borrowed
 * arrays.
 */
#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRMath.h"
#include "view/raycaster/SRRectGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <pthread.h>
#include <vector>

namespace tessaro {

namespace {

// Shift log2(bits) of an accepted packed width, or -1.
int sclWidthShift(int bits)
{
    // The shift turns an entry index into a bit offset: entry 5 of 8-bit values starts at bit 5 <<
    // 3 = 40. The accepted widths all divide 32, so no entry straddles two words.
    switch (bits) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return -1;
    }
}

// Five points give 4, exactly their cells; six points give 6 although only 5 cells exist, so the
// tree builders must skip the last layer.
std::uint16_t sclEvenExtent(std::uint16_t points) { return std::uint16_t(points & ~1u); }

// Rounds up to whole words: 9 entries of 4 bits are 36 bits, and (36 + 31) / 32 = 2. The count is
// 64-bit because the largest grid has 2^45 cells.
std::uint64_t sclWords(std::uint64_t entries, std::uint32_t bits) { return (entries * bits + 31) / 32; }

}  // namespace

// Thread entry for one half of a min/max split. The record and its box live on the starter's
// stack, which stays valid because the starter joins before it returns; result may be read only
// after that join.
extern "C" void* minMaxTreeThread(void* record)
{
    auto* task = static_cast<GridTreeTask*>(record);
    const CellBox box = *task->box;
    task->result = task->kernel->buildMinMaxTree(task->index, box, task->threads);
    return nullptr;
}

// One thread's share of the brick layers along z, from firstZ up to but not including endZ,
// counted in bricks and not in points.
struct BrickTask
{
    SRScl* kernel;
    int firstZ;
    int endZ;
};

extern "C" void* brickSlabThread(void* record)
{
    auto* task = static_cast<BrickTask*>(record);
    task->kernel->buildBrickSlabs(task->firstZ, task->endZ);
    return nullptr;
}

// The mask answer travels as 0 or 1 in the same result field that carries a packed range for the
// min/max build.
extern "C" void* maskTreeThread(void* record)
{
    auto* task = static_cast<GridTreeTask*>(record);
    const CellBox box = *task->box;
    task->result = task->kernel->buildMaskTree(task->index, box, task->threads) ? 1u : 0u;
    return nullptr;
}

SRScl::SRScl() : SRKrnl(2) { resetFields(); }

SRScl::SRScl(unsigned x, unsigned y, unsigned z) : SRKrnl(2)
{
    resetFields();
    dimX = std::uint16_t(x);
    dimY = std::uint16_t(y);
    dimZ = std::uint16_t(z);
    // Tests the stored 16-bit counts, so 65538 arrives as 2 and passes while 65536 arrives as 0
    // and empties the grid. All three counts go to 0 together, since isEmpty looks at dimX alone.
    const auto valid = [](unsigned n) { return n >= 2 && n <= 32768; };
    if (!valid(dimX) || !valid(dimY) || !valid(dimZ)) {
        dimX = dimY = dimZ = 0;
        return;
    }
    // One block serves the three axes with two floats per point, and axisCoords only point into
    // it, so coordStore alone is freed. 4 x 3 x 2 points take 18 floats, with y starting at 8 and
    // z at 14.
    const std::size_t floats = 2 * (std::size_t(dimX) + dimY + dimZ);
    coordStore = static_cast<float*>(std::calloc(floats, sizeof(float)));
    if (!coordStore)
        throw std::bad_alloc();
    axisCoords[0] = coordStore;
    axisCoords[1] = coordStore + 2 * std::size_t(dimX);
    axisCoords[2] = coordStore + 2 * (std::size_t(dimX) + dimY);
    setSpacing(1.0f, 1.0f, 1.0f);
}

SRScl::SRScl(const SRScl& other) : SRKrnl(2)
{
    resetFields();
    copyFields(other);
}

SRScl& SRScl::operator=(const SRScl& other)
{
    if (this != &other) {
        // The freed pointers must be nulled before copyFields, which can throw: the destructor
        // would otherwise free them a second time. Without the self-assignment test this call
        // would destroy the source.
        releaseBlocks();
        resetFields();
        copyFields(other);
    }
    return *this;
}

SRScl::~SRScl()
{
    releaseBlocks();
    resetFields();
}

// Leaves the member pointers dangling, so resetFields has to follow. The value, contour, colour
// and mask words are borrowed and must not be freed here.
void SRScl::releaseBlocks()
{
    std::free(minMaxTree);
    std::free(brickRanges);
    std::free(coordStore);
    std::free(nodeMaskMixed);
    std::free(contourLevels);
    std::free(codeBins);
}

namespace {

// Gives null when there is nothing to copy, so an absent table stays absent in the copy. The table
// flag picks srTableAlloc, as setValues does for the tree; either kind of block ends in std::free.
template <typename T>
T* duplicatedBlock(const T* source, std::size_t count, bool table = false)
{
    if (!source || count == 0)
        return nullptr;
    const std::size_t bytes = count * sizeof(T);
    void* block = table ? srTableAlloc(bytes) : std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, source, bytes);
    return static_cast<T*>(block);
}

}  // namespace

// Expects this kernel's block pointers to be null already, as it overwrites them without freeing.
// The dimensions are copied early because rootBox needs them to size both trees.
void SRScl::copyFields(const SRScl& o)
{
    copyFrom(o);
    dimX = o.dimX;
    dimY = o.dimY;
    dimZ = o.dimZ;
    if (o.coordStore) {
        coordStore = duplicatedBlock(o.coordStore, 2 * (std::size_t(dimX) + dimY + dimZ));
        // Rebased by offset into the new block; copying the pointers themselves would leave this
        // kernel reading the other one's coordinates.
        for (int a = 0; a < 3; ++a)
            axisCoords[a] = coordStore + (o.axisCoords[a] - o.coordStore);
    }
    contourLevelCount = o.contourLevelCount;
    if (contourLevelCount > 0)
        contourLevels = duplicatedBlock(o.contourLevels, 2 * std::size_t(contourLevelCount) - 1);
    const std::uint64_t cells = isEmpty() ? 0 : volume(rootBox());
    // The min/max tree has one entry of the values' width per cell of the root box, including the
    // two entries for the whole range.
    minMaxTree = duplicatedBlock(o.minMaxTree, std::size_t(sclWords(cells, o.valueBits)), true);
    std::copy(o.brickDims, o.brickDims + 3, brickDims);
    brickRanges =
        duplicatedBlock(o.brickRanges, std::size_t(brickDims[0]) * std::size_t(brickDims[1]) * std::size_t(brickDims[2]));
    cellMask = o.cellMask;
    nodeMaskMixed = duplicatedBlock(o.nodeMaskMixed, std::size_t(sclWords(cells, 1)));
    values = o.values;
    contourField = o.contourField;
    colourField = o.colourField;
    valueBits = o.valueBits;
    valueShift = o.valueShift;
    valueMask = o.valueMask;
    valueOffset = o.valueOffset;
    crossingTolerance = o.crossingTolerance;
    contourBits = o.contourBits;
    contourShift = o.contourShift;
    contourMask = o.contourMask;
    colourBits = o.colourBits;
    colourShift = o.colourShift;
    colourMask = o.colourMask;
    colourOffset = o.colourOffset;
    valueScale = o.valueScale;
    // The bins travel with the mask, offset, scale, count and top they were made for, so
    // codeBinsFit can judge the copy without a rebuild.
    codeBins = duplicatedBlock(o.codeBins, std::size_t(o.codeBinsMask) + 1);
    codeBinsMask = o.codeBinsMask;
    codeBinsOffset = o.codeBinsOffset;
    codeBinsScale = o.codeBinsScale;
    codeBinsCount = o.codeBinsCount;
    codeBinsTop = o.codeBinsTop;
    colourScale = o.colourScale;
    isoValue = o.isoValue;
    std::copy(o.lineColour, o.lineColour + 3, lineColour);
    lineOffset = o.lineOffset;
    lineSpacing = o.lineSpacing;
    lineFrequency = o.lineFrequency;
    lineWidth = o.lineWidth;
    lineFade = o.lineFade;
    invLineFade = o.invLineFade;
    probeOnly = o.probeOnly;
    maxIntensity = o.maxIntensity;
    solidAbove = o.solidAbove;
    solidBelow = o.solidBelow;
}

void SRScl::resetFields()
{
    dimX = dimY = dimZ = 0;
    contourLevelCount = 0;
    contourLevels = nullptr;
    axisCoords[0] = axisCoords[1] = axisCoords[2] = nullptr;
    coordStore = nullptr;
    minMaxTree = nullptr;
    brickRanges = nullptr;
    brickDims[0] = brickDims[1] = brickDims[2] = 0;
    cellMask = nullptr;
    nodeMaskMixed = nullptr;
    values = contourField = colourField = nullptr;
    valueBits = valueShift = valueMask = valueOffset = crossingTolerance = 0;
    contourBits = contourShift = contourMask = 0;
    colourBits = colourShift = colourMask = colourOffset = 0;
    valueScale = colourScale = 1.0f;
    codeBins = nullptr;
    codeBinsMask = codeBinsOffset = 0;
    codeBinsScale = codeBinsTop = 0.0f;
    codeBinsCount = 0;
    isoValue = 1.5f;
    lineColour[0] = lineColour[1] = lineColour[2] = 0.0f;
    lineOffset = 0.0f;
    lineSpacing = lineFrequency = 1.0f;
    // The fade and its reciprocal are separate fields and must change together: 1 / 0.05 = 20.
    lineWidth = lineFade = 0.05f;
    invLineFade = 20.0f;
    probeOnly = maxIntensity = solidBelow = 0;
    solidAbove = 1;
}

// Derives everything that depends on the point positions, so both coordinate setters end here.
// gaps holds the largest step per axis, which makes cellDiagonal an upper bound for the diagonal
// of each cell. The tables are updated last, once the new distances are in place.
void SRScl::setGeometry(const float gaps[3])
{
    const int n[3] = {dimX, dimY, dimZ};
    for (int a = 0; a < 3; ++a) {
        // The clipped box is set to the full grid as well, so a narrower clip does not survive
        // this step.
        bounds[a] = clippedBounds[a] = axisCoords[a][0];
        bounds[a + 3] = clippedBounds[a + 3] = axisCoords[a][2 * (n[a] - 1)];
    }
    const float ex = bounds[3] - bounds[0];
    const float ey = bounds[4] - bounds[1];
    const float ez = bounds[5] - bounds[2];
    volumeDiagonal = std::sqrt(ex * ex + ey * ey + ez * ez);
    invVolumeDiagonal = 1.0f / volumeDiagonal;
    // Restarts at a tenth of the diagonal on each geometry change, replacing an earlier setting:
    // extents 3, 4 and 12 give a diagonal of 13 and a distance of 1.3.
    opacityDistance = 0.1f * volumeDiagonal;
    invOpacityDistance = float(1.0 / double(opacityDistance));
    cellDiagonal = std::sqrt(gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2]);
    invCellDiagonal = 1.0f / cellDiagonal;
    updatePreintegrationTable();
    updateRangeTables();
}

void SRScl::setSpacing(float sx, float sy, float sz)
{
    if (isEmpty())
        return;
    const int n[3] = {dimX, dimY, dimZ};
    const float d[3] = {sx, sy, sz};
    for (int a = 0; a < 3; ++a) {
        const float reciprocal = float(1.0 / double(d[a]));
        for (int i = 0; i < n[a]; ++i) {
            // Multiplying the index, rather than adding the step again and again, keeps rounding
            // errors from building up along the axis.
            axisCoords[a][2 * i] = float(i) * d[a];
            axisCoords[a][2 * i + 1] = reciprocal;
        }
    }
    setGeometry(d);
}

void SRScl::setCoordinates(const float* xs, const float* ys, const float* zs)
{
    if (isEmpty() || !xs || !ys || !zs)
        return;
    const int n[3] = {dimX, dimY, dimZ};
    const float* in[3] = {xs, ys, zs};
    float gaps[3] = {0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a) {
        float* c = axisCoords[a];
        c[0] = in[a][0];
        for (int i = 1; i < n[a]; ++i) {
            c[2 * i] = in[a][i];
            // Slot 2i - 1 belongs to the previous point and holds the reciprocal of the gap just
            // closed. Positions 0, 2, 6 give 0, 0.5, 2, 0.25, 6, and the largest gap is 4. Equal
            // neighbours would divide by zero, so positions must strictly increase.
            c[2 * i - 1] = float(1.0 / (double(in[a][i]) - double(in[a][i - 1])));
            gaps[a] = std::max(gaps[a], std::abs(in[a][i] - in[a][i - 1]));
        }
    }
    setGeometry(gaps);
}

CellBox SRScl::rootBox() const
{
    return {{0, 0, 0}, {sclEvenExtent(dimX), sclEvenExtent(dimY), sclEvenExtent(dimZ)}};
}

// v must already fit the value width, as extra bits would spill into the next entry. Clearing
// before setting lets the tree start from uninitialised memory. Relaxed order is enough because
// threads share words but never entries, and the join publishes the result. With 8-bit values,
// entry 5 is bit 40: word 1, shift 8.
void SRScl::writeEntry(std::uint64_t e, std::uint32_t v)
{
    // Subtrees built by different threads can meet inside one word.
    const std::uint64_t bit = e << valueShift;
    const std::uint32_t shift = std::uint32_t(bit & 31);
    std::atomic_ref<std::uint32_t> word(minMaxTree[bit >> 5]);
    word.fetch_and(~(valueMask << shift), std::memory_order_relaxed);
    word.fetch_or(v << shift, std::memory_order_relaxed);
}

// Needs a cell whose far corners are still grid points; leafRange checks this first. Values have
// at most 16 bits, so the pair fits one word.
std::uint32_t SRScl::cellRange(const std::uint16_t cell[3]) const
{
    std::uint32_t lo = valueMask;
    std::uint32_t hi = 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const std::uint32_t v = value(cell[0] + i, cell[1] + j, cell[2] + k);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    return (hi << 16) | lo;
}

// A leaf is two cells side by side along its longest axis, or a single cell. Cells in the padding
// layer are skipped; if both are, the result is minimum valueMask and maximum 0, which changes
// nothing when a parent merges it.
std::uint32_t SRScl::leafRange(const CellBox& box) const
{
    std::uint32_t lo = valueMask;
    std::uint32_t hi = 0;
    const int dims[3] = {dimX, dimY, dimZ};
    int longest = 0;
    for (int a = 1; a < 3; ++a)
        if (box.hi[a] - box.lo[a] > box.hi[longest] - box.lo[longest])
            longest = a;
    for (int c = 0; c < 2; ++c) {
        std::uint16_t cell[3] = {box.lo[0], box.lo[1], box.lo[2]};
        cell[longest] = std::uint16_t(cell[longest] + c);
        if (c == 1 && box.hi[longest] - box.lo[longest] < 2)
            break;
        if (cell[0] + 1 >= dims[0] || cell[1] + 1 >= dims[1] || cell[2] + 1 >= dims[2])
            continue;
        const std::uint32_t r = cellRange(cell);
        lo = std::min(lo, r & 0xffffu);
        hi = std::max(hi, r >> 16);
    }
    return (hi << 16) | lo;
}

// A node takes entries e and e + 1, and leaves take none, so a subtree of V cells fills V - 2
// entries. The lower half therefore starts at e + 2 and the upper at e + L, with L the lower
// half's cells. For 4 x 2 x 2 cells with the root at 2, the halves start at 4 and 10 and the last
// entry is 15.
std::uint32_t SRScl::buildMinMaxSubtree(std::uint64_t e, const CellBox& box)
{
    if (volume(box) <= 2)
        return leafRange(box);
    int s = 0;
    std::uint64_t lowerVolume = 0;
    const int axis = splitAxis(box, s, lowerVolume);
    CellBox lower = box;
    CellBox upper = box;
    lower.hi[axis] = std::uint16_t(s);
    upper.lo[axis] = std::uint16_t(s);
    // Depth stays below 46 levels for the largest grid.
    const std::uint32_t l = buildMinMaxSubtree(e + 2, lower);
    const std::uint32_t u = buildMinMaxSubtree(e + lowerVolume, upper);
    // Minima 6 and 9 store 8: the clear bit 0 says the lower half has the node's minimum, and 9
    // loses its last bit. Minima 9 and 6 store 9, where the set bit names the upper half. Equal
    // extremes set the bit.
    const std::uint32_t mn0 = l & 0xffffu, mx0 = l >> 16, mn1 = u & 0xffffu, mx1 = u >> 16;
    // Bit 0 names the child that holds the node's extreme; the other one's
    // value is stored, rounded by one bit in the safe direction.
    writeEntry(e, mn0 < mn1 ? (mn1 & ~1u) : (mn0 | 1u));
    writeEntry(e + 1, mx0 > mx1 ? (mx1 & ~1u) : (mx0 | 1u));
    return (std::max(mx0, mx1) << 16) | std::min(mn0, mn1);
}

// Same layout and result as buildMinMaxSubtree, with the lower half on a new thread. A budget of 5
// gives 2 to the worker and keeps 3 here; at 1 the serial build takes over.
std::uint32_t SRScl::buildMinMaxTree(std::uint64_t e, const CellBox& box, int threads)
{
    if (threads <= 1 || volume(box) <= 2)
        return buildMinMaxSubtree(e, box);
    int s = 0;
    std::uint64_t lowerVolume = 0;
    const int axis = splitAxis(box, s, lowerVolume);
    CellBox lower = box;
    CellBox upper = box;
    lower.hi[axis] = std::uint16_t(s);
    upper.lo[axis] = std::uint16_t(s);
    // The record and lower stay in this frame while the worker uses them, so this function must
    // not return before the join.
    GridTreeTask task{this, e + 2, threads / 2, 0, &lower};
    pthread_t worker;
    const bool started = pthread_create(&worker, nullptr, minMaxTreeThread, &task) == 0;
    const std::uint32_t u = buildMinMaxTree(e + lowerVolume, upper, threads - threads / 2);
    // A worker that could not start leaves its half to this thread.
    if (started)
        pthread_join(worker, nullptr);
    else
        task.result = buildMinMaxTree(e + 2, lower, threads / 2);
    const std::uint32_t l = task.result;
    const std::uint32_t mn0 = l & 0xffffu, mx0 = l >> 16, mn1 = u & 0xffffu, mx1 = u >> 16;
    writeEntry(e, mn0 < mn1 ? (mn1 & ~1u) : (mn0 | 1u));
    writeEntry(e + 1, mx0 > mx1 ? (mx1 & ~1u) : (mx0 | 1u));
    return (std::max(mx0, mx1) << 16) | std::min(mn0, mn1);
}

bool SRScl::setValues(int bits, const std::uint32_t* words)
{
    // Tree and bricks go before any check, so each false return leaves the kernel without them.
    std::free(minMaxTree);
    minMaxTree = nullptr;
    std::free(brickRanges);
    brickRanges = nullptr;
    if (!words)
        return false;
    const int shift = sclWidthShift(bits);
    if (shift < 0)
        return false;
    // Shift, mask and width must be set before the build, since the tree's size, the value reads
    // and writeEntry depend on them.
    valueShift = std::uint32_t(shift);
    valueMask = bits == 16 ? 0xffffu : ((1u << bits) - 1u);
    values = words;
    valueBits = std::uint32_t(bits);
    if (isEmpty())
        return false;
    const CellBox root = rootBox();
    minMaxTree = static_cast<std::uint32_t*>(srTableAlloc(sclWords(volume(root), valueBits) * sizeof(std::uint32_t)));
    if (!minMaxTree)
        return false;
    // The root node starts at entry 2; entries 0 and 1 hold the range of the whole grid unrounded,
    // the known extremes from which a descent starts.
    const std::uint32_t range = buildMinMaxTree(2, root, threadCount);
    writeEntry(0, range & 0xffffu);
    writeEntry(1, range >> 16);
    // Without room for the bricks compositing walks the tree alone.
    buildBrickRanges(threadCount);
    valueOffset = 0;
    crossingTolerance = valueMask;
    // Maps the largest code to 1: for 8-bit values 255 becomes 1.0. It must precede
    // updateCodeBins, which bins normalised values.
    valueScale = float(1.0 / double(valueMask));
    isoValue = 1.5f;
    updateCodeBins();
    return true;
}

// Overwrites brickRanges without freeing it, so the caller has to release the old block first, as
// setValues does.
void SRScl::buildBrickRanges(int threads)
{
    const int dims[3] = {dimX, dimY, dimZ};
    std::size_t count = 1;
    for (int a = 0; a < 3; ++a) {
        // Rounds the cell count up to whole bricks: 10 points have 9 cells, and (9 + 3) / 4 = 3
        // bricks, the last one a single cell wide.
        brickDims[a] = (dims[a] - 1 + kBrick - 1) / kBrick;
        count *= std::size_t(brickDims[a]);
    }
    brickRanges = static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t)));
    if (!brickRanges)
        return;
    // Slabs of brick layers on the threads; each writes its own bricks, so
    // the bytes are the same for any count. A slab whose thread could not
    // start is built here.
    const int n = std::clamp(threads, 1, brickDims[2]);
    // Sized once and never grown, because the threads hold pointers to their task records. started
    // stays 0 for slab 0, which this thread builds itself.
    std::vector<BrickTask> tasks(static_cast<std::size_t>(n));
    std::vector<pthread_t> workers(static_cast<std::size_t>(n));
    std::vector<char> started(static_cast<std::size_t>(n), 0);
    for (int t = 0; t < n; ++t) {
        // Integer division leaves neither gaps nor overlaps: 7 layers on 3 threads become 0 to 2,
        // 2 to 4 and 4 to 7. Capping n at the layer count keeps each slab non-empty.
        tasks[t] = {this, brickDims[2] * t / n, brickDims[2] * (t + 1) / n};
        if (t > 0)
            started[t] = pthread_create(&workers[t], nullptr, brickSlabThread, &tasks[t]) == 0;
    }
    for (int t = 0; t < n; ++t)
        if (!started[t])
            buildBrickSlabs(tasks[t].firstZ, tasks[t].endZ);
    for (int t = 1; t < n; ++t)
        if (started[t])
            pthread_join(workers[t], nullptr);
}

void SRScl::buildBrickSlabs(int firstZ, int endZ)
{
    const int bx = brickDims[0];
    const int by = brickDims[1];
    for (int z = firstZ; z < endZ; ++z)
        for (int y = 0; y < by; ++y)
            for (int x = 0; x < bx; ++x) {
                std::uint32_t mn = valueMask;
                std::uint32_t mx = 0;
                // The last point is included, so neighbouring bricks share a face of points: brick
                // 0 covers points 0 to 4 and brick 1 points 4 to 8. Leaving it out would miss
                // corners of the brick's last cells.
                const int x1 = std::min(kBrick * (x + 1), dimX - 1);
                const int y1 = std::min(kBrick * (y + 1), dimY - 1);
                const int z1 = std::min(kBrick * (z + 1), dimZ - 1);
                for (int pz = kBrick * z; pz <= z1; ++pz)
                    for (int py = kBrick * y; py <= y1; ++py)
                        for (int px = kBrick * x; px <= x1; ++px) {
                            const std::uint32_t v = value(std::uint32_t(px), std::uint32_t(py), std::uint32_t(pz));
                            mn = std::min(mn, v);
                            mx = std::max(mx, v);
                        }
                brickRanges[x + std::size_t(bx) * (y + std::size_t(by) * z)] = (mx << 16) | mn;
            }
}

// Drops the old table first, so on each early return codeBins is null and codeBinsFit answers
// false.
void SRScl::updateCodeBins()
{
    std::free(codeBins);
    codeBins = nullptr;
    codeBinsCount = 0;
    if (!values || valueBins < 1 || valueBins > 256)
        return;
    // One byte per possible code, so 16-bit values take 65536 bytes whatever the size of the grid.
    const std::size_t n = std::size_t(valueMask) + 1;
    codeBins = static_cast<std::uint8_t*>(std::malloc(n));
    if (!codeBins)
        return;
    for (std::size_t code = 0; code < n; ++code) {
        const int bin = rangeBin(normalised(float(code)));
        // A bin past a byte (a top bin beyond the count) keeps the float
        // tests.
        if (bin > 255) {
            std::free(codeBins);
            codeBins = nullptr;
            return;
        }
        codeBins[code] = std::uint8_t(bin);
    }
    // Recorded only once the table is complete; codeBinsFit compares these with the settings in
    // force.
    codeBinsMask = valueMask;
    codeBinsOffset = valueOffset;
    codeBinsScale = valueScale;
    codeBinsCount = valueBins;
    codeBinsTop = maxValueBin;
}

// The table is not rebuilt when the bins or the scale change elsewhere, so a reader has to ask
// here before using it.
bool SRScl::codeBinsFit() const
{
    // Bit for bit: a NaN scale is made once and stays what it was.
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return codeBins && codeBinsCount == valueBins && codeBinsMask == valueMask && codeBinsOffset == valueOffset &&
           same(codeBinsScale, valueScale) && same(codeBinsTop, maxValueBin);
}

// Rows are counted in cells, one fewer than points: with 5 x 4 x 3 points, cell (1, 2, 1) is bit
// (1 * 3 + 2) * 4 + 1 = 21. A padding cell must not be passed, as its index would fall on another
// cell's bit or past the mask.
bool SRScl::cellMaskBit(const std::uint16_t cell[3]) const
{
    const std::uint64_t k =
        (std::uint64_t(cell[2]) * (dimY - 1u) + cell[1]) * std::uint64_t(dimX - 1u) + cell[0];
    return (cellMask[k >> 5] >> (k & 31)) & 1u;
}

// Returns whether the mask changes inside the box. Single cells own no bit, so V cells need V - 1
// bits: the node at n, the lower half from n + 1 and the upper from n + lowerVolume.
bool SRScl::buildMaskTree(std::uint64_t n, const CellBox& box, int threads)
{
    if (volume(box) <= 1)
        return false;
    int s = 0;
    std::uint64_t lowerVolume = 0;
    const int axis = splitAxis(box, s, lowerVolume);
    CellBox lower = box;
    CellBox upper = box;
    lower.hi[axis] = std::uint16_t(s);
    upper.lo[axis] = std::uint16_t(s);
    bool lowerMixed = false;
    bool upperMixed = false;
    if (threads > 1) {
        GridTreeTask task{this, n + 1, threads / 2, 0, &lower};
        pthread_t worker;
        const bool started = pthread_create(&worker, nullptr, maskTreeThread, &task) == 0;
        upperMixed = buildMaskTree(n + lowerVolume, upper, threads - threads / 2);
        if (started)
            pthread_join(worker, nullptr);
        else
            task.result = buildMaskTree(n + 1, lower, threads / 2) ? 1u : 0u;
        lowerMixed = (task.result & 0xffu) != 0;
    } else {
        lowerMixed = buildMaskTree(n + 1, lower, 1);
        upperMixed = buildMaskTree(n + lowerVolume, upper, 1);
    }
    bool mixed = lowerMixed || upperMixed;
    // Two uniform halves differ only if their first cells do, so one bit from each decides. A half
    // whose first cell lies in the padding has no real cell at all, and then there is nothing to
    // compare.
    if (!mixed) {
        const int dims[3] = {dimX, dimY, dimZ};
        const auto inGrid = [&](const std::uint16_t c[3]) {
            return c[0] + 1 < dims[0] && c[1] + 1 < dims[1] && c[2] + 1 < dims[2];
        };
        if (inGrid(lower.lo) && inGrid(upper.lo))
            mixed = cellMaskBit(lower.lo) != cellMaskBit(upper.lo);
    }
    // Atomic because subtrees on different threads can share a word. The bit is written in both
    // cases, as the block comes uninitialised from malloc.
    std::atomic_ref<std::uint32_t> word(nodeMaskMixed[n >> 5]);
    const std::uint32_t bit = 1u << (n & 31);
    if (mixed)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
    return mixed;
}

bool SRScl::setCellMask(const std::uint32_t* words)
{
    std::free(nodeMaskMixed);
    nodeMaskMixed = nullptr;
    // Stored before the build, which reads it through cellMaskBit. If the allocation below fails
    // the mask still applies: nodeEnabled then lets each node pass and cellEnabled tests cell by
    // cell.
    cellMask = words;
    if (!words || isEmpty())
        return false;
    const CellBox root = rootBox();
    nodeMaskMixed = static_cast<std::uint32_t*>(std::malloc(sclWords(volume(root), 1) * sizeof(std::uint32_t)));
    if (!nodeMaskMixed)
        return false;
    buildMaskTree(0, root, threadCount);
    return true;
}

// The grid, cell mask, contour field and colour field stay, so new values can follow without
// setting them again.
void SRScl::clearValues()
{
    std::free(minMaxTree);
    minMaxTree = nullptr;
    std::free(brickRanges);
    brickRanges = nullptr;
    std::free(codeBins);
    codeBins = nullptr;
    codeBinsCount = 0;
    values = nullptr;
    valueBits = valueShift = valueMask = valueOffset = crossingTolerance = 0;
    isoValue = 1.5f;
}

// The levels go with the field because they were trimmed and mirrored for its contourMask.
void SRScl::clearContourField()
{
    contourField = nullptr;
    contourBits = contourShift = contourMask = 0;
    std::free(contourLevels);
    contourLevels = nullptr;
    contourLevelCount = 0;
}

void SRScl::clearColourField()
{
    colourField = nullptr;
    colourBits = colourShift = colourMask = 0;
}

// Must come before setContourLevels: it drops existing levels, and the level table is built from
// the contourMask set here.
bool SRScl::setContourField(int bits, const std::uint32_t* words)
{
    clearContourField();
    const int shift = sclWidthShift(bits);
    if (!words || shift < 0)
        return false;
    contourShift = std::uint32_t(shift);
    contourMask = bits == 16 ? 0xffffu : ((1u << bits) - 1u);
    contourField = words;
    contourBits = std::uint32_t(bits);
    return true;
}

bool SRScl::setColourField(int bits, const std::uint32_t* words)
{
    clearColourField();
    const int shift = sclWidthShift(bits);
    if (!words || shift < 0)
        return false;
    colourShift = std::uint32_t(shift);
    colourMask = bits == 16 ? 0xffffu : ((1u << bits) - 1u);
    colourOffset = 0;
    colourScale = float(1.0 / double(colourMask));
    colourField = words;
    colourBits = std::uint32_t(bits);
    return true;
}

// Interleaves levels with reciprocal gaps. For an 8-bit field, levels 50 and 100 become -50, 50,
// 100, 410 with reciprocals of 100, 50 and 310 between them. No contour value from 0 to 255 is
// nearer to a mirrored level than to the real one it mirrors.
void SRScl::setContourLevels(const float* levels, std::uint32_t n)
{
    std::free(contourLevels);
    contourLevels = nullptr;
    contourLevelCount = 0;
    if (!levels || n == 0)
        return;
    // Keeps one level below 0 as the lower bracket and skips those before it: -3, -1, 2 starts at
    // -1.
    std::uint32_t first = 0;
    while (first + 1 < n && levels[first + 1] < 0.0f)
        ++first;
    // Likewise keeps the first level above the largest contour value as the upper bracket and
    // drops the rest.
    std::uint32_t last = n - 1;
    const float top = float(contourMask);
    while (last > 0 && levels[last - 1] > top)
        --last;
    // Cannot happen with increasing levels; it guards the count below against unsorted input.
    if (first > last)
        return;
    const bool low = levels[first] > 0.0f;
    const bool high = levels[last] < top;
    const std::uint32_t count = (last - first + 1) + (low ? 1 : 0) + (high ? 1 : 0);
    float* table = static_cast<float*>(std::malloc((2 * std::size_t(count) - 1) * sizeof(float)));
    if (!table)
        throw std::bad_alloc();
    std::uint32_t k = 0;
    const auto put = [&](float level) { table[2 * k++] = level; };
    if (low)
        put(-levels[first]);
    for (std::uint32_t i = first; i <= last; ++i)
        put(levels[i]);
    if (high)
        put(float(2.0 * double(contourMask)) - levels[last]);
    // Fills the odd slots after the levels are all placed, since each gap needs the level that
    // follows it. The last level has none, hence 2 * count - 1 floats.
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        table[2 * i + 1] = float(1.0 / (double(table[2 * i + 2]) - double(table[2 * i])));
    contourLevels = table;
    contourLevelCount = count;
}

}  // namespace tessaro
