/*
 * Tests SkeletonGraph from the outside: a small voxel structure is painted from a formula, build()
 * runs on it, and the nodes and edges, the recoloured structure and the direction file are
 * compared with values worked out by hand. Graphs are compared by sorted degrees and interior
 * lengths, so the order of nodes and edges does not matter, while a separate check walks the links
 * between them. build() changes the structure it is given and writes to a fixed file name in the
 * working directory, so tests copy the grid or remove the file first where that matters.
 */
#include "modules/skeletons/SkeletonGraph.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace tessaro {
namespace {

VG grid(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
{
    VG vg;
    vg.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg.set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
    return vg;
}

// A graph reduced to numbers without positions. A line of 7 voxels gives degrees {1, 1} and
// interior {5}, because its two end voxels are nodes and do not count as interior.
struct Shape
{
    std::vector<std::size_t> degrees;   // sorted
    std::vector<std::size_t> interior;  // sorted
};

Shape shapeOf(const SkeletonGraph& graph)
{
    Shape s;
    for (const auto& n : graph.nodes())
        s.degrees.push_back(n.second->degree());
    for (const auto& e : graph.edges())
        s.interior.push_back(e.second->interior.size());
    std::sort(s.degrees.begin(), s.degrees.end());
    std::sort(s.interior.begin(), s.interior.end());
    return s;
}

// Every edge is known to both its ends, every node sits at its key.
void expectConsistent(const SkeletonGraph& graph)
{
    for (const auto& entry : graph.nodes()) {
        EXPECT_EQ(entry.first, entry.second->position);
        // An edge listed at a node must name that node as an end. The loop over the edges below
        // checks the other direction, so a one-sided link fails whichever side lacks it.
        for (const auto* e : entry.second->edges)
            EXPECT_TRUE(e->a == entry.second.get() || e->b == entry.second.get());
    }
    for (const auto& entry : graph.edges()) {
        const auto* e = entry.second.get();
        EXPECT_NE(e->a, e->b);
        // The sets hold non-const pointers, so the lookup needs the cast; nothing is modified.
        EXPECT_TRUE(e->a->edges.count(const_cast<SkeletonGraph::Edge*>(e)));
        EXPECT_TRUE(e->b->edges.count(const_cast<SkeletonGraph::Edge*>(e)));
        for (const auto& p : e->interior)
            EXPECT_FALSE(graph.nodes().count(p));
    }
}

TEST(SkeletonGraphTest, BuildsNodesAndEdgesOfKnownSkeletons)
{
    // All in the plane z = 1 of a 3-voxel thick grid.
    const auto line = [](int n) {
        // n is captured by value because the returned lambda outlives this call.
        return [n](int x, int y, int z) { return z == 1 && y == 2 && x >= 1 && x <= n ? 1 : 0; };
    };
    // Expected degrees come first, then interior lengths. When the spur goes, its junction goes
    // too, and the line's 20 voxels form one edge with 20 - 2 = 18 interior voxels. The T has 21 +
    // 10 = 31 voxels: 4 nodes and 8 + 9 + 9 = 26 interior ones, so one voxel is counted in
    // neither.
    const struct
    {
        const char* name;
        int nx, ny, nz;
        std::function<int(int, int, int)> material;
        Shape expected;
    } cases[] = {
        {"single voxel", 5, 5, 3, [](int x, int y, int z) { return x == 2 && y == 2 && z == 1 ? 1 : 0; }, {{0}, {}}},
        {"two voxels", 5, 5, 3, line(2), {{1, 1}, {0}}},
        {"line of 7", 9, 5, 3, line(7), {{1, 1}, {5}}},
        // The spur of 2 on the 11th voxel goes in the collapsing step.
        {"line with spur", 22, 6, 3,
         [](int x, int y, int z) { return z == 1 && ((y == 2 && x >= 1 && x <= 20) || (x == 11 && (y == 3 || y == 4))) ? 1 : 0; },
         {{1, 1}, {18}}},
        {"T", 23, 14, 3,
         [](int x, int y, int z) { return z == 1 && ((y == 1 && x >= 1 && x <= 21) || (x == 11 && y >= 2 && y <= 11)) ? 1 : 0; },
         {{1, 1, 1, 3}, {8, 9, 9}}},
        {"T of thick rods", 25, 16, 5,
         [](int x, int y, int z) {
             // Bar and stem are 3 voxels thick, yet the expected numbers are those of the thin T:
             // build() has to thin the structure before it reads nodes and edges from it.
             const bool bar = y >= 1 && y <= 3 && x >= 1 && x <= 21;
             const bool stem = x >= 10 && x <= 12 && y >= 4 && y <= 13;
             return z >= 1 && z <= 3 && (bar || stem) ? 1 : 0;
         },
         {{1, 1, 1, 3}, {8, 9, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = grid(c.nx, c.ny, c.nz, c.material);
        SkeletonGraph graph(vg);
        graph.build();
        const Shape s = shapeOf(graph);
        EXPECT_EQ(s.degrees, c.expected.degrees);
        EXPECT_EQ(s.interior, c.expected.interior);
        expectConsistent(graph);
    }
}

// A collapsed edge leaves one node at index length / 2 of its chain counted
// from end A: B itself for two voxels, the later of the two middles for four.
TEST(SkeletonGraphTest, CollapsedEdgeLeavesItsNodeInTheMiddleOfTheChain)
{
    // Covers odd and even chains, the edge without interior included. Chains of 3 and 5 voxels
    // have a true middle, at index 3 / 2 = 1 and 5 / 2 = 2.
    for (int n = 2; n <= 5; ++n) {
        SCOPED_TRACE(n);
        VG vg = grid(n + 2, 5, 3, [n](int x, int y, int z) { return z == 1 && y == 2 && x >= 1 && x <= n ? 1 : 0; });
        SkeletonGraph graph(vg);
        graph.build();
        ASSERT_EQ(graph.edges().size(), 1u);
        SkeletonGraph::Edge* e = graph.edges().begin()->second.get();
        // Either end may be A, so the direction is taken from the positions. With n = 4 and A at x
        // = 4, step is -1 and the node is expected at x = 4 - 2 = 2. Both values are read before
        // the collapse, as the edge is gone from the graph afterwards.
        const int a = e->a->position[0], step = e->b->position[0] > a ? 1 : -1;
        graph.collapseEdge(e);
        EXPECT_TRUE(graph.edges().empty());
        ASSERT_EQ(graph.nodes().size(), 1u);
        const SkeletonGraph::Node& node = *graph.nodes().begin()->second;
        EXPECT_EQ(node.position, (SkeletonGraph::Position{a + step * (n / 2), 2, 1}));
        EXPECT_EQ(node.degree(), 0u);
        expectConsistent(graph);
    }
}

TEST(SkeletonGraphTest, CrossAndYHaveOneJunction)
{
    // Both shapes are trees, so there is one edge fewer than nodes: four edges for the cross and
    // three for the Y.
    const struct
    {
        const char* name;
        std::function<int(int, int, int)> material;
        std::vector<std::size_t> degrees;
    } cases[] = {
        {"cross", [](int x, int y, int z) { return z == 1 && ((y == 11 && x >= 1 && x <= 21) || (x == 11 && y >= 1 && y <= 21)) ? 1 : 0; },
         {1, 1, 1, 1, 4}},
        // A stem along -y and two diagonal arms.
        {"Y",
         [](int x, int y, int z) {
             const bool stem = x == 11 && y >= 1 && y <= 10;
             // The arms start at x = 12 and x = 10 for y = 11. They touch the stem's top voxel
             // (11, 10) only diagonally, so the Y is connected through 26-neighbours.
             const bool arms = y >= 11 && y <= 19 && (x - 11 == y - 10 || 11 - x == y - 10);
             return z == 1 && (stem || arms) ? 1 : 0;
         },
         {1, 1, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = grid(23, 23, 3, c.material);
        SkeletonGraph graph(vg);
        graph.build();
        const Shape s = shapeOf(graph);
        EXPECT_EQ(s.degrees, c.degrees);
        EXPECT_EQ(s.interior.size(), c.degrees.size() - 1);
        // Each arm keeps most of its voxels; the junction cluster may lose a few.
        for (std::size_t n : s.interior)
            EXPECT_GE(n, 6u);
        expectConsistent(graph);
    }
}

TEST(SkeletonGraphTest, RendersEdgesOfAtLeastTheMinimumLength)
{
    VG vg = grid(22, 5, 3, [](int x, int y, int z) { return z == 1 && y == 2 && x >= 1 && x <= 20 ? 1 : 0; });
    SkeletonGraph graph(vg);
    graph.build();
    // The ends x = 1 and x = 20 are nodes and are not drawn. The interior, x = 2 to 19, has 18
    // voxels: enough for a minimum of 5, one too few for 19.
    const auto five = graph.renderEdges(5);
    ASSERT_EQ(five->nx(), 22);
    for (int x = 0; x < 22; ++x)
        EXPECT_EQ(five->get(x, 2, 1), x >= 2 && x <= 19 ? 1 : 0) << x;
    five->gatherStatistics();
    EXPECT_EQ(five->voxelCount(-1), 18u);
    const auto nineteen = graph.renderEdges(19);
    nineteen->gatherStatistics();
    EXPECT_EQ(nineteen->voxelCount(-1), 0u);
    // The build's last step recolours the structure by edge: the line's
    // only edge has label 1, material 2.
    vg.gatherStatistics();
    // 20 and not 18, because the recolouring includes the two end voxels that renderEdges() leaves
    // out.
    EXPECT_EQ(vg.voxelCount(2), 20u);
}

TEST(SkeletonGraphTest, EmptyStructureGivesAnEmptyGraphAndDropsTheCoreObjects)
{
    // TS is shared by the whole process. Starting from 0 makes sure that the 2 expected below was
    // not left by an earlier test.
    TS::instance().setTADState(0);
    VG vg = grid(4, 4, 4, [](int, int, int) { return 0; });
    SkeletonGraph graph(vg);
    graph.build();
    EXPECT_TRUE(graph.nodes().empty());
    EXPECT_TRUE(graph.edges().empty());
    EXPECT_EQ(TS::instance().getTADState(), 2);
}

// The records of "fiber_directions.vap" after its header of 1024 bytes.
std::vector<std::array<float, 3>> readDirections(const VG& vg, QByteArray* header = nullptr)
{
    QFile file("fiber_directions.vap");
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One record of three 4-byte floats per voxel: a 22 x 8 x 3 grid has 528 voxels, so its file
    // has 1024 + 6336 = 7360 bytes.
    const std::size_t n = std::size_t(vg.nx()) * vg.ny() * vg.nz();
    EXPECT_EQ(std::size_t(bytes.size()), 1024 + 12 * n);
    if (header)
        *header = bytes.left(1024);
    std::vector<std::array<float, 3>> records(n);
    // With any other size the copy is skipped, which keeps memcpy inside the buffer, and the
    // records stay zero. The floats are read in host byte order.
    if (std::size_t(bytes.size()) == 1024 + 12 * n)
        std::memcpy(records.data(), bytes.constData() + 1024, 12 * n);
    return records;
}

TEST(SkeletonGraphTest, FibreDirectionsFollowTheEdgeOfEachVoxel)
{
    TS::instance().setVoxelLength(2e-6);
    // Without this, a file left by an earlier build could be taken for the output of this one.
    QFile::remove("fiber_directions.vap");
    // A line of 20 along x and a separate pair whose edge has no interior.
    VG vg = grid(22, 8, 3, [](int x, int y, int z) {
        return z == 1 && ((y == 2 && x >= 1 && x <= 20) || (y == 6 && (x == 3 || x == 4))) ? 1 : 0;
    });
    SkeletonGraph graph(vg);
    graph.build();
    // Every edge is numbered, the pair's interior-less one too.
    int lineLabel = 0;
    // A label is the edge's place in the iteration over edges(), counted from 1. The line may come
    // first or second, so its material is 2 or 3.
    int position = 0;
    for (const auto& e : graph.edges()) {
        ++position;
        if (!e.second->interior.empty())
            lineLabel = position;
    }
    ASSERT_EQ(graph.edges().size(), 2u);
    QByteArray header;
    const auto records = readDirections(vg, &header);
    const QByteArray text = "TufVersion VAP1\nHeaderLength 1024\nNameOfCreator Filomant\nNx 22\nNy 8\nNz 3\n"
                            "VoxelLength 0.000002,0.000002,0.000002\nNumberOfImages 1\nNamesOfImages Velocity\n"
                            "EntriesOfImages 3\nImage1:Names VelocityX,VelocityY,VelocityZ\n"
                            "Image1:Meaning vector\nImage1:Types float,float,float\n"
                            "Image1:Grids center,center,center\nImage1:Units 1,1,1\n";
    // The text, then zeros up to the data.
    EXPECT_EQ(header, text + QByteArray(1024 - text.size(), '\0'));

    // x runs fastest, then y, then z: voxel (1, 2, 1) is record (1 * 8 + 2) * 22 + 1 = 221.
    const auto at = [&](int x, int y, int z) { return records[(std::size_t(z) * 8 + y) * 22 + x]; };
    const std::array<float, 3> first = at(1, 2, 1);
    // The sign depends on which way the edge runs, so only the size is fixed. The loop below then
    // wants this same vector on the whole line, which rules out a flip half way.
    EXPECT_EQ(std::abs(first[0]), 1.0f);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 22; ++x) {
                const bool onLine = z == 1 && y == 2 && x >= 1 && x <= 20;
                // The line's label for the whole line, end voxels included;
                // the pair is reached by no interior voxel and becomes pore.
                EXPECT_EQ(vg.get(x, y, z), onLine ? lineLabel % 15 + 1 : 0) << x << "," << y << "," << z;
                EXPECT_EQ(at(x, y, z), onLine ? first : (std::array<float, 3>{0, 0, 0})) << x << "," << y;
            }
}

TEST(SkeletonGraphTest, FibreLabelsCycleThroughFifteenMaterials)
{
    TS::instance();
    QFile::remove("fiber_directions.vap");
    // Sixteen separate lines of 8 voxels: labels 1 to 16.
    VG vg = grid(10, 33, 3, [](int x, int y, int z) { return z == 1 && y % 2 == 1 && x >= 1 && x <= 8 ? 1 : 0; });
    SkeletonGraph graph(vg);
    graph.build();
    // The rows y = 1, 3, ..., 31 are two apart, so no line has a 26-neighbour in another and they
    // stay sixteen edges.
    ASSERT_EQ(graph.edges().size(), 16u);
    vg.gatherStatistics();
    // Labels 1 to 14 give 2 to 15, 15 gives 1 and 16 gives 2 again.
    EXPECT_EQ(vg.voxelCount(2), 16u);
    // 15 % 15 + 1 = 1: the formula stays within 1 to 15, so an edge is not painted as pore.
    EXPECT_EQ(vg.voxelCount(1), 8u);
    for (int m = 3; m <= 15; ++m)
        EXPECT_EQ(vg.voxelCount(m), 8u) << m;
    for (const auto& d : readDirections(vg))
        EXPECT_TRUE(d[1] == 0.0f && d[2] == 0.0f);
}

// A thick cross: every voxel of an arm whose own edge is strictly nearer
// (in 26-neighbour steps, which inside one box equal the Chebyshev distance
// and elsewhere bound it from below) than every other edge takes that edge.
TEST(SkeletonGraphTest, FibreFloodGivesEachVoxelItsNearestEdge)
{
    TS::instance();
    QFile::remove("fiber_directions.vap");
    const auto inX = [](int x, int y, int z) { return x >= 1 && x <= 29 && y >= 14 && y <= 16 && z >= 1 && z <= 3; };
    const auto inY = [](int x, int y, int z) { return y >= 1 && y <= 29 && x >= 14 && x <= 16 && z >= 1 && z <= 3; };
    VG vg = grid(31, 31, 5, [&](int x, int y, int z) { return inX(x, y, z) || inY(x, y, z) ? 1 : 0; });
    // build() recolours vg, so this copy is what still tells which voxels were object.
    const VG original = vg;
    SkeletonGraph graph(vg);
    graph.build();
    // Filled in iteration order, so index i belongs to label i + 1.
    std::vector<const SkeletonGraph::Edge*> edges;
    for (const auto& e : graph.edges())
        edges.push_back(e.second.get());
    ASSERT_GE(edges.size(), 2u);

    int checked = 0;
    std::vector<int> seen;
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                if (original.get(x, y, z) == 0)
                    continue;
                // Per edge: the Chebyshev distance to its nearest interior
                // voxel, and whether that voxel shares a box with (x, y, z).
                int best = -1, bestDistance = 1 << 30, second = 1 << 30;
                bool sameBox = false;
                for (std::size_t i = 0; i < edges.size(); ++i) {
                    int d = 1 << 30;
                    bool box = false;
                    for (const auto& p : edges[i]->interior) {
                        const int c = std::max({std::abs(p[0] - x), std::abs(p[1] - y), std::abs(p[2] - z)});
                        const bool shared = (inX(x, y, z) && inX(p[0], p[1], p[2])) ||
                                            (inY(x, y, z) && inY(p[0], p[1], p[2]));
                        // On a tie within one edge the voxel in the shared box wins, since its
                        // distance is the exact number of steps. An edge without interior stays at
                        // 1 << 30 and cannot become best.
                        if (c < d || (c == d && shared)) {
                            d = c;
                            box = shared;
                        }
                    }
                    // Keeps the two smallest distances over the edges. A second edge as near as
                    // the best one ends up in second, which marks the voxel as undecided.
                    if (d < bestDistance) {
                        second = bestDistance;
                        bestDistance = d;
                        best = int(i);
                        sameBox = box;
                    } else if (d < second) {
                        second = d;
                    }
                }
                // Distances 3 and 4 decide the voxel, 3 and 3 do not. Outside a shared box the
                // best distance is only a lower bound, so it proves nothing either.
                if (best < 0 || !sameBox || bestDistance >= second)
                    continue;
                ++checked;
                EXPECT_EQ(vg.get(x, y, z), (best + 1) % 15 + 1) << x << "," << y << "," << z;
                if (std::find(seen.begin(), seen.end(), best) == seen.end())
                    seen.push_back(best);
            }
    // Keeps the test from passing because nearly every voxel was skipped, or because one edge took
    // them all.
    EXPECT_GT(checked, 100);
    EXPECT_GE(seen.size(), 2u);
}

TEST(SkeletonGraphTest, FibreDirectionsOfAStructureWithoutEdgesAreZero)
{
    TS::instance();
    QFile::remove("fiber_directions.vap");
    VG vg = grid(4, 4, 4, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 1 : 0; });
    SkeletonGraph graph(vg);
    graph.build();
    vg.gatherStatistics();
    // The lone voxel is a node without an edge, so no label reaches it and it becomes pore like
    // the rest: 4 * 4 * 4 = 64.
    EXPECT_EQ(vg.voxelCount(0), 64u);
    for (const auto& d : readDirections(vg))
        EXPECT_EQ(d, (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace tessaro
