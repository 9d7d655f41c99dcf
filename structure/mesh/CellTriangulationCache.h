#pragma once

#include "structure/mesh/MeshVector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// The triangles of MultiMaterialCell, worked out once per label pattern and
// replayed for every cell that shows it: a sweep over a voxel grid meets few
// patterns (at most 2 x 256 for two materials) in millions of cells.
//
// The result for (centre, L, corners) is exactly MultiMaterialCell(centre, L,
// corners).triangles(), point for point: the cell triangulates in local
// coordinates and depends on its labels only through their equality, their
// order and the label -1, so labels are renumbered by rank before the look-up
// and every point is a node (a multiple of 1/2 from the centre) that the
// cache keeps as a small code. A pattern whose triangulation throws is not
// kept, so it throws again each time.
//
// Not shared between threads: a parallel sweep keeps one per thread.
// Memory: a few bytes per triangle of each pattern met.
class CellTriangulationCache
{
public:
    // Appends three points per triangle to out.
    void appendTriangles(const Vec3<double>& centre, int L, const std::array<int, 8>& corners,
                         std::vector<Vec3<double>>& out);

    std::size_t patternCount() const { return m_count; }

private:
    struct Entry
    {
        std::uint64_t key;
        std::uint32_t begin;
        std::uint32_t count;
    };

    Entry& slot(std::uint64_t key);
    const Entry& learn(std::uint64_t key, int L, const std::array<int, 8>& corners);

    // Open addressing over a power-of-two table at most half full; a look-up
    // is a multiply and, as a rule, one probe.
    std::vector<Entry> m_table;
    std::size_t m_count = 0;
    // Point codes of all kept patterns: 9 * (2x + 1) + 3 * (2y + 1) + (2z + 1)
    // for the local point (x, y, z).
    std::vector<std::uint8_t> m_codes;
};

}  // namespace tessaro
