#pragma once

#include "modules/statistics/components/ComponentGraph.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessaro {

// One voxel of a slice buffer; label -1 = not labelled (or colour not selected).
struct SliceCell
{
    std::int32_t label = -1;
    std::uint8_t colour = 0;
};

// A queued voxel of the seeded flood fill; 16 bits per axis keep the queue of
// a large component small.
struct VoxelCoord
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
};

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

// Labels one slab of z slices of a graph's window; merged into the first
// worker after all slabs are done. Also runs the seeded fills of a built graph.
class ComponentGraph::Worker
{
public:
    Worker(const ComponentGraph& graph, bool countContacts);

    void labelSlices(int zFirst, int zLast);
    // Appends next's records and joins its first slice to this worker's last.
    void merge(Worker& next);
    // Joins across the periodic z face, compacts and returns the components.
    std::vector<Component> finish(std::uint64_t* memoryEstimate);

    template <class Visitor>
    void floodFill(int x, int y, int z, Visitor& visitor) const;
    void floodFillAssign(int x, int y, int z, AssignVisitor visitor) const { floodFill(x, y, z, visitor); }

private:
    struct Offset
    {
        int dx;
        int dy;
    };

    static const std::vector<Offset>& twoSliceOffsets(int connectivity, bool borderPass);
    void loadSlice(int z);
    void fillSlice(int x, int y, int z);
    std::int32_t find(std::int32_t i);
    void unite(std::int32_t a, std::int32_t b);
    void addContact(std::int32_t a, std::int32_t b, std::int32_t count = 1);

    // The two passes every slice kernel makes over the cells of `first`:
    // border cells through the axis tables, interior cells by direct offsets.
    template <class Step>
    void slicePass(SliceCell* first, SliceCell* partner, const std::vector<Offset>& border,
                   const std::vector<Offset>& interior, Step step);
    void linkToPreviousSlice(SliceCell* current, SliceCell* previous);
    void countSliceContacts(SliceCell* current);
    void countContactsBetweenSlices(SliceCell* current, SliceCell* previous);
    void joinWorkerSlices(SliceCell* current, SliceCell* previous);
    void joinAcrossPeriodicZ(SliceCell* current, SliceCell* previous);
    void joinSlices(SliceCell* current, SliceCell* previous, bool acrossZ);
    void compact();

    const ComponentGraph* m_graph;
    int m_nx;
    int m_ny;
    std::uint32_t m_nz;
    int m_zFirst = 0;
    int m_zLast = -1;
    bool m_countContacts;
    std::vector<SliceCell> m_firstSlice;
    std::vector<SliceCell> m_previousSlice;
    std::vector<SliceCell> m_currentSlice;
    std::vector<std::uint8_t> m_rowBuffer;
    std::vector<Component> m_components;
    // Key (a << 32) | b: how often a cell labelled b touched one labelled a.
    std::unordered_map<std::uint64_t, std::int32_t> m_contacts;
    std::vector<std::uint32_t> m_fillStack;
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
