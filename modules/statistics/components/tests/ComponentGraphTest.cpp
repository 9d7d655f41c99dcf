/*
 * Checks ComponentGraph, which splits a voxel grid into connected components of equal colour,
 * against independent answers: a breadth-first labelling written here, scipy run in a child
 * process, and small grids worked out by hand. In the random tests a grid goes both to bruteForce
 * and to a graph; expectSameComponents then pairs the two lists through the seed voxels and
 * returns the index map that expectExtractMatches needs. Colour map and window are set before
 * build, and the component queries follow it. The OpenMP thread count is shared state, so tests
 * change it through a scoped guard.
 */
#include "modules/statistics/components/ComponentGraph.h"

#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "modules/statistics/components/ComponentGraphWorker.h"
#include "structure/grid/VG32.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Flags = std::array<bool, 3>;
using Component = ComponentGraph::Component;

// Values run from 0 to materials - 1. The engine's sequence is the same everywhere, but the
// distribution's mapping may differ between standard libraries, so no component list is written
// out by hand for these grids.
std::unique_ptr<VG> randomGrid(int nx, int ny, int nz, int materials, unsigned seed)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, materials - 1);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(pick(rng)));
    return vg;
}

// Plain breadth-first labelling over all 3D offsets, periodic by modulo.
struct Reference
{
    // Info holds what a Component is compared with. The entry's index in Reference::info is the
    // value that label gives to its voxels.
    struct Info
    {
        std::uint64_t volume = 0;
        int colour = 0;
        // The start values lie beyond any coordinate on either side, so the first voxel visited
        // sets both min and max.
        std::array<int, 3> min{1 << 30, 1 << 30, 1 << 30};
        std::array<int, 3> max{-1, -1, -1};
        // Set for an axis as soon as two touching voxels of the component meet across that
        // periodic face. The component need not span the box: two voxels facing each other over
        // the face are enough.
        std::array<bool, 3> wraps{};
    };
    // bruteForce fills the struct by position in a braced list, so the order of these members
    // matters.
    int nx, ny, nz;
    std::vector<int> label;  // -1 for unselected voxels
    std::vector<Info> info;
    // Ordered pairs (voxel of a, neighbouring voxel of b), a != b.
    std::map<std::pair<int, int>, int> contacts;

    // The index runs x fastest, then y, then z. In a 7 x 5 x 9 grid the voxel (1, 2, 3) is at (3 *
    // 5 + 2) * 7 + 1 = 120. The caller must stay inside the grid, as nothing is checked here.
    int at(int x, int y, int z) const { return label[(static_cast<std::size_t>(z) * ny + y) * nx + x]; }
};

// Connectivity is 0, 1 or 2 and allows steps along up to one, two or three axes at once. That
// gives 6 offsets, then 6 + 12 = 18, then 18 + 8 = 26. The zero offset is left out, so a voxel is
// its own neighbour only by way of a periodic face.
std::vector<std::array<int, 3>> offsets(int connectivity)
{
    std::vector<std::array<int, 3>> out;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nonZero = (dx != 0) + (dy != 0) + (dz != 0);
                if (nonZero > 0 && nonZero <= connectivity + 1)
                    out.push_back({dx, dy, dz});
            }
    return out;
}

Reference bruteForce(const VG& vg, const std::array<int, 16>& colourMap, const std::array<bool, 16>& selected,
                     const Flags& periodic, int connectivity)
{
    // Works in two passes: the first floods and numbers the components, the second counts
    // contacts. They can't be merged, because a contact needs the final label of both voxels.
    Reference r{vg.nx(), vg.ny(), vg.nz(), {}, {}, {}};
    const int n[3] = {r.nx, r.ny, r.nz};
    // The mapped colour also indexes selected, so colourMap entries must lie in 0 to 15 here. The
    // -1 used in the graph's own colour map has no place in this array.
    auto colour = [&](int x, int y, int z) { return colourMap[vg.get(x, y, z)]; };
    auto index = [&](int x, int y, int z) { return (static_cast<std::size_t>(z) * r.ny + y) * r.nx + x; };
    r.label.assign(static_cast<std::size_t>(vg.size()), -1);
    const auto dirs = offsets(connectivity);
    // Neighbour of p by d, with the axes it crossed; false when outside a closed face.
    auto step = [&](const std::array<int, 3>& p, const std::array<int, 3>& d, std::array<int, 3>& q,
                    std::array<bool, 3>& crossed) {
        for (int a = 0; a < 3; ++a) {
            q[a] = p[a] + d[a];
            crossed[a] = q[a] < 0 || q[a] >= n[a];
            if (crossed[a]) {
                // On this exit q and crossed are filled only up to axis a, so callers must not
                // read them after false.
                if (!periodic[a])
                    return false;
                // Adding n first keeps the left operand of % from being negative. With extent 7,
                // -1 becomes 6 and 7 becomes 0; with extent 1, both -1 and 1 come back to 0, the
                // voxel itself.
                q[a] = (q[a] + n[a]) % n[a];
            }
        }
        return true;
    };
    // The loop order is part of the answer: ids follow the first voxel met with x running fastest,
    // and later tests compare these ids directly with graph indices and label values.
    for (int z = 0; z < r.nz; ++z)
        for (int y = 0; y < r.ny; ++y)
            for (int x = 0; x < r.nx; ++x) {
                const int c = colour(x, y, z);
                if (!selected[c] || r.label[index(x, y, z)] != -1)
                    continue;
                const int id = static_cast<int>(r.info.size());
                r.info.push_back({});
                r.info.back().colour = c;
                std::vector<std::array<int, 3>> queue{{x, y, z}};
                // The start voxel is labelled before the flood begins. Otherwise its first
                // neighbour would find it unlabelled, queue it a second time and count its volume
                // twice.
                r.label[index(x, y, z)] = id;
                // The queue grows while it is walked, so the loop goes by index and re-reads the
                // size, and p is a copy: a push_back may move the storage. The info list doesn't
                // grow during the flood, so the reference into it stays valid.
                for (std::size_t head = 0; head < queue.size(); ++head) {
                    const auto p = queue[head];
                    Reference::Info& info = r.info[static_cast<std::size_t>(id)];
                    ++info.volume;
                    for (int a = 0; a < 3; ++a) {
                        info.min[a] = std::min(info.min[a], p[a]);
                        info.max[a] = std::max(info.max[a], p[a]);
                    }
                    for (const auto& d : dirs) {
                        std::array<int, 3> q;
                        std::array<bool, 3> crossed;
                        // The order of the two tests matters, since q is complete only when step
                        // has returned true.
                        if (!step(p, d, q, crossed) || colour(q[0], q[1], q[2]) != c)
                            continue;
                        // Recorded before the label test, so that a step to a voxel already in the
                        // component counts too. A bar reached from the middle has both ends
                        // labelled by the time they meet across the face. A diagonal step can set
                        // several axes at once.
                        for (int a = 0; a < 3; ++a)
                            info.wraps[a] = info.wraps[a] || crossed[a];
                        int& l = r.label[index(q[0], q[1], q[2])];
                        if (l == -1) {
                            l = id;
                            queue.push_back(q);
                        }
                    }
                }
            }
    // Every voxel looks at all its neighbours, so a contact is counted from both sides, as {a, b}
    // and as {b, a}.
    for (int z = 0; z < r.nz; ++z)
        for (int y = 0; y < r.ny; ++y)
            for (int x = 0; x < r.nx; ++x) {
                const int a = r.at(x, y, z);
                if (a < 0)
                    continue;
                for (const auto& d : dirs) {
                    std::array<int, 3> q;
                    std::array<bool, 3> crossed;
                    if (!step({x, y, z}, d, q, crossed))
                        continue;
                    const int b = r.at(q[0], q[1], q[2]);
                    // Unselected neighbours (-1) and the voxel's own component don't count. Along
                    // a periodic axis of extent 2, the other voxel is reached by +1 and by -1, so
                    // a row of two different materials gives a count of 2 in each direction, not
                    // 1.
                    if (b >= 0 && b != a)
                        ++r.contacts[{a, b}];
                }
            }
    return r;
}

