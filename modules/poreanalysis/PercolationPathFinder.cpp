/*
 * Finds the largest sphere that can pass through the pore space from one end of the chosen axis to
 * the other, and the shortest route for it. The constructor copies the structure into a working
 * grid turned so that this axis becomes z, with one border layer on every side. A search then
 * turns that grid into squared distances to solid, marches through them from both ends to get the
 * squared radius a, and runs a shortest path over the voxels that still hold at least a. All
 * stages share m_distanceMap and overwrite it, so their order is fixed: the path must be extracted
 * before the map is rebuilt as distances to the path, from which the tube is marked.
 */
#include "modules/poreanalysis/PercolationPathFinder.h"

#include "structure/voxelizer/StructureHost.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/predicates/Functor.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace tessaro {

namespace {

// The position in this table is data: shortestPath stores it as the predecessor of a voxel,
// FaceNeighbours refers to it, and the visiting order settles ties between equal routes.
// Reordering the entries can change the path found even though the set of steps stays the same.
constexpr std::array<std::array<int, 3>, 26> Neighbours{{
    {0, 0, 1},   {-1, 0, 1},  {1, 0, 1},   {0, -1, 1},  {0, 1, 1},   {-1, -1, 1}, {1, -1, 1},
    {-1, 1, 1},  {1, 1, 1},   {-1, 0, 0},  {1, 0, 0},   {0, -1, 0},  {0, 1, 0},   {-1, -1, 0},
    {1, -1, 0},  {-1, 1, 0},  {1, 1, 0},   {0, 0, -1},  {-1, 0, -1}, {1, 0, -1},  {0, -1, -1},
    {0, 1, -1},  {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
}};

// Positions in Neighbours of the steps with a single non-zero component, for example 0 for (0, 0,
// 1) and 17 for (0, 0, -1). They must be updated together with that table.
constexpr std::array<int, 6> FaceNeighbours{0, 9, 10, 11, 12, 17};

// Step weights of the shortest path: 1 across a face, sqrt(2) across an edge,
// sqrt(3) across a corner, in single precision.
std::array<float, 26> stepWeights()
{
    std::array<float, 26> w{};
    for (std::size_t k = 0; k < w.size(); ++k) {
        const int nonZero = (Neighbours[k][0] != 0) + (Neighbours[k][1] != 0) + (Neighbours[k][2] != 0);
        w[k] = nonZero == 1 ? 1.0f : nonZero == 2 ? 1.41421354f : 1.73205078f;
    }
    return w;
}

// One bit per voxel, all clear at the start. Voxel 70 is bit 6 of word 1, and a size of 65 takes
// two words. Indices are not checked, so callers must stay within the size given.
class BitArray
{
public:
    explicit BitArray(std::int64_t size) : m_words(static_cast<std::size_t>((size + 63) / 64), 0) {}
    bool test(std::int64_t i) const { return (m_words[static_cast<std::size_t>(i >> 6)] >> (i & 63)) & 1u; }
    void set(std::int64_t i) { m_words[static_cast<std::size_t>(i >> 6)] |= std::uint64_t(1) << (i & 63); }

private:
    std::vector<std::uint64_t> m_words;
};

// 1-based binary max-heap with a sentinel at 0. Its tie rules are part of the
// method: they decide which of several equal entries leaves first.
class MarchingQueue
{
public:
    // The sentinel holds the largest unsigned value, so the climb in push stops at index 0 without
    // a bounds test, even for an entry of that same value.
    MarchingQueue() { m_heap.push_back({std::numeric_limits<unsigned int>::max(), 0}); }
    bool empty() const { return m_heap.size() == 1; }

    void push(unsigned int value, std::uint64_t voxel)
    {
        m_heap.push_back({value, voxel});
        std::size_t i = m_heap.size() - 1;
        // The strict comparison leaves a new entry below an equal parent. Parents move down into
        // the hole and the new entry is written once, at its final place.
        while (m_heap[i / 2].value < value) {
            m_heap[i] = m_heap[i / 2];
            i /= 2;
        }
        m_heap[i] = {value, voxel};
    }

    // Needs a non-empty queue. The last entry fills the hole left by the top, sinking from the
    // root until both children are smaller than it.
    std::pair<unsigned int, std::uint64_t> pop()
    {
        const Entry top = m_heap[1];
        const Entry last = m_heap.back();
        m_heap.pop_back();
        const std::size_t count = m_heap.size() - 1;
        if (count > 0) {
            std::size_t i = 1;
            while (2 * i <= count) {
                std::size_t child = 2 * i;
                // On equal children the right one moves up. With values 9, 7, 7, 3 the pop of 9
                // lifts the second 7 to the root, so that one leaves next.
                if (child + 1 <= count && m_heap[child + 1].value >= m_heap[child].value)
                    ++child;
                // Also strict: the entry being sunk passes below children equal to it.
                if (m_heap[child].value < last.value)
                    break;
                m_heap[i] = m_heap[child];
                i = child;
            }
            m_heap[i] = last;
        }
        return {top.value, top.voxel};
    }

private:
    struct Entry
    {
        unsigned int value;
        std::uint64_t voxel;
    };
    std::vector<Entry> m_heap;
};

// 1-based indexed binary min-heap with a sentinel at 0; the position map is
// kept current on every move so that a queued voxel's cost can be lowered.
class ShortestPathQueue
{
public:
    ShortestPathQueue()
    {
        m_heap.reserve(1000);
        // Path costs start at 0 and grow, so this sentinel is below all of them and ends the loop
        // in moveUp at the root.
        m_heap.push_back({-FLT_MAX, 0});
    }
    bool empty() const { return m_heap.size() == 1; }

    // Inserts a voxel not in the queue (true); lowers a queued voxel's cost
    // when the new one is strictly smaller (true); else false, nothing changed.
    bool decreaseKeyOrInsert(std::uint64_t voxel, float cost)
    {
        const auto found = m_position.find(voxel);
        if (found == m_position.end()) {
            m_heap.push_back({cost, voxel});
            moveUp(m_heap.size() - 1);
            return true;
        }
        // A cost equal to the queued one is refused, and the caller then keeps the predecessor it
        // recorded first.
        if (!(cost < m_heap[found->second].cost))
            return false;
        m_heap[found->second].cost = cost;
        // The index is passed by value, which matters because place rewrites this voxel's map
        // entry during the climb.
        moveUp(found->second);
        return true;
    }

    std::pair<float, std::uint64_t> pop()
    {
        const Entry top = m_heap[1];
        // A popped voxel is forgotten, so decreaseKeyOrInsert would take it in again as new. The
        // settled bits in shortestPath prevent that. When the top is also the last entry, no place
        // call follows and the map ends up empty like the heap.
        m_position.erase(top.voxel);
        const Entry last = m_heap.back();
        m_heap.pop_back();
        const std::size_t count = m_heap.size() - 1;
        if (count > 0) {
            std::size_t i = 1;
            while (2 * i <= count) {
                std::size_t child = 2 * i;
                if (child + 1 <= count && m_heap[child].cost >= m_heap[child + 1].cost)
                    ++child;
                if (m_heap[child].cost > last.cost)
                    break;
                place(i, m_heap[child]);
                i = child;
            }
            place(i, last);
        }
        return {top.cost, top.voxel};
    }

private:
    struct Entry
    {
        float cost;
        std::uint64_t voxel;
    };

    void place(std::size_t i, const Entry& entry)
    {
        m_heap[i] = entry;
        m_position[entry.voxel] = i;
    }

    void moveUp(std::size_t i)
    {
        const Entry entry = m_heap[i];
        while (m_heap[i / 2].cost > entry.cost) {
            place(i, m_heap[i / 2]);
            i /= 2;
        }
        // Needed even if the entry did not climb: for a fresh insertion this is what first records
        // its position.
        place(i, entry);
    }

    std::vector<Entry> m_heap;
    std::unordered_map<std::uint64_t, std::size_t> m_position;
};

// Working axes (X', Y', Z') as structure axes; each is its own inverse.
std::array<int, 3> permutationOf(int axis)
{
    // The last entry is the chosen axis itself, so the search runs along Z'. For axis 0, X' is the
    // structure's z and Z' its x. Values other than 0 and 1 fall through to the identity, which
    // lets the constructor call this before it checks the axis.
    switch (axis) {
    case 0:
        return {2, 1, 0};
    case 1:
        return {0, 2, 1};
    default:
        return {0, 1, 2};
    }
}

// The working grid without the border layers of its periodic axes: a periodic
// distance then wraps from the last structure layer straight to the first,
// instead of across two pore border layers.
class PeriodicView final : public VGBase<unsigned char>
{
public:
    PeriodicView(const VG& grid, const std::array<bool, 3>& periodic) : m_grid(grid)
    {
        const std::array<int, 3> extents{grid.nx(), grid.ny(), grid.nz()};
        for (std::size_t k = 0; k < 3; ++k) {
            // A periodic axis of 5 structure voxels has 7 working layers; the view shows 5 of them
            // and its coordinate 0 reads layer 1. Other axes keep their border layers and an
            // offset of 0.
            m_offset[k] = periodic[k] ? 1 : 0;
            m_extent[k] = periodic[k] ? extents[k] - 2 : extents[k];
        }
    }
    unsigned char get(int x, int y, int z) const override
    {
        return m_grid.get(x + m_offset[0], y + m_offset[1], z + m_offset[2]);
    }
    void set(int, int, int, unsigned char) override { assert(false && "read-only view"); }
    int nx() const override { return m_extent[0]; }
    int ny() const override { return m_extent[1]; }
    int nz() const override { return m_extent[2]; }
    std::int64_t size() const override { return std::int64_t(m_extent[0]) * m_extent[1] * m_extent[2]; }
    const std::array<int, 3>& offset() const { return m_offset; }

private:
    // Held by reference: the grid must outlive the view.
    const VG& m_grid;
    std::array<int, 3> m_offset{};
    std::array<int, 3> m_extent{};
};

bool cancelled()
{
    return ProgressData::instance().isCancelled();
}

}  // namespace

const std::array<std::array<int, 3>, 26>& PercolationPathFinder::neighbourTable()
{
    return Neighbours;
}

PercolationPathFinder::PercolationPathFinder(const VG& grid, int axis, std::array<bool, 3> periodic,
                                             std::vector<int> poreIDs, bool refined)
    : m_refined(refined), m_periodic(periodic), m_axis(axis), m_permutation(permutationOf(axis))
{
    if (axis < 0 || axis > 2)
        throw std::invalid_argument("PercolationPathFinder: axis " + std::to_string(axis) + " is not 0, 1 or 2");
    // The search axis needs two distinct ends, so periodicity along it is dropped whatever the
    // caller asked for. The third entry of workingPeriodicity is therefore false.
    m_periodic[static_cast<std::size_t>(axis)] = false;

    // Ids outside the material range are ignored and repeated ones have no further effect. With an
    // empty list every material counts as blocked.
    std::array<bool, VG::MaterialCount> pore{};
    for (int id : poreIDs)
        if (id >= 0 && id < VG::MaterialCount)
            pore[static_cast<std::size_t>(id)] = true;

    const std::array<int, 3> structureExtents{grid.nx(), grid.ny(), grid.nz()};
    std::array<int, 3> n{};
    for (int k = 0; k < 3; ++k)
        n[k] = structureExtents[static_cast<std::size_t>(m_permutation[k])];
    m_structureExtents = n;
    // Refinement puts a layer on each voxel centre and on each boundary between voxels: 3 voxels
    // give 7 layers, 9 with the border.
    std::array<int, 3> interior = n;
    if (refined)
        for (int& e : interior)
            e = 2 * e + 1;
    m_nx = interior[0];
    m_ny = interior[1];
    m_nz = interior[2];
    m_workingGrid.resize(m_nx + 2, m_ny + 2, m_nz + 2);

    // Has to be complete before either fill runs, since both look materials up here through
    // blockedAt.
    for (int id = 0; id < VG::MaterialCount; ++id)
        m_blockedByMaterial[static_cast<std::size_t>(id)] = pore[static_cast<std::size_t>(id)] ? 0 : 1;
    if (refined)
        fillRefined(grid, n);
    else
        fillCoarse(grid, n);

    // From here on the extents include the border, matching m_workingGrid. Interior coordinates
    // run from 1 to extent - 2, which the loops and index arithmetic below rely on.
    m_nx += 2;
    m_ny += 2;
    m_nz += 2;
}

PercolationPathFinder::~PercolationPathFinder() = default;

// The limit takes effect only in mode 1 and is applied by prepareDistances, so it must be set
// before a search starts. The diameter is in the same unit as the structure's voxel length.
void PercolationPathFinder::setMaxDiameter(int mode, double diameter)
{
    m_diameterMode = mode;
    m_maxDiameter = diameter;
}

std::array<bool, 3> PercolationPathFinder::workingPeriodicity() const
{
    return {m_periodic[static_cast<std::size_t>(m_permutation[0])],
            m_periodic[static_cast<std::size_t>(m_permutation[1])],
            m_periodic[static_cast<std::size_t>(m_permutation[2])]};
}

// Takes working coordinates without the border and turns them back into structure coordinates. For
// axis 0, working (4, 5, 6) reads structure voxel (6, 5, 4).
unsigned char PercolationPathFinder::blockedAt(const VG& grid, const std::array<int, 3>& a) const
{
    std::array<int, 3> s{};
    for (int k = 0; k < 3; ++k)
        s[static_cast<std::size_t>(m_permutation[k])] = a[static_cast<std::size_t>(k)];
    return m_blockedByMaterial[grid.get(s[0], s[1], s[2])];
}

void PercolationPathFinder::fillCoarse(const VG& grid, const std::array<int, 3>& n)
{
    for (int a2 = 0; a2 < n[2]; ++a2)
        for (int a1 = 0; a1 < n[1]; ++a1)
            for (int a0 = 0; a0 < n[0]; ++a0)
                m_workingGrid.set(a0 + 1, a1 + 1, a2 + 1, blockedAt(grid, {a0, a1, a2}));
}

// A refined voxel is blocked as soon as one of the structure voxels it touches is. Odd coordinates
// are voxel centres and touch one voxel along their axis, even ones lie between two. Pores that
// meet only along an edge or at a corner beside solid stay separated, so the refined march can use
// all 26 steps without slipping through.
void PercolationPathFinder::fillRefined(const VG& grid, const std::array<int, 3>& n)
{
    const std::array<bool, 3> periodic = workingPeriodicity();
    // The two structure coordinates floor(f / 2) and floor((f - 1) / 2) that
    // refined coordinate f touches, mapped into the grid per axis.
    std::array<std::vector<std::array<int, 2>>, 3> touched;
    for (int k = 0; k < 3; ++k) {
        const int count = n[static_cast<std::size_t>(k)];
        auto& list = touched[static_cast<std::size_t>(k)];
        list.resize(static_cast<std::size_t>(2 * count + 1));
        for (int f = 0; f <= 2 * count; ++f)
            for (int bit = 0; bit < 2; ++bit) {
                const int g = f - bit;
                // For 3 voxels, f = 3 gives 1 and 1, f = 4 gives 2 and 1. At f = 0 the second
                // value is -1, which becomes 2 when periodic and 0 otherwise. The test on g is
                // needed because -1 / 2 truncates to 0 and would hide that case.
                int c = g >= 0 ? g / 2 : -1;
                if (c < 0)
                    c = periodic[static_cast<std::size_t>(k)] ? count - 1 : 0;
                else if (c >= count)
                    c = periodic[static_cast<std::size_t>(k)] ? c - count : count - 1;
                list[static_cast<std::size_t>(f)][static_cast<std::size_t>(bit)] = c;
            }
    }
    for (int f2 = 0; f2 <= 2 * n[2]; ++f2)
        for (int f1 = 0; f1 <= 2 * n[1]; ++f1)
            for (int f0 = 0; f0 <= 2 * n[0]; ++f0) {
                unsigned char blocked = 0;
                // The three bits of corner choose one of the two touched coordinates per axis. On
                // odd coordinates both are the same voxel, so some lookups repeat harmlessly.
                for (int corner = 0; corner < 8 && !blocked; ++corner)
                    blocked = blockedAt(grid, {touched[0][static_cast<std::size_t>(f0)][corner & 1],
                                               touched[1][static_cast<std::size_t>(f1)][(corner >> 1) & 1],
                                               touched[2][static_cast<std::size_t>(f2)][(corner >> 2) & 1]});
                m_workingGrid.set(f0 + 1, f1 + 1, f2 + 1, blocked);
            }
}

// Squared distances to the nearest non-zero voxel of grid (working layout)
// into m_distanceMap; false when the user cancelled. Border layers of periodic
// axes receive 0: they are cleared or never read.
bool PercolationPathFinder::computeDistances(const VG& grid)
{
    const std::array<bool, 3> periodic = workingPeriodicity();
    // Replaces the previous map, including any marched values. Whatever still needs those has to
    // run before this call.
    m_distanceMap = std::make_unique<DistanceMap>(getNumberOfThreads());
    if (!periodic[0] && !periodic[1] && !periodic[2])
        return m_distanceMap->compute(&grid, periodic, NonZero<unsigned char>());

    const PeriodicView view(grid, periodic);
    // Distances are computed on the trimmed extents and then shifted back into the full layout, so
    // that later stages can use one index scheme for both cases.
    DistanceMap inner(getNumberOfThreads());
    if (!inner.compute(&view, periodic, NonZero<unsigned char>()))
        return false;
    m_distanceMap->resize(grid.nx(), grid.ny(), grid.nz());
    const std::array<int, 3>& o = view.offset();
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x) {
                const int ix = x - o[0];
                const int iy = y - o[1];
                const int iz = z - o[2];
                const bool inside = ix >= 0 && ix < view.nx() && iy >= 0 && iy < view.ny() && iz >= 0 && iz < view.nz();
                m_distanceMap->set(x, y, z, inside ? inner.get(ix, iy, iz) : 0u);
            }
    return true;
}

