#include "structure/mesh/MultiMaterialCell.h"

#include "core/testsupport/TestDir.h"

#include "structure/mesh/PolygonTriangulation.h"
#include "structure/mesh/STMesh.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace meshvec;

TEST(MultiMaterialCellTest, OneCornerIsCutOffByOneTriangleFacingAway)
{
    const V c(10, 20, 30);
    for (int other : {0, 9}) {
        SCOPED_TRACE(other);
        std::array<int, 8> labels;
        labels.fill(other);
        labels[0] = 4;
        MultiMaterialCell cell(c, 4, labels);
        const auto t = cell.triangles();
        ASSERT_EQ(t.size(), 3u);
        // Nodes 6, 10, 9: the midpoints of c0-c2, c0-c1, c0-c4, in this cyclic order.
        const V n6(c.x - .5, c.y, c.z - .5), n10(c.x - .5, c.y - .5, c.z), n9(c.x, c.y - .5, c.z - .5);
        const bool cyclic = (t[0] == n6 && t[1] == n10 && t[2] == n9) || (t[0] == n10 && t[1] == n9 && t[2] == n6) ||
                            (t[0] == n9 && t[1] == n6 && t[2] == n10);
        EXPECT_TRUE(cyclic);
        const V corner0(c.x - .5, c.y - .5, c.z - .5);
        EXPECT_GT(dot(cross(t[1] - t[0], t[2] - t[0]), t[0] - corner0), 0.0);
        EXPECT_EQ(cell.triangles(), t);  // a second call gives the same
        // The other material gets the same triangle turned.
        MultiMaterialCell rest(c, other, labels);
        const auto r = rest.triangles();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_LT(dot(cross(r[1] - r[0], r[2] - r[0]), r[0] - corner0), 0.0);
    }
}

TEST(MultiMaterialCellTest, UniformCellsAndTheUnusedLabelGiveNothing)
{
    std::array<int, 8> same;
    same.fill(2);
    EXPECT_TRUE(MultiMaterialCell(V(), 2, same).triangles().empty());
    EXPECT_TRUE(MultiMaterialCell(V(), 3, same).triangles().empty());
    std::array<int, 8> hidden;
    hidden.fill(-1);
    hidden[0] = 2;
    MultiMaterialCell cell(V(), 2, hidden);
    EXPECT_TRUE(cell.segments().empty());
    EXPECT_TRUE(cell.triangles().empty());
    EXPECT_EQ(cornerCutLabel(1, 2, 2, 1), 1);
    EXPECT_EQ(cornerCutLabel(2, 1, 1, 2), 1);
    EXPECT_EQ(cornerCutLabel(1, 1, 1, 1), -1);
    EXPECT_EQ(cornerCutLabel(1, 2, 2, 3), 2);
    EXPECT_EQ(cornerCutLabel(1, 2, 3, 1), 1);
    EXPECT_EQ(cornerCutLabel(1, 2, 3, 4), -1);
}

TEST(MultiMaterialCellTest, SaddleFaceCutsTheCornersOfTheLargerLabel)
{
    // Face z- (c0, c2, c6, c4 around) with label 1 on c0, c6 and 2 on c2, c4;
    // the rest of the cell is -1, so only that face's cuts can appear.
    std::array<int, 8> labels;
    labels.fill(-1);
    labels[0] = 1;
    labels[6] = 1;
    labels[2] = 2;
    labels[4] = 2;
    for (int L : {1, 2}) {
        MultiMaterialCell cell(V(), L, labels);
        int cuts = 0;
        for (const auto& s : cell.segments())
            if (s->from->position.z == -0.5 && s->to->position.z == -0.5) {
                ++cuts;
                EXPECT_EQ(s->first, 2);  // cut corners carry label 2
            }
        EXPECT_EQ(cuts, 2) << L;
    }
}

