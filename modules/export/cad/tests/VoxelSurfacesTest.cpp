#include "modules/export/cad/VoxelSurfaces.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "modules/export/cad/FacetMesh.h"
#include "modules/export/cad/VoxelLabels.h"
#include "structure/grid/VG32.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace tessaro {
namespace {

using V = Vec3<double>;
using Key = std::tuple<double, double, double>;

Key key(const V& p)
{
    // Round to 1e-9 of a voxel so that equal float-derived points meet.
    const auto r = [](double v) { return std::round(v * 1e9) / 1e9; };
    return {r(p.x), r(p.y), r(p.z)};
}

// Every directed edge of a closed, consistently wound surface appears once
// and its reverse once; returns how many directed edges break that.
int openEdges(const FacetList& facets)
{
    std::map<std::pair<Key, Key>, int> directed;
    for (const Facet& f : facets)
        for (int i = 0; i < 3; ++i)
            ++directed[{key(f.corners[i]), key(f.corners[(i + 1) % 3])}];
    int bad = 0;
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1)
            ++bad;
    }
    return bad;
}

// Divergence theorem: positive for outward normals of a closed surface.
double enclosedVolume(const FacetList& facets)
{
    double v = 0.0;
    for (const Facet& f : facets) {
        const V& a = f.corners[0];
        const V& b = f.corners[1];
        const V& c = f.corners[2];
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

VG32 grid(int nx, int ny, int nz, const std::function<unsigned(int, int, int)>& label)
{
    VG32 g(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g.set(x, y, z, label(x, y, z));
    return g;
}

// A ball of radius r voxels (material 1) in a block of material 2 with one
// layer of pore around it.
VG32 ballInBlock(int n, double r)
{
    const double c = 0.5 * n;
    return grid(n, n, n, [=](int x, int y, int z) {
        if (x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1)
            return 0u;
        const double dx = x + 0.5 - c, dy = y + 0.5 - c, dz = z + 0.5 - c;
        return dx * dx + dy * dy + dz * dz <= r * r ? 1u : 2u;
    });
}

long count(const VG32& g, unsigned m)
{
    return static_cast<long>(std::count(g.data(), g.data() + std::int64_t(g.nx()) * g.ny() * g.nz(), m));
}

using Triangulation = std::function<bool(const VG32&, unsigned, const VoxelSurfaceOptions&, FacetList&)>;

const Triangulation kSquare = [](const VG32& g, unsigned m, const VoxelSurfaceOptions& o, FacetList& f) {
    return triangulateSquare(g, m, o, f);
};
const Triangulation kRound = [](const VG32& g, unsigned m, const VoxelSurfaceOptions& o, FacetList& f) {
    return triangulateRound(g, m, o, f);
};
const Triangulation kSmooth = [](const VG32& g, unsigned m, const VoxelSurfaceOptions& o, FacetList& f) {
    return triangulateSmooth(&g, m, o, f);
};
const Triangulation kMulti = [](const VG32& g, unsigned m, const VoxelSurfaceOptions& o, FacetList& f) {
    return triangulateMultiMaterial(g, static_cast<int>(m), o, f);
};

TEST(VoxelLabelsTest, GuardedAccessAndBlocks)
{
    const VG32 g = grid(3, 2, 2, [](int x, int, int) { return x == 2 ? 5u : 1u; });
    EXPECT_EQ(labelAt(g, 3, -1, 0), -2);  // the upper x bound is tested first
    EXPECT_EQ(labelAt(g, 0, 2, -1), -3);
    EXPECT_EQ(labelAt(g, 0, 0, 2), -4);
    EXPECT_EQ(labelAt(g, -1, -1, -1), -5);
    EXPECT_EQ(labelAt(g, 0, -1, -1), -6);
    EXPECT_EQ(labelAt(g, 0, 0, -1), -7);
    EXPECT_EQ(labelAt(g, 2, 1, 1), 5);
    EXPECT_EQ(clampIndex(5, 3), 2);
    EXPECT_EQ(clampIndex(-1, 3), 0);
    EXPECT_EQ(clampIndex(1, 3), 1);
    // (2 nx - 2, 0, 0) is the last voxel of the first row only; 2 nx - 1 is beyond.
    EXPECT_TRUE(isUniformBlock(g, 5, 4, 0, 0));
    EXPECT_FALSE(isUniformBlock(g, 5, 5, 0, 0));
    EXPECT_FALSE(isUniformBlock(g, 5, 3, 0, 0));  // between voxels 1 and 2
    EXPECT_TRUE(isUniformBlock(g, 1, 1, 1, 1));
    EXPECT_FALSE(isUniformBlock(g, 1, static_cast<unsigned>(-1), 0, 0));
}

TEST(VoxelSurfacesTest, SingleVoxel)
{
    const VG32 g = grid(1, 1, 1, [](int, int, int) { return 1u; });
    VoxelSurfaceOptions o;
    o.voxelLength = 2.0;
    FacetList square;
    ASSERT_TRUE(triangulateSquare(g, 1, o, square));
    ASSERT_EQ(square.size(), 12u);
    // Face order -x, +x, -y, +y, -z, +z, two facets each, all outward.
    const V outward[6] = {V(-1, 0, 0), V(1, 0, 0), V(0, -1, 0), V(0, 1, 0), V(0, 0, -1), V(0, 0, 1)};
    for (std::size_t i = 0; i < 12; ++i) {
        const V n = square[i].computeNormal();
        EXPECT_NEAR(n.x, outward[i / 2].x, 1e-12) << i;
        EXPECT_NEAR(n.y, outward[i / 2].y, 1e-12) << i;
        EXPECT_NEAR(n.z, outward[i / 2].z, 1e-12) << i;
    }
    EXPECT_NEAR(enclosedVolume(square), 8.0, 1e-12);
    // The corners of each facet, in order: X, Y, Z each 0 or 2 (h = 2).
    const char* corners[12] = {"000 001 010", "011 010 001", "100 110 101", "111 101 110",
                               "000 100 001", "101 001 100", "010 011 110", "111 110 011",
                               "000 010 100", "110 100 010", "001 101 011", "111 011 101"};
    for (std::size_t i = 0; i < 12; ++i) {
        ASSERT_EQ(square[i].corners.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            const char* c = corners[i] + 4 * k;
            EXPECT_EQ(square[i].corners[k], V(2.0 * (c[0] - '0'), 2.0 * (c[1] - '0'), 2.0 * (c[2] - '0')))
                << "facet " << i << " corner " << k;
        }
    }

    // The octahedron through the centres of the six faces.
    FacetList round;
    ASSERT_TRUE(triangulateRound(g, 1, o, round));
    ASSERT_EQ(round.size(), 8u);
    std::set<Key> vertices;
    for (const Facet& f : round)
        for (const V& p : f.corners)
            vertices.insert(key(p));
    const std::set<Key> faceCentres = {key(V(0, 1, 1)), key(V(2, 1, 1)), key(V(1, 0, 1)),
                                       key(V(1, 2, 1)), key(V(1, 1, 0)), key(V(1, 1, 2))};
    EXPECT_EQ(vertices, faceCentres);
    EXPECT_EQ(openEdges(round), 0);
    EXPECT_NEAR(enclosedVolume(round), 8.0 / 6.0, 1e-6);  // (4/3) a^3 with a = h/2
}

TEST(VoxelSurfacesTest, SharedFacesAndEdges)
{
    VoxelSurfaceOptions o;
    FacetList pair;
    ASSERT_TRUE(triangulateSquare(grid(2, 1, 1, [](int, int, int) { return 1u; }), 1, o, pair));
    EXPECT_EQ(pair.size(), 20u);

    // Two voxels that touch only along an edge parallel to z.
    const VG32 diagonal = grid(2, 2, 1, [](int x, int y, int) { return x == y ? 1u : 0u; });
    o.avoidRepeatingEdges = true;
    o.shrinkOffset = 0.45;
    FacetList apart;
    ASSERT_TRUE(triangulateSquare(diagonal, 1, o, apart));
    EXPECT_EQ(apart.size(), 24u);
    EXPECT_EQ(openEdges(apart), 0);
    EXPECT_NEAR(enclosedVolume(apart), 2 * 0.9 * 0.9 * 0.9, 1e-12);
    double gap = 1e9;
    for (const Facet& a : apart)
        for (const Facet& b : apart)
            for (const V& p : a.corners)
                for (const V& q : b.corners)
                    if (p.x < 1.0 && q.x > 1.0)
                        gap = std::min(gap, q.x - p.x);
    EXPECT_NEAR(gap, 0.1, 1e-12);

    // With 0.5 the boxes touch: their shared edge carries four facets.
    o.shrinkOffset = 0.5;
    FacetList touching;
    ASSERT_TRUE(triangulateSquare(diagonal, 1, o, touching));
    EXPECT_NEAR(enclosedVolume(touching), 2.0, 1e-12);
    int onEdge = 0;
    for (const Facet& f : touching) {
        int at = 0;
        for (const V& p : f.corners)
            at += std::fabs(p.x - 1.0) < 1e-12 && std::fabs(p.y - 1.0) < 1e-12;
        onEdge += at == 2;
    }
    EXPECT_EQ(onEdge, 4);
}

// The voxels of material m and their face neighbours.
long dilatedCount(const VG32& g, unsigned m)
{
    long n = 0;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x) {
                bool near = g.get(x, y, z) == m;
                const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
                for (const auto& o : d)
                    near = near || (g.contains(x + o[0], y + o[1], z + o[2]) && g.get(x + o[0], y + o[1], z + o[2]) == m);
                n += near;
            }
    return n;
}

// Closed, outward surfaces on a block touching the grid sides and on a ball:
// the square surface encloses the voxel count exactly, the marching-cube
// surfaces come close, the smooth one lies between the material and its
// face-neighbour dilation.
TEST(VoxelSurfacesTest, SurfacesAreClosedOutwardAndEncloseTheMaterial)
{
    const double h = 1e-6;
    VoxelSurfaceOptions o;
    o.voxelLength = h;
    o.kernel = 1;
    const VG32 block = grid(6, 5, 4, [](int x, int, int) { return x < 3 ? 1u : 2u; });
    const VG32 ball = ballInBlock(16, 6.0);
    struct Case
    {
        const char* name;
        const Triangulation* run;
        const VG32* grid;
        unsigned material;
        double tolerance;  // relative to the voxel volume; negative: up to the dilation
    } cases[] = {
        {"square block", &kSquare, &block, 1, 1e-9}, {"square ball", &kSquare, &ball, 1, 1e-9},
        {"multi block", &kMulti, &block, 1, 1e-6},   {"multi ball", &kMulti, &ball, 1, 0.015},
        {"multi shell", &kMulti, &ball, 2, 0.015},   {"round ball", &kRound, &ball, 1, 0.04},
        {"smooth ball", &kSmooth, &ball, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacetList facets;
        ASSERT_TRUE((*c.run)(*c.grid, c.material, o, facets));
        ASSERT_FALSE(facets.empty());
        EXPECT_EQ(openEdges(facets), 0);
        const double voxel = h * h * h;
        const double voxels = double(count(*c.grid, c.material)) * voxel;
        const double volume = enclosedVolume(facets);
        if (c.tolerance < 0) {
            EXPECT_GT(volume, voxels);
            EXPECT_LT(volume, double(dilatedCount(*c.grid, c.material)) * voxel);
        } else {
            EXPECT_NEAR(volume, voxels, c.tolerance * voxels);
        }
    }
}

// In the multi-material surfaces the interface of two materials is one set of
// triangles, wound oppositely, and the round surface puts every vertex
// halfway between voxel centres.
TEST(VoxelSurfacesTest, MultiMaterialNeighboursShareTheirInterface)
{
    const VG32 ball = ballInBlock(12, 4.0);
    VoxelSurfaceOptions o;
    FacetList inner, outer;
    ASSERT_TRUE(triangulateMultiMaterial(ball, 1, o, inner));
    ASSERT_TRUE(triangulateMultiMaterial(ball, 2, o, outer));
    const auto sorted = [](const Facet& f, bool reverse) {
        std::array<Key, 3> k = {key(f.corners[0]), key(f.corners[1]), key(f.corners[2])};
        if (reverse)
            std::swap(k[1], k[2]);
        std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
        return k;
    };
    std::set<std::array<Key, 3>> outerFacets;
    for (const Facet& f : outer)
        outerFacets.insert(sorted(f, true));
    for (const Facet& f : inner)
        EXPECT_EQ(outerFacets.count(sorted(f, false)), 1u);

    FacetList round;
    ASSERT_TRUE(triangulateRound(ball, 1, o, round));
    for (const Facet& f : round)
        for (const V& p : f.corners) {
            // Exactly one coordinate is a voxel face (integer), the others centres.
            const int onFace = (std::fabs(p.x - std::round(p.x)) < 1e-6) + (std::fabs(p.y - std::round(p.y)) < 1e-6) +
                               (std::fabs(p.z - std::round(p.z)) < 1e-6);
            EXPECT_EQ(onFace, 1);
        }
}

// Random labels, material 1 about half the voxels: the round surface is
// closed and outward on every grid, and the facets do not depend on the
// number of threads, also appended to a list that holds facets already
// (they stay as they were, and every new facet has its corners and no
// normal).
TEST(VoxelSurfacesTest, RoundSurfaceOfRandomLabelsIsClosedForAnyThreadCount)
{
    struct Case
    {
        unsigned seed;
        int nx, ny, nz;
    } cases[] = {{1, 2, 2, 2}, {2, 3, 3, 3}, {3, 3, 3, 3}, {4, 4, 3, 5}, {5, 5, 5, 5}, {6, 6, 6, 6}, {7, 9, 2, 4}};
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
        std::mt19937 rng(c.seed);
        const VG32 g = grid(c.nx, c.ny, c.nz, [&](int, int, int) { return rng() % 4 < 2 ? 1u : rng() % 3; });
        FacetList one, several, appended;
        const Facet held{{V(1, 2, 3), V(4, 5, 6), V(7, 8, 9), V(0, 1, 0)}, V(0, 0, 1)};
        appended.assign(c.seed, held);
        omp_set_num_threads(1);
        ASSERT_TRUE(triangulateRound(g, 1, VoxelSurfaceOptions(), one));
        omp_set_num_threads(3);
        ASSERT_TRUE(triangulateRound(g, 1, VoxelSurfaceOptions(), several));
        omp_set_num_threads(8);
        ASSERT_TRUE(triangulateRound(g, 1, VoxelSurfaceOptions(), appended));
        omp_set_num_threads(threads);
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(openEdges(one), 0);
        EXPECT_GT(enclosedVolume(one), 0.0);
        ASSERT_EQ(one.size(), several.size());
        ASSERT_EQ(appended.size(), c.seed + one.size());
        for (std::size_t i = 0; i < c.seed; ++i) {
            ASSERT_EQ(appended[i].corners, held.corners) << i;
            ASSERT_EQ(appended[i].normal, held.normal) << i;
        }
        for (std::size_t i = 0; i < one.size(); ++i) {
            ASSERT_EQ(one[i].corners.size(), 3u) << i;
            ASSERT_EQ(one[i].corners, several[i].corners) << i;
            ASSERT_EQ(one[i].corners, appended[c.seed + i].corners) << i;
            ASSERT_EQ(appended[c.seed + i].normal, V()) << i;
        }
    }
}

TEST(VoxelSurfacesTest, CancelStopsEveryTriangulation)
{
    const VG32 g = grid(3, 3, 3, [](int, int, int) { return 1u; });
    ProgressData& progress = ProgressData::instance();
    for (const Triangulation* run : {&kSquare, &kRound, &kSmooth, &kMulti}) {
        progress.push(QStringLiteral("outer"), 1);
        progress.requestCancel();
        FacetList facets;
        EXPECT_FALSE((*run)(g, 1, VoxelSurfaceOptions(), facets));
        EXPECT_EQ(progress.levelCount(), 1);
        progress.pop();
    }
    FacetList none;
    EXPECT_TRUE(triangulateSquare(g, 7, VoxelSurfaceOptions(), none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(triangulateSmooth(nullptr, 1, VoxelSurfaceOptions(), none));
}

TEST(VoxelSurfacesTest, FacetsBecomeOneMeshAndTheListIsEmptied)
{
    const VG32 g = grid(2, 2, 2, [](int, int, int) { return 1u; });
    FacetList facets;
    ASSERT_TRUE(triangulateSquare(g, 1, VoxelSurfaceOptions(), facets));
    const FacetList source = facets;
    const auto mesh = fromFacets(FacetList(facets));
    EXPECT_EQ(mesh->faceCount(), 48u);
    EXPECT_EQ(mesh->pointCount(), 26u);  // corners merged: 3^3 minus the centre
    EXPECT_EQ(facets.size(), source.size());
    FacetList taken = source;
    fromFacets(std::move(taken));
    EXPECT_TRUE(taken.empty());
}

TEST(CadRecordsTest, ExportModeNamesAreExact)
{
    EXPECT_TRUE(matchesExportModeName(1, QStringLiteral("CutToDomain")));
    for (const char* text : {"cuttodomain", "Cut To Domain", " CutToDomain", "CutToDomain "})
        EXPECT_FALSE(matchesExportModeName(1, QLatin1String(text))) << text;
    EXPECT_FALSE(matchesExportModeName(3, QStringLiteral("Unprocessed")));
    EXPECT_EQ(exportModeName(2), QStringLiteral("PartitionOfUnity"));
    {
        // An unknown value is logged and written as the first mode.
        struct Capture : ILogCall
        {
            std::string text;
            void call(const char* t) override { text += t; }
        } capture;
        const int id = addLogCallback(&capture);
        setLogCallbacksEnabled(true);
        const QString name = exportModeName(3);
        setLogCallbacksEnabled(false);
        removeLogCallback(id);
        EXPECT_EQ(name, QStringLiteral("Unprocessed"));
        EXPECT_NE(capture.text.find("Error: unknown export mode"), std::string::npos) << capture.text;
    }
    FacetGroups groups;
    groups.groups.resize(2);
    EXPECT_EQ(groups.labelOf(1), 0xFFFF);
    Facet f;
    f.corners = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    const V n = f.computeNormal();
    EXPECT_EQ(n, V(0, 0, 0));
}

}  // namespace
}  // namespace tessaro
