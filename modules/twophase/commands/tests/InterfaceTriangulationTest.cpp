#include "modules/twophase/commands/InterfaceTriangulation.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tessaro {
namespace {

using namespace interface;

const double h = 1e-6;

void setVoxelLength()
{
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), h);
}

// Distance to the wall of a spherical pore of radius R around the grid centre.
VGT<float> poreDistance(int n, double radius)
{
    VGT<float> field(n, n, n);
    const double c = (n - 1) / 2.0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                field.set(x, y, z, float(radius - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c))));
    return field;
}

// The expert switch off: the plain marching-cubes surface. The collapse of
// short edges follows the vertex order and may leave an edge with more than
// two triangles.
void keepSkinnyTriangles(CapillaryPressureCmd& cmd)
{
    SettingsMap expert;
    expert.put("RemoveSkinnyTriangles", false);
    cmd.readExpertSettings(expert);
}

VGT<unsigned char> phases(int n, unsigned char code)
{
    VGT<unsigned char> grid(n, n, n);
    grid.fill(code);
    return grid;
}

// A closed iso-sphere of radius rho = R - r: its vertices lie on the sphere,
// area and enclosed volume match the sphere's, every edge has two triangles
// and the normals face the centre (the larger distance).
TEST(InterfaceTriangulationTest, SphereInAPoreIsClosedAndFacesTheCentre)
{
    setVoxelLength();
    const int n = 24;
    const double pore = 11.0;
    const double r = 3.0;
    const double rho = pore - r - 1e-4;
    const VGT<float> field = poreDistance(n, pore);
    const VGT<unsigned char> fluid = phases(n, 1);
    CapillaryPressureCmd cmd;
    keepSkinnyTriangles(cmd);
    TriangleSoup soup;
    triangulateInterface(cmd, "Drainage_r3.stl", field, fluid, r + 1e-4, soup, 1);
    ASSERT_GT(soup.triangleCount(), 100);

    const double c = (n - 1) / 2.0 * h;
    double area = 0.0;
    double volume = 0.0;
    std::map<std::pair<std::int64_t, std::int64_t>, int> edgeUse;
    for (std::int64_t t = 0; t < soup.triangleCount(); ++t) {
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            const std::int64_t i = soup.triangles[std::size_t(3 * t + k)];
            for (int a = 0; a < 3; ++a)
                p[k][a] = soup.vertices[std::size_t(3 * i + a)] - c;
            const std::int64_t j = soup.triangles[std::size_t(3 * t + (k + 1) % 3)];
            ++edgeUse[{std::min(i, j), std::max(i, j)}];
        }
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        area += 0.5 * std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        volume += (p[0][0] * cross[0] + p[0][1] * cross[1] + p[0][2] * cross[2]) / 6.0;
        // The stored normal is the unit normal of the corners.
        const float* normal = &soup.normals[std::size_t(3 * t)];
        const double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(normal[a], cross[a] / length, 1e-3);
    }
    for (std::int64_t i = 0; i < soup.pointCount(); ++i) {
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a)
            d2 += std::pow(soup.vertices[std::size_t(3 * i + a)] - c, 2);
        // Unused corners of skipped triangles never occur here: all fluid.
        EXPECT_NEAR(std::sqrt(d2) / h, rho, 0.05) << i;
    }
    const double sphereArea = 4 * M_PI * rho * rho * h * h;
    const double sphereVolume = 4.0 / 3.0 * M_PI * rho * rho * rho * h * h * h;
    EXPECT_NEAR(area, sphereArea, 0.02 * sphereArea);
    // Facing the centre: the enclosed volume comes out negative.
    EXPECT_NEAR(-volume, sphereVolume, 0.02 * sphereVolume);
    for (const auto& [edge, uses] : edgeUse)
        EXPECT_EQ(uses, 2) << edge.first << "-" << edge.second;
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(soup.minimum[std::size_t(a)], c - rho * h, 0.05 * h);
        EXPECT_NEAR(soup.maximum[std::size_t(a)], c + rho * h, 0.05 * h);
    }
    EXPECT_TRUE(soup.labels.empty());

    // With the collapse of short edges the surface keeps its size.
    CapillaryPressureCmd cleaning;
    TriangleSoup cleaned;
    triangulateInterface(cleaning, "Drainage_r3.stl", field, fluid, r + 1e-4, cleaned, 1);
    EXPECT_LT(cleaned.triangleCount(), soup.triangleCount());
    double cleanedArea = 0.0;
    for (std::int64_t t = 0; t < cleaned.triangleCount(); ++t) {
        const float* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &cleaned.vertices[std::size_t(3 * cleaned.triangles[std::size_t(3 * t + k)])];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        cleanedArea += 0.5 * std::sqrt(std::pow(u[1] * w[2] - u[2] * w[1], 2) + std::pow(u[2] * w[0] - u[0] * w[2], 2)
                                       + std::pow(u[0] * w[1] - u[1] * w[0], 2));
    }
    EXPECT_NEAR(cleanedArea, sphereArea, 0.03 * sphereArea);
}