// Restores the previous thread count when the scope ends. A failed ASSERT leaves the test by a
// plain return, and the destructor still runs then, so the next test doesn't inherit the setting.
class ThreadCount
{
public:
    explicit ThreadCount(int n) : m_saved(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

// Names the running combination in failure messages. For x and z periodic, connectivity 1 and two
// threads it gives "periodic x-z connectivity 1 threads 2".
std::string describe(const Flags& p, int connectivity, int threads)
{
    return std::string("periodic ") + (p[0] ? "x" : "-") + (p[1] ? "y" : "-") + (p[2] ? "z" : "-") +
           " connectivity " + std::to_string(connectivity) + " threads " + std::to_string(threads);
}

// Matches every graph component to the reference component holding its seed;
// returns graph index -> reference index.
std::vector<int> expectSameComponents(const ComponentGraph& graph, const Reference& ref, bool contacts)
{
    const auto& comps = graph.getComponents();
    EXPECT_EQ(comps.size(), ref.info.size());
    // Entries stay at -1 for components that found no partner, so callers that go on after a
    // failure must test for it before using the index.
    std::vector<int> toRef(comps.size(), -1);
    std::vector<bool> seen(ref.info.size(), false);
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const Component& c = comps[i];
        const int id = ref.at(c.seed[0], c.seed[1], c.seed[2]);
        // A reference component may be claimed once. Together with the equal list sizes this makes
        // the pairing one to one: a component wrongly split in two would put two seeds into the
        // same reference and fail here.
        if (id < 0 || seen[static_cast<std::size_t>(id)]) {
            ADD_FAILURE() << "component " << i << " has no reference of its own";
            continue;
        }
        seen[static_cast<std::size_t>(id)] = true;
        toRef[i] = id;
        const Reference::Info& e = ref.info[static_cast<std::size_t>(id)];
        EXPECT_EQ(c.volume, e.volume) << "component " << i;
        EXPECT_EQ(c.colour, e.colour) << "component " << i;
        EXPECT_EQ(c.parent, -1);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(c.min[a], e.min[a]) << "component " << i << " axis " << a;
            EXPECT_EQ(c.max[a], e.max[a]) << "component " << i << " axis " << a;
        }
        EXPECT_EQ(c.wrapsX, e.wraps[0]) << "component " << i;
        EXPECT_EQ(c.wrapsY, e.wraps[1]) << "component " << i;
        EXPECT_EQ(c.wrapsZ, e.wraps[2]) << "component " << i;
    }
    // A graph built without contacts is compared only on its components; the caller's flag has to
    // match the one given to build.
    if (!contacts)
        return toRef;
    // The graph's indices are translated to reference ids first, so the comparison doesn't depend
    // on the numbering. Comparing whole maps catches missing pairs, extra pairs and wrong counts
    // alike.
    std::map<std::pair<int, int>, int> got;
    for (std::size_t i = 0; i < comps.size(); ++i)
        for (const auto& [j, count] : comps[i].neighbours) {
            // No component lists itself as a neighbour, which matches the b != a rule of the
            // reference.
            EXPECT_NE(static_cast<std::size_t>(j), i);
            got[{toRef[i], toRef[static_cast<std::size_t>(j)]}] = count;
        }
    EXPECT_EQ(got, ref.contacts);
    return toRef;
}

// The marked voxels of a component are exactly the reference component's.
void expectExtractMatches(const ComponentGraph& graph, std::size_t i, const Reference& ref, int refId)
{
    const Component& c = graph.getComponents()[i];
    // The mark must differ from the component's own colour, because extracting with that colour
    // gives an empty grid. Colour 3 is marked with 4; colour 15 goes to 1, since 16 would leave
    // the range of 0 to 15.
    const int material = c.colour == 15 ? 1 : c.colour + 1;
    const std::unique_ptr<VG> marked = graph.extractComponent(i, material);
    // Counts voxels marked outside the component as well as voxels of it left unmarked, and
    // reports one sum instead of a failure for each voxel.
    int mismatches = 0;
    for (int z = 0; z < ref.nz; ++z)
        for (int y = 0; y < ref.ny; ++y)
            for (int x = 0; x < ref.nx; ++x)
                mismatches += (marked->get(x, y, z) == material) != (ref.at(x, y, z) == refId);
    EXPECT_EQ(mismatches, 0) << "component " << i;
}

// The map for a graph whose colour map was not set: each material is a colour of its own.
std::array<int, 16> identity()
{
    std::array<int, 16> m{};
    for (int i = 0; i < 16; ++i)
        m[static_cast<std::size_t>(i)] = i;
    return m;
}

std::array<bool, 16> allSelected()
{
    std::array<bool, 16> s{};
    s.fill(true);
    return s;
}

TEST(ComponentGraphTest, MatchesBreadthFirstLabellingForEveryPeriodicityAndNeighbourhood)
{
    // The sizes differ in every extent, so swapped axes change the result.
    struct Size
    {
        int nx, ny, nz;
    };
    for (const Size s : {Size{7, 5, 9}, Size{9, 11, 5}, Size{3, 13, 7}}) {
        const std::unique_ptr<VG> vg = randomGrid(s.nx, s.ny, s.nz, 3, static_cast<unsigned>(s.nx * 31 + s.ny));
        for (int bits = 0; bits < 8; ++bits) {
            // Each bit switches one axis: bits = 5 makes x and z periodic and leaves y closed.
            const Flags p = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            for (int connectivity = 0; connectivity <= 2; ++connectivity) {
                // The reference doesn't depend on threads, so one serves all three thread counts.
                const Reference ref = bruteForce(*vg, identity(), allSelected(), p, connectivity);
                for (int threads : {1, 2, 5}) {
                    SCOPED_TRACE(describe(p, connectivity, threads) + " size " + std::to_string(s.nx) + "x" +
                                 std::to_string(s.ny) + "x" + std::to_string(s.nz));
                    ThreadCount tc(threads);
                    ComponentGraph graph(*vg, p[0], p[1], p[2], connectivity);
                    graph.build(true);
                    const std::vector<int> toRef = expectSameComponents(graph, ref, true);
                    std::uint64_t total = 0;
                    for (const Component& c : graph.getComponents())
                        total += c.volume;
                    // Each material is selected, so the volumes must add up to the whole grid, for
                    // example 7 * 5 * 9 = 315 voxels.
                    EXPECT_EQ(total, static_cast<std::uint64_t>(vg->size()));
                    // Extraction is checked for components 0, 7, 14 and so on; volume, box and
                    // seed have already been compared for the whole list.
                    for (std::size_t i = 0; i < graph.size(); i += 7)
                        if (toRef[i] >= 0)
                            expectExtractMatches(graph, i, ref, toRef[i]);
                }
            }
        }
    }
}

// The reference numbers its components by their first voxel in (z, y, x)
// order; the graph must give that numbering, that voxel as seed, and the
// same list for every thread count, down to one slice per slab.
TEST(ComponentGraphTest, SameListInRasterOrderForEveryThreadCount)
{
    struct Case
    {
        int nx, ny, nz, materials;
    };
    // The first case has 16 slices and the second 11, and the largest thread count used below
    // equals that number.
    for (const Case s : {Case{12, 9, 16, 2}, Case{5, 14, 11, 3}}) {
        const std::unique_ptr<VG> vg = randomGrid(s.nx, s.ny, s.nz, s.materials, static_cast<unsigned>(s.nz * 13 + s.nx));
        for (int bits = 0; bits < 8; ++bits) {
            const Flags p = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            for (int connectivity = 0; connectivity <= 2; ++connectivity) {
                const Reference ref = bruteForce(*vg, identity(), allSelected(), p, connectivity);
                // Seams are joined one way with contacts and another without.
                const bool contacts = (bits + connectivity) % 2 == 0;
                std::vector<Component> single;
                // The single-thread run has to come first, because it fills the list that the
                // other two are compared with.
                for (int threads : {1, 3, s.nz}) {
                    SCOPED_TRACE(describe(p, connectivity, threads) + " size " + std::to_string(s.nx) + "x" +
                                 std::to_string(s.ny) + "x" + std::to_string(s.nz) +
                                 (contacts ? " with contacts" : ""));
                    ThreadCount tc(threads);
                    ComponentGraph graph(*vg, p[0], p[1], p[2], connectivity);
                    graph.build(contacts);
                    const std::vector<int> toRef = expectSameComponents(graph, ref, contacts);
                    const auto& comps = graph.getComponents();
                    for (std::size_t i = 0; i < comps.size(); ++i) {
                        // Stronger than the pairing alone: the graph index itself must equal the
                        // reference id.
                        EXPECT_EQ(toRef[i], static_cast<int>(i));
                        const std::array<int, 3> seed = {comps[i].seed[0], comps[i].seed[1], comps[i].seed[2]};
                        // No voxel of the component comes before the seed.
                        const std::size_t first =
                            (static_cast<std::size_t>(seed[2]) * s.ny + seed[1]) * s.nx + seed[0];
                        // In a 12 x 9 x 16 grid the seed (3, 2, 1) has index (1 * 9 + 2) * 12 + 3
                        // = 135, so voxels 0 to 134 must all carry other labels. Failing here
                        // would mean the seed lies in the component but isn't its first voxel.
                        for (std::size_t v = 0; v < first; ++v)
                            ASSERT_NE(ref.label[v], toRef[i]) << "component " << i;
                    }
                    if (threads == 1) {
                        single = comps;
                        continue;
                    }
                    ASSERT_EQ(comps.size(), single.size());
                    for (std::size_t i = 0; i < comps.size(); ++i) {
                        const Component& a = comps[i];
                        const Component& b = single[i];
                        // Neighbour maps are keyed by component index, so they agree only if the
                        // numbering is the same for both thread counts.
                        EXPECT_TRUE(a.volume == b.volume && a.colour == b.colour && a.seed == b.seed &&
                                    a.min == b.min && a.max == b.max && a.wrapsX == b.wrapsX &&
                                    a.wrapsY == b.wrapsY && a.wrapsZ == b.wrapsZ && a.neighbours == b.neighbours)
                            << "component " << i;
                    }
                }
            }
        }
    }
}

