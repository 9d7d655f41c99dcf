#pragma once

#include "structure/grid/VGBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class VG;
class VG32;
template <class T>
class NewDistanceMap;

// Number of voxel faces that two labels share; first < second.
struct ContactPair {
    int first = 0;
    int second = 0;
    int count = 0;
};

// Adds one shared face of labels a and b to a list kept sorted ascending by
// (first, second).
void addContact(int a, int b, std::vector<ContactPair>& contacts);

// Whole-grid operations on the structure grid: cutting and enlarging,
// periodic and mirrored extension, flips and axis permutations, combining
// with stored structures, and the operations that change material IDs
// (recolouring, dilation, compression along z, refinement, contact counts).
// A command makes one on the stack for one or a few calls. Operations change
// the grid in place. Margins come in the order x low, x high, y low, y high,
// z low, z high. When regatherStatistics is set, the operations that say so
// end with a full statistics pass; otherwise a resized grid keeps the reset
// statistics of VG::resize and the caller gathers them.
//
// Parallel loops split their work by target z-planes or y-rows, so no two
// threads write the two voxels of one byte.
class VGOperations
{
public:
    explicit VGOperations(bool regatherStatistics) : m_regatherStatistics(regatherStatistics) {}

    void setRegatherStatistics(bool regather) { m_regatherStatistics = regather; }
    bool regatherStatistics() const { return m_regatherStatistics; }

    // Geometry. A null grid, negative margins, or crop margins that leave no
    // voxel along an axis give false and leave the grid unchanged.
    bool crop(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh);
    bool embed(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh, int material);
    bool extendPeriodically(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh);
    // Reflects at each face with the face voxel repeated (numpy's "symmetric").
    bool extendMirrored(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh);
    bool flipX(VG* grid);
    bool flipY(VG* grid);
    bool flipZ(VG* grid);
    bool swapXY(VG* grid);
    bool swapXZ(VG* grid);
    bool swapYZ(VG* grid);
    // New x, y, z axes are the old z, x, y axes.
    bool permuteAxesZXY(VG* grid);
    // New x, y, z axes are the old y, z, x axes.
    bool permuteAxesYZX(VG* grid);
    // A copy of any byte grid with x and z exchanged.
    std::unique_ptr<VG> swappedXZCopy(const VGBase<unsigned char>& source);

    // Stored structures, read through the reader for the file's suffix. A
    // file that cannot be read gives false and leaves the grid unchanged.
    // addFile places the file at the offset, enlarging the grid as needed
    // (a negative offset shifts the old structure instead); where both carry
    // a solid ID the voxel becomes overlapMaterial with overlap handling, and
    // the two IDs OR-ed without it.
    bool addFile(VG* grid, const QString& fileName, int ox, int oy, int oz, bool overlap, int overlapMaterial);
    bool addFile(VG* grid, const QString& fileName);
    // Puts the file before the grid along the axis ('x', 'y' or 'z'), or after
    // it with atEnd. False, grid unchanged, for another axis character or a
    // file whose other two extents differ.
    bool attachFile(VG* grid, char axis, bool atEnd, const QString& fileName);
    // Clears in each voxel the ID bits of the file's voxel at the offset.
    // File voxels outside the structure are ignored.
    bool subtractFile(VG* grid, const QString& fileName, int ox, int oy, int oz);
    bool subtractFile(VG* grid, const QString& fileName);

    // Material IDs.
    bool changeColor(VG* grid, int from, int to);
    bool swapColors(VG* grid, int a, int b);
    // Every non-zero voxel becomes the ID.
    bool setSolidMaterial(VG* grid, int material);
    // Pore becomes 1, everything else pore, in every byte including the padding.
    bool invert(VG* grid);

    // Sets every voxel within squared distance floor(r^2) of the material to
    // it. Without a map one is computed (no periodicity, the configured thread
    // count); a given map must have the grid's extents. False when the map
    // cannot be built or does not fit; a grid without the material is left
    // unchanged.
    bool dilateByRadius(VG* grid, double radius, int material,
                        const NewDistanceMap<unsigned char>* distanceMap = nullptr);
    // Grows the material by the squared radius with the given periodicity:
    // voxels within it that are not the material become newId (the material
    // when negative), only those of restrictId when restrict is set. No
    // statistics pass.
    void dilate(const std::array<bool, 3>& periodic, VG* grid, int material, double squaredRadius, int newId,
                bool restrict, int restrictId);

    // Presses the structure along z to the height floor(nz (1 - factor)),
    // 0 <= factor < 1, moving the solid runs of each column. False on cancel,
    // the structure unchanged.
    bool compress(VG* grid, double factor);
    // Stretches along z for a negative factor; always regathers statistics.
    bool expand(VG* grid, double factor);
    // levels - 1 doublings of the resolution, each ID bit smoothed over the
    // 3x3x3 neighbourhood. False on cancel, completed levels kept.
    bool refine(VG* grid, int levels);
    // Counts every face shared by two different non-zero labels. False on
    // cancel with an empty list. The total is 64-bit: a grid of 7.2e8 voxels
    // (a 900^3 label grid) can hold 2^31 faces between small objects.
    bool calculateContacts(const VG32& labels, bool periodic, std::vector<ContactPair>& contacts,
                           std::int64_t& count);

private:
    void finishStatistics(VG* grid) const;
    bool flipOrSwap(VG* grid, int kind);

    bool m_regatherStatistics;
};

}  // namespace tessaro