// The slabs of several threads merge into the mesh of one thread.
TEST(InterfaceTriangulationTest, ThreadsMergeIntoTheSameSurface)
{
    setVoxelLength();
    const int n = 20;
    const VGT<float> field = poreDistance(n, 9.0);
    const VGT<unsigned char> fluid = phases(n, 2);
    CapillaryPressureCmd cmd;
    keepSkinnyTriangles(cmd);
    const auto corners = [](const TriangleSoup& soup) {
        std::vector<std::array<float, 9>> list;
        for (std::int64_t t = 0; t < soup.triangleCount(); ++t) {
            std::array<std::array<float, 3>, 3> p;
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    p[std::size_t(k)][std::size_t(a)] =
                        soup.vertices[std::size_t(3 * soup.triangles[std::size_t(3 * t + k)] + a)];
            // Rotate so the smallest corner comes first; the winding stays.
            const std::size_t s = std::size_t(std::min_element(p.begin(), p.end()) - p.begin());
            std::array<float, 9> row;
            for (std::size_t k = 0; k < 3; ++k)
                std::copy(p[(s + k) % 3].begin(), p[(s + k) % 3].end(), row.begin() + std::ptrdiff_t(3 * k));
            list.push_back(row);
        }
        std::sort(list.begin(), list.end());
        return list;
    };
    TriangleSoup one;
    triangulateInterface(cmd, "one", field, fluid, 4.0001, one, 1);
    TriangleSoup four;
    triangulateInterface(cmd, "four", field, fluid, 4.0001, four, 4);
    EXPECT_EQ(four.pointCount(), one.pointCount());
    EXPECT_EQ(corners(four), corners(one));
}

// Solid spheres of radius 6 in a 36^3 box, exact distance to the nearest
// sphere (capped at 8), non-wetting below mid-height and wetting above: the
// interface meets walls, other spheres and the phase boundary, so short edges
// occur and the collapse has work to do.
struct Packing
{
    VGT<float> distance;
    VGT<unsigned char> phases;
};

Packing smallPacking()
{
    const int n = 36;
    const double radius = 6.0;
    const int centres[][3] = {{6, 8, 5},   {20, 4, 9},  {30, 18, 3}, {12, 24, 12}, {27, 30, 16},
                              {4, 14, 20}, {18, 15, 22}, {32, 6, 25}, {9, 31, 29},  {24, 22, 32}};
    Packing p{VGT<float>(n, n, n), VGT<unsigned char>(n, n, n)};
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double d = 8.0;
                for (const auto& c : centres)
                    d = std::min(d, std::max(0.0, std::hypot(x - c[0], y - c[1], z - c[2]) - radius));
                p.distance.set(x, y, z, float(d));
                p.phases.set(x, y, z, d > 0.0 ? (z < n / 2 ? 1 : 2) : 0);
            }
    return p;
}