// The label grid written during the build: each voxel holds its component's
// raster number + 1 (0 where no colour is selected), also where components
// cross slab seams and periodic faces, and on a grid that held other values.
TEST(ComponentGraphTest, BuildWritesTheRasterNumberOfEveryVoxel)
{
    const std::unique_ptr<VG> vg = randomGrid(11, 9, 14, 3, 23);
    std::array<int, 16> map = identity();
    // This is the reference's form of the colour map set on the graph further down: materials 1
    // and 2 share colour 1, and material 0 is not selected. The entry selected[2] has no effect,
    // as no material maps to 2.
    map[2] = 1;
    std::array<bool, 16> selected{};
    selected[1] = selected[2] = true;
    for (int bits = 0; bits < 8; ++bits) {
        const Flags p = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        for (int connectivity = 0; connectivity <= 2; ++connectivity)
            for (const bool all : {true, false}) {
                const Reference ref = bruteForce(*vg, all ? identity() : map, all ? allSelected() : selected, p,
                                                 connectivity);
                for (int threads : {1, 4, vg->nz()}) {
                    SCOPED_TRACE(describe(p, connectivity, threads) + (all ? " all colours" : " colour 1 of 1, 2"));
                    ThreadCount tc(threads);
                    ComponentGraph graph(*vg, p[0], p[1], p[2], connectivity);
                    if (!all)
                        graph.setColourMap({-1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
                    VG32 labels(vg->nx(), vg->ny(), vg->nz());
                    // A value that no label takes by accident of a zeroed grid: a voxel the build
                    // leaves unwritten keeps 77 and counts as wrong, also where the expected label
                    // is 0.
                    std::fill_n(labels.data(), labels.size(), 77u);
                    // Half of the combinations build with contacts and half without, so the label
                    // grid is checked on both ways through the build.
                    graph.build((bits + connectivity) % 2 == 0, nullptr, &labels);
                    ASSERT_EQ(graph.size(), ref.info.size());
                    int wrong = 0;
                    // The + 1 turns the reference's -1 for unselected voxels into 0 and its first
                    // id 0 into 1.
                    for (std::int64_t v = 0; v < labels.size(); ++v)
                        wrong += labels.data()[v] != static_cast<unsigned>(ref.label[static_cast<std::size_t>(v)] + 1);
                    EXPECT_EQ(wrong, 0);
                }
            }
    }

    // A window: the grid has the window's extents and equals the fills' grid.
    ThreadCount tc(3);
    ComponentGraph graph(*vg, true, false, true, 2);
    // The window ends at 2 + 8 = 10, 1 + 7 = 8 and 3 + 10 = 13, inside the 11 x 9 x 14 structure.
    // The label grid has the window's extents, so its voxel (0, 0, 0) stands for (2, 1, 3).
    graph.setWindow(2, 1, 3, 8, 7, 10);
    VG32 labels(8, 7, 10);
    graph.build(false, nullptr, &labels);
    // Numbering from 1 gives entry i the label i + 1, the same as build writes, so the two grids
    // can be compared value by value.
    const std::unique_ptr<VG32> filled = graph.labelComponents(graph.getComponents(), 1);
    EXPECT_TRUE(std::equal(labels.data(), labels.data() + labels.size(), filled->data()));
    // One slice fewer than the window: build has to refuse the grid with an exception.
    VG32 wrongSize(8, 7, 9);
    EXPECT_THROW(graph.build(false, nullptr, &wrongSize), std::invalid_argument);
}

TEST(ComponentGraphTest, DegenerateExtentsWrapAcrossTheirOwnFace)
{
    // Extents 1 and 2: a periodic neighbour may be the voxel itself or be
    // reached both ways round.
    for (const std::array<int, 3> n : {std::array<int, 3>{1, 4, 3}, {2, 1, 5}, {3, 2, 1}, {2, 2, 2}}) {
        // Two materials suffice: in so small a grid the cases of interest come from the periodic
        // faces, not from the variety of colours.
        const std::unique_ptr<VG> vg = randomGrid(n[0], n[1], n[2], 2, static_cast<unsigned>(n[0] + 7 * n[1]));
        for (int bits = 0; bits < 8; ++bits) {
            const Flags p = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            for (int connectivity = 0; connectivity <= 2; ++connectivity) {
                SCOPED_TRACE(describe(p, connectivity, 2));
                // The size {3, 2, 1} has a single slice, so here there are more threads than
                // slices to share out.
                ThreadCount tc(2);
                ComponentGraph graph(*vg, p[0], p[1], p[2], connectivity);
                graph.build(true);
                expectSameComponents(graph, bruteForce(*vg, identity(), allSelected(), p, connectivity), true);
            }
        }
    }
}

TEST(ComponentGraphTest, GroupsMaterialsByListAndColourMap)
{
    const std::unique_ptr<VG> vg = randomGrid(9, 7, 11, 4, 5);
    const Flags p = {true, false, true};
    {
        // Listed material 0 is one class (colour 0), all others the other.
        ComponentGraph graph(*vg, {0}, true, p[0], p[1], p[2], 0);
        // Contacts are left out in this test, so the comparisons pass false as well.
        graph.build(false);
        // The reference's form of the list {0}: material 0 keeps colour 0 and materials 1 to 3
        // become colour 1, so touching voxels of 1 and 2 belong to one component.
        std::array<int, 16> map{};
        map.fill(1);
        map[0] = 0;
        const Reference ref = bruteForce(*vg, map, allSelected(), p, 0);
        const std::vector<int> toRef = expectSameComponents(graph, ref, false);
        for (std::size_t i = 0; i < graph.size(); ++i)
            expectExtractMatches(graph, i, ref, toRef[i]);
    }
    {
        // Materials 1 and 2 joined as colour 1; 0 and 3 not selected.
        ComponentGraph graph(*vg, p[0], p[1], p[2], 1);
        // Entry i gives the colour of material i, and a colour is selected by being named.
        // Materials 0 and 3 have -1 and keep their own colours 0 and 3, which no entry names, so
        // they drop out.
        graph.setColourMap({-1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        graph.build(false);
        std::array<int, 16> map = identity();
        map[2] = 1;
        std::array<bool, 16> selected{};
        selected[1] = selected[2] = true;
        expectSameComponents(graph, bruteForce(*vg, map, selected, p, 1), false);
        for (const Component& c : graph.getComponents())
            EXPECT_EQ(c.colour, 1);
    }
    {
        // Materials mapped to other colours select those colours: 0 goes to
        // colour 1 (joining material 1, which keeps its own), 2 to colour 7,
        // which no material has; 3 keeps colour 3 unselected.
        ComponentGraph graph(*vg, p[0], p[1], p[2], 2);
        // A -1 doesn't exclude a material by itself: material 1 has -1 here, yet it takes part,
        // because entry 0 names colour 1.
        graph.setColourMap({1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        graph.build(false);
        std::array<int, 16> map = identity();
        map[0] = 1;
        map[2] = 7;
        std::array<bool, 16> selected{};
        selected[1] = selected[7] = true;
        // An empty graph would pass the loop below without a single check.
        ASSERT_GT(graph.size(), 0u);
        expectSameComponents(graph, bruteForce(*vg, map, selected, p, 2), false);
        int sevens = 0;
        for (const Component& c : graph.getComponents()) {
            EXPECT_TRUE(c.colour == 1 || c.colour == 7) << int(c.colour);
            sevens += c.colour == 7;
        }
        // Makes sure that components of the mapped colour 7 are really present, not just that
        // nothing else is.
        EXPECT_GT(sevens, 0);
    }
}

TEST(ComponentGraphTest, LabelsOnlyTheWindow)
{
    const std::unique_ptr<VG> vg = randomGrid(12, 10, 9, 2, 11);
    const int ox = 3, oy = 2, oz = 1, nx = 7, ny = 5, nz = 6;
    // A copy of the window's voxels as a grid of its own. The reference runs on this copy, so
    // periodic neighbours are looked up across the window's faces, not those of the larger
    // structure.
    VG box;
    box.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                box.set(x, y, z, vg->get(x + ox, y + oy, z + oz));
    ComponentGraph graph(*vg, true, false, true, 2);
    graph.setWindow(ox, oy, oz, nx, ny, nz);
    graph.build(true);
    const Reference ref = bruteForce(box, identity(), allSelected(), {true, false, true}, 2);
    const std::vector<int> toRef = expectSameComponents(graph, ref, true);
    // The extracted grid is read with the window's coordinates, the same ones that the reference
    // of the copied box uses.
    for (std::size_t i = 0; i < graph.size(); ++i)
        expectExtractMatches(graph, i, ref, toRef[i]);
}

// An L of material 1 in a window at (2, 1, 1) of a 6 x 5 x 4 structure: the
// window writes a value at the eight corners of the component's bounding
// box, in structure voxels shifted by the window origin, and nowhere else.
TEST(ComponentGraphTest, WindowMarksTheCornersOfAComponentsBox)
{
    VG vg;
    vg.resize(6, 5, 4);
    const int ox = 2, oy = 1, oz = 1;
    // The row covers x = 2 to 4 at y = 1, z = 1, and the column y = 1 to 3 at x = 4, z = 2. They
    // share a face between (4, 1, 1) and (4, 1, 2), so face contact alone makes them one
    // component.
    for (int x = 0; x < 3; ++x)
        vg.set(ox + x, oy, oz, 1);
    for (int y = 0; y < 3; ++y)
        vg.set(ox + 2, oy + y, oz + 1, 1);
    vg.gatherStatistics();
    ComponentGraph graph(vg, false, false, false, 0);
    graph.setWindow(ox, oy, oz, 4, 4, 3);
    graph.build(false);
    // The pointer leads into the graph's own list and is used only while that list isn't rebuilt.
    const Component* ell = nullptr;
    for (const Component& c : graph.getComponents())
        if (c.colour == 1)
            ell = &c;
    ASSERT_NE(ell, nullptr);
    ASSERT_EQ(ell->min, (std::array<std::uint16_t, 3>{0, 0, 0}));
    // The box is in window coordinates: structure x = 4 minus the origin 2 gives 2, y = 3 minus 1
    // gives 2, and z = 2 minus 1 gives 1.
    ASSERT_EQ(ell->max, (std::array<std::uint16_t, 3>{2, 2, 1}));
    // Copied before the corners are written, because the window writes into the structure itself.
    VG before;
    before.resize(6, 5, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                before.set(x, y, z, vg.get(x, y, z));
    graph.window().setBoxCorners(ell->min, ell->max, 9);
    int marked = 0;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // With the origin added back, the corners are x = 2 or 4, y = 1 or 3 and z = 1 or
                // 2. Some of them, such as (2, 3, 1), are pore voxels: a corner is written whether
                // or not the component fills it.
                const bool corner = (x == ox || x == ox + 2) && (y == oy || y == oy + 2) && (z == oz || z == oz + 1);
                EXPECT_EQ(vg.get(x, y, z), corner ? 9 : before.get(x, y, z)) << x << ' ' << y << ' ' << z;
                marked += corner;
            }
    EXPECT_EQ(marked, 8);
}

TEST(ComponentGraphTest, OneSliceWindowCountsTheSlicesComponents)
{
    // Slice z = 2 of 5 x 4 x 3: two bars of material 1 in it, one joining
    // block below; the window must not see the join.
    VG vg;
    vg.resize(5, 4, 3);
    for (int x = 0; x < 5; ++x) {
        vg.set(x, 0, 2, 1);
        vg.set(x, 3, 2, 1);
        for (int y = 0; y < 4; ++y)
            vg.set(x, y, 1, 1);
    }
    ComponentGraph graph(vg, false, false, false, 0);
    graph.setWindow(0, 0, 2, 5, 4, 1);
    graph.build(false);
    // The slice holds the bars at y = 0 and y = 3 and the pore strip between them, three
    // components in all.
    EXPECT_EQ(graph.countComponents(false, {0}), 3);
    // With true, the components of a listed colour count as one: the two bars become 1, and the
    // pore makes 2.
    EXPECT_EQ(graph.countComponents(true, {1}), 2);
    EXPECT_EQ(graph.countComponents(false, {}), 3);

    const struct
    {
        // Each window breaks one rule: it starts past the last slice, starts at -1, ends at x = 1
        // + 5 = 6 of 5, or has y extent 5 of 4. Setting such a window goes through, and the
        // following build throws.
        int ox, oy, oz, nx, ny, nz;
    } outside[] = {{0, 0, 3, 5, 4, 1}, {0, 0, -1, 5, 4, 1}, {1, 0, 0, 5, 4, 3}, {0, 0, 0, 5, 5, 3}};
    for (const auto& w : outside) {
        SCOPED_TRACE(std::to_string(w.ox) + "," + std::to_string(w.oy) + "," + std::to_string(w.oz));
        graph.setWindow(w.ox, w.oy, w.oz, w.nx, w.ny, w.nz);
        EXPECT_THROW(graph.build(false), std::invalid_argument);
    }
}

TEST(ComponentGraphTest, EdgeAndCornerContactsFollowTheNeighbourhood)
{
    struct Case
    {
        const char* name;
        std::array<int, 3> second;  // first voxel at (1, 1, 1)
        int connectivity;
        std::size_t components;
    };
    // A second voxel at (2, 2, 1) differs from (1, 1, 1) on two axes and joins from connectivity 1
    // on; at (2, 2, 2) it differs on three and needs connectivity 2. The edge across z is tried as
    // well, where the neighbour lies in the next slice.
    const Case cases[] = {
        {"edge, 6", {2, 2, 1}, 0, 2},   {"edge, 18", {2, 2, 1}, 1, 1},   {"edge, 26", {2, 2, 1}, 2, 1},
        {"corner, 6", {2, 2, 2}, 0, 2}, {"corner, 18", {2, 2, 2}, 1, 2}, {"corner, 26", {2, 2, 2}, 2, 1},
        {"edge across z, 6", {1, 2, 2}, 0, 2}, {"edge across z, 18", {1, 2, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg;
        vg.resize(4, 4, 4);
        vg.set(1, 1, 1, 1);
        vg.set(c.second[0], c.second[1], c.second[2], 1);
        ComponentGraph graph(vg, {0}, true, false, false, false, c.connectivity);
        // Selects colour 1 alone, so the surrounding pore isn't among the components that are
        // counted.
        graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        graph.build(false);
        EXPECT_EQ(graph.size(), c.components);
    }
}

TEST(ComponentGraphTest, BarAcrossAPeriodicFaceIsOneWrappingComponent)
{
    VG vg;
    vg.resize(9, 5, 5);
    // A bar along x with a gap in the middle: two pieces facing each other
    // across the x faces.
    for (int x = 0; x < 9; ++x)
        if (x != 4)
            vg.set(x, 2, 2, 1);
    // The pieces are x = 0 to 3 and x = 5 to 8. They meet only between x = 8 and x = 0, so the
    // periodic flag decides whether there are one or two components.
    for (bool periodicX : {false, true}) {
        ComponentGraph graph(vg, periodicX, false, false, 0);
        graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        graph.build(false);
        ASSERT_EQ(graph.size(), periodicX ? 1u : 2u);
        EXPECT_EQ(graph.getComponents()[0].wrapsX, periodicX);
        if (periodicX) {
            EXPECT_EQ(graph.getComponents()[0].volume, 8u);
            // The first two flags ask for the x faces, the only faces this bar reaches: it lies at
            // y = 2, z = 2 of a 5 x 5 section.
            EXPECT_TRUE(graph.touchesAllBoundaries(graph.getComponents()[0], true, true, false, false, false, false));
        }
    }
}

// Along z the two pieces lie in different slabs, so they meet only when the
// first and last slabs are joined across the periodic face.
TEST(ComponentGraphTest, BarAcrossThePeriodicZFaceJoinsTheOuterSlabs)
{
    VG vg;
    vg.resize(5, 5, 12);
    // The gap at z = 5 leaves pieces of 5 and 6 voxels, which make one of 11 when the z faces are
    // joined.
    for (int z = 0; z < 12; ++z)
        if (z != 5)
            vg.set(2, 2, z, 1);
    // A second bar that closes inside the box: never wraps.
    for (int z = 2; z < 10; ++z)
        vg.set(0, 0, z, 1);
    // Twelve threads for twelve slices is the finest split, and one thread has no seam inside the
    // box at all.
    for (bool periodicZ : {false, true})
        for (int threads : {1, 2, 4, 12}) {
            SCOPED_TRACE(std::to_string(threads) + (periodicZ ? " threads, periodic" : " threads"));
            ThreadCount tc(threads);
            // Connectivity 2 lets diagonal voxels join, but the bars are two voxels apart in x and
            // in y, so they stay separate.
            ComponentGraph graph(vg, false, false, periodicZ, 2);
            graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
            graph.build(true);
            ASSERT_EQ(graph.size(), periodicZ ? 2u : 3u);
            std::vector<std::uint64_t> volumes;
            int wrapping = 0;
            for (const Component& c : graph.getComponents()) {
                volumes.push_back(c.volume);
                wrapping += c.wrapsZ ? 1 : 0;
            }
            // Sorted so that the check concerns the sizes alone and not the order of the list.
            std::sort(volumes.begin(), volumes.end());
            EXPECT_EQ(volumes, periodicZ ? (std::vector<std::uint64_t>{8, 11}) : (std::vector<std::uint64_t>{5, 6, 8}));
            // The long bar wraps when z is periodic. The one of 8 voxels spans z = 2 to 9, reaches
            // no z face and must not be flagged.
            EXPECT_EQ(wrapping, periodicZ ? 1 : 0);
        }
}

TEST(ComponentGraphTest, SingleSliceWrapsInZWhenPeriodic)
{
    // With a single slice, the z neighbour of a voxel is that voxel itself, reached across the
    // face. So each component wraps, whatever its shape.
    const std::unique_ptr<VG> vg = randomGrid(6, 5, 1, 3, 3);
    ComponentGraph graph(*vg, false, false, true, 1);
    graph.build(false);
    ASSERT_GT(graph.size(), 0u);
    for (const Component& c : graph.getComponents())
        EXPECT_TRUE(c.wrapsZ);
}

TEST(ComponentGraphTest, NoSelectedColourGivesNoComponents)
{
    const std::unique_ptr<VG> vg = randomGrid(5, 5, 5, 2, 9);
    ComponentGraph graph(*vg, true, true, true, 2);
    // Filled with -1, the map names no colour, so nothing is selected. The build must still
    // succeed and leave an empty list.
    std::array<int, 16> none{};
    none.fill(-1);
    graph.setColourMap(none);
    graph.build(true);
    EXPECT_EQ(graph.size(), 0u);
}

TEST(ComponentGraphTest, FaceQueriesWithoutFlags)
{
    VG vg;
    vg.resize(5, 5, 5);
    vg.set(2, 2, 2, 1);
    ComponentGraph graph(vg, false, false, false, 0);
    graph.build(false);
    // The pore of 124 voxels and the single voxel in the middle.
    ASSERT_EQ(graph.size(), 2u);
    for (const Component& c : graph.getComponents()) {
        // With no face asked for, "any of them" is false and "all of them" is true, as for an
        // empty set. Callers that pass no flags get opposite answers from the two queries.
        EXPECT_FALSE(graph.touchesBoundary(c, false, false, false, false, false, false));
        EXPECT_TRUE(graph.touchesAllBoundaries(c, false, false, false, false, false, false));
        // The pore touches every face, the inner voxel none.
        EXPECT_EQ(graph.touchesAnyFace(c), c.colour == 0);
        EXPECT_EQ(graph.touchesAllBoundaries(c, true, true, true, true, true, true), c.colour == 0);
    }
}

TEST(ComponentGraphTest, AssignsComponentsInPlace)
{
    const std::unique_ptr<VG> vg = randomGrid(7, 6, 5, 3, 21);
    // Kept as the measure for both parts of the test, since the graph writes into the grid it was
    // built on.
    const VG original(*vg);
    {
        // The component's own colour writes nothing.
        ComponentGraph graph(*vg, false, false, false, 0);
        graph.build(false);
        // A copy, so the component handed to the call doesn't depend on the graph's list.
        const Component c = graph.getComponents()[0];
        graph.assignComponent(c, c.colour, nullptr);
        EXPECT_EQ(vg->dataHash(), original.dataHash());
        const std::unique_ptr<VG> empty = graph.extractComponent(0, c.colour);
        EXPECT_EQ(empty->voxelCount(-1), 0u);
    }
    // A class graph: material 2 has the class of 1 and 2, so the in-place
    // fill must not revisit what it wrote; the component becomes all 2.
    ComponentGraph graph(*vg, {0}, true, true, true, false, 0);
    graph.build(false);
    // The components are copied out before the first write and filled in one call afterwards.
    std::vector<Component> solid;
    for (const Component& c : graph.getComponents())
        if (c.colour == 1)
            solid.push_back(c);
    ASSERT_FALSE(solid.empty());
    // The value 2 belongs to the class being replaced, so a filled voxel still looks like one to
    // fill. A fill that relied on the value changing would not notice where it had already been.
    graph.assignComponents(solid, 2);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(vg->get(x, y, z), original.get(x, y, z) == 0 ? 0 : 2);
}

TEST(ComponentGraphTest, ReportsMemoryOfProvisionalRecordsAndContacts)
{
    // A column of alternating materials: four records, and six contact
    // entries (each neighbouring pair from both sides).
    VG vg;
    vg.resize(1, 1, 4);
    vg.set(0, 0, 1, 1);
    vg.set(0, 0, 3, 1);
    // The byte count is stated for one thread; the number of threads could otherwise enter the
    // figure.
    ThreadCount tc(1);
    ComponentGraph graph(vg, false, false, false, 0);
    std::uint64_t bytes = 0;
    graph.build(true, &bytes);
    EXPECT_EQ(graph.size(), 4u);
    // Six contact entries at 32 bytes and four records at 112 give 192 + 448 = 640. The sizes are
    // written out as numbers, so a change in what build counts has to be followed here.
    EXPECT_EQ(bytes, 6u * 32u + 4u * 112u);
    // The second voxel touches the first and the third once each; the closed x and y faces add
    // nothing.
    EXPECT_EQ(graph.getComponents()[1].neighbours, (std::map<std::int32_t, std::int32_t>{{0, 1}, {2, 1}}));
}

TEST(ComponentGraphTest, RejectsExtentsBeyondSixteenBitCoordinates)
{
    VG vg;
    // One more than 32767, the largest signed 16-bit value. Constructing the graph is still
    // allowed, and build is the call that refuses.
    vg.resize(32768, 1, 1);
    ComponentGraph graph(vg, false, false, false, 0);
    EXPECT_THROW(graph.build(false), std::invalid_argument);
}

TEST(ComponentGraphTest, AgreesWithScipyLabels)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // A process that can't be started or that crashes also gives a non-zero result, so a missing
    // interpreter skips the test just as a missing scipy does.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;

    // Three different extents, so an exchange of axes between the grid and the file can't go
    // unnoticed.
    const int nx = 31, ny = 23, nz = 27;
    // Sparse enough to stay below percolation, so there are many components.
    const double density[3] = {0.25, 0.12, 0.07};
    for (int connectivity = 0; connectivity <= 2; ++connectivity) {
        SCOPED_TRACE("connectivity " + std::to_string(connectivity));
        VG grid;
        grid.resize(nx, ny, nz);
        std::mt19937 rng(77 + static_cast<unsigned>(connectivity));
        std::bernoulli_distribution solid(density[connectivity]);
        // Holds the same voxels as the grid, one byte each with x running fastest. Both are filled
        // in the same loop, so the graph and scipy see one structure.
        std::string bytes(static_cast<std::size_t>(grid.size()), '\0');
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (solid(rng)) {
                        grid.set(x, y, z, 1);
                        bytes[(static_cast<std::size_t>(z) * ny + y) * nx + x] = 1;
                    }
        const std::filesystem::path in = testing::testDir() / "grid.raw";
        testing::writeFile(in, bytes);

        const std::filesystem::path out = testing::testDir() / "labels.raw";
        QProcess process;
        // The last argument is connectivity + 1, because scipy counts its neighbourhoods from 1
        // (faces) to 3 (corners).
        process.start(python, {(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/modules/statistics/components/tests/label_reference.py")),
                               QString::fromStdString(in.string()), QString::fromStdString(out.string()),
                               QString::number(nx), QString::number(ny), QString::number(nz),
                               QString::number(connectivity + 1)});
        // False also comes back when the process never started, so this covers a failed start as
        // well as a run of more than a minute.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const std::size_t count = process.readAllStandardOutput().trimmed().toULongLong();
        const std::string raw = testing::readFile(out);
        // The copy below takes as many bytes as the file has, so the size must match the label
        // vector first: 31 * 23 * 27 = 19251 voxels of four bytes.
        ASSERT_EQ(raw.size(), bytes.size() * sizeof(std::uint32_t));
        std::vector<std::uint32_t> labels(bytes.size());
        std::memcpy(labels.data(), raw.data(), raw.size());
        // Label 0 is the background and components have 1 to count, hence the extra entry.
        std::vector<std::uint64_t> volume(count + 1, 0);
        // Each box holds min and max in turn for x, y and z. The minima start at the extent and
        // the maxima at -1, so the first voxel replaces both.
        std::vector<std::array<int, 6>> box(count + 1, {nx, -1, ny, -1, nz, -1});
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const std::uint32_t l = labels[(static_cast<std::size_t>(z) * ny + y) * nx + x];
                    ++volume[l];
                    const int p[3] = {x, y, z};
                    for (int a = 0; a < 3; ++a) {
                        box[l][2 * a] = std::min(box[l][2 * a], p[a]);
                        box[l][2 * a + 1] = std::max(box[l][2 * a + 1], p[a]);
                    }
                }

        // No periodic axis, because scipy's labelling doesn't join across the faces of the array.
        ComponentGraph graph(grid, false, false, false, connectivity);
        graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        graph.build(false);
        ASSERT_EQ(graph.size(), count);
        // Guards against a structure with so few components that agreement would say little.
        ASSERT_GT(count, 10u);
        std::vector<bool> seen(count + 1, false);
        for (const Component& c : graph.getComponents()) {
            // The two sides number their components independently, so the seed voxel is used to
            // look up scipy's label for each component.
            const std::uint32_t l = labels[(static_cast<std::size_t>(c.seed[2]) * ny + c.seed[1]) * nx + c.seed[0]];
            ASSERT_GT(l, 0u);
            // No label may be met twice. With equal counts, that pairs the two lists one to one.
            EXPECT_FALSE(seen[l]);
            seen[l] = true;
            EXPECT_EQ(c.volume, volume[l]);
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(c.min[a], box[l][2 * a]);
                EXPECT_EQ(c.max[a], box[l][2 * a + 1]);
            }
        }
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Two solid bars (material 1) and one of material 2 in a pore box; the pore
// space is one component.
std::unique_ptr<VG> barsGrid()
{
    // Each slice has 3 voxels of material 1 at y = 1, then 2 of material 1 and 3 of material 2 at
    // y = 4. That leaves 48 - 8 = 40 pore voxels. All five slices are alike, so every bar runs
    // through the full height.
    auto vg = std::make_unique<VG>();
    vg->resize(8, 6, 5);
    for (int z = 0; z < 5; ++z)
        for (int x = 0; x < 8; ++x) {
            vg->set(x, 1, z, x < 3 ? 1 : 0);
            vg->set(x, 4, z, x >= 5 ? 2 : (x < 2 ? 1 : 0));
        }
    vg->gatherStatistics();
    return vg;
}

TEST(ComponentGraphTest, CountsLabelsListsAndWritesItsComponents)
{
    std::unique_ptr<VG> vg = barsGrid();
    ComponentGraph graph(*vg, false, false, false, 0);
    graph.build(true);
    EXPECT_EQ(graph.lastCount(), 0u) << "no count taken yet";
    // Pore (0), bar x<3 at y=1 (1), bar x<2 at y=4 (1), bar x>=5 at y=4 (2).
    ASSERT_EQ(graph.size(), 4u);
    // With false, each component counts separately. With true and {0} the result is the same,
    // since the pore is a single component anyway.
    EXPECT_EQ(graph.countComponents(false, {0}), 4);
    EXPECT_EQ(graph.countComponents(true, {0}), 4);
    EXPECT_EQ(graph.countComponents(true, {1}), 3) << "both bars of 1 count as one pore space";
    EXPECT_EQ(graph.lastCount(), 3u) << "the last count is kept";
    EXPECT_EQ(graph.countComponents(true, {5}), 4) << "a listed colour without components adds nothing";

    std::uint64_t total = 0;
    for (const auto& c : graph.getComponents()) {
        const auto voxels = graph.collectVoxels(c);
        EXPECT_EQ(voxels.size(), c.volume);
        // Each voxel collected must have the component's colour, and the sizes add up to the 240
        // voxels of the grid.
        for (const auto& v : voxels)
            EXPECT_EQ(vg->get(v[0], v[1], v[2]), c.colour);
        total += voxels.size();
    }
    EXPECT_EQ(total, 8u * 6u * 5u);

    const std::unique_ptr<VG> labels = graph.colourComponents();
    const auto& list = graph.getComponents();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& seed = list[i].seed;
        // The pore keeps 0, and other components cycle through 1 to 15 by index: entries 1, 2 and
        // 3 get 2, 3 and 4, while entry 15 would start again at 1. So a solid component can't be
        // mistaken for pore.
        EXPECT_EQ(labels->get(seed[0], seed[1], seed[2]), list[i].colour == 0 ? 0 : int(i % 15 + 1));
    }

    const std::string file = (testing::testDir() / "graph.dot").string();
    // The callback supplies the colour of a material. For the pore it returns {0, 255, 0}, which
    // must appear as #00FF00 in the line of cmp_0.
    ASSERT_TRUE(graph.writeGraphviz(file, [](int m) { return std::array<int, 3>{m * 100, 255, 0}; }));
    QFile dot(QString::fromStdString(file));
    ASSERT_TRUE(dot.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dot.readAll());
    EXPECT_TRUE(text.startsWith("digraph G {\n"));
    EXPECT_TRUE(text.endsWith("}\n"));
    EXPECT_TRUE(text.contains(QString("cmp_0 [label=\"0: %1\", style=bold, color=\"#00FF00\"]\n").arg(list[0].volume)));
    // One arrow is expected for each entry of each neighbour map, so a touching pair gives two,
    // one from either side.
    EXPECT_EQ(text.count("->"), [&] {
        int n = 0;
        for (const auto& c : list)
            n += int(c.neighbours.size());
        return n;
    }());
    // Without this, a graph with no contacts would pass the comparison above as 0 equals 0.
    EXPECT_GT(text.count("->"), 0);
}


// Makes a grid of one slice in which rows[y][x] is the material at (x, y, 0). The width is taken
// from the first row, so there must be at least one row, and all must have the same length.
VG rowGrid(const std::vector<std::vector<int>>& rows)
{
    VG vg;
    vg.resize(int(rows[0].size()), int(rows.size()), 1);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            vg.set(int(x), int(y), 0, static_cast<unsigned char>(rows[y][x]));
    return vg;
}

TEST(ComponentGraphTest, ColourComponentsProgressCountsTheVoxelsAndOnlyFinishes)
{
    std::unique_ptr<VG> vg = barsGrid();
    ComponentGraph graph(*vg, false, false, false, 0);
    graph.build(false);
    // The progress data is one shared object, so levels of other work may be present; the handler
    // picks out the wanted one by its title.
    ProgressData& progress = ProgressData::instance();
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // total, current
    // The handler has no context object, so it runs directly in the thread that sends the signal.
    // It writes to a local vector and must be disconnected before that goes out of scope, because
    // the shared object lives on.
    const QMetaObject::Connection connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        for (int i = 0; i < progress.levelCount(); ++i)
            if (progress.level(i).title == QStringLiteral("Labeling components"))
                seen.emplace_back(progress.level(i).total, progress.level(i).current);
    });
    graph.colourComponents();
    QObject::disconnect(connection);
    ASSERT_FALSE(seen.empty());
    for (const auto& [total, current] : seen) {
        EXPECT_EQ(total, 8 * 6 * 5);
        // Intermediate values aren't allowed: the level stands at 0 or at the full 240 voxels.
        EXPECT_TRUE(current == 0 || current == total) << current;
    }
    // The last report must be the finished one.
    EXPECT_EQ(seen.back().second, 8 * 6 * 5);
}

TEST(ComponentGraphTest, DumpListsEachComponentWithItsContactCountsFirst)
{
    // Two face contacts between the block of 1 and the column of 0: a count
    // of 2 tells the count from the neighbour index.
    VG vg = rowGrid({{1, 1, 0}, {1, 1, 0}});
    ComponentGraph graph(vg, false, false, false, 0);
    graph.build(true);
    // Created after the build, so the captured text is that of dump.
    testing::LogCapture log;
    graph.dump();
    // The block of 1 holds voxel (0, 0, 0) and is therefore component 0; the column starts at x =
    // 2.
    EXPECT_EQ(log.text(), "component 0 (color=1, volume=4) @ 0,0,0\n"
                          "   2 --> 1\n"
                          "component 1 (color=0, volume=2) @ 2,0,0\n"
                          "   2 --> 0\n");
}

TEST(ComponentGraphTest, DissolvesSmallComponentsIntoTheColourTheyTouchMost)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> rows;
        // A component with more voxels than this is left as it is.
        std::uint32_t maxVolume;
        // The colour whose components are dissolved; -1 takes those of every colour.
        int filter;
        std::vector<std::vector<int>> expected;
    };
    // In the second case the component of 2 touches 1 once and 3 three times, once on the left and
    // twice on the right, in two separate components. The sum decides, so it becomes 3. In the
    // fifth case the result is {2, 1, 2}: each voxel goes by its neighbours' colours before any
    // change, and the middle one settles its tie with the lower colour.
    const Case cases[] = {
        {"equal contacts: the lower colour", {{1, 2, 3}}, 5, 2, {{1, 1, 3}}},
        {"sums per colour over several components", {{1, 2, 3}, {3, 2, 3}}, 5, 2, {{1, 3, 3}, {3, 3, 3}}},
        {"larger than the largest count", {{1, 2, 2, 3}}, 1, 2, {{1, 2, 2, 3}}},
        {"another colour filtered", {{1, 2, 3}}, 5, 1, {{2, 2, 3}}},
        {"every colour, neighbours as labelled", {{1, 2, 3}}, 5, -1, {{2, 1, 2}}},
        {"no neighbour", {{2, 2}}, 5, -1, {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = rowGrid(c.rows);
        // Starts as a copy, so voxels that aren't dissolved already have their expected value.
        // Results go here, and the graph's own grid must stay unchanged.
        VG target(vg);
        ComponentGraph graph(vg, false, false, false, 0);
        graph.build(true);
        graph.absorbSmallComponents(c.maxVolume, c.filter, target);
        for (std::size_t y = 0; y < c.expected.size(); ++y)
            for (std::size_t x = 0; x < c.expected[y].size(); ++x) {
                EXPECT_EQ(target.get(int(x), int(y), 0), c.expected[y][x]) << x << ", " << y;
                EXPECT_EQ(vg.get(int(x), int(y), 0), c.rows[y][x]) << "the source is left alone";
            }
    }
}

TEST(ComponentGraphTest, BitSetPacksVoxelsIntoThirtyTwoBitWords)
{
    VoxelBitSet bits(5, 4, 3);
    // 5 * 4 * 3 = 60 voxels need two words of 32 bits, with four bits to spare.
    EXPECT_EQ(bits.words.size(), 2u);
    bits.set(1, 1, 1);  // (1 * 4 + 1) * 5 + 1 = 26
    bits.set(2, 2, 2);  // (2 * 4 + 2) * 5 + 2 = 52
    EXPECT_EQ(bits.words[0], 1u << 26);
    // Bit 52 falls into the second word, at 52 - 32 = 20.
    EXPECT_EQ(bits.words[1], 1u << 20);
    EXPECT_TRUE(bits.test(2, 2, 2));
    EXPECT_FALSE(bits.test(1, 2, 2));
}

TEST(ComponentGraphTest, LabelAndCollectFillsClaimWhatTheirVisitorsAsk)
{
    // Material 1 at x = 0, 1 and 4, material 2 at x = 2; only 1 is selected.
    VG vg = rowGrid({{1, 1, 2, 0, 1}});
    ComponentGraph graph(vg, false, false, false, 0);
    graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    graph.build(false);
    ASSERT_EQ(graph.size(), 2u);
    const ComponentGraph::Worker worker(graph, false);

    // The non-zero test follows the touching voxel of material 2, seed first.
    std::vector<VoxelCoord> list;
    // Under the non-zero test a voxel counts as 1 for any material but 0. The fill from x = 0
    // therefore takes x = 0, 1 and 2, and stops at the pore at x = 3, so it doesn't reach x = 4.
    worker.floodFillCollect(0, 0, 0, CollectVisitor(&graph.window(), 1, true, &list));
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list[std::size_t(i)].x, i);
    // Cleared between the fills so that each size belongs to one fill alone.
    list.clear();
    // Without the non-zero test the colour must match exactly, and material 2 at x = 2 ends the
    // fill after two voxels.
    worker.floodFillCollect(0, 0, 0, CollectVisitor(&graph.window(), 1, false, &list));
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    worker.floodFillCollect(3, 0, 0, CollectVisitor(&graph.window(), 0, true, &list));
    EXPECT_EQ(list.size(), 1u) << "colour 0 collects the pore only";
    list.clear();
    // The non-zero test yields 0 or 1, so a request for colour 2 fails already at the seed.
    worker.floodFillCollect(2, 0, 0, CollectVisitor(&graph.window(), 2, true, &list));
    EXPECT_TRUE(list.empty()) << "the non-zero test never matches colour 2";

    VG32 labels(5, 1, 1);
    // Claims voxels of colour 1 and writes the label 7 to them.
    LabelVisitor label{&graph.window(), &labels, 1, 7};
    // Seeded at the right end of the pair, so the fill has to run towards lower x as well. The
    // voxel at x = 4 has the same colour but no contact, and keeps 0.
    worker.floodFillLabel(1, 0, 0, label);
    const unsigned expected[5] = {7, 7, 0, 0, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(labels.get(x, 0, 0), expected[x]);
    // A seed already holding the label, or of another colour, claims nothing.
    labels.set(4, 0, 0, 7);
    // The 3 is a marker: finding it afterwards shows that neither of the two fills reached x = 0.
    labels.set(0, 0, 0, 3);
    worker.floodFillLabel(4, 0, 0, label);
    worker.floodFillLabel(2, 0, 0, label);
    EXPECT_EQ(labels.get(0, 0, 0), 3u);
    EXPECT_EQ(labels.get(2, 0, 0), 0u);
}

TEST(ComponentGraphTest, CollectFillVisitsBreadthFirstInNeighbourOrder)
{
    // A full 3x3x3 block seeded at its centre: the seed, then every neighbour
    // of the neighbourhood in push order, before any voxel two steps away.
    using Offset = std::array<int, 3>;
    // The order of the entries in these three lists is the expected visiting order, so rearranging
    // them changes what the test demands.
    const std::vector<Offset> faces = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<Offset> edges = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                       {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, 1, -1},  {0, -1, 1}, {0, -1, -1}};
    const std::vector<Offset> corners = {{1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                         {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    VG vg;
    vg.resize(3, 3, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                vg.set(x, y, z, 1);
    for (int connectivity = 0; connectivity <= 2; ++connectivity) {
        SCOPED_TRACE("connectivity " + std::to_string(connectivity));
        std::vector<Offset> order;
        // Corners come first, then edges, then faces. For connectivity 2 that is 8 + 12 + 6 = 26
        // neighbours, the whole block around the centre; for 0 it is the six faces alone.
        if (connectivity == 2)
            order.insert(order.end(), corners.begin(), corners.end());
        if (connectivity >= 1)
            order.insert(order.end(), edges.begin(), edges.end());
        order.insert(order.end(), faces.begin(), faces.end());

        ComponentGraph graph(vg, false, false, false, connectivity);
        graph.build(false);
        const ComponentGraph::Worker worker(graph, false);
        std::vector<VoxelCoord> list;
        worker.floodFillCollect(1, 1, 1, CollectVisitor(&graph.window(), 1, false, &list));
        // All 27 voxels are reached with any neighbourhood. With face steps only, the edges and
        // corners come after the six listed neighbours, and their order isn't checked.
        ASSERT_EQ(list.size(), 27u);
        EXPECT_EQ(list[0], (VoxelCoord{1, 1, 1}));
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Braces don't allow a narrowing from int, so the coordinates are converted to 16 bits
            // explicitly.
            const VoxelCoord expected{std::int16_t(1 + order[i][0]), std::int16_t(1 + order[i][1]),
                                      std::int16_t(1 + order[i][2])};
            EXPECT_EQ(list[i + 1], expected) << "visit " << i + 1;
        }
    }
}

TEST(ComponentGraphTest, LabelGridsCountsAndTable)
{
    std::unique_ptr<VG> vg = barsGrid();
    ComponentGraph graph(*vg, false, false, false, 0);
    graph.build(false);
    const auto& list = graph.getComponents();
    ASSERT_EQ(list.size(), 4u);

    for (const std::vector<int>& colours : {std::vector<int>{}, {0}, {1}, {1, 2}, {0, 1, 2}, {5}}) {
        // Both start at 9, a value that no expected count has, so an output left unset shows up.
        std::uint64_t outside = 9, inside = 9;
        graph.countByColour(colours, outside, inside);
        std::uint64_t in = 0;
        for (const auto& c : list)
            in += std::find(colours.begin(), colours.end(), c.colour) != colours.end();
        // For {1} the two bars are inside and the pore and the bar of 2 outside, so 2 and 2; for
        // {1, 2} it is 3 and 1. The empty list and the absent colour 5 both give 0 inside and 4
        // outside.
        EXPECT_EQ(inside, in);
        EXPECT_EQ(outside, list.size() - in);
        EXPECT_EQ(graph.countComponentsIn(colours), in);
        EXPECT_EQ(graph.countComponentsOutside(colours), list.size() - in);
    }

    // Every voxel of entry i holds first + i; the grid agrees with the
    // components' own voxel lists.
    auto expectLabels = [&](const VG32& labels, const std::function<unsigned(std::size_t)>& labelOf) {
        std::uint64_t labelled = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            for (const auto& v : graph.collectVoxels(list[i]))
                EXPECT_EQ(labels.get(v[0], v[1], v[2]), labelOf(i));
        // Checking the listed voxels wouldn't notice a label written elsewhere. The number of
        // non-zero voxels in the grid must therefore equal the volume of the entries that have a
        // label.
        for (std::int64_t k = 0; k < labels.size(); ++k)
            labelled += labels.data()[k] != 0;
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            expected += labelOf(i) != 0 ? list[i].volume : 0;
        EXPECT_EQ(labelled, expected);
    };
    // Entries 0 to 3 get 5 to 8.
    expectLabels(*graph.labelComponents(list, 5), [](std::size_t i) { return unsigned(5 + i); });
    expectLabels(*graph.labelComponents({}, 5), [](std::size_t) { return 0u; });
    // An excluded component gets 0, and the others keep the number of their place in the list: the
    // pore is skipped and the bars have 2, 3 and 4, not 1 to 3.
    expectLabels(*graph.labelComponentsExcept(list, 1, {0}),
                 [&](std::size_t i) { return list[i].colour == 0 ? 0u : unsigned(i + 1); });
    expectLabels(*graph.labelComponentsExcept(list, 1, {}), [](std::size_t i) { return unsigned(i + 1); });
    // With 0x100 as the second argument the labels run from 1 to 4, and the pore is labelled too
    // although its colour is listed.
    expectLabels(*graph.labelComponentsExcept(list, 0x100, {0}), [](std::size_t i) { return unsigned(i + 1); });

    const std::filesystem::path path = testing::testDir() / "table.txt";
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    graph.writeTable(file);
    // Closed before the file is read back, since buffered text might not have reached it yet.
    std::fclose(file);
    std::string expected;
    for (std::size_t i = 0; i < list.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, " %8d %8d %8d %8d %8d    %2d\n", int(i), list[i].seed[0], list[i].seed[1],
                      list[i].seed[2], int(list[i].volume), list[i].colour);
        expected += line;
    }
    EXPECT_EQ(testing::readFile(path), expected);
    // A row has five columns of 9 characters, four spaces, two digits and the line end: 45 + 4 + 2
    // + 1 = 52. The literal text checks the first row independently of the format string used
    // above.
    EXPECT_EQ(expected.substr(0, 52), "        0        0        0        0      200     0\n")
        << "the pore comes first: 8 x 6 x 5 voxels less 8 bar voxels in each of 5 slices";
}

// 128³ structures of random straight fibres (length 32, radius 2.5) and of Boolean
// spheres (radius 3 to 6): the label grid written as .t32 and read by numpy
// equals scipy's labels up to a permutation, for 6, 18 and 26 neighbours.
TEST(ComponentGraphTest, ColourComponentsOfFibresAndSpheresMatchesScipy)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    constexpr int n = 128;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);

    auto fibres = [&] {
        VG vg;
        vg.resize(n, n, n);
        constexpr double half = 16.0, radius = 2.5;
        for (int f = 0; f < 120; ++f) {
            // The entries of a braced list are evaluated from left to right, so the random numbers
            // are drawn in a defined order and the structure can be repeated.
            const double p[3] = {u(rng) * n, u(rng) * n, u(rng) * n};
            double d[3] = {u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5};
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (double& c : d)
                c /= len;
            int lo[3], hi[3];
            // Limits the scan to the box around the fibre, cut off at the grid's faces. For p = 64
            // and a fibre along the axis this gives floor(64 - 16 - 2.5) = 45 to ceil(64 + 16 +
            // 2.5) = 83.
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::max(0, int(std::floor(p[a] - half * std::abs(d[a]) - radius)));
                hi[a] = std::min(n - 1, int(std::ceil(p[a] + half * std::abs(d[a]) + radius)));
            }
            for (int z = lo[2]; z <= hi[2]; ++z)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int x = lo[0]; x <= hi[0]; ++x) {
                        const double v[3] = {x - p[0], y - p[1], z - p[2]};
                        // The nearest point of the fibre's axis, held within its ends, so the ends
                        // are rounded. A voxel 20 ahead on the axis gets t = 16, lies 4 from the
                        // end and stays outside the radius of 2.5.
                        const double t = std::clamp(v[0] * d[0] + v[1] * d[1] + v[2] * d[2], -half, half);
                        const double w[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
                        if (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] <= radius * radius)
                            vg.set(x, y, z, 1);
                    }
        }
        return vg;
    };
    auto spheres = [&] {
        VG vg;
        vg.resize(n, n, n);
        for (int s = 0; s < 400; ++s) {
            const int c[3] = {int(u(rng) * n), int(u(rng) * n), int(u(rng) * n)};
            // The draw lies below 1, so the conversion to int adds 0 to 3.
            const int r = 3 + int(u(rng) * 4);
            for (int z = std::max(0, c[2] - r); z <= std::min(n - 1, c[2] + r); ++z)
                for (int y = std::max(0, c[1] - r); y <= std::min(n - 1, c[1] + r); ++y)
                    for (int x = std::max(0, c[0] - r); x <= std::min(n - 1, c[0] + r); ++x)
                        if ((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]) <= r * r)
                            vg.set(x, y, z, 1);
        }
        return vg;
    };
    // Both builders draw from the same generator, so their order in this list belongs to the
    // result: swapping them would change both structures.
    const std::pair<const char*, VG> structures[] = {{"fibres", fibres()}, {"spheres", spheres()}};
    for (const auto& [name, vg] : structures) {
        std::string bytes(std::size_t(n) * n * n, '\0');
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    bytes[(std::size_t(z) * n + y) * n + x] = char(vg.get(x, y, z));
        const std::filesystem::path raw = testing::testDir() / "structure.raw";
        testing::writeFile(raw, bytes);
        for (int connectivity = 0; connectivity <= 2; ++connectivity) {
            SCOPED_TRACE(std::string(name) + ", connectivity " + std::to_string(connectivity));
            // The structure is const in this loop, so each round hands the graph a copy of its
            // own.
            VG source(vg);
            ComponentGraph graph(source, false, false, false, connectivity);
            graph.setColourMap({-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
            graph.build(false);
            // Starting at 1 keeps 0 for the pore voxels, which aren't selected.
            const std::unique_ptr<VG32> labels = graph.labelComponents(graph.getComponents(), 1);
            const QString t32 = QString::fromStdString((testing::testDir() / "labels.t32").string());
            ASSERT_TRUE(labels->writeT32File(t32, 1e-6));
            QProcess process;
            process.start(python, {QString::fromUtf8(TESSARO_SOURCE_DIR) +
                                       QStringLiteral("/modules/statistics/components/tests/t32_reference.py"),
                                   QString::fromStdString(raw.string()), t32, QString::number(n), QString::number(n),
                                   QString::number(n), QString::number(connectivity + 1)});
            ASSERT_TRUE(process.waitForFinished(120000));
            // A failing script is reported with its error output. On this side only the exit
            // status and the printed number of components are checked.
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            const std::size_t count = process.readAllStandardOutput().trimmed().toULongLong();
            EXPECT_EQ(graph.size(), count);
            // Keeps a nearly empty or fully merged structure from passing as a match.
            EXPECT_GT(count, 5u);
        }
    }
}

}  // namespace
}  // namespace tessaro
