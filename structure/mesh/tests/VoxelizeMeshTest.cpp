#include "structure/mesh/VoxelizeMesh.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using namespace meshvec;

template <typename T>
class VoxelizeMeshTest : public ::testing::Test
{
};

using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VoxelizeMeshTest, CoordinateTypes);

std::int64_t solidCount(const VG& grid)
{
    std::int64_t n = 0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                n += grid.get(x, y, z) != 0 ? 1 : 0;
    return n;
}

// Two spheres of radius 10 and 8 whose insides overlap, as one mesh of two
// components, optionally labelled 1 and 2.
template <typename T>
std::unique_ptr<STMesh<T>> twoSpheres(bool labelled)
{
    auto a = createSphereMesh<T>(T(16.3), T(18.1), T(17.4), T(10), 4);
    auto b = createSphereMesh<T>(T(27.2), T(20.6), T(19.9), T(8), 4);
    STLmesh<T> soup;
    int label = 1;
    for (STMesh<T>* m : {a.get(), b.get()}) {
        for (const ST_Face<T>& f : m->faces) {
            Vec3<T> p, q, r;
            f.corners(p, q, r);
            soup.addTriangle(Triangle<T>(p, q, r), labelled ? label : -1);
        }
        ++label;
    }
    auto mesh = std::make_unique<STMesh<T>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

// A voxel centre lies inside one of the two spheres of twoSpheres; centres
// within a voxel of either surface count as undecided (-1).
int insideTwoSpheres(double x, double y, double z)
{
    const double da = std::sqrt((x - 16.3) * (x - 16.3) + (y - 18.1) * (y - 18.1) + (z - 17.4) * (z - 17.4)) - 10;
    const double db = std::sqrt((x - 27.2) * (x - 27.2) + (y - 20.6) * (y - 20.6) + (z - 19.9) * (z - 19.9)) - 8;
    if (std::abs(da) < 1 || std::abs(db) < 1)
        return -1;
    return (da < 0 || db < 0) ? 1 : 0;
}

TYPED_TEST(VoxelizeMeshTest, BoxFillsExactlyTheCentresStrictlyInside)
{
    using T = TypeParam;
    // Centres at integer coordinates; the faces y = 3 and y = 7 pass through
    // centres, which count as outside.
    auto box = createBoxMesh<T>(T(2.5), T(3), T(1.75), T(5), T(4), T(6));
    VG grid;
    grid.resize(12, 11, 10);
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 12; ++x)
                grid.set(x, y, z, 5);
    ASSERT_TRUE(voxelizeMesh(*box, grid, T(1), Vec3<T>(), false));
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 3 && x <= 7 && y >= 4 && y <= 6 && z >= 2 && z <= 7;
                ASSERT_EQ(grid.get(x, y, z), inside ? 1 : 0) << x << " " << y << " " << z;
            }
}

TYPED_TEST(VoxelizeMeshTest, FineSphereFillsItsEnclosedVolume)
{
    using T = TypeParam;
    auto sphere = createSphereMesh<T>(T(35.2), T(34.7), T(35.5), T(30), 4);
    sphere->updateNormals();
    VG grid;
    grid.resize(71, 70, 72);
    ASSERT_TRUE(voxelizeMesh(*sphere, grid, T(1), Vec3<T>(), false));
    const double enclosed = testing::signedVolume(*sphere);
    EXPECT_NEAR(double(solidCount(grid)) / enclosed, 1.0, 0.01);
    // The level-4 sphere lies within 1 % of the ball's volume.
    EXPECT_NEAR(enclosed / (4.0 / 3.0 * M_PI * 27000.0), 1.0, 0.01);
}

TYPED_TEST(VoxelizeMeshTest, ComponentsGiveTheUnionOfOverlappingSpheres)
{
    using T = TypeParam;
    for (bool labelled : {false, true}) {
        SCOPED_TRACE(labelled);
        auto mesh = twoSpheres<T>(labelled);
        VG grid;
        grid.resize(40, 38, 36);
        grid.set(1, 2, 3, 4);  // outside both: stays set
        testing::LogCapture log;
        ASSERT_TRUE(voxelizeMesh(*mesh, grid, T(1), Vec3<T>(), true));
        EXPECT_EQ(mesh->faceGroups.size(), labelled ? 3u : 2u);
        // Labels start at 1, so group 0 is empty and reported once.
        EXPECT_EQ(log.count("Voxelization without faces"), labelled ? 1 : 0);
        // The kind of component test is a line of its own, before the count.
        EXPECT_EQ(log.count(labelled ? "Mesh has object information, using object numbers for component tests\n"
                                     : "Mesh has NO object information, using triangle connections for component tests\n"),
                  1);
        EXPECT_EQ(grid.get(1, 2, 3), 4);
        int checked = 0;
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    const int expected = insideTwoSpheres(x, y, z);
                    if (expected == -1 || (x == 1 && y == 2 && z == 3))
                        continue;
                    ++checked;
                    ASSERT_EQ(grid.get(x, y, z), expected) << x << " " << y << " " << z;
                }
        EXPECT_GT(checked, 40 * 38 * 36 / 2);
    }
}