// The static schedule gives each thread whole z layers in order; the merge
// must reproduce the one-thread numbering exactly, so that the collapse of
// short edges, which follows the numbering, gives the same mesh.
TEST(InterfaceTriangulationTest, MergedMeshIsIdenticalOnAnyThreadCount)
{
    setVoxelLength();
    const Packing packing = smallPacking();
    for (const bool remove : {true, false}) {
        CapillaryPressureCmd cmd;
        SettingsMap expert;
        expert.put("RemoveSkinnyTriangles", remove);
        cmd.readExpertSettings(expert);
        TriangleSoup one;
        triangulateInterface(cmd, "one", packing.distance, packing.phases, 2.0001, one, 1);
        ASSERT_GT(one.triangleCount(), 1000) << remove;
        // 40 threads on 37 layers: slabs of one layer and empty ones.
        for (const int threads : {3, 8, 40}) {
            TriangleSoup many;
            triangulateInterface(cmd, "many", packing.distance, packing.phases, 2.0001, many, threads);
            EXPECT_EQ(many.vertices, one.vertices) << remove << " " << threads;
            EXPECT_EQ(many.triangles, one.triangles) << remove << " " << threads;
            EXPECT_EQ(many.normals, one.normals) << remove << " " << threads;
        }
    }
    // The fixture does exercise the collapse.
    CapillaryPressureCmd plain;
    keepSkinnyTriangles(plain);
    CapillaryPressureCmd cleaning;
    TriangleSoup kept, cleaned;
    triangulateInterface(plain, "kept", packing.distance, packing.phases, 2.0001, kept, 3);
    triangulateInterface(cleaning, "cleaned", packing.distance, packing.phases, 2.0001, cleaned, 3);
    EXPECT_LT(cleaned.triangleCount(), kept.triangleCount());
}

// Source vertices enter the target in their own order: shared keys map to the
// target's vertex and are counted, the rest get the next indices.
TEST(InterfaceTriangulationTest, MergeKeepsTheSourceVertexOrder)
{
    const auto key = [](int i) { return EdgeKey{{i, 0, 0}, {i + 1, 0, 0}}; };
    ThreadMesh target;
    target.vertices = {0.5f, 0, 0, 1.5f, 0, 0};
    target.edges.insert(key(0), 0);
    target.edges.insert(key(1), 1);
    ThreadMesh source;
    // Entered in reverse; the map walks its slots in hash order, not this one.
    const int keys[] = {7, 1, 5, 3, 0, 9};
    for (int i = 0; i < 6; ++i)
        source.vertices.insert(source.vertices.end(), {float(keys[i]) + 0.5f, 0, 0});
    for (int i = 5; i >= 0; --i)
        source.edges.insert(key(keys[i]), i);
    source.triangles = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(mergeThreadMesh(target, source), 2);
    EXPECT_EQ(target.vertices, (std::vector<float>{0.5f, 0, 0, 1.5f, 0, 0, 7.5f, 0, 0, 5.5f, 0, 0, 3.5f, 0, 0,
                                                   9.5f, 0, 0}));
    EXPECT_EQ(target.triangles, (std::vector<std::uint32_t>{2, 1, 3, 4, 0, 5}));
    EXPECT_EQ(target.edges.find(key(9)), 5);
    EXPECT_EQ(target.edges.size(), 6u);
}

