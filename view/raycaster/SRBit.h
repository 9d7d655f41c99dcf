#pragma once

#include "view/raycaster/SRKrnl.h"

#include <cstdint>

namespace tessaro {

class SRRndr;

// The render kernel of a volume of small unsigned voxel values (1, 2, 4, 8
// or 16 bits, packed least significant first in 32-bit words, x fastest),
// kind 1. The words are borrowed: the caller keeps them alive and unchanged.
//
// Over the voxels lies an occupancy tree of boxes, each split in two on its
// longest axis (x before y before z on ties) at the middle voxel. Node 1 is
// the whole volume; a node n whose lower child holds L voxels has the lower
// child n + 1 and the upper child n + L, so V voxels need V - 1 nodes and no
// pointers. Per node it keeps the OR of its voxels' values and one bit for
// "not all equal": rays skip boxes with nothing visible and take a box of
// equal voxels as one sample. The build reads every voxel once; with
// threadCount threads the top levels are cut into many equal subtrees that
// the threads take in turn. Sibling subtrees can share a 32-bit word of the
// tree, which is therefore written atomically. Any thread count gives the
// same bytes.
//
// Rays are traced per direction octant (-0.0 counts as negative) in one of
// three kinds: the first occupied voxel (with a normal output); shaded
// layers where runs of touching voxels are entered and left; or colours
// composited with the opacity corrected for the length crossed.
class SRBit : public SRKrnl
{
public:
    SRBit();
    SRBit(int nx, int ny, int nz);
    SRBit(const SRBit& other);
    SRBit& operator=(const SRBit& other) { return assign(other); }
    ~SRBit() override;
    SRBit& assign(const SRBit& other);

    bool isRenderable() const override { return true; }

    // False (and an empty kernel) for null voxels, a dimension outside
    // 1..32767, another width or a failed allocation. Clears the three
    // switches and sets visibleMask to valueMask; coordinates 0..n.
    bool setVolume(const int dims[3], const std::uint32_t* voxels, int bitsPerVoxel);
    // False without a volume; the opacity distance becomes a tenth of the
    // diagonal and the transfer tables are rebuilt.
    bool setSpacing(float sx, float sy, float sz);
    // n + 1 increasing boundaries per axis; nothing without a volume.
    void setCoordinates(const float* xs, const float* ys, const float* zs);

    // Occupied or not; the value after visibleMask (unless allVisible) and,
    // when colourOut is given, its colour: by value the table entry (the
    // last one for a value beyond the table), else the mean of the entries
    // of its set bits (bits beyond the table ignored), else uniformColor.
    bool lookupVoxel(float* colourOut, const std::uint16_t voxel[3], std::uint32_t& valueOut) const;
    // Inline: the walks read a node's entry at every step.
    std::uint32_t voxelValue(std::uint64_t i) const
    {
        return (voxels[i >> (5 - bitShift)] >> ((i << bitShift) & 31u)) & valueMask;
    }
    std::uint32_t nodeValue(std::uint64_t n) const
    {
        return (nodeValues[n >> (5 - bitShift)] >> ((n << bitShift) & 31u)) & valueMask;
    }
    bool nodeIsMixed(std::uint64_t n) const { return (nodeMixed[n >> 5] >> (n & 31u)) & 1u; }
    // The summary of the box (lo x, y, z, hi x, y, z): OR of its values,
    // bit 31 set when they are not all equal. Writes every internal node.
    std::uint32_t buildOccupancyTree(std::uint64_t node, const std::uint16_t box[6], int threads);
    std::uint32_t buildOccupancySubtree(std::uint64_t node, const std::uint16_t box[6]);

    // One ray: origin + t dir for t in [tNear, tFar]. With a normal output
    // the first hit (tFar becomes its distance, the result all ones); else
    // the composite (the result is the accumulated opacity as a float).
    // viewDirection is the camera's forward vector, ctx the renderer that shades
    // (null: colours unlit).
    std::uint32_t castRay(const SRRndr* ctx, const float viewDirection[3], const float origin[3], const float dir[3],
                          float tNear, float& tFar, float* colour, float* hitNormal) const;

    // Four rays sharing one descent of the tree; rows of four lanes (x, y, z
    // rows of origins and directions; R, G, B, A rows of colour; x, y, z
    // rows of the normal). result receives per lane what castRay returns.
    // A packet whose lanes differ in direction sign on some axis is walked
    // once from lane 0's origin, as the rays of one eye or one light are.
    // Lanes not live at the start are never written.
    void castRay4(const SRRndr* ctx, const float viewDirection[3], const float origin[3][4], const float dir[3][4],
                  const float tNear[4], float tFar[4], float (*colour)[4], float (*hitNormal)[4],
                  std::uint32_t result[4]) const;
    // The same for eight rays, one descent for all eight, worked as two
    // halves of four lanes.
    void castRay8(const SRRndr* ctx, const float viewDirection[3], const float origin[3][8], const float dir[3][8],
                  const float tNear[8], float tFar[8], float (*colour)[8], float (*hitNormal)[8],
                  std::uint32_t result[8]) const;

    // Switches and mask, written by the front object after setVolume.
    std::uint8_t allVisible = 0;
    std::uint8_t colourByValue = 0;
    std::uint8_t shadingEnabled = 0;
    std::uint32_t bitsPerVoxel = 0;
    std::uint32_t bitShift = 0;
    std::uint32_t valueMask = 0;
    std::uint32_t visibleMask = 0;
    std::uint64_t voxelCount = 0;
    std::uint16_t dimX = 0;
    std::uint16_t dimY = 0;
    std::uint16_t dimZ = 0;
    const std::uint32_t* voxels = nullptr;
    std::uint32_t* nodeMixed = nullptr;
    std::uint32_t* nodeValues = nullptr;
    float* coordStore = nullptr;
    float* axisCoords[3] = {nullptr, nullptr, nullptr};

private:
    void releaseVolume();
    void resetVolume();
    void copyVolume(const SRBit& other);
    bool setDimensions(int nx, int ny, int nz);
    void unitCoordinates();
    void coordinatesChanged();
    void writeNode(std::uint64_t node, std::uint32_t summary);
};

}  // namespace tessaro
