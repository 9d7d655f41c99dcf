/*
 * Fills the axis tables of a rectilinear grid and builds the packed min/max tree over its cells.
 * The constructor fixes the dimensions and allocates the tables; setSpacing() or setCoordinates()
 * then fills them and ends in setGeometry(), which derives bounds and lookup tables from them.
 * setValues() drops the old tree, records the width and layout of the new data and descends from
 * rootBox() through splitBox(): leafRange() reads data at the bottom and writePair() stores ranges
 * on the way up. Width, mask and layout must be set before the build, because its threads read
 * them without locking.
 */
#include "view/raycaster/SRRectGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <pthread.h>

namespace tessaro {

namespace {

// The root box may add one layer in z, so a corner can reach 32768, which still fits the 16-bit
// corners of a Box.
constexpr int kMaxCells = 32767;

inline std::uint32_t packedValue(const std::uint32_t* words, std::uint64_t index, int bitsLog2, std::uint32_t mask)
{
    return srPackedValue(words, index, bitsLog2, mask);
}

// Both halves must be at most 16 bits wide, which holds for the accepted data widths.
inline std::uint32_t packRange(std::uint32_t lo, std::uint32_t hi) { return (hi << 16) | lo; }
inline std::uint32_t rangeMin(std::uint32_t r) { return r & 0xffffu; }
inline std::uint32_t rangeMax(std::uint32_t r) { return r >> 16; }

// Arguments and result of one build thread. It lives on the stack of the caller that starts the
// thread, so that caller must join before it reads result or returns.
struct MinMaxRecord
{
    SRRectGrid* kernel;
    std::uint64_t slot;
    int threads;
    std::uint32_t result;
    SRRectGrid::Box box;
};

}  // namespace

// Has C linkage because pthread_create() takes it as start routine. buildMinMaxTree() also calls
// it directly when no thread could be started.
extern "C" void* minMaxThreadMain(void* record)
{
    auto* r = static_cast<MinMaxRecord*>(record);
    const SRRectGrid::Box box = r->box;
    r->result = r->kernel->buildMinMaxTree(r->slot, box, r->threads);
    return nullptr;
}

SRRectGrid::SRRectGrid() : SRKrnl(5) {}

SRRectGrid::SRRectGrid(std::uint16_t x, std::uint16_t y, std::uint16_t z) : SRKrnl(5)
{
    // A dimension out of range makes all three 0; the store then holds the
    // six floats of three empty axes.
    if (!(x < 1 || y < 1 || z < 1 || x > kMaxCells || y > kMaxCells || z > kMaxCells)) {
        dimX = std::uint16_t(x);
        dimY = std::uint16_t(y);
        dimZ = std::uint16_t(z);
    }
    // Widened before multiplying: the largest grid has about 3.5e13 cells, far more than 32 bits
    // hold.
    cellCount = std::uint64_t(dimX) * dimY * dimZ;
    allocateAxes();
    setSpacing(1.0, 1.0, 1.0);
}

SRRectGrid::~SRRectGrid()
{
    // Only blocks this class allocated are freed; the data and field pointers are borrowed.
    // resetFields() comes last because it overwrites the pointers that are freed here.
    release();
    std::free(nodeMaskMixed);
    std::free(contourLevels);
    resetFields();
}

void SRRectGrid::resetFields()
{
    dimX = dimY = dimZ = 0;
    cellCount = 0;
    coordStore = nullptr;
    axisCoords[0] = axisCoords[1] = axisCoords[2] = nullptr;
    valueKind = colourKind = 0;
    maskFlags = 3;
    valueScale = colourScale = 0.0f;
    values = colourField = contourField = cellMask = nullptr;
    valueMask = colourMask = contourMask = cellMaskEntryMask = 0;
    valueBits = valueShift = colourBits = colourShift = contourBits = contourShift = cellMaskShift = 0;
    nodeMaskMixed = minMaxTree = nullptr;
    isoValue = 0.5f;
    solidAbove = 1;
    solidBelow = 0;
    contourLevels = nullptr;
    contourLevelCount = 0;
    lineColour[0] = lineColour[1] = lineColour[2] = 0.0f;
    lineOffset = 0.0f;
    lineSpacing = lineFrequency = 1.0f;
    lineWidth = lineFade = 0.05f;
    invLineFade = 20.0f;
}

void SRRectGrid::release()
{
    std::free(coordStore);
    std::free(minMaxTree);
    coordStore = nullptr;
    axisCoords[0] = axisCoords[1] = axisCoords[2] = nullptr;
    minMaxTree = nullptr;
}

void SRRectGrid::allocateAxes()
{
    // x pairs first, then y, then z.
    const std::size_t pairs = std::size_t(dimX) + dimY + dimZ + 3;
    // Zeroed memory puts the three planes of an empty grid at position 0, as setSpacing() returns
    // early for such a grid.
    coordStore = static_cast<float*>(std::calloc(2 * pairs, sizeof(float)));
    // The constructor ends with the allocation error; an empty grid in its
    // place would hide the failure.
    if (!coordStore)
        throw std::bad_alloc();
    axisCoords[0] = coordStore;
    // Each axis takes 2 * (dim + 1) floats. With 4 x 3 x 2 cells, y starts at float 10, z at 18,
    // and the block ends at 24.
    axisCoords[1] = coordStore + 2 * std::size_t(dimX) + 2;
    axisCoords[2] = coordStore + 2 * (std::size_t(dimX) + dimY) + 4;
}

// Common last step of both ways to place the planes; the axis tables must already be filled, since
// the bounds are read from the first and last plane of each axis.
void SRRectGrid::setGeometry(float diagonal, float invDiagonal)
{
    float* axes[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};
    const int n[3] = {dimX, dimY, dimZ};
    for (int a = 0; a < 3; ++a) {
        bounds[a] = clippedBounds[a] = axes[a][0];
        bounds[a + 3] = clippedBounds[a + 3] = axes[a][2 * n[a]];
    }
    const float ex = bounds[3] - bounds[0];
    const float ey = bounds[4] - bounds[1];
    const float ez = bounds[5] - bounds[2];
    volumeDiagonal = std::sqrt(ex * ex + ey * ey + ez * ez);
    invVolumeDiagonal = 1.0f / volumeDiagonal;
    opacityDistance = 0.1f * volumeDiagonal;
    invOpacityDistance = 1.0f / opacityDistance;
    cellDiagonal = diagonal;
    invCellDiagonal = invDiagonal;
    // The tables depend on both the opacity distance and the cell diagonal,
    // so one refresh after both are set gives the final tables.
    updatePreintegrationTable();
    updateRangeTables();
}

void SRRectGrid::setSpacing(double dx, double dy, double dz)
{
    if (isEmpty())
        return;
    float* axes[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};
    const int n[3] = {dimX, dimY, dimZ};
    const double d[3] = {dx, dy, dz};
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i <= n[a]; ++i) {
            // Multiplying the index in double, instead of adding up the spacing, keeps rounding
            // errors from growing along the axis.
            axes[a][2 * i] = float(i * d[a]);
            axes[a][2 * i + 1] = float(1.0 / d[a]);
        }
    }
    // In double precision: the spacing is given in double.
    const double diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    setGeometry(float(diagonal), float(1.0 / diagonal));
}

