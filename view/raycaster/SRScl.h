#pragma once

#include "view/raycaster/SRKrnl.h"
#include "view/raycaster/SRRectGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessaro {

// A half-open box of cells lo <= c < hi per axis.
struct CellBox
{
    std::uint16_t lo[3];
    std::uint16_t hi[3];
};

class SRScl;

// What an iso-surface hit in a cell leaves for its colour and normal.
struct SclIsoHit
{
    float corners[8];
    float local[3];
    float reciprocal[3];
    float value;
    std::uint16_t cell[3];
    int face;
};

// A ray segment inside one cell: local entry coordinates f and local deltas
// g, so the segment is f + u g for u in [0, 1] (lanes for packets).
template <typename F>
struct CellSegmentOf
{
    F f[3];
    F g[3];
};

// The cubic a3 u^3 + a2 u^2 + a1 u + a0 that trilinear interpolation follows
// along a cell segment.
template <typename F>
struct CellCubicOf
{
    F a3;
    F a2;
    F a1;
    F a0;
};

using CellSegment = CellSegmentOf<float>;
using CellSegment4 = CellSegmentOf<SRFloat4>;
using CellSegment8 = CellSegmentOf<SRFloat8>;
using CellCubic = CellCubicOf<float>;
using CellCubic4 = CellCubicOf<SRFloat4>;
using CellCubic8 = CellCubicOf<SRFloat8>;

// The argument record of a tree-build thread.
struct GridTreeTask
{
    SRScl* kernel;
    std::uint64_t index;
    std::int32_t threads;
    std::uint32_t result;
    const CellBox* box;
};

// The render kernel of a scalar field at the points of a rectilinear grid
// (kind 2): dimX x dimY x dimZ points (2 to 32768 each, or an empty grid),
// packed 2-, 4-, 8- or 16-bit values, an optional colour field, contour
// field and one-bit cell mask, all borrowed and never copied.
//
// Two implicit trees split the same boxes of cells (the root box rounds
// each point count down to even, so an even count adds a layer of cells
// past the last point that never counts): the min/max tree, whose nodes
// store their halves' value ranges as one packed pair of the values' width,
// and one bit per node where the cell mask changes. Both are built on
// threadCount threads (the budget halves at each split) with the same bytes
// for any count.
//
// Rays composite pre-integrated cells front to back, take the maximum
// intensity, or find the first crossing of isoValue (raw units), skipping
// transparent, constant or hopeless nodes through the tree; compositing
// with range tables and no cell mask marches a grid of bricks instead,
// skipping transparent bricks and taking a brick of one colour whole. Casting only
// reads the kernel: any number of threads may cast at once, and no setting
// may change meanwhile.
class SRScl : public SRKrnl
{
public:
    SRScl();
    // Each count is taken as its low 16 bits; a count below 2 or above
    // 32768 makes the grid empty. Unit spacing.
    SRScl(unsigned x, unsigned y, unsigned z);
    ~SRScl() override;

    bool isRenderable() const override { return true; }
    bool isEmpty() const { return dimX == 0; }

    // False for null words, a width other than 2, 4, 8 or 16, or an empty
    // grid; the kernel then renders nothing. Resets isoValue to 1.5.
    bool setValues(int bits, const std::uint32_t* words);
    // One bit per cell, 1 enabled; null (false) enables every cell.
    bool setCellMask(const std::uint32_t* words);
    void setSpacing(float sx, float sy, float sz);
    // dimX, dimY and dimZ increasing coordinates.
    void setCoordinates(const float* xs, const float* ys, const float* zs);
    // Both clear the field first, so a refused field leaves none. The
    // contour field also drops the levels.
    bool setContourField(int bits, const std::uint32_t* words);
    bool setColourField(int bits, const std::uint32_t* words);
    // Increasing levels, trimmed against contourMask and bracketed by
    // mirrored levels so that every contour value lies between two.
    void setContourLevels(const float* levels, std::uint32_t count);
    void clearValues();
    void clearContourField();
    void clearColourField();

