#pragma once

#include "view/raycaster/SRKrnl.h"

#include <cstdint>
#include <cstring>

namespace tessaro {

// Element e of a packed array of 2^bitsLog2-bit values, least significant
// first in 32-bit words. Read by bytes (x86-64 is little-endian), so that
// an array of 16-bit values of odd length is never read past its end and
// needs no 4-byte alignment.
inline std::uint32_t srPackedValue(const std::uint32_t* words, std::uint64_t e, int bitsLog2, std::uint32_t mask)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(words);
    if (bitsLog2 == 4) {
        std::uint16_t v;
        std::memcpy(&v, bytes + 2 * e, 2);
        return v;
    }
    const std::uint64_t bit = e << bitsLog2;
    return (std::uint32_t(bytes[bit >> 3]) >> (bit & 7)) & mask;
}

// The render kernel of a rectilinear grid of dimX x dimY x dimZ cells (kind 5):
// cell boundaries per axis, packed iso data (2, 4, 8 or 16 bits, layout 1
// one value per cell, 2 one per node, 3 eight corner values per cell) and
// the implicit min/max tree over the cells that lets rays skip boxes whose
// value range holds no surface or only transparent values.
//
// The tree is a binary split of the root box (dimZ + 1 layers when the cell
// count is odd, so every box has an even number of cells) along its longest
// axis; each split box stores its halves' ranges as one pair of slots of
// the data's bit width, so the tree costs dimX * dimY * dimZ' slots, the size of
// cell data. Built on threadCount threads (the budget halves at each split)
// with the same bytes for any count.
//
// Data is borrowed, never copied: the owner keeps it alive while it is set.
class SRRectGrid : public SRKrnl
{
public:
    // An axis lower corner (inclusive) and upper corner (exclusive) in cells.
    struct Box
    {
        std::uint16_t lo[3];
        std::uint16_t hi[3];
    };

    SRRectGrid();
    // Dimensions are 16-bit; one of 0 or of 32768 and more makes the grid
    // empty.
    SRRectGrid(std::uint16_t x, std::uint16_t y, std::uint16_t z);
    ~SRRectGrid() override;

    bool isRenderable() const override { return true; }
    bool isEmpty() const { return dimX == 0; }

    void setSpacing(double dx, double dy, double dz);
    // dimX + 1, dimY + 1 and dimZ + 1 ascending boundaries.
    void setCoordinates(const float* x, const float* y, const float* z);
    // False (and no iso data) for null data, another width or a failed tree
    // allocation. A layout other than 1, 2 or 3 is kept but builds no tree
    // entries, and rays through it answer zero.
    bool setValues(const std::uint32_t* data, int bits, int layout);
    // The field that colours the surface through the colour table (layout
    // 1, 2 or 3, possibly the values themselves; another code is kept but
    // reads nothing and colours uniformly) and the node values whose level
    // lines are drawn on it; false, with the field cleared, for null data or
    // a width other than 2, 4, 8 or 16 bits.
    bool setColourField(const std::uint32_t* field, int bits, int kind);
    bool setContourField(const std::uint32_t* field, int bits);

    // The root box of the tree.
    Box rootBox() const;
    // Number of tree slots, dimX * dimY * dimZ'.
    std::uint64_t treeSlots() const;
    // Packed range (maximum << 16 | minimum) of the box; writes the pairs of
    // every split box inside it from slot a on.
    std::uint32_t buildMinMaxTree(std::uint64_t a, const Box& box, int threads);
    std::uint32_t buildMinMaxSubtree(std::uint64_t a, const Box& box);
    // The range of a box of at most two cells (cells in the added layer are
    // not read).
    std::uint32_t leafRange(const Box& box) const;
    // Splits box into lower and upper halves; false for a leaf.
    static bool splitBox(const Box& box, Box& lower, Box& upper);
    static std::uint64_t cells(const Box& box)
    {
        return std::uint64_t(box.hi[0] - box.lo[0]) * (box.hi[1] - box.lo[1]) * (box.hi[2] - box.lo[2]);
    }
    std::uint32_t treeSlot(std::uint64_t a) const;
    // Every own field back to its default; frees nothing.
    void resetFields();
    // Frees the axis tables and the value tree and clears their pointers.
    void release();
    // Marks the mixed nodes from node on and answers 1 when the box holds
    // cells in and out of the mask; the lower half of each split goes to a
    // thread of its own while threads > 1.
    std::uint8_t buildMaskTree(std::uint64_t node, const Box& box, int threads);
    // The same, answering bit 0 when some cell of the box is in the mask and
    // bit 1 when some is not.
    int markMixedNodes(std::uint64_t node, const Box& box, int threads);