// Caps the distances if a limit is set, clears the border and computes the index offsets. Both
// march and shortestPath depend on the last two, so this must run between computeDistances and the
// first march.
void PercolationPathFinder::prepareDistances()
{
    // The clamp is a squared radius in voxels of the grid searched: half
    // voxels when refined, so that a diameter limit means the same particle
    // in both modes.
    const double voxelLength = StructureHost::current().getVoxelLength() * (m_refined ? 0.5 : 1.0);
    unsigned int b = 0;
    if (voxelLength > 0.0) {
        // With a limit of 5 voxel lengths the coarse grid gives 2.5 squared, 6.25, rounded to 6;
        // the refined grid gives 5 squared, 25. Values too large for unsigned int saturate, since
        // converting them would be undefined. A limit of 0 gives b = 0, which in mode 1 closes
        // every voxel.
        const double q = m_maxDiameter / (2.0 * voxelLength);
        const double rounded = std::round(q * q);
        if (rounded >= static_cast<double>(std::numeric_limits<unsigned int>::max()))
            b = std::numeric_limits<unsigned int>::max();
        else if (rounded > 0.0)
            b = static_cast<unsigned int>(rounded);
    }
    logDebug("Maximal value for distance map: %u.\n", b);

    unsigned int* d = m_distanceMap->data();
    for (std::int64_t z = 0; z < m_nz; ++z)
        for (std::int64_t y = 0; y < m_ny; ++y) {
            const bool borderRow = z == 0 || z == m_nz - 1 || y == 0 || y == m_ny - 1;
            for (std::int64_t x = 0; x < m_nx; ++x) {
                unsigned int& value = d[linear(x, y, z)];
                // Besides stopping the searches, the zero border protects the index arithmetic:
                // one step in x beyond the last column would otherwise land in the next row.
                if (borderRow || x == 0 || x == m_nx - 1)
                    value = 0;
                else if (m_diameterMode == 1 && value > b)
                    value = b;
            }
        }

    // Built from the extents with border. With m_nx = m_ny = 5 the step (1, -1, 1) becomes (5 - 1)
    // * 5 + 1 = 21.
    for (std::size_t k = 0; k < Neighbours.size(); ++k)
        m_neighbourOffsets[k] = (Neighbours[k][2] * m_ny + Neighbours[k][1]) * m_nx + Neighbours[k][0];
}

