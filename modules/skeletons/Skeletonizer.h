#pragma once

#include "structure/grid/VGBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// Directional thinning of a voxel structure to a skeleton one voxel thick.
//
//   Skeletonizer(grid).thin();
//
// Every non-zero voxel is object, 0 is background; positions outside the grid
// count as background (no periodic wrap). Each iteration peels voxels from the
// six directions U, D, N, S, E, W in turn; a voxel goes when its 3x3x3
// neighbourhood matches one of the direction's 21 templates, and all voxels of
// one pass go together, so the result does not depend on the visiting order or
// the thread count. Surviving voxels keep their material ID. Iterations repeat
// until one deletes nothing. Each pass reads the 27 voxels of every border
// voxel whose neighbour against the direction is background.
//
// thin() ends by telling the core that the structure changed: its analytic
// objects are dropped, the structure in memory is recounted and announced,
// whichever grid was thinned.
class Skeletonizer
{
public:
    enum Direction { U = 0, D, N, S, E, W };
    static constexpr int DirectionCount = 6;
    static constexpr int TemplateCount = 21;

    // The grid must outlive the engine; it is not owned.
    explicit Skeletonizer(VGBase<unsigned char>& grid);

    void thin();
    // One subiteration; the number of voxels it deleted.
    std::uint64_t runPass(Direction direction);
    // Bit (dx+1) + 3 (dy+1) + 9 (dz+1) of word is the object state of the
    // neighbour at that offset; bit 13 is the voxel itself.
    static bool isDeletable(Direction direction, std::uint32_t word);
    unsigned char voxelAt(int x, int y, int z) const;

    std::uint32_t neighbourhood(int x, int y, int z) const;

private:
    // The object voxels of the grid into the padded working copy, and the
    // border list.
    void load();
    // Deleted voxels of the copy become 0 in the grid.
    void store();
    std::uint64_t passOnCopy(Direction direction);

    VGBase<unsigned char>& m_grid;
    int m_nx;
    int m_ny;
    int m_nz;
    // The grid with a background layer around it, x fastest: bit 0 object,
    // bit 1 listed as border voxel, bits 2 to 7 settled for a direction; a
    // deleted voxel keeps only the listed bit.
    std::unique_ptr<std::uint8_t[]> m_work;
    // Object voxels with a background face neighbour, as indices of m_work.
    // Every template needs the neighbour against its direction to be
    // background, so only these can go in a pass.
    std::vector<std::int64_t> m_border;
    // Per-thread lists of a pass, kept between passes so that their storage
    // is not handed back and faulted in again every pass.
    struct PassLists
    {
        std::vector<std::int64_t> marked, added, settled;
    };
    std::vector<PassLists> m_lists;
    std::vector<std::int64_t> m_merged;
    std::vector<std::int64_t> m_joined;
    // Per direction: 27 times the deletions of its last pass, a bound on the
    // voxels whose settled marks those deletions cleared.
    std::array<std::uint64_t, DirectionCount> m_recentlyCleared{};
};

}  // namespace tessaro
