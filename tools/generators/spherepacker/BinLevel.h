#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::packer {

struct PackerSettings;
struct SphereSet;

// One level of the periodic bin hierarchy of the force-biased packing. Level
// k has 2^k times the level-0 bins per axis plus a ghost layer on each face
// (coordinates 0 and n + 1) that repeats the opposite face, so the 27 bins
// around an interior bin always exist and a sphere found in a ghost bin is
// taken at its position shifted by the box edge. Own lists hold the spheres
// of this level, other lists the spheres of all other levels.
//
// Lists keep their storage between refills (clear() only resets lengths), so
// refilling every iteration allocates nothing once they have grown.
struct BinLevel
{
    std::vector<std::vector<std::int32_t>> ownLists;
    std::vector<std::vector<std::int32_t>> otherLists;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int nx2 = 0;
    int ny2 = 0;
    int nz2 = 0;
    int binCount = 0;
    int level = 0;

    // binsX, binsY, binsZ are the level-0 counts.
    void init(int k, int binsX, int binsY, int binsZ);
    int index(int x, int y, int z) const { return x + nx2 * (y + ny2 * z); }
    void addToBin(bool own, int x, int y, int z, std::int32_t sphere);
    // Enters the sphere into its bin and every ghost copy of it; records the
    // bin in the sphere set when the sphere belongs to this level.
    void insertSphere(SphereSet& set, const PackerSettings& settings, std::int32_t sphere);
    void clear();
    void release();
};

// With reassign, gives every sphere its level first; then enters every sphere
// into every level, levels from the finest down, spheres in index order.
void rebuildBins(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings, bool reassign);

} // namespace tessaro::packer
