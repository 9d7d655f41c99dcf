#pragma once

#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VoxelCoord.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessaro {

// The seeded flood fill queues VoxelCoord: 16 bits per axis keep the queue of
// a large component small.

// Claims voxels of one colour and writes a new value, into a target structure
// (window coordinates) or into the source structure itself.
struct AssignVisitor
{
    const SourceWindow* window = nullptr;
    std::uint8_t colour = 0;
    std::uint8_t value = 0;
    VG* target = nullptr;
    // One bit per window voxel, x fastest; set when an in-place write cannot
    // be told from an unwritten voxel by its colour.
    std::vector<std::uint64_t>* visited = nullptr;

    bool claim(int x, int y, int z) const;
};

// One bit per window voxel, bit (z * ny + y) * nx + x, packed into 32-bit
// words; all clear when created.
struct VoxelBitSet
{
    VoxelBitSet(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);

    bool test(int x, int y, int z) const
    {
        const std::uint64_t i = index(x, y, z);
        return (words[i >> 5] >> (i & 31)) & 1u;
    }
    void set(int x, int y, int z)
    {
        const std::uint64_t i = index(x, y, z);
        words[i >> 5] |= std::uint32_t{1} << (i & 31);
    }
    std::uint64_t index(int x, int y, int z) const
    {
        return (std::uint64_t(z) * ny + std::uint64_t(y)) * nx + std::uint64_t(x);
    }

    std::uint64_t nx;
    std::uint64_t ny;
    std::uint64_t nz;
    std::vector<std::uint32_t> words;
};

// Claims voxels of one colour whose label differs from its own and writes the
// label; fills of different components touch disjoint voxels, so they may
// share one grid across threads.
struct LabelVisitor
{
    const SourceWindow* window = nullptr;
    VG32* labels = nullptr;
    std::uint8_t colour = 0;
    std::int32_t label = 0;

    bool claim(int x, int y, int z) const;
};

// Claims each voxel once whose colour (with nonZero: 1 for every colour but
// 0, else 0) equals colour, and appends it to the caller's list.
struct CollectVisitor
{
    CollectVisitor(const SourceWindow* window, std::uint8_t colour, bool nonZero,
                   std::vector<VoxelCoord>* out);

    bool claim(int x, int y, int z);

    const SourceWindow* window;
    std::uint8_t colour;
    bool nonZero;
    VoxelBitSet visited;
    std::vector<VoxelCoord>* out;
};

// One maximal run of voxels of one selected colour in a row of a slice.
struct SliceRun
{
    std::int32_t label = -1;
    std::uint16_t x0 = 0;
    std::uint16_t x1 = 0;  // inclusive
    std::uint8_t colour = 0;
};

// The selected runs of one slice, row by row (x ascending within a row).
struct SliceRuns
{
    std::vector<SliceRun> runs;
    std::vector<std::uint32_t> rowStart;  // ny + 1 entries

    const SliceRun* begin(int y) const { return runs.data() + rowStart[static_cast<std::size_t>(y)]; }
    const SliceRun* end(int y) const { return runs.data() + rowStart[static_cast<std::size_t>(y) + 1]; }
};

// Labels one slab of z slices of a graph's window; merged into the first
// worker after all slabs are done. Also runs the seeded fills of a built graph.
//
// A slab is scanned row by row as runs: a run takes the label of the first
// earlier run of its colour that touches it (the row above, the three rows of
// the slice below) and unites the others; a run touching none starts a record.
// Unions keep the smaller label as root, and records are created in raster
// order, so the root of a component is the record of its first voxel in
// (z, y, x) order whatever the slab boundaries: the finished list is the same
// for every thread count. Pairs that cross a periodic face, and contacts, go
// through per-cell label planes and the axis tables.
class ComponentGraph::Worker
{
public:
    // A union found at a slab seam, applied in worker order after all seams are scanned.
    struct JoinPair
    {
        std::int32_t a;
        std::int32_t b;
        std::uint8_t wraps;  // bit 0 x, bit 1 y, bit 2 z
    };

    // labels, when given, receives each run's provisional label + 1 as the
    // slab is scanned (window coordinates); relabelled after the merge.
    Worker(const ComponentGraph& graph, bool countContacts, VG32* labels = nullptr);

    // Labels slices zFirst..zLast and folds the slab's records into one per
    // component of the slab, numbered in raster order.
    void labelSlices(int zFirst, int zLast);
    std::size_t recordCount() const { return m_records.size(); }
    // Moves the labels of the slab's first and last slices up by offset (the
    // slab's place in the joined list); records and contacts move in merge.
    void offsetLabels(std::int32_t offset);
    // Scans the seam between below's last slice and this worker's first slice.
    void scanSeam(const Worker& below);
    // Appends next's records and contacts and applies its seam unions.
    void merge(Worker& next);
    // Joins across the periodic z face, compacts and returns the components.
    std::vector<Component> finish(std::uint64_t* memoryEstimate);
    // With a label grid: provisional label -> slab record (after labelSlices),
    // and joined record -> component index (after finish).
    std::vector<std::int32_t>& slabIndex() { return m_slabIndex; }
    std::vector<std::int32_t>& finalIndex() { return m_finalIndex; }

    template <class Visitor>
    void floodFill(int x, int y, int z, Visitor& visitor) const;
    void floodFillAssign(int x, int y, int z, AssignVisitor visitor) const { floodFill(x, y, z, visitor); }
    void floodFillLabel(int x, int y, int z, LabelVisitor visitor) const { floodFill(x, y, z, visitor); }
    // Works on its own copy: the visited bits go with it, the list stays.
    void floodFillCollect(int x, int y, int z, CollectVisitor visitor) const { floodFill(x, y, z, visitor); }
    void labelComponent(VG32& labels, const Component& c, std::int32_t label) const;

private:
    struct Offset
    {
        int dx;
        int dy;
    };