    // Ascending line positions in line data units (null or 0 clears them;
    // set the line data first): of the positions below 0 only the last is
    // kept, of those above the line data's largest value only the first, and
    // an end that does not reach past the range is bracketed by a mirrored
    // level, so every value finds its interval by bisection. Returns the
    // entry count minus 1 (0 when cleared).
    int setContourLevels(const float* positions, int count);
    // Per-cell mask values of 1, 2, 4, 8 or 16 bits (null drops the mask);
    // false for another width. Marks the tree nodes the mask varies in.
    bool setCellMask(const std::uint32_t* data, int bits);

    // The first parameter in [0, 1] at which the cubic a s^3 + b s^2 + c s
    // + d (d already reduced by the isovalue) enters the solid: 0 when the
    // start is solid, -1 when no root is found.
    float firstCubicCrossing(float a, float b, float c, float d) const;

    // Per-cell blocks of the traversals, for 1, 4 and 8 rays that all lie
    // in one cell. Positions, colours and corner sets are structures of
    // lanes (x lanes, y lanes, z lanes). On a hit in a lane, tExit becomes
    // the hit parameter; local, value and corners are or-ed in under the
    // hit mask (the caller clears them), inverseWidths and colour (when not
    // null) are replaced in hit lanes.
    template <typename F>
    void intersectCellValue(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                            const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3], F& value,
                            F* colour) const;
    template <typename F>
    void intersectNodeValues(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                             const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3], F& value,
                             F* colour) const;
    template <typename F>
    void intersectCornerValues(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                               const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3], F& value,
                               F* colour) const;
    // Coefficients a, b, c, d of the trilinear interpolant along
    // entry + s * segment.
    template <typename F>
    void rayPolynomial(const F entry[3], const F segment[3], const F corners[8], F coefficients[4]) const;
    template <typename F>
    F trilinear(const F local[3], const F corners[8]) const;
    // Unit normal from higher towards lower values; scale turns the local
    // gradient into a world one (the cell's inverse widths). A zero
    // gradient takes the normal of the cell face nearest the point.
    template <typename F>
    void cellNormal(const F corners[8], const F local[3], const F scale[3], F normal[3]) const;
    template <typename F>
    void sampleColor(const std::uint16_t cell[3], const F local[3], F value, F colour[4]) const;
    bool surfaceMaskPasses(const std::uint16_t cell[3]) const;
    bool volumeMaskPasses(const std::uint16_t cell[3]) const;
    bool volumeMaskPassesInNode(const std::uint16_t cell[3], std::uint64_t node) const;
    // Whether the colour table gives zero opacity to every value between the
    // normalised values a and b (without a table: the uniform alpha is 0).
    bool isTransparentRange(float a, float b) const;
    // Whether every value between a and b has the same colour (or all are
    // transparent); true without a table.
    bool isConstantRange(float a, float b) const;
    // Whether compositing must look inside the node whose first cell is
    // corner and whose normalised value range is [lo, hi], instead of
    // taking it as one constant or empty span.
    bool nodeNeedsDescent(const std::uint16_t corner[3], std::uint64_t node, float lo, float hi) const;
    // Whether a node may hold a visible surface: its mask is not all
    // rejected and its range reaches the solid side.
    bool nodeMayHit(const std::uint16_t corner[3], std::uint64_t node, float minimum, float maximum) const;

    // Traces rays through the grid front to back along the min/max tree.
    // With a normal output: the first surface between tmin and tmax (tmax,
    // colour and the normal, facing against the ray, are written on a hit).
    // Without: the volume is composited into colour (accumulated opacity in
    // alpha, colour not premultiplied) and tmax is cut where the opacity
    // passes 0.99. forward is the camera's view direction, the normal of a
    // hit at a ray's start. Returns all ones in the lanes that hit or became
    // opaque. Nothing is allocated; any number of threads may trace at once.
    template <typename F>
    F traceRays(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4],
                F* normal) const;
    template <typename F>
    F castRay(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4],
              F* normal) const
    {
        return traceRays(forward, origin, direction, tmin, tmax, colour, normal);
    }

    bool isSolid(float v) const
    {
        return (solidAbove || v <= isoValue) && (solidBelow || v >= isoValue);
    }

    std::uint16_t dimX = 0;
    std::uint16_t dimY = 0;
    std::uint16_t dimZ = 0;
    std::uint64_t cellCount = 0;
    // One block for the three axis tables: dim + 1 pairs per axis, position
    // of plane k and 1 / width of cell k (the last pair repeats the last
    // cell's).
    float* coordStore = nullptr;
    float* axisCoords[3] = {nullptr, nullptr, nullptr};
    std::int32_t valueKind = 0;
    std::int32_t colourKind = 0;
    // 1 surfaces, 2 volume rendering, 4 inverted.
    std::int32_t maskFlags = 3;
    float valueScale = 0.0f;
    float colourScale = 0.0f;
    const std::uint32_t* values = nullptr;
    std::uint32_t valueMask = 0;
    std::int32_t valueBits = 0;
    std::int32_t valueShift = 0;
    const std::uint32_t* colourField = nullptr;
    std::uint32_t colourMask = 0;
    std::int32_t colourBits = 0;
    std::int32_t colourShift = 0;
    const std::uint32_t* contourField = nullptr;
    std::uint32_t contourMask = 0;
    std::int32_t contourBits = 0;
    std::int32_t contourShift = 0;
    const std::uint32_t* cellMask = nullptr;
    std::uint32_t cellMaskEntryMask = 0;
    std::int32_t cellMaskShift = 0;
    // One bit per tree node (root 0, first child parent + 1, second child
    // parent + cells of the first): 1 where the mask varies in the node.
    std::uint32_t* nodeMaskMixed = nullptr;
    std::uint32_t* minMaxTree = nullptr;
    float isoValue = 0.5f;
    std::uint8_t solidAbove = 1;
    std::uint8_t solidBelow = 0;
    // Pairs: level, 1 / (next level - level).
    float* contourLevels = nullptr;
    std::uint32_t contourLevelCount = 0;
    float lineColour[3] = {0.0f, 0.0f, 0.0f};
    float lineOffset = 0.0f;
    float lineSpacing = 1.0f;
    float lineFrequency = 1.0f;
    float lineWidth = 0.05f;
    float lineFade = 0.05f;
    float invLineFade = 20.0f;

private:
    void allocateAxes();
    void clearIso();
    void setGeometry(float diagonal, float invDiagonal);
    template <int Layout>
    std::uint32_t leafRangeOf(const Box& box) const;
    void writePair(std::uint64_t a, std::uint32_t lower, std::uint32_t upper);
    template <typename F>
    F traceSurfaceCellValues(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax,
                             F colour[4], F* normal) const;
    template <typename F>
    F traceSurfaceNodeValues(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax,
                             F colour[4], F* normal) const;
    template <typename F>
    F traceSurfaceCornerValues(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax,
                               F colour[4], F* normal) const;
    template <typename F>
    F traceVolumeCellValues(const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4]) const;
    template <typename F>
    F traceVolumeNodeValues(const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4]) const;
    template <typename F>
    F traceVolumeCornerValues(const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4]) const;
    // The walk shared by the six traversals.
    template <typename F, int Layout, bool Surface>
    F walk(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax, F colour[4],
           F* normal) const;
    template <int Layout, typename F>
    void intersectTrilinear(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                            const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3], F& value,
                            F* colour) const;
    bool inMask(std::uint64_t cell) const;
};

}  // namespace tessaro
