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
// The lists of all bins lie in one array per kind (entries of bin b from
// start[b] to start[b + 1]), filled in insertion order by a counting sort
// once every sphere is entered (seal()): the neighbour walk then reads
// memory that stays in cache, where one heap block per bin did not (a pack
// of 36,000 spheres of two sizes took 109 s for 1,500 iterations with
// doubling per-bin lists read through the sphere arrays, 80 s so). Storage
// is kept between refills, so refilling every iteration allocates nothing
// once it has grown.
struct BinLevel
{
    struct Entry
    {
        std::int32_t bin;
        std::int32_t sphere;
    };

    std::vector<std::int32_t> ownStart;
    std::vector<std::int32_t> ownEntries;
    std::vector<std::int32_t> otherStart;
    std::vector<std::int32_t> otherEntries;
    // A copy of what the pair loops read of each entry's sphere, in entry
    // order: the loops then stream through memory instead of gathering from
    // the sphere arrays in index order, which is the cost of an iteration.
    struct Copy
    {
        double x;
        double y;
        double z;
        double radius;
        double alpha;
    };
    std::vector<Copy> ownCopies;
    std::vector<Copy> otherCopies;
    std::vector<Entry> pendingOwn;
    std::vector<Entry> pendingOther;
    std::vector<std::int32_t> cursor;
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
    // Appends the sphere to the chosen list of the bin; seen after seal().
    void addToBin(bool own, int x, int y, int z, std::int32_t sphere);
    // Enters the sphere into its bin and every ghost copy of it; records the
    // bin in the sphere set when the sphere belongs to this level.
    void insertSphere(SphereSet& set, const PackerSettings& settings, std::int32_t sphere);
    // Lays the entries added since the last clear() out per bin, with copies
    // of their spheres' positions, radii and alphas (0 without one).
    // Radii and alphas change only at the density checks, positions only at
    // the moves: seal() after a move, refresh() after a check.
    void seal(const SphereSet& set, const std::vector<double>& alpha);
    void refresh(const SphereSet& set, const std::vector<double>& alpha);
    void clear();
    void release();

    struct List
    {
        const std::int32_t* first;
        const std::int32_t* last;
        const std::int32_t* begin() const { return first; }
        const std::int32_t* end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
    };
    List own(int bin) const { return list(ownStart, ownEntries, bin); }
    List other(int bin) const { return list(otherStart, otherEntries, bin); }
    // Index of the first entry of a bin in ownEntries / ownCopies.
    std::size_t ownFirst(int bin) const { return static_cast<std::size_t>(ownStart[static_cast<std::size_t>(bin)]); }
    std::size_t otherFirst(int bin) const
    {
        return static_cast<std::size_t>(otherStart[static_cast<std::size_t>(bin)]);
    }

private:
    static List list(const std::vector<std::int32_t>& start, const std::vector<std::int32_t>& entries, int bin)
    {
        const auto b = static_cast<std::size_t>(bin);
        return {entries.data() + start[b], entries.data() + start[b + 1]};
    }
};

// Empties every own and other list of the level for the next refill; the
// storage stays.
void clearBins(BinLevel& level);

// With reassign, gives every sphere its level first; then enters every sphere
// into every level, levels from the finest down, spheres in index order.
void rebuildBins(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings, bool reassign);

} // namespace tessaro::packer
