/*
 * Checks that meshes survive a trip through STL files. Helper functions write a cube or the faces
 * of an existing mesh into the test folder, as text or binary, and STMesh reads the files back.
 * The tests then examine counts, links, labels and summed normals, or voxelize the result and
 * count filled voxels. A file has to be written before it is read, and some tests write to one
 * path repeatedly, so each read sees the latest write. The orientation test at the end works on
 * plain point lists and needs no file.
 */
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/VoxelizeMesh.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tessaro {
namespace {

// The unit cube's surface: 12 triangles, outward normals.
std::vector<std::array<float, 9>> cubeTriangles()
{
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The order of the corners carries the orientation. Face {0, 2, 1} runs (0,0,0), (1,1,0),
    // (1,0,0), and its cross product is (0,0,-1), which points out of the bottom. Swapping two
    // indices would turn that triangle inward.
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<std::array<float, 9>> out;
    for (const auto& t : f) {
        std::array<float, 9> v{};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                v[std::size_t(3 * c + k)] = p[t[c]][k];
        out.push_back(v);
    }
    return out;
}

void writeAscii(const QString& path)
{
    // The file is closed when this object goes out of scope, so the data is complete on disk once
    // the function returns and the caller may read it at once.
    QFile file(path);
    // ASSERT_TRUE returns from this helper only, which is why the helper must be void. The calling
    // test carries on after a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "solid cube\n";
    for (const auto& t : cubeTriangles()) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (int c = 0; c < 3; ++c)
            text += QByteArray("vertex ") + QByteArray::number(t[3 * c]) + ' ' + QByteArray::number(t[3 * c + 1]) + ' '
                    + QByteArray::number(t[3 * c + 2]) + '\n';
        text += "endloop\nendfacet\n";
    }
    text += "endsolid cube\n";
    file.write(text);
}

void writeBinary(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The binary layout is an 80-byte header, a 4-byte triangle count and 50 bytes per triangle.
    // For the cube that makes 80 + 4 + 12 * 50 = 684 bytes.
    QByteArray data(80, ' ');
    const auto triangles = cubeTriangles();
    const std::uint32_t count = std::uint32_t(triangles.size());
    data.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : triangles) {
        // The first three floats are the facet normal, left at zero here, so only the corner order
        // tells the outside.
        const float record[12] = {0, 0, 0, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]};
        data.append(reinterpret_cast<const char*>(record), sizeof record);
        // This is the 16-bit attribute word that ends each record. Its zero value is what the test
        // later expects in all 12 labels.
        data.append(2, '\0');
    }
    file.write(data);
}

TEST(StlReadingTest, AsciiAndBinaryCubesBuildAConsistentClosedMesh)
{
    const QString folder = QString::fromStdString(testing::testDir().string());
    writeAscii(folder + "/cube_ascii.stl");
    writeBinary(folder + "/cube_binary.stl");
    for (const QString name : {"cube_ascii.stl", "cube_binary.stl"}) {
        SCOPED_TRACE(name.toStdString());
        STMesh<float> mesh;
        ASSERT_TRUE(mesh.readSTL(folder + "/" + name, true, false, -1.0));
        EXPECT_EQ(mesh.faceCount(), 12u);
        // The file repeats corners for each triangle, 36 in total, and reading has to merge them
        // into 8.
        EXPECT_EQ(mesh.pointCount(), 8u) << "equal corners are one point";
        EXPECT_TRUE(mesh.check());
        // Binary triangles carry their attribute word as the label.
        EXPECT_EQ(mesh.hasLabels, name == QStringLiteral("cube_binary.stl"));
        if (mesh.hasLabels) {
            EXPECT_EQ(mesh.labels, std::vector<std::uint16_t>(12, 0));
        }
        const STLmesh<float> soup = mesh.toSTLmesh();
        ASSERT_EQ(soup.triangles.size(), 12u);
        // Outward normals of a cube sum to zero.
        double sum[3] = {0, 0, 0};
        for (const auto& t : soup.triangles) {
            const Vec3<float> n = t.normal();
            for (int k = 0; k < 3; ++k)
                sum[k] += n[k];
        }
        for (double s : sum)
            EXPECT_NEAR(s, 0.0, 1e-6);
    }
    STMesh<float> none;
    EXPECT_FALSE(none.readSTL(folder + "/missing.stl", true, false, -1.0));
    EXPECT_EQ(none.faceCount(), 0u);
}

// Writes the mesh's faces as an STL file with the normals of their winding or
// with "0 0 0"; marked files carry the product word, so their normals count
// as trusted.
void writeFaces(const QString& path, const STMesh<float>& mesh, bool binary, bool marked, bool zeroNormals)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray data;
    if (binary) {
        data = QByteArray(marked ? "STL file by Tessaro" : "exported by another program");
        // Pads the header to exactly 80 bytes, so the text above must not be longer than that. The
        // 19 characters of the marked header get 61 zero bytes.
        data.append(80 - data.size(), '\0');
        const std::uint32_t count = std::uint32_t(mesh.faceCount());
        data.append(reinterpret_cast<const char*>(&count), 4);
    } else {
        data = "solid part\n";
    }
    for (const ST_Face<float>& f : mesh.faces) {
        Vec3<float> a, b, c;
        f.corners(a, b, c);
        const Vec3<float> n = zeroNormals ? Vec3<float>() : Triangle<float>(a, b, c).normal();
        if (binary) {
            const float record[12] = {n.x, n.y, n.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
            data.append(reinterpret_cast<const char*>(record), sizeof record);
            data.append(2, '\0');
            continue;
        }
        // Nine significant digits are enough to restore any float exactly, so the text files hold
        // the same corners as the binary ones. The default of six digits could shift the sphere's
        // points.
        const auto triple = [](const Vec3<float>& v) {
            return QByteArray::number(v.x, 'g', 9) + ' ' + QByteArray::number(v.y, 'g', 9) + ' ' +
                   QByteArray::number(v.z, 'g', 9) + '\n';
        };
        data += "  facet normal " + (zeroNormals ? QByteArray("0 0 0\n") : triple(n)) + "    outer loop\n";
        for (const Vec3<float>* p : {&a, &b, &c})
            data += "      vertex " + triple(*p);
        data += "    endloop\n  endfacet\n";
    }
    // Text files carry the mark in their closing line, whereas binary files have it in the header.
    if (!binary)
        data += marked ? "endsolid 0 written by Tessaro\n" : "endsolid part\n";
    file.write(data);
}