    // Provisional component: its voxels seen so far under this label.
    struct Record
    {
        std::uint64_t volume = 0;
        std::array<std::uint16_t, 3> seed{};
        std::array<std::uint16_t, 3> min{};
        std::array<std::uint16_t, 3> max{};
        std::uint8_t wraps = 0;
    };

    using ContactMap = std::unordered_map<std::uint64_t, std::int32_t>;

    static const std::vector<Offset>& twoSliceOffsets(int connectivity, bool borderPass);
    void loadSlice(int z, SliceRuns& runs, std::uint8_t* colours);
    void linkSlice(int z, bool withPrevious);
    void expandLabels(const SliceRuns& runs, std::int32_t* labels, std::uint8_t* colours) const;
    void linkAcrossPeriodicFaces(bool withPrevious);
    std::int32_t find(std::int32_t i);
    void unite(std::int32_t a, std::int32_t b);
    void addContact(ContactMap& map, std::int32_t a, std::int32_t b, std::int32_t count = 1);

    // The two passes a per-cell kernel makes over the cells of `first`:
    // border cells through the axis tables, interior cells by direct offsets.
    template <class Step>
    void slicePass(const std::int32_t* first, const std::int32_t* partner, const std::vector<Offset>& border,
                   const std::vector<Offset>& interior, Step step) const;
    void countSliceContacts(const std::int32_t* current);
    void countContactsBetweenSlices(const std::int32_t* current, const std::int32_t* previous);
    // Unions (and contacts, when counted) between the slice `upper` and the
    // slice `lower` below it; wrapsZ on every union when they meet across z.
    void joinSlices(const SliceRuns& upper, const SliceRuns& lower, bool acrossZ, std::vector<JoinPair>& pairs,
                    ContactMap& contacts) const;
    void applyPairs(const std::vector<JoinPair>& pairs);
    // Folds every record into its root; returns old label -> new index.
    std::vector<std::int32_t> compact();

    const ComponentGraph* m_graph;
    int m_nx;
    int m_ny;
    std::uint32_t m_nz;
    int m_zFirst = 0;
    int m_zLast = -1;
    bool m_countContacts;
    VG32* m_labels = nullptr;
    std::vector<std::int32_t> m_slabIndex;
    std::vector<std::int32_t> m_finalIndex;
    // Per-cell planes are kept only when a periodic face or contacts need them.
    bool m_cellPlanes = false;
    SliceRuns m_firstRuns;
    SliceRuns m_previousRuns;
    SliceRuns m_currentRuns;
    std::vector<std::uint8_t> m_previousColours;
    std::vector<std::uint8_t> m_currentColours;
    std::vector<std::int32_t> m_previousLabels;
    std::vector<std::int32_t> m_currentLabels;
    std::vector<Record> m_records;
    std::vector<std::int32_t> m_parent;
    // Key (a << 32) | b: how often a cell labelled b touched one labelled a.
    ContactMap m_contacts;
    std::vector<JoinPair> m_seamPairs;
    ContactMap m_seamContacts;
};

// Breadth-first fill from the seed under the graph's neighbourhood; the axis
// tables resolve -1 and n, so periodic faces need no test here.
template <class Visitor>
void ComponentGraph::Worker::floodFill(int seedX, int seedY, int seedZ, Visitor& visitor) const
{
    static constexpr int corners[8][3] = {{1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                          {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    static constexpr int edges[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0},
                                         {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                         {0, 1, 1},  {0, 1, -1},  {0, -1, 1}, {0, -1, -1}};
    static constexpr int faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

    const int connectivity = m_graph->connectivity();
    if (connectivity < 0 || connectivity > 2)
        return;
    const std::int32_t* xt = m_graph->xTable().data();
    const std::int32_t* yt = m_graph->yTable().data();
    const std::int32_t* zt = m_graph->zTable().data();

    std::deque<VoxelCoord> queue;
    queue.push_back({static_cast<std::int16_t>(seedX), static_cast<std::int16_t>(seedY),
                     static_cast<std::int16_t>(seedZ)});
    auto push = [&queue](int x, int y, int z, const int (*offsets)[3], int count) {
        for (int i = 0; i < count; ++i)
            queue.push_back({static_cast<std::int16_t>(x + offsets[i][0]), static_cast<std::int16_t>(y + offsets[i][1]),
                             static_cast<std::int16_t>(z + offsets[i][2])});
    };
    while (!queue.empty()) {
        const VoxelCoord v = queue.front();
        queue.pop_front();
        const std::int32_t ex = xt[v.x + 1];
        if (ex & 1)
            continue;
        const std::int32_t ey = yt[v.y + 1];
        if (ey & 1)
            continue;
        const std::int32_t ez = zt[v.z + 1];
        if (ez & 1)
            continue;
        const int x = static_cast<std::int16_t>(ex >> 2);
        const int y = static_cast<std::int16_t>(ey >> 2);
        const int z = static_cast<std::int16_t>(ez >> 2);
        if (!visitor.claim(x, y, z))
            continue;
        if (connectivity == 2)
            push(x, y, z, corners, 8);
        if (connectivity >= 1)
            push(x, y, z, edges, 12);
        push(x, y, z, faces, 6);
    }
}

}  // namespace tessaro