// Slabs of whole layers share vertices only on the plane between them, so
// the slab merge, which looks up only the first layer's keys on that plane
// and passes on only those of the plane after the slab, gives the full
// merge's mesh, and both give the mesh of one slab over every layer.
TEST(InterfaceTriangulationTest, SlabMergeEqualsTheFullMerge)
{
    const Packing packing = smallPacking();
    const int n = packing.distance.nx();
    // Slabs of layers -1..10, 11..23, 24 alone, none, 25..n-1: one of a single
    // layer (its first layer is its last) and an empty one.
    const int bounds[][2] = {{-1, 11}, {11, 24}, {24, 25}, {25, 25}, {25, n}};
    const auto slab = [&](int first, int end, bool kept) {
        ThreadMesh mesh;
        for (int z = first; z < end; ++z) {
            if (kept)
                beginLayer(mesh, z);
            for (int y = -1; y < n; ++y)
                for (int x = -1; x < n; ++x) {
                    double values[8];
                    int codes[8];
                    for (int c = 0; c < 8; ++c) {
                        const int cx = x + (c == 1 || c == 2 || c == 5 || c == 6);
                        const int cy = y + (c == 2 || c == 3 || c == 6 || c == 7);
                        const int cz = z + (c >= 4);
                        const bool in = cx >= 0 && cy >= 0 && cz >= 0 && cx < n && cy < n && cz < n;
                        values[c] = in ? double(packing.distance.get(cx, cy, cz)) : 0.0;
                        codes[c] = in ? int(packing.phases.get(cx, cy, cz)) : 0;
                    }
                    triangulateCell(mesh, x, y, z, values, codes, 2.0001);
                }
        }
        if (kept)
            endSlab(mesh);
        return mesh;
    };
    const ThreadMesh whole = slab(-1, n, false);
    ThreadMesh full = slab(bounds[0][0], bounds[0][1], false);
    ThreadMesh slabs = slab(bounds[0][0], bounds[0][1], true);
    // The layer bookkeeping keeps the map a few planes large.
    EXPECT_LT(slabs.edges.size(), full.edges.size() / 4);
    std::int64_t fullCount = 0, slabCount = 0;
    for (std::size_t s = 1; s < std::size(bounds); ++s) {
        fullCount += mergeThreadMesh(full, slab(bounds[s][0], bounds[s][1], false));
        slabCount += mergeSlab(slabs, slab(bounds[s][0], bounds[s][1], true));
    }
    EXPECT_GT(fullCount, 0);
    EXPECT_EQ(slabCount, fullCount);
    EXPECT_EQ(slabs.vertices, full.vertices);
    EXPECT_EQ(slabs.triangles, full.triangles);
    EXPECT_EQ(full.vertices, whole.vertices);
    EXPECT_EQ(full.triangles, whole.triangles);
    // Layers out of order are refused.
    ThreadMesh skipped;
    beginLayer(skipped, 3);
    EXPECT_THROW(beginLayer(skipped, 5), std::logic_error);
}

// A fresh soup takes the lists over and scales the vertices in place; a soup
// that keeps labels takes them point by point. Both give the same lists and
// the box of the vertices on every axis (a slanted plane in a box of unequal
// sides, so that no two axes share their bounds).
TEST(InterfaceTriangulationTest, BothOutputPathsGiveTheListsAndTheBoxOfTheVertices)
{
    setVoxelLength();
    VGT<float> field(9, 13, 17);
    for (int z = 0; z < 17; ++z)
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 9; ++x)
                field.set(x, y, z, float(0.7 * x + 0.4 * y + 0.25 * z));
    VGT<unsigned char> fluid(9, 13, 17);
    fluid.fill(1);
    CapillaryPressureCmd cmd;
    TriangleSoup fresh;
    triangulateInterface(cmd, "fresh", field, fluid, 5.1001, fresh, 2);
    TriangleSoup labelled;
    labelled.keepsLabels = true;
    triangulateInterface(cmd, "labelled", field, fluid, 5.1001, labelled, 2);
    ASSERT_GT(fresh.triangleCount(), 50);
    // Not a whole number of four-vertex steps: the last ones take the scalar tail.
    EXPECT_NE(fresh.pointCount() % 4, 0);
    EXPECT_EQ(labelled.vertices, fresh.vertices);
    EXPECT_EQ(labelled.triangles, fresh.triangles);
    EXPECT_EQ(labelled.normals, fresh.normals);
    EXPECT_EQ(labelled.labels, std::vector<std::uint16_t>(std::size_t(fresh.triangleCount()), 0));
    for (std::size_t a = 0; a < 3; ++a) {
        float low = std::numeric_limits<float>::max();
        float high = -low;
        for (std::size_t i = a; i < fresh.vertices.size(); i += 3) {
            low = std::min(low, fresh.vertices[i]);
            high = std::max(high, fresh.vertices[i]);
        }
        EXPECT_EQ(fresh.minimum[a], low) << a;
        EXPECT_EQ(fresh.maximum[a], high) << a;
        EXPECT_EQ(labelled.minimum[a], low) << a;
        EXPECT_EQ(labelled.maximum[a], high) << a;
    }
    EXPECT_NE(fresh.maximum[1], fresh.maximum[2]);
}

