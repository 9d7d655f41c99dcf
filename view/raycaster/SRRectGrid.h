#pragma once

#include "view/raycaster/SRKrnl.h"

#include <cstdint>

namespace tessaro {

// The render kernel of a rectilinear grid of nx x ny x nz cells (kind 5):
// cell boundaries per axis, packed iso data (2, 4, 8 or 16 bits, layout 1
// one value per cell, 2 one per node, 3 eight corner values per cell) and
// the implicit min/max tree over the cells that lets rays skip boxes whose
// value range holds no surface or only transparent values.
//
// The tree is a binary split of the root box (nz + 1 layers when the cell
// count is odd, so every box has an even number of cells) along its longest
// axis; each split box stores its halves' ranges as one pair of slots of
// the data's bit width, so the tree costs nx * ny * nz' slots, the size of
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
    // A dimension of 0 or of 32768 and more makes the grid empty.
    SRRectGrid(int nx, int ny, int nz);
    ~SRRectGrid() override;

    bool isRenderable() const override { return true; }
    bool isEmpty() const { return nx == 0; }

    void setSpacing(double dx, double dy, double dz);
    // nx + 1, ny + 1 and nz + 1 ascending boundaries.
    void setCoordinates(const float* x, const float* y, const float* z);
    // False (and no iso data) for null data, another width, another layout
    // or a failed tree allocation.
    bool setIsoData(const std::uint32_t* data, int bits, int layout);

    // The root box of the tree.
    Box rootBox() const;
    // Number of tree slots, nx * ny * nz'.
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

    std::uint16_t nx = 0;
    std::uint16_t ny = 0;
    std::uint16_t nz = 0;
    std::uint64_t cellCount = 0;
    // n + 1 pairs per axis: position of plane k, 1 / width of cell k (the
    // last pair repeats the last cell's).
    float* xCoords = nullptr;
    float* yCoords = nullptr;
    float* zCoords = nullptr;
    const std::uint32_t* isoData = nullptr;
    std::uint32_t isoMask = 0;
    std::int32_t isoBitsLog2 = 0;
    float isoScale = 0.0f;
    std::int32_t isoLayout = 0;
    float isovalue = 0.5f;
    std::uint8_t solidAbove = 1;
    std::uint8_t solidBelow = 0;
    std::uint32_t* minMaxTree = nullptr;

private:
    void allocateAxes();
    void clearIso();
    void setGeometry(const float widest[3]);
    template <int Layout>
    std::uint32_t leafRangeOf(const Box& box) const;
    void writePair(std::uint64_t a, std::uint32_t lower, std::uint32_t upper);
};

}  // namespace tessaro