void SRRectGrid::setCoordinates(const float* x, const float* y, const float* z)
{
    if (isEmpty() || !x || !y || !z)
        return;
    float* axes[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};
    const float* in[3] = {x, y, z};
    const int n[3] = {dimX, dimY, dimZ};
    float widest[3] = {0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a) {
        // The reciprocal after the last boundary belongs to no cell and
        // keeps its value.
        for (int i = 0; i <= n[a]; ++i)
            axes[a][2 * i] = in[a][i];
        for (int i = 0; i < n[a]; ++i) {
            const float width = in[a][i + 1] - in[a][i];
            axes[a][2 * i + 1] = 1.0f / width;
            // Boundaries are not checked: a falling axis still has cells of a size.
            widest[a] = std::max(widest[a], std::abs(width));
        }
    }
    const float diagonal = std::sqrt(widest[0] * widest[0] + widest[1] * widest[1] + widest[2] * widest[2]);
    setGeometry(diagonal, 1.0f / diagonal);
}

// Runs first in setValues(), so each failing return there leaves no tree and no data pointer
// behind. The data itself belongs to the caller and is not freed.
void SRRectGrid::clearIso()
{
    std::free(minMaxTree);
    minMaxTree = nullptr;
    values = nullptr;
    valueMask = 0;
    valueBits = 0;
    valueShift = 0;
    valueScale = 0.0f;
    valueKind = 0;
}