TEST(InterfaceTriangulationTest, SolidCornersAndFarRadiiGiveNoTriangles)
{
    setVoxelLength();
    const int n = 16;
    const VGT<float> field = poreDistance(n, 7.0);
    CapillaryPressureCmd cmd;
    // Every voxel solid (phase 0): the iso-surface crosses cells, no triangle.
    TriangleSoup solid;
    triangulateInterface(cmd, "solid", field, phases(n, 0), 3.0001, solid, 2);
    EXPECT_EQ(solid.triangleCount(), 0);
    EXPECT_GT(solid.pointCount(), 0);
    // Half the box solid: triangles only where all corners are fluid.
    VGT<unsigned char> half = phases(n, 1);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n / 2; ++x)
                half.set(x, y, z, 0);
    TriangleSoup cut;
    triangulateInterface(cmd, "cut", field, half, 3.0001, cut, 2);
    ASSERT_GT(cut.triangleCount(), 0);
    for (std::int64_t i : cut.triangles)
        EXPECT_GE(cut.vertices[std::size_t(3 * i)], float((n / 2) * h) - 1e-12f);
    // A radius beyond every distance: nothing at all, but both phases and
    // the merge of the second thread's (empty) mesh are still reported.
    TriangleSoup none;
    setNoDebugPrefix(true);
    testing::LogCapture log;
    triangulateInterface(cmd, "none", field, phases(n, 1), 50.0, none, 2);
    setNoDebugPrefix(false);
    EXPECT_EQ(none.pointCount(), 0);
    EXPECT_EQ(none.triangleCount(), 0);
    const QRegularExpression reported("^------------------\nbegin triangulation\ntriangulation phase: \\d+ ms\n"
                                      "merge count = 0\nmerge phase: \\d+ ms\n");
    EXPECT_TRUE(reported.match(log.qtext()).hasMatch()) << log.text();
}

// A face whose corners alternate above and below the iso-value is shared by
// two cells with different counts of corners above; both must cut it alike,
// or the surface cracks there. A noisy field has many such faces.
TEST(InterfaceTriangulationTest, AmbiguousFacesLeaveNoCracks)
{
    setVoxelLength();
    const int n = 10;
    VGT<float> field(n, n, n);
    std::uint32_t state = 12345;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                state = state * 1664525u + 1013904223u;
                field.set(x, y, z, float(state >> 8) / float(1u << 24));
            }
    CapillaryPressureCmd cmd;
    keepSkinnyTriangles(cmd);
    TriangleSoup soup;
    triangulateInterface(cmd, "noise", field, phases(n, 1), 0.5, soup, 1);
    ASSERT_GT(soup.triangleCount(), 1000);

    std::map<std::pair<std::int64_t, std::int64_t>, int> edgeUse;
    for (std::int64_t t = 0; t < soup.triangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const std::int64_t i = soup.triangles[std::size_t(3 * t + k)];
            const std::int64_t j = soup.triangles[std::size_t(3 * t + (k + 1) % 3)];
            ++edgeUse[{std::min(i, j), std::max(i, j)}];
        }
    // Only the outer faces of the grid bound the surface.
    const auto onOuterFace = [&](std::int64_t i, std::int64_t j, int axis) {
        for (const double side : {0.0, (n - 1) * h})
            if (std::abs(soup.vertices[std::size_t(3 * i + axis)] - side) < 1e-3 * h
                && std::abs(soup.vertices[std::size_t(3 * j + axis)] - side) < 1e-3 * h)
                return true;
        return false;
    };
    int cracks = 0;
    for (const auto& [edge, uses] : edgeUse) {
        EXPECT_LE(uses, 2);
        if (uses == 1 && !onOuterFace(edge.first, edge.second, 0) && !onOuterFace(edge.first, edge.second, 1)
            && !onOuterFace(edge.first, edge.second, 2))
            ++cracks;
    }
    EXPECT_EQ(cracks, 0);
}