TEST(VoxelizeMeshTest, FaceModeOfOverlappingSpheresIsNotTheirUnion)
{
    // The guard that the test above needs the component mode: one band over
    // both surfaces mistakes the overlap.
    auto mesh = twoSpheres<double>(false);
    VG grid;
    grid.resize(40, 38, 36);
    ASSERT_TRUE(voxelizeMesh(*mesh, grid, 1.0, Vec3<double>(), false));
    int wrong = 0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x) {
                const int expected = insideTwoSpheres(x, y, z);
                wrong += expected != -1 && grid.get(x, y, z) != expected ? 1 : 0;
            }
    EXPECT_GT(wrong, 0);
}

TEST(VoxelizeMeshTest, CancelKeepsTheComponentsFinishedBefore)
{
    auto mesh = twoSpheres<double>(false);
    VG grid;
    grid.resize(40, 38, 36);
    ProgressData& progress = ProgressData::instance();
    // Cancel as soon as the first group's own level is closed again.
    bool nested = false;
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        if (progress.levelCount() >= 2)
            nested = true;
        else if (nested && progress.levelCount() == 1)
            progress.requestCancel();
    });
    const bool finished = voxelizeMesh(*mesh, grid, 1.0, Vec3<double>(), true);
    QObject::disconnect(connection);
    EXPECT_FALSE(finished);
    EXPECT_EQ(progress.levelCount(), 0);
    // The first group is the first sphere; the second sphere's voxels
    // outside the first stay empty.
    int first = 0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x) {
                const double da =
                    std::sqrt((x - 16.3) * (x - 16.3) + (y - 18.1) * (y - 18.1) + (z - 17.4) * (z - 17.4)) - 10;
                if (std::abs(da) < 1)
                    continue;
                ASSERT_EQ(grid.get(x, y, z), da < 0 ? 1 : 0) << x << " " << y << " " << z;
                first += da < 0 ? 1 : 0;
            }
    EXPECT_GT(first, 3000);
}

TEST(VoxelizeMeshTest, MeshWithoutFacesLeavesTheGridAndReports)
{
    STMesh<float> empty;
    VG grid;
    grid.resize(4, 4, 4);
    grid.set(2, 2, 2, 7);
    testing::LogCapture log;
    EXPECT_FALSE(voxelizeMesh(empty, grid, 1.0f, Vec3<float>(), false));
    EXPECT_EQ(log.count("Voxelization without faces\n"), 1);
    EXPECT_EQ(log.count("Something is wrong with your file/datasets.. check up!! \n"), 1);
    EXPECT_EQ(grid.get(2, 2, 2), 7);
    EXPECT_EQ(solidCount(grid), 1);
}

TEST(VoxelizeMeshTest, SurfaceOutsideTheGridLeavesItUnchanged)
{
    auto box = createBoxMesh<double>(20, 20, 20, 2, 2, 2);
    VG grid;
    grid.resize(6, 6, 6);
    grid.set(1, 1, 1, 3);
    EXPECT_TRUE(voxelizeMesh(*box, grid, 1.0, Vec3<double>(), false));
    EXPECT_EQ(grid.get(1, 1, 1), 3);
    EXPECT_EQ(solidCount(grid), 1);
}

TYPED_TEST(VoxelizeMeshTest, BandHoldsSignedDistanceAndKindOfTheNearestFeature)
{
    using T = TypeParam;
    // Box (0.5 .. 4.5)^3, voxel points at integer coordinates.
    auto box = createBoxMesh<T>(T(0.5), T(0.5), T(0.5), T(4), T(4), T(4));
    VG grid;
    grid.resize(6, 6, 6);
    std::vector<T> distance(216, std::numeric_limits<T>::max());
    std::vector<std::int8_t> kind(216, -1);
    for (std::size_t f = 0; f < box->faceCount(); ++f)
        box->faceDistanceBand(static_cast<std::int64_t>(f), grid, distance.data(), kind.data(), T(1), Vec3<T>());
    struct Case
    {
        int x, y, z;
        double distance;
        int kind;
    };
    const double s2 = std::sqrt(0.5), s3 = std::sqrt(0.75);
    const Case cases[] = {
        {0, 0, 0, s3, 2},   // outside the corner (0.5, 0.5, 0.5)
        {2, 0, 0, s2, 1},   // outside the edge along x
        {2, 2, 0, 0.5, 0},  // below the bottom face
        {2, 2, 1, -0.5, 0}, // inside, nearest the bottom face
        {3, 2, 5, 0.5, 0},  // above the top face
        {2, 2, 3, -1.5, 0}, // inside, equally near the top face and two sides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        const std::size_t v = static_cast<std::size_t>(c.x + 6 * (c.y + 6 * c.z));
        EXPECT_NEAR(double(distance[v]), c.distance, 1e-6);
        EXPECT_EQ(kind[v], c.kind);
    }
}