// Whatever the labels, a segment parts L from another label that is not -1;
// a negative label other than -1 bounds like any other.
TEST(MultiMaterialCellTest, SegmentsPartTheExportedLabelFromAnotherLabelButNeverFromMinusOne)
{
    int negativeSegments = 0;
    for (const std::array<int, 8>& c : testing::cellLabelPatterns())
        for (int L : c) {
            if (L == -1)
                continue;
            const MultiMaterialCell cell(V(), L, c);
            for (const CellSegment* s : cell.segments()) {
                ASSERT_TRUE(s->first != -1 && s->second != -1 && s->first != s->second)
                    << "labels " << c[0] << c[1] << c[2] << c[3] << c[4] << c[5] << c[6] << c[7] << " L " << L;
                ASSERT_TRUE(s->first == L || s->second == L);
                negativeSegments += s->first == -5 || s->second == -5;
            }
        }
    EXPECT_GT(negativeSegments, 0);
}

// Every cell of a labelled block, the triangles of one label as a mesh.
STMesh<double> sweep(int nx, int ny, int nz, const std::function<int(int, int, int)>& label, int L)
{
    STLmesh<double> soup;
    for (int z = 0; z + 1 < nz; ++z)
        for (int y = 0; y + 1 < ny; ++y)
            for (int x = 0; x + 1 < nx; ++x) {
                std::array<int, 8> c;
                for (int k = 0; k < 8; ++k)
                    c[std::size_t(k)] = label(x + (k >> 2 & 1), y + (k >> 1 & 1), z + (k & 1));
                MultiMaterialCell cell(V(x + .5, y + .5, z + .5), L, c);
                const auto t = cell.triangles();
                for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                    soup.addTriangle(Triangle<double>(t[i], t[i + 1], t[i + 2]), -1);
            }
    STMesh<double> mesh;
    mesh.build(soup, true, -1.0);
    return mesh;
}

TEST(MultiMaterialCellTest, VoxelBallGivesAClosedOutwardSurfaceOfItsVolume)
{
    const double r = 20;
    const int n = 46;
    const auto ball = [r](int x, int y, int z) {
        const double dx = x - 22.6, dy = y - 22.9, dz = z - 23.1;
        return dx * dx + dy * dy + dz * dz <= r * r ? 1 : 0;
    };
    const STMesh<double> inside = sweep(n, n, n, ball, 1);
    testing::expectClosedSphereTopology(inside);
    EXPECT_NEAR(testing::angleDeficitSum(inside), 4 * M_PI, 1e-9);
    const double volume = testing::signedVolume(inside);
    EXPECT_NEAR(volume / (4.0 / 3.0 * M_PI * r * r * r), 1.0, 0.02);
    // The outside's surface is the same one, turned.
    const STMesh<double> outside = sweep(n, n, n, ball, 0);
    testing::expectClosedSphereTopology(outside);
    EXPECT_NEAR(testing::signedVolume(outside), -volume, 1e-9 * volume);

    if (!testing::pythonHas("vtk"))
        GTEST_SKIP() << "VTK is not available to " << TESSARO_PYTHON;
    // vtkDiscreteMarchingCubes on the same voxels: volume within 1 %, area within 2 %.
    std::string bytes(std::size_t(n) * n * n, '\0');
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                bytes[(std::size_t(z) * n + y) * n + x] = char(ball(x, y, z));
    const auto raw = testing::testDir() / "ball.raw";
    testing::writeFile(raw, bytes);
    bool ok = false;
    const std::string out = testing::runPython(R"(
import sys, numpy as np, vtk
from vtk.util import numpy_support
n = int(sys.argv[2])
v = np.fromfile(sys.argv[1], dtype=np.uint8)
img = vtk.vtkImageData()
img.SetDimensions(n, n, n)
img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(v, deep=True, array_type=vtk.VTK_UNSIGNED_CHAR))
mc = vtk.vtkDiscreteMarchingCubes()
mc.SetInputData(img)
mc.SetValue(0, 1)
tri = vtk.vtkTriangleFilter()
tri.SetInputConnection(mc.GetOutputPort())
mp = vtk.vtkMassProperties()
mp.SetInputConnection(tri.GetOutputPort())
mp.Update()
print("%.9g %.9g" % (mp.GetVolume(), mp.GetSurfaceArea()))
)", QStringList{QString::fromStdString(raw.string()), QString::number(n)}, ok);
    ASSERT_TRUE(ok);
    double vtkVolume = 0, vtkArea = 0;
    std::istringstream(out) >> vtkVolume >> vtkArea;
    double area = 0;
    for (const auto& f : inside.faces)
        area += f.area;
    EXPECT_NEAR(volume / vtkVolume, 1.0, 0.01);
    EXPECT_NEAR(area / vtkArea, 1.0, 0.02);
}