TEST(InterfaceTriangulationTest, VertexInterpolationSnapsNearCorners)
{
    const std::array<float, 3> p{0, 0, 0};
    const std::array<float, 3> q{1, 0, 0};
    const struct
    {
        double iso, a, b, x;
    } cases[] = {
        {0.5, 0.0, 1.0, 0.5}, {0.25, 0.0, 1.0, 0.25}, {2.000001, 2.0, 3.0, 0.0},
        {2.999995, 2.0, 3.0, 1.0}, {1.0, 1.000001 + 1e-5, 1.000001 + 1.5e-5, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(interpolateVertex(c.iso, p, q, c.a, c.b)[0], c.x, 1e-6) << c.iso;
}

TEST(InterfaceTriangulationTest, CornersAtTheIsoValueCountAsBelowIt)
{
    // Only corner 0 lies above 0.5; the other seven equal it exactly. The
    // three edges at corner 0 are cut, each vertex snaps onto its far corner.
    const double values[8] = {1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    const int phases[8] = {1, 1, 2, 2, 1, 1, 2, 2};
    ThreadMesh mesh;
    triangulateCell(mesh, 0, 0, 0, values, phases, 0.5);
    EXPECT_EQ(mesh.vertices, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(mesh.triangles.size(), 3u);
}

TEST(InterfaceTriangulationTest, EdgeKeysAreUnorderedAndTheMapGrows)
{
    const EdgeKey ab{{1, 2, 3}, {1, 2, 4}};
    const EdgeKey ba{{1, 2, 4}, {1, 2, 3}};
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.hash(), ba.hash());
    EdgeMap map;
    EXPECT_EQ(map.capacity(), 32u);
    for (int i = 0; i < 100; ++i)
        map.insert(EdgeKey{{i, 0, 0}, {i + 1, 0, 0}}, i);
    EXPECT_EQ(map.size(), 100u);
    EXPECT_GE(map.capacity(), 256u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(map.find(EdgeKey{{i + 1, 0, 0}, {i, 0, 0}}), i);
    EXPECT_EQ(map.find(EdgeKey{{0, 1, 0}, {0, 2, 0}}), -1);
    // A present key keeps its index; an absent one is entered.
    EXPECT_EQ(map.insertIfAbsent(EdgeKey{{8, 0, 0}, {7, 0, 0}}, 500), 7);
    EXPECT_EQ(map.insertIfAbsent(EdgeKey{{0, 1, 0}, {0, 2, 0}}, 500), -1);
    EXPECT_EQ(map.find(EdgeKey{{0, 2, 0}, {0, 1, 0}}), 500);
    EXPECT_EQ(map.size(), 101u);
    // Reserving keeps every entry and leaves room without further growth.
    map.reserve(1000);
    const std::size_t reserved = map.capacity();
    EXPECT_GT(reserved, 2000u);
    for (int i = 100; i < 1000; ++i)
        map.insert(EdgeKey{{i, 0, 0}, {i + 1, 0, 0}}, i);
    EXPECT_EQ(map.capacity(), reserved);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(map.find(EdgeKey{{i, 0, 0}, {i + 1, 0, 0}}), i) << i;
}

TEST(InterfaceTriangulationTest, ShortEdgesCollapseTheirTriangles)
{
    ThreadMesh mesh;
    // Triangle 0 has an edge of 0.1 between vertices 1 and 2; triangle 1
    // shares vertex 2 and keeps its shape with vertex 2 moved onto 1.
    mesh.vertices = {0, 0, 0, 1, 0, 0, 1.1f, 0, 0, 1, 1, 0};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    removeSkinnyTriangles(mesh);
    ASSERT_EQ(mesh.triangles.size(), 3u);
    EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_FLOAT_EQ(mesh.vertices[3], 1.05f);
    EXPECT_FLOAT_EQ(mesh.vertices[6], 1.05f);

    // A later collapse moves the target of an earlier one: 3 -> 2, then
    // 2 -> 1, so a triangle on vertex 3 ends on vertex 1, not on 2.
    ThreadMesh chain;
    chain.vertices = {0, 0, 0, 1, 0, 0, 1.1f, 0, 0, 1.2f, 0, 0, 1, 1, 0};
    chain.triangles = {0, 2, 3, 0, 1, 2, 0, 3, 4};
    removeSkinnyTriangles(chain);
    EXPECT_EQ(chain.triangles, (std::vector<std::uint32_t>{0, 1, 4}));
    const float moved = 0.5f * (1.1f + 1.2f);
    EXPECT_FLOAT_EQ(chain.vertices[9], moved);
    EXPECT_FLOAT_EQ(chain.vertices[3], 0.5f * (1.0f + moved));
    EXPECT_FLOAT_EQ(chain.vertices[6], 0.5f * (1.0f + moved));
}

}  // namespace
}  // namespace tessaro