// Afterwards every voxel holds the largest bottleneck value over all paths
// from the seed layer; the zero border confines the march to the interior.
void PercolationPathFinder::march(bool down)
{
    const std::int64_t size = m_nx * m_ny * m_nz;
    ProgressScope progress(QStringLiteral("Fast Marching: ") + (down ? QStringLiteral("down") : QStringLiteral("up")),
                           size);
    ProgressData& data = ProgressData::instance();
    unsigned int* d = m_distanceMap->data();
    BitArray visited(size);
    MarchingQueue queue;

    // The downward march starts at the last interior layer, the upward one at the first. The
    // second march works on the values left by the first, so a voxel keeps a value of at least a
    // only if it connects to both ends at that level.
    const std::int64_t seedZ = down ? m_nz - 2 : 1;
    for (std::int64_t y = 1; y < m_ny - 1; ++y)
        for (std::int64_t x = 1; x < m_nx - 1; ++x) {
            const std::int64_t i = linear(x, y, seedZ);
            if (d[i] != 0)
                queue.push(d[i], static_cast<std::uint64_t>(i));
            // Seeds are final with their own distance, as no path to a voxel can have a bottleneck
            // above the value of that voxel. Those with value 0 are marked but never expanded.
            visited.set(i);
        }

    std::int64_t pops = 0;
    while (!queue.empty()) {
        const auto [h, v] = queue.pop();
        if (++pops % 1024 == 0)
            data.setValue(pops);
        // On the coarse grid the sphere moves across faces only; on the refined grid all 26 steps
        // are open.
        for (std::size_t j = 0; j < (m_refined ? Neighbours.size() : FaceNeighbours.size()); ++j) {
            const std::size_t k = m_refined ? j : static_cast<std::size_t>(FaceNeighbours[j]);
            const std::int64_t n = static_cast<std::int64_t>(v) + m_neighbourOffsets[k];
            if (visited.test(n))
                continue;
            // Marking on first contact is enough. Values leave the queue in non-increasing order,
            // so the first neighbour to reach n offers the largest bottleneck it can get. For d[n]
            // = 9 reached from h = 4 the value becomes 4, and later arrivals could not raise it.
            visited.set(n);
            if (d[n] != 0) {
                d[n] = std::min(d[n], h);
                queue.push(d[n], static_cast<std::uint64_t>(n));
            }
        }
    }

    // Pores cut off from the seed layer still hold their plain distances here; left in place, they
    // would look passable to the next march and to shortestPath.
    for (std::int64_t z = 1; z < m_nz - 1; ++z)
        for (std::int64_t y = 1; y < m_ny - 1; ++y)
            for (std::int64_t x = 1; x < m_nx - 1; ++x) {
                const std::int64_t i = linear(x, y, z);
                if (!visited.test(i))
                    d[i] = 0;
            }
}