    // One ray: iso-surface with a normal output, else maximum intensity
    // when maxIntensity is set, else compositing into colour. forward is the
    // camera's view direction. Returns all ones on a hit or a stop.
    std::uint32_t castRay(const float forward[3], const float origin[3], const float dir[3], float tNear,
                          float& tFar, float* colour, float* hitNormal) const;

    // Packets of 4 and 8 rays as rows of lanes (x lanes, y lanes, z lanes;
    // R, G, B, A lanes); hitNormal null or three rows. The iso-surface and
    // the maximum walk the tree once for the packet, compositing traces
    // four rays lane by lane and eight side by side in vector lanes where
    // it can (traceComposite8Lanes). Eight rays never take the maximum
    // intensity.
    void castRay4(const float forward[3], const float origins[3][4], const float dirs[3][4], const float tNear[4],
                  float tFar[4], float colour[4][4], float (*hitNormal)[4], std::uint32_t result[4]) const;
    void castRay8(const float forward[3], const float origins[3][8], const float dirs[3][8], const float tNear[8],
                  float tFar[8], float colour[4][8], float (*hitNormal)[8], std::uint32_t result[8]) const;

    std::uint32_t traceComposite(const float origin[3], const float dir[3], float tNear, float& tFar,
                                 float colour[4]) const;
    std::uint32_t traceMaxIntensity(const float origin[3], const float dir[3], float tNear, float& tFar,
                                    float colour[4]) const;
    bool traceIsoSurface(const float forward[3], const float origin[3], const float dir[3], float tNear, float& tFar,
                         float* colour, float* hitNormal) const;
    // Each lane answers exactly as its ray alone through traceComposite:
    // four lane by lane, eight through traceComposite8Lanes where it
    // applies. result: the lanes that stopped.
    void traceComposite4(const float origins[3][4], const float dirs[3][4], const float tNear[4], float tFar[4],
                         float colour[4][4], std::uint32_t result[4]) const;
    void traceComposite8(const float origins[3][8], const float dirs[3][8], const float tNear[8], float tFar[8],
                         float colour[4][8], std::uint32_t result[8]) const;
    // traceComposite8 with the eight rays marched side by side in vector
    // lanes, each lane answering exactly as its ray alone; false, with
    // nothing written, where the processor has no 8-lane vectors or the
    // field takes another road (no brick grid or range codes, a cell mask,
    // values other than 16 bits). traceComposite8 asks it first.
    bool traceComposite8Lanes(const float origins[3][8], const float dirs[3][8], const float tNear[8],
                              float tFar[8], float colour[4][8], std::uint32_t result[8]) const;
    // Each lane stops at its own first hit and visits the children in its
    // own ray's order, so a lane answers as the ray alone. Four rays of
    // mixed signs trace lane by lane; eight share the walk with per-lane
    // signs. Four lanes normalise with the reciprocal square-root estimate
    // and turn the normal to face the ray, eight take the exact root and
    // leave the gradient's direction (towards falling values). A null
    // colour writes depth and mask only.
    void traceIsoSurface4(const float forward[3], const float origins[3][4], const float dirs[3][4],
                          const float tNear[4], float tFar[4], float colour[4][4], float (*hitNormal)[4],
                          std::uint32_t result[4]) const;
    void traceIsoSurface8(const float forward[3], const float origins[3][8], const float dirs[3][8],
                          const float tNear[8], float tFar[8], float colour[4][8], float (*hitNormal)[8],
                          std::uint32_t result[8]) const;
    // Four rays of one direction octant share the walk (a node is entered
    // while some lane's maximum lies below the node's); mixed signs trace
    // lane by lane. Without a colour table the lanes that miss get zeros
    // once any lane meets the volume.
    void traceMaxIntensity4(const float origins[3][4], const float dirs[3][4], const float tNear[4],
                            float tFar[4], float colour[4][4]) const;

