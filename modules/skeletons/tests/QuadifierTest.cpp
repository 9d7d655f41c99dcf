/*
 * Checks the quads that Quadifier builds from the exposed voxel faces of a VG, and the mesh text
 * that writePovRayMeshes builds from those quads. The tests make a small volume from a material
 * formula with grid(), turn it into a table with quadify(), and look at lists picked by direction
 * * QuadMaterials + material. Directions run +x, -x, +y, -y, +z, -z, an order that the Python
 * script, the sign table and the literal indices all rely on. Expected results come from hand
 * counts, from a separate numpy calculation, or from comparing runs with different merge flags and
 * thread counts.
 */
#include "modules/skeletons/Quadifier.h"

#include "modules/skeletons/PovRayMeshWriter.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace tessaro {
namespace {

// The material is narrowed to unsigned char, so a formula has to stay within 0 to 255; a -1, for
// example, would be stored as 255.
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

// Starts from a fresh table on each call. Quadifier adds to whatever table it is given, so a
// reused one would mix the quads of two runs.
QuadTable quadify(const VG& vg, bool merge, int threads)
{
    QuadTable table;
    Quadifier(vg, merge, threads).quadify(table);
    return table;
}

// Sums one material over the six directions. The lists of one direction lie next to each other, so
// material 1 facing +z, direction 4, is at 4 * QuadMaterials + 1.
std::uint64_t countMaterial(const QuadTable& table, int material)
{
    std::uint64_t n = 0;
    for (int d = 0; d < QuadDirections; ++d)
        n += table[static_cast<std::size_t>(d) * QuadMaterials + material].size();
    return n;
}

TEST(QuadifierTest, CountsFacesOfKnownShapes)
{
    const auto centre = [](int x, int y, int z) { return x == 1 && y == 1 && z == 1 ? 1 : 0; };
    const auto uniform = [](int, int, int) { return 2; };
    // The expected counts can be worked out by hand. Two equal voxels in a row merge to the 6
    // sides of a box, but give 2 * (1 + 2 + 2) = 10 unit faces unmerged. For material 0 around the
    // centre voxel, the unmerged count is 6 * 9 = 54 outer faces plus 6 pore faces, 60 in all;
    // merging turns each 3x3 side into one quad, leaving 12.
    const struct
    {
        int nx, ny, nz;
        std::function<int(int, int, int)> material;
        bool merge;
        int m;
        std::uint64_t quads;
    } cases[] = {
        {1, 1, 1, uniform, true, 2, 6},
        {2, 1, 1, uniform, true, 2, 6},
        {2, 1, 1, uniform, false, 2, 10},  // 2 (ny nz + nx nz + nx ny)
        {4, 3, 2, uniform, false, 2, 52},
        // Six 3x3 sides and six faces of the pore around the centre voxel.
        {3, 3, 3, centre, true, 0, 12},
        {3, 3, 3, centre, true, 1, 6},
        {3, 3, 3, centre, false, 0, 60},
        {3, 3, 3, centre, false, 1, 6},
    };
    for (const auto& c : cases) {
        const QuadTable table = quadify(grid(c.nx, c.ny, c.nz, c.material), c.merge, 2);
        EXPECT_EQ(countMaterial(table, c.m), c.quads) << c.nx << "x" << c.ny << "x" << c.nz << " merge " << c.merge;
    }
}

// numpy draws three materials in blobs and marks, per face direction and
// material, the voxels whose neighbour that way differs or lies outside.
const char* const kExposedFaces = R"(
import numpy as np
from scipy import ndimage
rng = np.random.default_rng(9)
nz, ny, nx = 10, 12, 14
coarse = rng.random((nz // 3 + 2, ny // 3 + 2, nx // 3 + 2))
a = np.digitize(ndimage.zoom(coarse, 3, order=1)[:nz, :ny, :nx], [0.4, 0.6])
print(''.join(map(str, a.ravel())))
p = np.pad(a, 1, constant_values=-1)
inner = p[1:-1, 1:-1, 1:-1]
# +x, -x, +y, -y, +z, -z
for n in (p[1:-1, 1:-1, 2:], p[1:-1, 1:-1, :-2], p[1:-1, 2:, 1:-1], p[1:-1, :-2, 1:-1], p[2:, 1:-1, 1:-1],
          p[:-2, 1:-1, 1:-1]):
    for m in range(3):
        print(''.join('1' if v else '0' for v in ((inner == m) & (n != m)).ravel()))
)";

// Compares the quads with masks computed independently by the script above. Its padding of -1
// equals none of the materials 0 to 2, so voxels at the border count as exposed. A missing numpy
// or scipy skips the test, while any other script error fails it.
TEST(QuadifierTest, QuadsCoverExactlyThePeersExposedFaces)
{
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kExposedFaces)});
    ASSERT_TRUE(python.waitForFinished(60000));
    if (python.exitCode() != 0 && python.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "python3 numpy or scipy is not installed";
    ASSERT_EQ(python.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One line of material digits, then one mask for each of 6 directions and 3 materials, 19
    // lines in total.
    ASSERT_EQ(lines.size(), 1 + 6 * 3);
    // These sizes have to match nz, ny, nx in the script, since both sides flatten the volume to a
    // plain string.
    const int nx = 14, ny = 12, nz = 10, n = nx * ny * nz;
    const QString digits = lines[0];
    ASSERT_EQ(digits.size(), n);
    // The script's arrays are ordered z, y, x and ravel() lets the last axis run fastest, so voxel
    // (x, y, z) is at (z * ny + y) * nx + x. The covered string below uses the same index, which
    // lets it be compared with a mask directly.
    const VG vg = grid(nx, ny, nz, [&](int x, int y, int z) { return digits[(z * ny + y) * nx + x].digitValue(); });
    for (bool merge : {true, false}) {
        const QuadTable table = quadify(vg, merge, 3);
        for (int d = 0; d < QuadDirections; ++d)
            for (int m = 0; m < 3; ++m) {
                // Each unit square of a quad names the voxel behind it: on
                // a plus face the plane is one past the voxel.
                const int normal = d / 2;
                std::string covered(std::size_t(n), '0');
                std::uint64_t area = 0;
                // Each quad is turned into a box of voxels one layer thick. The +x quad of a
                // single voxel spans x 1..1, y 0..1, z 0..1; its plane moves back to 0, and the
                // half-open box then holds just voxel (0, 0, 0).
                for (const Quad& q : table[std::size_t(d) * QuadMaterials + m]) {
                    int lo[3], hi[3];
                    for (int a = 0; a < 3; ++a) {
                        // Reads corner k along axis a. Taking the minimum and maximum over the
                        // four corners makes this check independent of their order, which
                        // CornersTurnTowardsTheFaceDirection covers.
                        const auto at = [&](int k) { return a == 0 ? q.c[k].x : a == 1 ? q.c[k].y : q.c[k].z; };
                        lo[a] = std::min({at(0), at(1), at(2), at(3)});
                        hi[a] = std::max({at(0), at(1), at(2), at(3)});
                    }
                    ASSERT_EQ(lo[normal], hi[normal]) << "a quad off its plane, direction " << d;
                    const int plane = lo[normal] - (d % 2 == 0 ? 1 : 0);
                    lo[normal] = plane;
                    hi[normal] = plane + 1;
                    // The extent along the normal is 1 by now, so this product is the area of the
                    // quad in unit faces.
                    area += std::uint64_t(hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
                    for (int z = lo[2]; z < hi[2]; ++z)
                        for (int y = lo[1]; y < hi[1]; ++y)
                            for (int x = lo[0]; x < hi[0]; ++x) {
                                // Must come before the write below, because a quad reaching
                                // outside the volume would otherwise index past the string or mark
                                // a wrong voxel.
                                ASSERT_TRUE(x >= 0 && x < nx && y >= 0 && y < ny && z >= 0 && z < nz);
                                char& c = covered[std::size_t((z * ny + y) * nx + x)];
                                ASSERT_EQ(c, '0') << "a face covered twice, direction " << d;
                                c = '1';
                            }
                }
                const std::string expected = lines[1 + d * 3 + m].toStdString();
                EXPECT_EQ(area, std::uint64_t(std::count(expected.begin(), expected.end(), '1')))
                    << "direction " << d << " material " << m << " merge " << merge;
                EXPECT_EQ(covered, expected) << "direction " << d << " material " << m << " merge " << merge;
            }
        // Coverage alone would also hold if merging did nothing, so the merged table must have
        // strictly fewer quads than the unmerged one.
        if (merge) {
            EXPECT_LT(countQuads(table), countQuads(quadify(vg, false, 1)));
        }
    }
}

TEST(QuadifierTest, CornersTurnTowardsTheFaceDirection)
{
    const QuadTable table = quadify(grid(3, 2, 2, [](int x, int y, int z) { return (x + y * z) % 3; }), true, 1);
    // Axis and sign of the outward normal for each direction index.
    const int axisSign[6][2] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    for (int d = 0; d < QuadDirections; ++d)
        for (int m = 0; m < QuadMaterials; ++m)
            for (const Quad& q : table[static_cast<std::size_t>(d) * QuadMaterials + m]) {
                const auto v = [&](int i, int j) {
                    const QuadCorner& a = q.c[i];
                    const QuadCorner& b = q.c[j];
                    return std::array<int, 3>{b.x - a.x, b.y - a.y, b.z - a.z};
                };
                // The cross product of the first two edges gives the side the corners wind around.
                // For the +x quad (1,1,0), (1,1,1), (1,0,1) the edges are (0,0,1) and (0,-1,0),
                // and their product is (1,0,0), pointing along +x. A reversed corner order would
                // flip the sign and fail the check.
                const auto e1 = v(0, 1);
                const auto e2 = v(1, 2);
                const std::array<int, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                           e1[0] * e2[1] - e1[1] * e2[0]};
                EXPECT_GT(n[axisSign[d][0]] * axisSign[d][1], 0) << "direction " << d;
            }
}

TEST(QuadifierTest, ThreadCountChangesOnlyTheOrder)
{
    const VG vg = grid(7, 5, 6, [](int x, int y, int z) { return (x * x + y * 3 + z) % 4 == 0 ? 1 : (z > 3 ? 2 : 0); });
    for (bool merge : {true, false}) {
        const QuadTable one = quadify(vg, merge, 1);
        const QuadTable many = quadify(vg, merge, 5);
        for (std::size_t i = 0; i < one.size(); ++i) {
            // Flattens a quad to its 12 coordinates so that lists can be sorted and compared.
            // Sorting removes the order of quads within a list, but the order of corners within a
            // quad still has to match.
            const auto key = [](const Quad& q) {
                std::vector<int> k;
                for (const QuadCorner& c : q.c)
                    k.insert(k.end(), {c.x, c.y, c.z});
                return k;
            };
            std::vector<std::vector<int>> a;
            std::vector<std::vector<int>> b;
            for (const Quad& q : one[i])
                a.push_back(key(q));
            for (const Quad& q : many[i])
                b.push_back(key(q));
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << "list " << i << " merge " << merge;
        }
    }
}

// Slices are handed out to free workers, yet every list takes them in slice
// order: the lists are the same, order included, for any thread count.
TEST(QuadifierTest, ListsDoNotDependOnTheThreadCount)
{
    const VG vg = grid(9, 7, 8, [](int x, int y, int z) { return (x * 7 + y * y * 3 + z * 5) % 5 % 3; });
    for (bool merge : {true, false}) {
        const QuadTable one = quadify(vg, merge, 1);
        // Two empty tables would compare equal, so the loop below needs a table with quads in it.
        ASSERT_GT(countQuads(one), 0u);
        // 30 threads are more than the longest side of the grid, 9, so this also covers a request
        // for more workers than slices along an axis.
        for (int threads : {2, 3, 8, 30}) {
            const QuadTable many = quadify(vg, merge, threads);
            // With both end iterators given, std::equal also returns false when the lists differ
            // in length.
            for (std::size_t i = 0; i < one.size(); ++i)
                EXPECT_TRUE(std::equal(one[i].begin(), one[i].end(), many[i].begin(), many[i].end(),
                                       [](const Quad& a, const Quad& b) { return a.c == b.c; }))
                    << "list " << i << " merge " << merge << " threads " << threads;
        }
    }
}

TEST(QuadifierTest, ScanWithFewerQuadsWins)
{
    // An upside-down T in the +z faces of a one-voxel-thick slab: row-first
    // gives three rectangles, column-first two.
    const auto tee = [](int x, int y, int) { return (y == 1) || (x == 1 && y == 0) ? 1 : 0; };
    // The bar is (0,1), (1,1), (2,1) and the stem is (1,0). Joining the stem to the cell next to
    // it cuts the bar in two, which makes three rectangles; keeping the bar whole leaves the stem
    // on its own, which makes two.
    const QuadTable table = quadify(grid(3, 2, 1, tee), true, 1);
    EXPECT_EQ(table[4 * QuadMaterials + 1].size(), 2u);
    // The same shape turned a quarter: now row-first gives two.
    const auto turned = [](int x, int y, int) { return (x == 1) || (y == 1 && x == 0) ? 1 : 0; };
    const QuadTable other = quadify(grid(2, 3, 1, turned), true, 1);
    EXPECT_EQ(other[4 * QuadMaterials + 1].size(), 2u);
    // One face: both scans give one quad and the column-first corners are kept.
    const QuadTable single = quadify(grid(1, 1, 1, [](int, int, int) { return 1; }), true, 1);
    ASSERT_EQ(single[0 * QuadMaterials + 1].size(), 1u);  // +x, u = y, w = z
    // Pins the first corner as well as the winding. The mesh text in SingleVoxelGivesOneMeshObject
    // starts with these same four vertices in this order, so a change here changes that text too.
    const std::array<QuadCorner, 4> plusX{{{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}}};
    EXPECT_TRUE(single[0 * QuadMaterials + 1][0].c == plusX);
    ASSERT_EQ(single[5 * QuadMaterials + 1].size(), 1u);  // -z, u = x, w = y
    const std::array<QuadCorner, 4> minusZ{{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
    EXPECT_TRUE(single[5 * QuadMaterials + 1][0].c == minusZ);
}

TEST(QuadifierTest, AppendsToTheTableGiven)
{
    QuadTable table;
    const VG vg = grid(1, 1, 1, [](int, int, int) { return 1; });
    Quadifier(vg, true, 1).quadify(table);
    Quadifier(vg, true, 1).quadify(table);
    // Six faces from each of the two runs: the second run keeps what the first one added.
    EXPECT_EQ(countQuads(table), 12u);
    clearQuads(table);
    EXPECT_EQ(countQuads(table), 0u);
}

TEST(PovRayMeshWriterTest, SingleVoxelGivesOneMeshObject)
{
    const QuadTable table = quadify(grid(1, 1, 1, [](int, int, int) { return 1; }), true, 1);
    QString text;
    QTextStream stream(&text);
    // Colours are given as 0 to 255 and written as fractions: 255 becomes 1.000000 and 51 becomes
    // 51 / 255 = 0.200000.
    writePovRayMeshes(table, stream, [](int m) { return std::array<int, 3>{m == 1 ? 255 : 0, 0, 51}; });
    stream.flush();
    // The six quads share 8 vertices, numbered in order of first use, and a quad with corners a,
    // b, c, d becomes the triangles <a,b,c> and <c,d,a>. The third quad, facing +y, has corners 0,
    // 4, 7, 1 and adds no new vertex.
    EXPECT_EQ(text, QStringLiteral("mesh2 {\n"
                                   "vertex_vectors {\n"
                                   "8,<1,1,0>,<1,1,1>,<1,0,1>,<1,0,0>,<0,1,0>,<0,0,0>,<0,0,1>,<0,1,1>}\n"
                                   "face_indices {12,<0,1,2>,<2,3,0>,<4,5,6>,<6,7,4>,<0,4,7>,<7,1,0>,<3,2,6>,"
                                   "<6,5,3>,<2,1,7>,<7,6,2>,<3,5,4>,<4,0,3>}\n"
                                   "\tpigment { rgb <1.000000, 0.000000, 0.200000> }\n"
                                   "}\n"));

    // Two materials side by side: the four corners of their common face are
    // written in both objects, numbered afresh from 0 in each.
    const QuadTable pair = quadify(grid(2, 1, 1, [](int x, int, int) { return x + 1; }), true, 1);
    QString two;
    QTextStream both(&two);
    writePovRayMeshes(pair, both, [](int) { return std::array<int, 3>{0, 0, 0}; });
    both.flush();
    const QStringList lines = two.split('\n');
    // Each object takes 6 lines, and the final newline leaves one empty string after the split: 2
    // * 6 + 1 = 13. The line offsets in the loop depend on this layout.
    ASSERT_EQ(lines.size(), 13) << two.toStdString();
    for (int object = 0; object < 2; ++object) {
        SCOPED_TRACE(object);
        const QString& vertexLine = lines[6 * object + 2];
        const QString& faceLine = lines[6 * object + 3];
        const int vertices = vertexLine.section(',', 0, 0).toInt();
        // The first number of the face line is the triangle count.
        const QStringList indices = QString(faceLine)
                                        .remove(QStringLiteral("face_indices {"))
                                        .split(QRegularExpression(QStringLiteral("[,<>}]")), Qt::SkipEmptyParts)
                                        .mid(1);
        int highest = -1;
        for (const QString& number : indices)
            highest = std::max(highest, number.toInt());
        // The highest index must be one less than the vertex count. If numbering ran on from the
        // first object, the second one would exceed it.
        EXPECT_EQ(highest, vertices - 1);
        for (const char* corner : {",<1,0,0>", ",<1,1,0>", ",<1,0,1>", ",<1,1,1>"})
            EXPECT_TRUE(vertexLine.contains(QLatin1String(corner))) << corner;
    }

    QString empty;
    QTextStream none(&empty);
    // A table without quads must give no text at all, not an empty mesh2 block, even with a
    // default-constructed colour argument.
    writePovRayMeshes(QuadTable{}, none, {});
    none.flush();
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace tessaro