// Meaningful only after the upward march, which ends at this layer. The result is the squared
// radius of the largest sphere that gets through, and 0 means that none does.
unsigned int PercolationPathFinder::largestOnLastLayer() const
{
    const unsigned int* d = m_distanceMap->data();
    unsigned int a = 0;
    for (std::int64_t y = 1; y < m_ny - 1; ++y)
        for (std::int64_t x = 1; x < m_nx - 1; ++x)
            a = std::max(a, d[linear(x, y, m_nz - 2)]);
    return a;
}

// Runs the same stages as the start of percolationPath but stops at the radius, without a path or
// an output grid.
double PercolationPathFinder::maxParticleRadius()
{
    // A cancelled distance map is incomplete: no particle is reported then.
    if (!computeDistances(m_workingGrid))
        return 0.0;
    prepareDistances();
    march(true);
    march(false);
    return std::sqrt(static_cast<double>(largestOnLastLayer()));
}

// Returns false only on cancellation. True with a radius of 0 means nothing percolates, and then
// length and output are left as they were. If cancellation comes after the path search, radius and
// length have already been written, in voxels of the working grid.
bool PercolationPathFinder::percolationPath(VG& output, int material, double& radius, double& length)
{
    std::array<int, 3> expected{};
    for (int k = 0; k < 3; ++k)
        expected[static_cast<std::size_t>(m_permutation[k])] = m_structureExtents[static_cast<std::size_t>(k)];
    if (output.nx() != expected[0] || output.ny() != expected[1] || output.nz() != expected[2])
        throw std::invalid_argument("PercolationPathFinder: the output grid does not have the structure's extents");

    ProgressScope progress(QStringLiteral("Calculating percolation path"), 5);
    ProgressData& data = ProgressData::instance();

    if (!computeDistances(m_workingGrid) || cancelled())
        return false;
    data.setValue(1);
    prepareDistances();
    march(true);
    if (cancelled())
        return false;
    data.setValue(2);
    march(false);
    if (cancelled())
        return false;
    data.setValue(3);

    const unsigned int a = largestOnLastLayer();
    radius = std::sqrt(static_cast<double>(a));
    logDebug("max particle radius^2 = %u\n", a);
    logDebug("max particle radius = %.10f\n", radius);
    if (a == 0)
        return true;

    m_pathGrid.resize(m_nx, m_ny, m_nz);
    // Reads the marched map, so it has to come before the next computeDistances, which replaces
    // that map.
    length = shortestPath(a);
    data.setValue(4);

    // The map now holds squared distances to the path voxels. Periodic axes wrap here too, so a
    // tube that crosses such a face continues on the opposite side.
    if (!computeDistances(m_pathGrid) || cancelled())
        return false;
    data.setValue(5);

    if (m_refined) {
        // Converts from half voxels to voxels. A straight path through 10 voxels crosses 21
        // refined layers in 20 steps and comes back as 21, so (21 - 1) / 2 gives 10; on the coarse
        // grid 9 steps plus 1 give 10 directly. The value a stays unconverted because the map it
        // is compared with is in refined units.
        radius *= 0.5;
        length = (length - 1.0) * 0.5;
        markTubeRefined(output, material, a, m_structureExtents);
    } else {
        markTubeCoarse(output, material, a);
    }
    return true;
}