SRRectGrid::Box SRRectGrid::rootBox() const
{
    // The count is odd only when all three dimensions are, so one more z layer makes it even: 3 x
    // 3 x 3 cells become 3 x 3 x 4, or 36 slots.
    Box b{{0, 0, 0}, {dimX, dimY, dimZ}};
    if (cellCount % 2 == 1)
        b.hi[2] = std::uint16_t(dimZ + 1);
    return b;
}

std::uint64_t SRRectGrid::treeSlots() const { return cells(rootBox()); }

bool SRRectGrid::setValues(const std::uint32_t* data, int bits, int layout)
{
    clearIso();
    int bitsLog2 = 0;
    switch (bits) {
    case 2: bitsLog2 = 1; break;
    case 4: bitsLog2 = 2; break;
    case 8: bitsLog2 = 3; break;
    case 16: bitsLog2 = 4; break;
    default: return false;
    }
    if (!data || isEmpty())
        return false;
    // Rounded up to whole words: 36 slots of 8 bits are 288 bits, or 9 words.
    const std::uint64_t words = (treeSlots() * std::uint64_t(bits) + 31) / 32;
    minMaxTree = static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t)));
    if (!minMaxTree)
        return false;
    values = data;
    valueBits = bits;
    valueShift = bitsLog2;
    valueMask = (bits == 16 ? 0xffffu : ((1u << bits) - 1u));
    valueKind = layout;
    valueScale = 1.0f / float(valueMask);
    // Another layout is kept as given; the traversals answer zero for it.
    if (layout < 1 || layout > 3)
        return true;
    // Starts at slot 2 because the first two are reserved for the root's range, which is known
    // only once the whole build has returned.
    const std::uint32_t range = buildMinMaxTree(2, rootBox(), threadCount);
    // Slots 0 and 1 hold the grid's own range, written exactly.
    for (std::uint64_t slot = 0; slot < 2; ++slot) {
        const std::uint32_t value = slot == 0 ? rangeMin(range) : rangeMax(range);
        const std::uint64_t bit = slot << valueShift;
        minMaxTree[bit >> 5] = (minMaxTree[bit >> 5] & ~(valueMask << (bit & 31))) | (value << (bit & 31));
    }
    return true;
}

namespace {

// log2 of an accepted packed width of a field, or 0.
int fieldShift(int bits)
{
    switch (bits) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
    }
}

}  // namespace

bool SRRectGrid::setColourField(const std::uint32_t* field, int bits, int kind)
{
    // Cleared before the checks, so a rejected call leaves no earlier field active.
    colourField = nullptr;
    colourMask = 0;
    colourBits = 0;
    colourShift = 0;
    colourKind = 0;
    colourScale = 0.0f;
    const int shift = fieldShift(bits);
    // The layout code is kept as given: the surface colour reads the field
    // only for the codes 1, 2 and 3.
    if (!field || shift == 0)
        return false;
    colourField = field;
    colourMask = (1u << bits) - 1u;
    colourBits = bits;
    colourShift = shift;
    colourKind = kind;
    colourScale = 1.0f / float(colourMask);
    return true;
}