    // Tree building, public for the tests of the trees.
    CellBox rootBox() const;
    static std::uint64_t volume(const CellBox& box)
    {
        return std::uint64_t(box.hi[0] - box.lo[0]) * (box.hi[1] - box.lo[1]) * (box.hi[2] - box.lo[2]);
    }
    // Splits on the longest axis; returns the axis, the split position and
    // the lower child's volume L.
    // Inline, as treeEntry and value: the walks call them at every step.
    static int splitAxis(const CellBox& box, int& split, std::uint64_t& lowerVolume)
    {
        const int ext[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
        int axis = 0;
        if (ext[1] > ext[axis])
            axis = 1;
        if (ext[2] > ext[axis])
            axis = 2;
        split = (box.lo[axis] + box.hi[axis]) / 2;
        if (ext[axis] > 2)
            split &= ~1;
        lowerVolume = std::uint64_t(split - box.lo[axis]) * std::uint64_t(ext[(axis + 1) % 3]) *
                      std::uint64_t(ext[(axis + 2) % 3]);
        return axis;
    }
    bool buildMaskTree(std::uint64_t node, const CellBox& box, int threads);
    // Compositing marches a grid of bricks of kBrick^3 cells (the last of
    // each axis shorter), each with the range of its points' values as
    // (max << 16) | min: one array read per brick where the tree took
    // several node visits, nearly all of them splits on dense data.
    static constexpr int kBrick = 4;
    void buildBrickRanges(int threads);
    void buildBrickSlabs(int firstZ, int endZ);
    std::uint32_t brickRange(int bx, int by, int bz) const
    {
        return brickRanges[bx + std::size_t(brickDims[0]) * (by + std::size_t(brickDims[1]) * bz)];
    }
    // (max << 16) | min of the box.
    std::uint32_t buildMinMaxTree(std::uint64_t entry, const CellBox& box, int threads);
    std::uint32_t buildMinMaxSubtree(std::uint64_t entry, const CellBox& box);
    std::uint32_t treeEntry(std::uint64_t e) const
    {
        return srPackedValue(minMaxTree, e, int(valueShift), valueMask);
    }
    bool maskMixedBit(std::uint64_t node) const { return (nodeMaskMixed[node >> 5] >> (node & 31)) & 1u; }

    // Per-ray helpers.
    float normalised(float raw) const { return (raw - float(valueOffset)) * valueScale; }
    std::uint32_t value(std::uint32_t x, std::uint32_t y, std::uint32_t z) const
    {
        const std::uint64_t i = x + std::uint64_t(dimX) * (y + std::uint64_t(dimY) * z);
        return srPackedValue(values, i, int(valueShift), valueMask);
    }
    // Inline, with the range tests below: the packet walks ask them at every
    // node, and a node is visited about three times per cell on dense data.
    bool cellEnabled(const std::uint16_t cell[3]) const;
    bool nodeEnabled(const std::uint16_t lo[3], std::uint64_t node) const;
    bool nodeNeedsSplit(const std::uint16_t lo[3], std::uint64_t node, std::uint32_t mn, std::uint32_t mx) const;
    bool isTransparentRange(float a, float b) const;
    bool isConstantRange(float a, float b) const;
    // The range tables' bin of a normalised value: clamped before the
    // conversion, as NaN and huge values are not numbers of bins.
    int rangeBin(float v) const { return v > 0.0f ? int(std::min(v * float(valueBins), maxValueBin)) : 0; }
    // Fills codeBins with rangeBin(normalised(code)) for every code of the
    // values' width, for the offset, scale and bins in force; none for more
    // than 256 bins. setValues calls it.
    void updateCodeBins();
    // Whether codeBins still answers for the current offset, scale and bins.
    bool codeBinsFit() const;
    static float trilinear(const float f[3], const float corners[8]);
    // The 8 corner values in the order (x, y, z), (x+1, y, z), (x, y+1, z),
    // (x+1, y+1, z), then the same with z+1. Inline with one index and
    // fixed strides: every walk reads them at each cell.
    void cellCorners(const std::uint16_t cell[3], float corners[8]) const
    {
        const std::uint64_t sy = dimX;
        const std::uint64_t sz = std::uint64_t(dimX) * dimY;
        const std::uint64_t i = cell[0] + sy * cell[1] + sz * cell[2];
        const std::uint64_t at[8] = {i, i + 1, i + sy, i + sy + 1, i + sz, i + sz + 1, i + sz + sy, i + sz + sy + 1};
        if (valueShift == 4) {
            const auto* v = reinterpret_cast<const unsigned char*>(values);
            for (int q = 0; q < 8; ++q) {
                std::uint16_t x;
                std::memcpy(&x, v + 2 * at[q], 2);
                corners[q] = float(x);
            }
            return;
        }
        for (int q = 0; q < 8; ++q)
            corners[q] = float(srPackedValue(values, at[q], int(valueShift), valueMask));
    }
    // Starts loading the cell's corners (the first of each x pair), for a
    // walk that reads them one cell later.
    void prefetchCorners(const std::uint16_t cell[3]) const
    {
        const std::uint64_t sy = dimX;
        const std::uint64_t sz = std::uint64_t(dimX) * dimY;
        const std::uint64_t i = cell[0] + sy * cell[1] + sz * cell[2];
        const auto* bytes = reinterpret_cast<const char*>(values);
        for (const std::uint64_t at : {i, i + sy, i + sz, i + sz + sy})
            _mm_prefetch(bytes + ((at << valueShift) >> 3), _MM_HINT_T0);
    }
    // Starts loading the corners of every cell of a node of 2 x 2 x 2 cells
    // at lo (3 x 3 rows of points), a few tree steps before its cells reach
    // the walk: one cell ahead is too late on dense data.
    void prefetchBlockCorners(const std::uint16_t lo[3]) const
    {
        const std::uint64_t sy = dimX;
        const std::uint64_t sz = std::uint64_t(dimX) * dimY;
        const std::uint64_t i = lo[0] + sy * lo[1] + sz * lo[2];
        const auto* bytes = reinterpret_cast<const char*>(values);
        for (std::uint64_t z = 0; z < 3; ++z)
            for (std::uint64_t y = 0; y < 3; ++y)
                _mm_prefetch(bytes + (((i + y * sy + z * sz) << valueShift) >> 3), _MM_HINT_T0);
    }
    // Starts loading tree entry e, for a node the walk reads next.
    void prefetchTreeEntry(std::uint64_t e) const
    {
        _mm_prefetch(reinterpret_cast<const char*>(minMaxTree) + ((e << valueShift) >> 3), _MM_HINT_T0);
    }
    // Local coordinates of p in the cell.
    void localCoordinates(const std::uint16_t cell[3], const float p[3], float f[3]) const;
    // The first parameter in [0, 1) where a3 u^3 + a2 u^2 + a1 u + a0 (a0
    // already reduced by isoValue) reaches the solid side, or -1.
    float firstCubicCrossing(float a3, float a2, float a1, float a0) const;
    float firstCubicCrossing(const CellCubic& c) const { return firstCubicCrossing(c.a3, c.a2, c.a1, c.a0); }
    // The cubic of the cell's trilinear interpolation along the segment: a0
    // is the value at the entry, the sum of all four the value at the exit.
    static CellCubic cellCubic(const CellSegment& s, const float corners[8]);
    static CellCubic4 cellCubic4(const CellSegment4& s, const SRFloat4 corners[8]);
    static CellCubic8 cellCubic8(const CellSegment8& s, const SRFloat8 corners[8]);
    void surfaceColour(const std::uint16_t cell[3], const float f[3], float x, float colour[4]) const;
    void gradientNormal(const float corners[8], const float f[3], const float reciprocal[3], float n[3]) const;
    // The iso node test in raw units: the range can reach isoValue on the
    // solid side.
    bool solidReach(float mn, float mx) const;
    // The first crossing in the cell on [t0, t1]: t1 becomes the hit
    // distance and hit what colour and normal need (its face is the
    // caller's).
    bool cellIsoHit(const float o[3], const float d[3], float t0, float& t1, const std::uint16_t cell[3],
                    SclIsoHit& hit) const;
    // cellIsoHit for the live lanes of a packet in one cell, each on its own
    // [t0, t1]: returns the lanes that hit, whose t1 becomes the hit distance
    // and whose hits[l] is filled (face left to the caller). With a colour
    // record the hit lanes' surface colours are written there.
    SRFloat4 cellIsoHit4(const SRFloat4 o[3], const SRFloat4 d[3], SRFloat4 t0, SRFloat4& t1,
                         const std::uint16_t cell[3], SRFloat4 live, SclIsoHit hits[4],
                         float (*colour)[4] = nullptr) const;
    SRFloat8 cellIsoHit8(const SRFloat8 o[3], const SRFloat8 d[3], SRFloat8 t0, SRFloat8& t1,
                         const std::uint16_t cell[3], SRFloat8 live, SclIsoHit hits[8],
                         float (*colour)[8] = nullptr) const;
    // The surface colour (with a colour record) and the normal: the
    // gradient turned against the ray, or the entry face's normal.
    void finishIsoHit(const float forward[3], const float dir[3], const SclIsoHit& hit, float* colour,
                      float* hitNormal) const;
    // The distance b of contour value q to its nearest line, in fractions
    // of the spacing; false when no line is drawn (a level table of fewer
    // than two levels).
    bool contourDistance(float q, float& b) const;
    // The running maximum's start: the value at the entry point in the cell
    // found by interpolation search, at least 0.
    float maxIntensityStart(const float o[3], const float d[3], float tEnter) const;

    // Lane helpers of the packet walks: corners and local coordinates per
    // lane (a packet's lanes may sit in different cells).
    static SRFloat4 trilinear4(const SRFloat4 f[3], const SRFloat4 corners[8]);
    static SRFloat8 trilinear8(const SRFloat8 f[3], const SRFloat8 corners[8]);
    // Per lane as firstCubicCrossing.
    SRFloat4 firstCubicCrossing4(SRFloat4 a3, SRFloat4 a2, SRFloat4 a1, SRFloat4 a0) const;
    SRFloat8 firstCubicCrossing8(SRFloat8 a3, SRFloat8 a2, SRFloat8 a1, SRFloat8 a0) const;
    // Four lanes normalise with the hardware reciprocal square root (12
    // bits), eight with the exact root; a zero gradient gives 0.
    void gradientNormal4(const SRFloat4 corners[8], const SRFloat4 f[3], const SRFloat4 reciprocal[3],
                         SRFloat4 n[3]) const;
    void gradientNormal8(const SRFloat8 corners[8], const SRFloat8 f[3], const SRFloat8 reciprocal[3],
                         SRFloat8 n[3]) const;
    // The surface colour of the lanes set in hitMask, each at its own hit;
    // the other lanes of colour are left alone.
    void surfaceColour8(const SclIsoHit hits[8], SRFloat8 hitMask, SRFloat8 colour[4]) const;

    std::uint16_t dimX = 0;
    std::uint16_t dimY = 0;
    std::uint16_t dimZ = 0;
    std::uint32_t contourLevelCount = 0;
    // Level 0, reciprocal gap 0, level 1, ..., the last level.
    float* contourLevels = nullptr;
    // Per axis a pair per point: coordinate, 1 / (next coordinate - it).
    float* axisCoords[3] = {nullptr, nullptr, nullptr};
    float* coordStore = nullptr;
    std::uint32_t* minMaxTree = nullptr;
    // Owned; brickDims[a] = ceil((points - 1) / kBrick) on each axis.
    std::uint32_t* brickRanges = nullptr;
    std::int32_t brickDims[3] = {0, 0, 0};
    const std::uint32_t* cellMask = nullptr;
    std::uint32_t* nodeMaskMixed = nullptr;
    const std::uint32_t* values = nullptr;
    const std::uint32_t* contourField = nullptr;
    const std::uint32_t* colourField = nullptr;
    std::uint32_t valueBits = 0;
    std::uint32_t valueShift = 0;
    std::uint32_t valueMask = 0;
    std::uint32_t valueOffset = 0;
    std::uint32_t crossingTolerance = 0;
    std::uint32_t contourBits = 0;
    std::uint32_t contourShift = 0;
    std::uint32_t contourMask = 0;
    std::uint32_t colourBits = 0;
    std::uint32_t colourShift = 0;
    std::uint32_t colourMask = 0;
    std::uint32_t colourOffset = 0;
    float valueScale = 1.0f;
    // Owned, valueMask + 1 bins, and what they were made for.
    std::uint8_t* codeBins = nullptr;
    std::uint32_t codeBinsMask = 0;
    std::uint32_t codeBinsOffset = 0;
    float codeBinsScale = 0.0f;
    std::int32_t codeBinsCount = 0;
    float codeBinsTop = 0.0f;
    float colourScale = 1.0f;
    float isoValue = 1.5f;
    float lineColour[3] = {0.0f, 0.0f, 0.0f};
    float lineOffset = 0.0f;
    float lineSpacing = 1.0f;
    float lineFrequency = 1.0f;
    float lineWidth = 0.05f;
    float lineFade = 0.05f;
    float invLineFade = 20.0f;
    std::uint8_t probeOnly = 0;
    std::uint8_t maxIntensity = 0;
    std::uint8_t solidAbove = 1;
    std::uint8_t solidBelow = 0;

    // Everything of other; the owned blocks are this kernel's own copies,
    // the borrowed fields (values, colour and contour fields, cell mask,
    // colour table) stay shared.
    SRScl(const SRScl& other);
    SRScl& operator=(const SRScl& other);

    // Every own field back to its default; frees nothing, so on a kernel
    // that owns blocks it comes only after they are freed.
    void resetFields();

private:
    void releaseBlocks();
    void copyFields(const SRScl& other);
    void setGeometry(const float gaps[3]);
    void writeEntry(std::uint64_t e, std::uint32_t v);
    std::uint32_t leafRange(const CellBox& box) const;
    std::uint32_t cellRange(const std::uint16_t cell[3]) const;
    bool cellMaskBit(const std::uint16_t cell[3]) const;
};

inline bool SRScl::cellEnabled(const std::uint16_t cell[3]) const { return !cellMask || cellMaskBit(cell); }

inline bool SRScl::nodeEnabled(const std::uint16_t lo[3], std::uint64_t node) const
{
    if (!cellMask || !nodeMaskMixed || maskMixedBit(node))
        return true;
    return cellMaskBit(lo);
}

inline bool SRScl::isTransparentRange(float a, float b) const
{
    if (!transparentRangeTable)
        return uniformColor[3] == 0.0f;
    return transparentRangeTable[rangeBin(a) * valueBins + rangeBin(b)] != 0;
}

inline bool SRScl::isConstantRange(float a, float b) const
{
    if (!uniformRangeTable)
        return true;
    return uniformRangeTable[rangeBin(a) * valueBins + rangeBin(b)] != 0;
}

inline bool SRScl::nodeNeedsSplit(const std::uint16_t lo[3], std::uint64_t node, std::uint32_t mn, std::uint32_t mx) const
{
    const float minN = normalised(float(mn));
    const float maxN = normalised(float(mx));
    if (nodeMaskMixed) {
        if (maskMixedBit(node))
            return !isTransparentRange(minN, maxN);
        if (!cellEnabled(lo))
            return false;
    }
    return !isConstantRange(minN, maxN);
}

}  // namespace tessaro