std::int64_t insideVoxels(const QString& path, int n, float origin, bool components)
{
    STMesh<float> mesh;
    // The function returns a value, so it can't use ASSERT_TRUE. After a failed read it still goes
    // on and returns a count.
    EXPECT_TRUE(mesh.readSTL(path, true, true, -1.0));
    VG grid;
    grid.resize(n, n, n);
    EXPECT_TRUE(voxelizeMesh(mesh, grid, 1.0f, Vec3<float>(origin, origin, origin), components));
    std::int64_t count = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                count += grid.get(x, y, z) != 0 ? 1 : 0;
    return count;
}

// "facet normal 0 0 0" is common; inside and outside then follow from the
// vertex order, in trusted files too. Negative coordinates keep the binary
// files recognisable as binary.
TEST(StlReadingTest, ZeroNormalsInTheFileVoxelizeAsTheWindingDoes)
{
    const QString folder = QString::fromStdString(testing::testDir().string());
    struct Shape {
        const char* name;
        std::unique_ptr<STMesh<float>> mesh;
        int n;
        float origin;
        double volume, tolerance;
    };
    const double r = 12.0;
    Shape shapes[] = {
        // Centres -3..3 lie inside, 7^3 of them, exactly.
        {"cube", createBoxMesh<float>(-3.6f, -3.6f, -3.6f, 7.2f, 7.2f, 7.2f), 13, -6.0f, 343.0, 0.0},
        // The ball's volume within half a voxel of its surface.
        {"sphere", createSphereMesh<float>(0.3f, -0.2f, 0.1f, float(r), 4), 29, -14.0f, 4.0 / 3.0 * M_PI * r * r * r,
         2.0 * M_PI * r * r},
    };
    for (const Shape& shape : shapes)
        for (bool binary : {false, true})
            for (bool marked : {false, true})
                for (bool components : {false, true}) {
                    SCOPED_TRACE(std::string(shape.name) + (binary ? " binary" : " ascii") +
                                 (marked ? " marked" : " foreign") + (components ? " components" : " faces"));
                    const QString path = folder + "/" + shape.name + ".stl";
                    writeFaces(path, *shape.mesh, binary, marked, false);
                    const std::int64_t withNormals = insideVoxels(path, shape.n, shape.origin, components);
                    // Overwrites the same file, so the first count must be taken before this line.
                    writeFaces(path, *shape.mesh, binary, marked, true);
                    const std::int64_t zero = insideVoxels(path, shape.n, shape.origin, components);
                    EXPECT_EQ(zero, withNormals);
                    // Equal counts alone would also hold if both were wrong in the same way, so
                    // the count is compared with the known volume too.
                    EXPECT_NEAR(double(zero), shape.volume, shape.tolerance);
                }
}

TEST(StlReadingTest, CheckFindsBrokenLinksAndUnmergedNeighbours)
{
    const QString folder = QString::fromStdString(testing::testDir().string());
    writeAscii(folder + "/cube.stl");
    STMesh<float> mesh;
    ASSERT_TRUE(mesh.readSTL(folder + "/cube.stl", true, false, -1.0));
    ASSERT_TRUE(mesh.check());
    // The choice guarantees a real change: a link to 4 becomes 5, and any other becomes 4.
    mesh.edges[3].next = mesh.edges[3].next == 4 ? 5 : 4;
    EXPECT_FALSE(mesh.check());

    STMesh<float> near;
    ASSERT_TRUE(near.readSTL(folder + "/cube.stl", true, false, -1.0));
    // Points are moved after reading, so the merging done by the reader can't join them. If the
    // coordinate is 0 the result is -1e-9; if it is 1 the result rounds back to 1, because floats
    // just below 1 are about 6e-8 apart.
    near.points[0].pos[0] = near.points[1].pos[0] - 1e-9f;
    near.points[0].pos[1] = near.points[1].pos[1];
    near.points[0].pos[2] = near.points[1].pos[2];
    EXPECT_FALSE(near.check()) << "two points at the same place that are not one";
}

TEST(StlReadingTest, ShoelaceOrientation)
{
    const std::vector<Vec3<float>> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The shoelace sum of this square is +2, twice its area, and reversing the points makes it -2.
    EXPECT_TRUE(isCounterClockwise(square));
    EXPECT_FALSE(isCounterClockwise({square.rbegin(), square.rend()}));
    // Points on one line give a sum of 0, which must not count as counter-clockwise.
    EXPECT_FALSE(isCounterClockwise({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}})) << "no area";
}

}  // namespace
}  // namespace tessaro