// Blocks of several materials in pore: each material's surface is closed and
// outward, Gauss-Bonnet holds, and the parts tile what the pore encloses.
// The eight single voxels meet in a cell whose six faces all carry four
// labels, which is triangulated as a fan around its centre.
TEST(MultiMaterialCellTest, MaterialBlocksGiveClosedPartsThatTileTheBlock)
{
    struct Case
    {
        const char* name;
        int nx, ny, nz;
        std::function<int(int, int, int)> label;
        std::vector<int> materials;
    };
    const Case cases[] = {
        {"three materials", 13, 12, 11,
         [](int x, int y, int z) {
             if (x < 2 || x > 10 || y < 2 || y > 9 || z < 2 || z > 8)
                 return 0;
             if (x < 6)
                 return 1;
             return y < 5 ? 2 : 3;
         },
         {1, 2, 3}},
        {"eight single voxels", 6, 6, 6,
         [](int x, int y, int z) {
             if (x < 2 || x > 3 || y < 2 || y > 3 || z < 2 || z > 3)
                 return 0;
             return 1 + 4 * (x - 2) + 2 * (y - 2) + (z - 2);
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double parts = 0;
        for (int L : c.materials) {
            SCOPED_TRACE(L);
            const STMesh<double> mesh = sweep(c.nx, c.ny, c.nz, c.label, L);
            testing::expectClosedSphereTopology(mesh);
            EXPECT_NEAR(testing::angleDeficitSum(mesh), 4 * M_PI, 1e-9);
            const double v = testing::signedVolume(mesh);
            EXPECT_GT(v, 0.0);
            parts += v;
        }
        const STMesh<double> outside = sweep(c.nx, c.ny, c.nz, c.label, 0);
        testing::expectClosedSphereTopology(outside);
        EXPECT_NEAR(parts, -testing::signedVolume(outside), 1e-9);
    }

    // The fan cell: one triangle per segment of L, each closing at the centre.
    std::array<int, 8> eight;
    for (int k = 0; k < 8; ++k)
        eight[std::size_t(k)] = k + 1;
    const V centre(2.5, 2.5, 2.5);
    for (int L : {1, 5, 8}) {
        MultiMaterialCell cell(centre, L, eight);
        EXPECT_EQ(cell.flaggedFaces(), 6);
        const auto t = cell.triangles();
        ASSERT_EQ(t.size(), 6u * 3u);  // two star segments on each of its corner's three faces
        for (std::size_t i = 2; i < t.size(); i += 3)
            EXPECT_EQ(t[i], centre);
    }
}

// The triangles of a cell at centre c are those of the same labels at the
// origin moved by c, bit for bit: the diagonal chosen in a tie between equal
// diagonals must not depend on where the cell lies.
TEST(MultiMaterialCellTest, TrianglesDoNotDependOnTheCellPosition)
{
    const V centres[] = {V(0.5, 0.5, 0.5), V(37.5, 411.5, 95.5), V(1000.5, 3.5, 777.5), V(-12.5, 0.5, 6001.5)};
    int compared = 0;
    for (const std::array<int, 8>& c : testing::cellLabelPatterns())
        for (int L : {c[0], c[3], c[7]}) {
            std::vector<V> atOrigin;
            try {
                atOrigin = MultiMaterialCell(V(), L, c).triangles();
            } catch (const PolygonTriangulationError&) {
                for (const V& centre : centres)
                    EXPECT_THROW(MultiMaterialCell(centre, L, c).triangles(), PolygonTriangulationError);
                continue;
            }
            for (const V& centre : centres) {
                const std::vector<V> moved = MultiMaterialCell(centre, L, c).triangles();
                ASSERT_EQ(moved.size(), atOrigin.size());
                for (std::size_t i = 0; i < moved.size(); ++i)
                    ASSERT_EQ(moved[i], atOrigin[i] + centre)
                        << "labels " << c[0] << c[1] << c[2] << c[3] << c[4] << c[5] << c[6] << c[7] << " L " << L
                        << " point " << i << " centre " << centre.x << ' ' << centre.y << ' ' << centre.z;
            }
            ++compared;
        }
    EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace tessaro