bool SRRectGrid::setContourField(const std::uint32_t* field, int bits)
{
    contourField = nullptr;
    contourMask = 0;
    contourBits = 0;
    contourShift = 0;
    const int shift = fieldShift(bits);
    if (!field || shift == 0)
        return false;
    contourField = field;
    contourMask = (1u << bits) - 1u;
    contourBits = bits;
    contourShift = shift;
    return true;
}

// Returns the raw slot. From slot 2 on, the lowest bit is the tag set by writePair(), not part of
// the value. A tree must exist.
std::uint32_t SRRectGrid::treeSlot(std::uint64_t a) const
{
    return packedValue(minMaxTree, a, valueShift, valueMask);
}

// Ties go to x, then y, so z is cut only when strictly longest. Given an even cell count, as in
// the root box, both halves are even again, which the slot numbering relies on.
bool SRRectGrid::splitBox(const Box& box, Box& lower, Box& upper)
{
    if (cells(box) <= 2)
        return false;
    const int ext[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
    int axis = 0;
    if (ext[1] > ext[0])
        axis = 1;
    if (ext[2] > ext[0] && ext[2] > ext[1])
        axis = 2;
    int mid = (box.lo[axis] + box.hi[axis]) / 2;
    // An even cut keeps both parts even when the other two extents are odd: 6 x 1 x 1 is cut at 2,
    // not 3, giving 2 and 4 cells. Shorter extents need no rounding, because another axis then has
    // an even extent.
    if (ext[axis] >= 4)
        mid &= ~1;
    lower = upper = box;
    lower.hi[axis] = std::uint16_t(mid);
    upper.lo[axis] = std::uint16_t(mid);
    return true;
}

template <int Layout>
std::uint32_t SRRectGrid::leafRangeOf(const Box& box) const
{
    const std::uint32_t first[3] = {box.lo[0], box.lo[1], box.lo[2]};
    // Starts inverted, so the first value read replaces both ends.
    std::uint32_t lo = valueMask;
    std::uint32_t hi = 0;
    auto take = [&](std::uint64_t index) {
        const std::uint32_t v = packedValue(values, index, valueShift, valueMask);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    // The leaf's second cell follows the first along the long axis.
    int longAxis = 0;
    if (box.hi[1] - box.lo[1] > 1)
        longAxis = 1;
    else if (box.hi[2] - box.lo[2] > 1)
        longAxis = 2;
    const int count = int(cells(box));
    for (int c = 0; c < count; ++c) {
        std::uint32_t p[3] = {first[0], first[1], first[2]};
        p[longAxis] += std::uint32_t(c);
        // This cell lies in the layer added by rootBox() and has no data; the leaf's range then
        // comes from its other cell alone.
        if (p[2] >= dimZ)
            continue;
        const std::uint64_t cell = (std::uint64_t(p[2]) * dimY + p[1]) * dimX + p[0];
        if constexpr (Layout == 1) {
            take(cell);
        } else if constexpr (Layout == 2) {
            // Node data has one more entry per axis than there are cells, so the eight corners are
            // addressed with node strides, x running fastest.
            const std::uint64_t sx = std::uint64_t(dimX) + 1;
            const std::uint64_t sy = std::uint64_t(dimY) + 1;
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        take(((p[2] + k) * sy + p[1] + j) * sx + p[0] + i);
        } else {
            for (int corner = 0; corner < 8; ++corner)
                take(cell * 8 + std::uint64_t(corner));
        }
    }
    return packRange(lo, hi);
}

std::uint32_t SRRectGrid::leafRange(const Box& box) const
{
    switch (valueKind) {
    case 1: return leafRangeOf<1>(box);
    case 2: return leafRangeOf<2>(box);
    default: return leafRangeOf<3>(box);
    }
}

// The parent's minimum equals that of at least one half, so only the larger of the two minima is
// stored, and likewise the smaller maximum. The lowest bit says whose it is, 1 for lower and 0 for
// upper, at the cost of the value's own lowest bit. With 8 bits, lower 40 to 90 and upper 20 to
// 200 give slots 41 and 91: both belong to lower, and upper has the parent's range.
void SRRectGrid::writePair(std::uint64_t a, std::uint32_t lower, std::uint32_t upper)
{
    const std::uint32_t even = valueMask - 1u;
    const std::uint32_t minSlot =
        rangeMin(lower) >= rangeMin(upper) ? (rangeMin(lower) | 1u) : (rangeMin(upper) & even);
    const std::uint32_t maxSlot =
        rangeMax(lower) <= rangeMax(upper) ? (rangeMax(lower) | 1u) : (rangeMax(upper) & even);
    // Narrow values share 32-bit words across the slot ranges that two
    // threads write, so each slot is cleared and set atomically.
    for (int s = 0; s < 2; ++s) {
        const std::uint64_t bit = (a + std::uint64_t(s)) << valueShift;
        const std::uint32_t shift = std::uint32_t(bit & 31);
        std::atomic_ref<std::uint32_t> word(minMaxTree[bit >> 5]);
        // Relaxed order is enough: no two threads write the same slot, and pthread_join() makes
        // the writes visible to the caller.
        word.fetch_and(~(valueMask << shift), std::memory_order_relaxed);
        word.fetch_or((s == 0 ? minSlot : maxSlot) << shift, std::memory_order_relaxed);
    }
}

// A box of n cells fills n - 2 slots from a: its own pair, then the lower half's slots, then the
// upper half's. For 36 cells at slot 2 the pair takes 2 and 3, the lower 18 cells start at 4, the
// upper 18 at 20, and the last slot used is 35. The exact range is returned, so the tag bits never
// spread upwards.
std::uint32_t SRRectGrid::buildMinMaxSubtree(std::uint64_t a, const Box& box)
{
    Box lower;
    Box upper;
    if (!splitBox(box, lower, upper))
        return leafRange(box);
    const std::uint32_t l = buildMinMaxSubtree(a + 2, lower);
    const std::uint32_t u = buildMinMaxSubtree(a + cells(lower), upper);
    writePair(a, l, u);
    return packRange(std::min(rangeMin(l), rangeMin(u)), std::max(rangeMax(l), rangeMax(u)));
}

std::uint32_t SRRectGrid::buildMinMaxTree(std::uint64_t a, const Box& box, int threads)
{
    if (threads <= 1)
        return buildMinMaxSubtree(a, box);
    Box lower;
    Box upper;
    if (!splitBox(box, lower, upper))
        return leafRange(box);
    // The lower half gets the rounded-down share of the budget and this thread keeps the rest: 5
    // splits into 2 and 3. Slot numbers depend only on the boxes, so the split of the work does
    // not change the tree.
    MinMaxRecord record{this, a + 2, threads / 2, 0, lower};
    pthread_t thread;
    const bool started = pthread_create(&thread, nullptr, minMaxThreadMain, &record) == 0;
    // Built between starting and joining the other thread, so that both halves run at the same
    // time.
    const std::uint32_t u = buildMinMaxTree(a + cells(lower), upper, threads - threads / 2);
    // A thread that could not start leaves its half to this one.
    if (started)
        pthread_join(thread, nullptr);
    else
        minMaxThreadMain(&record);
    // Valid only after the join or the direct call above, since either one fills it in.
    const std::uint32_t l = record.result;
    writePair(a, l, u);
    return packRange(std::min(rangeMin(l), rangeMin(u)), std::max(rangeMax(l), rangeMax(u)));
}

}  // namespace tessaro