// One face, (0,0,0) (4,0,0) (0,4,0) facing +z, on voxel points at integer
// coordinates from -1: a point on the plane inside the triangle is at 0, a
// point 2h off the plane is still in the band and one 3h off is not; beside
// the long edge and beyond the corner at the origin the edge and the corner
// are nearest.
TEST(VoxelizeMeshTest, BandOfASingleFaceEndsTwoVoxelLengthsFromIt)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(Vec3<double>(0, 0, 0), Vec3<double>(4, 0, 0), Vec3<double>(0, 4, 0)), -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    ASSERT_EQ(mesh.faceCount(), 1u);
    VG grid;
    grid.resize(7, 7, 5);
    const double far = std::numeric_limits<double>::max();
    std::vector<double> distance(245, far);
    std::vector<std::int8_t> kind(245, -1);
    mesh.faceDistanceBand(0, grid, distance.data(), kind.data(), 1.0, Vec3<double>(-1, -1, -1));
    const struct
    {
        int x, y, z;
        double distance;
        int kind;
    } cases[] = {
        {1, 1, 0, 0.0, 0},  {1, 1, 2, 2.0, 0},           {1, 1, -1, -1.0, 0},
        {1, 1, 3, far, -1}, {3, 3, 0, std::sqrt(2.0), 1}, {-1, -1, 0, std::sqrt(2.0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        const std::size_t v = static_cast<std::size_t>((c.x + 1) + 7 * ((c.y + 1) + 7 * (c.z + 1)));
        EXPECT_NEAR(distance[v], c.distance, 1e-12);
        EXPECT_EQ(kind[v], c.kind);
    }
}

TEST(VoxelizeMeshTest, FaceHandledFirstKeepsAVoxelAtEqualDistance)
{
    // Two parallel faces, z = 0 and z = 2, both facing +z: the voxel point
    // (1, 1, 1) lies 1 above the first and 1 below the second.
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(Vec3<double>(0, 0, 0), Vec3<double>(4, 0, 0), Vec3<double>(0, 4, 0)), -1);
    soup.addTriangle(Triangle<double>(Vec3<double>(0, 0, 2), Vec3<double>(4, 0, 2), Vec3<double>(0, 4, 2)), -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    ASSERT_EQ(mesh.faceCount(), 2u);
    VG grid;
    grid.resize(5, 5, 3);
    const std::size_t v = 1 + 5 * (1 + 5 * 1);
    for (const auto& [first, expected] : {std::pair{0, 1.0}, std::pair{1, -1.0}}) {
        SCOPED_TRACE(first);
        std::vector<double> distance(75, std::numeric_limits<double>::max());
        std::vector<std::int8_t> kind(75, -1);
        mesh.faceDistanceBand(first, grid, distance.data(), kind.data(), 1.0, Vec3<double>());
        mesh.faceDistanceBand(1 - first, grid, distance.data(), kind.data(), 1.0, Vec3<double>());
        EXPECT_EQ(distance[v], expected);
        EXPECT_EQ(kind[v], 0);
    }
}

// The fill on a 5 x 2 x 2 grid from hand-set band values (- inside, +
// outside, 0 outside). With band values on the first x-line its gaps are
// closed forwards, then backwards; the plane and the columns carry the class
// on from there. Without any, the line takes the class of the first band
// voxel in z, x, y order: (0, 1, 1) before (1, 0, 1).
TEST(VoxelizeMeshTest, FillCarriesTheBandClassesAlongTheGridLines)
{
    struct Band
    {
        int x, y, z;
        double distance;
    };
    const struct
    {
        const char* what;
        std::vector<Band> band;
        // Voxel values, x fastest, then y, then z.
        const char* expected;
    } cases[] = {
        {"band on the first line", {{1, 0, 0, -1}, {3, 0, 0, 1}, {3, 1, 0, -1}, {0, 1, 1, 0}}, "11100111101110001110"},
        {"first line open", {{1, 0, 1, 1}, {0, 1, 1, -1}}, "11111111111011111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> distance(20, std::numeric_limits<double>::max());
        std::vector<std::int8_t> kind(20, -1);
        for (const Band& b : c.band) {
            const std::size_t v = static_cast<std::size_t>(b.x + 5 * (b.y + 2 * b.z));
            distance[v] = b.distance;
            kind[v] = 0;
        }
        VG grid;
        grid.resize(5, 2, 2);
        grid.set(0, 0, 0, 7);
        STMesh<double>::fillInsideOutside(5, 2, 2, distance.data(), kind.data(), grid);
        std::string values;
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 5; ++x)
                    values += char('0' + grid.get(x, y, z));
        EXPECT_EQ(values, c.expected);
    }
}

TEST(VoxelizeMeshTest, FillWithoutBandValuesWritesNothing)
{
    VG grid;
    grid.resize(3, 3, 3);
    grid.set(0, 1, 2, 9);
    const std::vector<double> distance(27, std::numeric_limits<double>::max());
    const std::vector<std::int8_t> kind(27, -1);
    STMesh<double>::fillInsideOutside(3, 3, 3, distance.data(), kind.data(), grid);
    EXPECT_EQ(grid.get(0, 1, 2), 9);
    EXPECT_EQ(solidCount(grid), 1);
}

}  // namespace
}  // namespace tessaro