// Dijkstra's search from all passable voxels of the first layer at once. It writes the route into
// m_pathGrid and returns its length in voxels of the working grid, or 0 if no end voxel was
// reached.
double PercolationPathFinder::shortestPath(unsigned int a)
{
    const std::int64_t size = m_nx * m_ny * m_nz;
    const unsigned int* d = m_distanceMap->data();
    BitArray allowed(size);
    std::int64_t allowedCount = 0;
    for (std::int64_t z = 1; z < m_nz - 1; ++z)
        for (std::int64_t y = 1; y < m_ny - 1; ++y)
            for (std::int64_t x = 1; x < m_nx - 1; ++x) {
                const std::int64_t i = linear(x, y, z);
                // Only voxels where the sphere of squared radius a fits are passable. Border
                // voxels are never set, so neighbour indices need no range check.
                if (d[i] >= a) {
                    allowed.set(i);
                    ++allowedCount;
                }
            }

    ShortestPathQueue queue;
    std::int64_t counter = 0;
    for (std::int64_t y = 1; y < m_ny - 1; ++y)
        for (std::int64_t x = 1; x < m_nx - 1; ++x) {
            const std::int64_t i = linear(x, y, 1);
            if (allowed.test(i)) {
                // All start voxels have cost 0 and every step adds at least 1, so none of them is
                // ever given a predecessor.
                queue.decreaseKeyOrInsert(static_cast<std::uint64_t>(i), 0.0f);
                ++counter;
            }
        }

    ProgressScope progress(QStringLiteral("Finding shortest Path"), allowedCount);
    ProgressData& data = ProgressData::instance();
    static const std::array<float, 26> weights = stepWeights();
    BitArray settled(size);
    std::vector<unsigned char> predecessor(static_cast<std::size_t>(size), 0);
    std::unordered_map<std::uint64_t, float> lastLayerCost;
    // Index of the first voxel of the last interior layer. A comparison with it is enough to
    // recognise an end voxel, because the border layer above is never passable.
    const std::int64_t lastLayerStart = (m_nz - 2) * m_ny * m_nx;

    while (!queue.empty()) {
        const auto [g, v] = queue.pop();
        if (++counter % (std::int64_t(1) << 20) == 0)
            data.setValue(counter);
        const auto vi = static_cast<std::int64_t>(v);
        settled.set(vi);
        if (vi >= lastLayerStart)
            lastLayerCost[v] = g;
        for (std::size_t k = 0; k < Neighbours.size(); ++k) {
            const std::int64_t n = vi + m_neighbourOffsets[k];
            if (!allowed.test(n) || settled.test(n))
                continue;
            // The step is recorded only when it lowers the cost or is the first to reach n, so the
            // stored predecessor always belongs to the cost in the queue.
            if (queue.decreaseKeyOrInsert(static_cast<std::uint64_t>(n), g + weights[k]))
                predecessor[static_cast<std::size_t>(n)] = static_cast<unsigned char>(k);
        }
    }

    // Ties keep the first end voxel in (y, x) scan order.
    float best = FLT_MAX;
    std::int64_t end = -1;
    if (m_ny >= 3)
        for (std::int64_t y = 1; y < m_ny - 1; ++y)
            for (std::int64_t x = 1; x < m_nx - 1; ++x) {
                const std::int64_t i = linear(x, y, m_nz - 2);
                // Must come before the lookup: operator[] would create an entry of cost 0 for a
                // voxel never reached, and that would win as the shortest end.
                if (!settled.test(i))
                    continue;
                const float cost = lastLayerCost[static_cast<std::uint64_t>(i)];
                if (cost < best) {
                    best = cost;
                    end = i;
                }
            }
    if (end < 0) {
        logDebug("dijkstra found no path\n");
        return 0.0;
    }

    // Centre to centre plus half a voxel at each end.
    const float corrected = static_cast<float>(best + 1.0);
    logDebug("dijkstra found (corrected) path of length %f\n", static_cast<double>(corrected));

    std::int64_t i = end;
    // Walks back to the start by undoing the recorded steps. The stop at z == 1 is essential,
    // because the predecessor of a start voxel is just the initial 0, which is also a valid step
    // number.
    while (true) {
        const std::int64_t x = i % m_nx;
        const std::int64_t y = (i / m_nx) % m_ny;
        const std::int64_t z = i / (m_nx * m_ny);
        m_pathGrid.set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z), 1);
        if (z == 1)
            break;
        i -= m_neighbourOffsets[predecessor[static_cast<std::size_t>(i)]];
    }
    return static_cast<double>(corrected);
}

void PercolationPathFinder::setStructureVoxel(VG& output, int a0, int a1, int a2, int material) const
{
    std::array<int, 3> s{};
    s[static_cast<std::size_t>(m_permutation[0])] = a0;
    s[static_cast<std::size_t>(m_permutation[1])] = a1;
    s[static_cast<std::size_t>(m_permutation[2])] = a2;
    output.set(s[0], s[1], s[2], static_cast<unsigned char>(material));
}

// The strict comparison keeps solid out of the tube: a path voxel may have solid at a squared
// distance of exactly a, but not nearer. With a = 4 around a straight path, the squared distances
// 0, 1 and 2 are marked, a 3 by 3 section; with a = 1 only the path itself is.
void PercolationPathFinder::markTubeCoarse(VG& output, int material, unsigned int a) const
{
    for (std::int64_t z = 1; z < m_nz - 1; ++z)
        for (std::int64_t y = 1; y < m_ny - 1; ++y)
            for (std::int64_t x = 1; x < m_nx - 1; ++x)
                if (m_distanceMap->at(static_cast<std::uint64_t>(linear(x, y, z))) < a)
                    setStructureVoxel(output, static_cast<int>(x - 1), static_cast<int>(y - 1),
                                      static_cast<int>(z - 1), material);
}

// n: structure extents along the working axes; the distance map has the
// refined layout. A structure voxel belongs to the tube when its centre is
// inside or touches it, or any refined voxel around the centre is inside.
void PercolationPathFinder::markTubeRefined(VG& output, int material, unsigned int a,
                                            const std::array<int, 3>& n) const
{
    const DistanceMap& map = *m_distanceMap;
    for (int c2 = 0; c2 < n[2]; ++c2)
        for (int c1 = 0; c1 < n[1]; ++c1)
            for (int c0 = 0; c0 < n[0]; ++c0) {
                // The centre of voxel c lies at refined coordinate 2c + 1, plus 1 for the border.
                // Its neighbours then stay within 1 to 2n + 1, so the border values of the map are
                // never read.
                const int x = 2 * c0 + 2;
                const int y = 2 * c1 + 2;
                const int z = 2 * c2 + 2;
                // With a = 4 and a path through the centres of one voxel row, the centres of the
                // next row are 2 refined voxels away, squared distance 4, and count through the
                // equality. Two rows away the nearest refined neighbour is at 9 and the voxel
                // stays out.
                bool inside = map.get(x, y, z) <= a;
                for (std::size_t k = 0; k < Neighbours.size() && !inside; ++k)
                    inside = map.get(x + Neighbours[k][0], y + Neighbours[k][1], z + Neighbours[k][2]) < a;
                if (inside)
                    setStructureVoxel(output, c0, c1, c2, material);
            }
}

}  // namespace tessaro
