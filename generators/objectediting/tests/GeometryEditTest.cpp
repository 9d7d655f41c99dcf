/*
 * Checks how a TadGeometry, a domain with a list of objects and a parallel list of material IDs,
 * is edited in memory and filled from tad files. The editing tests build small geometries with the
 * helpers below, apply operations and compare positions, IDs, domain and error text; one also
 * compares voxel grids. The import tests write their own files into the test directory, read them
 * through TadGeometry or TadFileImport, and count warnings in the log. Material host and logger
 * are shared by the whole process, so the installed host and the log callback are taken out again
 * after use.
 */
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/TadFileImport.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/testsupport/TestDir.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace vecops;

// With the origin at zero and a voxel length of 1, lengths equal voxel counts, so expected values
// can be read straight from the coordinates.
Domain box(int nx, int ny, int nz)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), nx, ny, nz, 1.0, {false, false, false});
    return d;
}

// Only x varies; y and z stay at 5, so the x position alone tells which object of a list is which.
std::unique_ptr<BaseTAD> sphere(double x, double r = 1.0)
{
    return std::make_unique<SphereTAD>(V(x, 5, 5), r);
}

std::unique_ptr<BaseTAD> xFibre(V a, V b, double r)
{
    return std::make_unique<FiniteFiberTAD>(a, b, 0, 0, std::make_unique<CircularFiberProfile>(r));
}

// Spheres at x = 1, 2, 3, 4 with IDs 1, 2, 1, 3 and a box (ID 2) at x = 5.
TadGeometry sample()
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (int i = 1; i <= 4; ++i)
        list.push_back(sphere(i));
    list.push_back(std::make_unique<BoxTAD>(V(5, 5, 5), V(1, 0, 0), V(0, 1, 0), 1, 1, 1, 0, 0));
    // The ID list runs parallel to the object list: ID 1 belongs to x = 1 and 3, ID 2 to x = 2 and
    // to the box, ID 3 to x = 4.
    return TadGeometry(box(10, 10, 10), {1, 2, 1, 3, 2}, list);
}

std::vector<double> positionsX(const TadGeometry& g)
{
    std::vector<double> xs;
    for (const auto& o : g.objects)
        xs.push_back(o->position().x);
    return xs;
}

void expectNear(V a, V b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Each way of removing objects must drop the matching entries of materialIds as well. The x
// positions in sample() are distinct, so comparing xs and ids together shows which objects
// survived and that each kept its own ID.
TEST(GeometryEdit, RemovalsKeepIdsParallel)
{
    TS& core = TS::instance();
    MaterialTable table;
    table[1].setManualSolid();
    table[2].setPore();
    table[3].setManualSolid();
    core.setConstituentMaterials(table);
    // Removal by material has to know what the IDs stand for, so the core holding the table above
    // is installed as the material host first.
    ConstituentMaterialsHost::install(&core);

    struct Case
    {
        const char* name;
        void (*remove)(TadGeometry&);
        std::vector<double> xs;
        // Removing indices 0 and 3 takes x = 1 and 4 and leaves IDs 2, 1, 2; index 17 lies past
        // the end and is ignored. Removing ID 1 takes x = 1 and 3. The type name is matched with
        // its case, so "sphere" removes nothing.
        std::vector<int> ids;
    } cases[] = {
        {"indices", [](TadGeometry& g) { g.removeObjects({0, 3, 17}); }, {2, 3, 5}, {2, 1, 2}},
        {"id", [](TadGeometry& g) { g.removeObjectsWithId(1); }, {2, 4, 5}, {2, 3, 2}},
        {"type", [](TadGeometry& g) { g.removeObjectsOfType(QStringLiteral("Sphere")); }, {5}, {2}},
        {"typeIsExact", [](TadGeometry& g) { g.removeObjectsOfType(QStringLiteral("sphere")); }, {1, 2, 3, 4, 5},
         {1, 2, 1, 3, 2}},
        // IDs 1 and 3 both carry a manual solid.
        {"material",
         [](TadGeometry& g) {
             ConstituentMaterial solid;
             solid.setManualSolid();
             g.removeObjectsOfMaterial(solid);
         },
         {2, 5}, {2, 2}},
    };
    for (const Case& c : cases) {
        // A new sample for each case, since the removals change the geometry in place.
        TadGeometry g = sample();
        c.remove(g);
        EXPECT_EQ(positionsX(g), c.xs) << c.name;
        EXPECT_EQ(g.materialIds, c.ids) << c.name;
    }
    // Takes the host out again so that the table does not reach later tests. The checks above are
    // EXPECTs, which do not leave the test early, so this line is reached even when one fails.
    ConstituentMaterialsHost::install(nullptr);
}

TEST(GeometryEdit, ChangeMaterialRefusesIdsOutsideTheGrid)
{
    TadGeometry g = sample();
    QString error;
    // 15 is the highest ID accepted. Both objects of ID 1, at indices 0 and 2, change together.
    EXPECT_TRUE(g.changeMaterial(1, 15, error));
    EXPECT_EQ(g.materialIds, (std::vector<int>{15, 2, 15, 3, 2}));
    // The values just outside either end of 0..15. A refused change must leave the ID list as the
    // accepted one left it.
    for (int bad : {16, -1}) {
        error.clear();
        EXPECT_FALSE(g.changeMaterial(2, bad, error));
        EXPECT_EQ(error, QStringLiteral("The material must be in the range from 0 to 15."));
        EXPECT_EQ(g.materialIds, (std::vector<int>{15, 2, 15, 3, 2}));
    }
}

TEST(GeometryEdit, AddAndReplaceParts)
{
    TadGeometry g = sample();
    const SphereTAD extra(V(9, 5, 5), 1);
    g.addObjects({7}, {&extra});
    EXPECT_EQ(g.materialIds.back(), 7);
    EXPECT_EQ(g.objects.back()->position().x, 9);
    // The pointers differ, so the geometry holds its own copy and does not depend on the lifetime
    // of the caller's object.
    EXPECT_NE(g.objects.back().get(), static_cast<const BaseTAD*>(&extra));

    const SurfaceTAD fixed;
    // Objects and IDs are replaced by separate calls; both are needed to bring the two lists back
    // to the same length, here 2.
    g.setObjects({&extra, &fixed});
    g.setMaterialIds({4, 5});
    ASSERT_EQ(g.objects.size(), 2u);
    EXPECT_FALSE(g.checkAllResizable());
    // Three different voxel numbers, so that a mixed-up axis would show in getNY().
    g.setDomain(box(3, 4, 5));
    EXPECT_EQ(g.domain->getNY(), 4);
}

// One object that cannot be resized is enough to block the whole geometry: the sphere next to it
// must not be moved, turned or scaled on its own.
TEST(GeometryEdit, ObjectsThatCannotMoveRefuseEveryGeometricOperation)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(sphere(2));
    list.push_back(std::make_unique<SurfaceTAD>());
    TadGeometry g(box(10, 10, 10), {1, 2}, list);
    ASSERT_FALSE(g.allResizable);
    // The text already present checks that messages are appended: the four refusals add their
    // lines after "before" in the order of the calls.
    QString error = QStringLiteral("before\n");
    EXPECT_FALSE(g.translate(V(1, 0, 0), error));
    EXPECT_FALSE(g.rotate(0, 0, 90, error));
    EXPECT_FALSE(g.scale(2, error));
    EXPECT_FALSE(g.changeVoxelLength(2, error));
    EXPECT_EQ(error, QStringLiteral("before\nNot all objects in tad-data can be shifted.\n"
                                    "Not all objects in tad-data can be rotated.\n"
                                    "Not all objects in tad-data can be scaled.\nNot all objects can be moved.\n"));
    expectNear(g.objects[0]->position(), V(2, 5, 5));
    EXPECT_DOUBLE_EQ(g.objects[0]->radius(), 1.0);
    EXPECT_DOUBLE_EQ(g.domain->voxelLength(), 1.0);
    // Removing is not a geometric operation, so it works on a geometry with fixed objects too.
    g.removeObjects({1});
    EXPECT_EQ(g.objects.size(), 1u);
}

TEST(GeometryEdit, TranslateAndScaleAboutOwnPosition)
{
    TadGeometry g = sample();
    QString error;
    ASSERT_TRUE(g.translate(V(0.5, -1, 2), error));
    // Object 1 starts at (2, 5, 5); adding (0.5, -1, 2) gives (2.5, 4, 7).
    expectNear(g.objects[1]->position(), V(2.5, 4, 7));
    ASSERT_TRUE(g.scale(2.5, error));
    // Scaling keeps the centre and multiplies the radius, 1 to 2.5. Scaling about the origin or
    // the domain centre would have moved the sphere.
    expectNear(g.objects[1]->position(), V(2.5, 4, 7));
    EXPECT_DOUBLE_EQ(g.objects[1]->radius(), 2.5);
    EXPECT_TRUE(error.isEmpty());
}

// R = Rz(phi) Rx(theta) Rz(psi) about the domain centre (5, 3, 2): a sphere
// one unit from the centre lands where the matrix product puts it.
TEST(GeometryEdit, RotationFollowsTheZxzConventionAboutTheDomainCentre)
{
    const struct
    {
        // Angles in degrees, in the argument order of rotate(): psi is applied first and phi last.
        // The cases with two non-zero angles are the ones that tell this order from the reverse.
        double psi, theta, phi;
        V offset, expected;
    } cases[] = {
        {0, 0, 90, V(1, 0, 0), V(0, 1, 0)},
        {90, 0, 0, V(1, 0, 0), V(0, 1, 0)},
        {0, 90, 0, V(0, 1, 0), V(0, 0, 1)},
        // Rx(90) Rz(90) x = Rx(90) y = z, but Rz(90) Rx(90) x = y.
        {90, 90, 0, V(1, 0, 0), V(0, 0, 1)},
        {0, 90, 90, V(1, 0, 0), V(0, 1, 0)},
        {0, 0, 180, V(1, 2, 0), V(-1, -2, 0)},
    };
    // Half of the 10 x 6 x 4 box used below. The three extents differ, so a centre taken from the
    // wrong axis would shift the result.
    const V centre(5, 3, 2);
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<BaseTAD>> list;
        list.push_back(std::make_unique<SphereTAD>(centre + c.offset, 0.5));
        TadGeometry g(box(10, 6, 4), {1}, list);
        QString error;
        ASSERT_TRUE(g.rotate(c.psi, c.theta, c.phi, error));
        expectNear(g.objects[0]->position(), centre + c.expected, 1e-12);
    }
}

// Phi 90 turns an x fibre into a y fibre: the grid of the turned geometry is
// the old grid turned by a quarter about z, new(i, j) = old(j, n - 1 - i).
TEST(GeometryEdit, QuarterTurnMatchesTheTurnedVoxelGrid)
{
    // The domain must be a cube with equal voxel numbers, or a quarter turn would not map the grid
    // onto itself.
    const int n = 12;
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The axis lies off the domain centre (6, 6, 6), so a turn in the wrong direction would put
    // the fibre into other voxels.
    list.push_back(xFibre(V(2, 5.3, 5.1), V(9, 5.3, 5.1), 1.7));
    TadGeometry g(box(n, n, n), {3}, list);
    VG before;
    before.resize(n, n, n);
    VoxelStacks stats;
    QString error;
    // The first grid has to be filled before rotate(), which changes the objects of g in place.
    ASSERT_TRUE(g.addObjectsToVG(before, stats, error));
    ASSERT_TRUE(g.rotate(0, 0, 90, error));
    VG after;
    after.resize(n, n, n);
    ASSERT_TRUE(g.addObjectsToVG(after, stats, error));
    // Gathers the counts that voxelCount() reports. The count guards the comparison below, which
    // two empty grids would pass as well.
    before.gatherStatistics();
    // 7 voxel centres along x times the 9 within 1.7 of the axis in y-z.
    ASSERT_EQ(before.voxelCount(3), 63u);
    // Voxel (6, 2) of the turned grid, for example, is compared with (2, 12 - 1 - 6) = (2, 5) of
    // the old one.
    int mismatches = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                mismatches += after.get(x, y, z) != before.get(y, n - 1 - x, z);
    EXPECT_EQ(mismatches, 0);
    // The start point (2, 5.3) lies at (-4, -0.7) from the centre; a quarter turn makes that (0.7,
    // -4), hence (6.7, 2), with z unchanged.
    expectNear(dynamic_cast<const FiniteFiberTAD&>(*g.objects[0]).getStartPoint(), V(12 - 5.3, 2, 5.1));
}

TEST(GeometryEdit, EnlargeDomainAddsLayersAndMovesTheOrigin)
{
    TadGeometry g = sample();
    g.domain->setByVoxelNumber(V(1, 2, 3), 10, 20, 30, 0.5, {false, true, false});
    // The arguments are layers at the low and high side of x, then y, then z. In x, 1 + 2 layers
    // make 13 voxels; in y, 3 + 0 make 23; in z, 0 + 4 make 34. Layers at the low side move the
    // origin by their number times 0.5: x from 1 to 0.5, y from 2 to 0.5, z not at all.
    g.enlargeDomain(1, 2, 3, 0, 0, 4);
    EXPECT_EQ(g.domain->getNX(), 13);
    EXPECT_EQ(g.domain->getNY(), 23);
    EXPECT_EQ(g.domain->getNZ(), 34);
    expectNear(g.domain->origin, V(0.5, 0.5, 3));
    EXPECT_DOUBLE_EQ(g.domain->lengths().z, 17.0);
    // Objects keep their coordinates; only the domain around them grows.
    expectNear(g.objects[0]->position(), V(1, 5, 5));
}

// --- import ---

struct LogCapture : ILogCall
{
    // Registers this object with the logger for as long as it lives. The logger is given its
    // address, so it has to stay where it was built. The callback switch is turned on here and is
    // not turned back by the destructor.
    LogCapture()
    {
        LoggerPriv::instance().setCallbacksEnabled(true);
        id = addLogCallback(this);
    }
    ~LogCapture() { removeLogCallback(id); }
    void call(const char* text) override { all += text; }
    // Counts in the joined text of all calls so far, so a phrase is found even when it was logged
    // in several pieces.
    int count(const std::string& what) const
    {
        int n = 0;
        for (auto p = all.find(what); p != std::string::npos; p = all.find(what, p + 1))
            ++n;
        return n;
    }
    std::string all;
    // Handle from addLogCallback(), needed to remove this callback.
    int id = 0;
};

QString pathOf(const std::string& name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

// Writes count spheres at x = 2, 3, ... into a domain that is periodic in x with a voxel length of
// 2. The checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that
// returns a value.
QString writeSample(const std::string& name, int count)
{
    const QString path = pathOf(name);
    TadFile file(path);
    EXPECT_TRUE(file.open(0, PresentRelease));
    Domain d = box(20, 10, 10);
    d.setVoxelLength(2.0);
    d.setByVoxelNumber(V(0, 0, 0), 20, 10, 10, 2.0, {true, false, false});
    file.setDomain(d);
    // IDs run from 1 to 15 and start over, never 0: i = 14 gets 15 and i = 15 gets 1.
    for (int i = 0; i < count; ++i)
        file.writeObject(SphereTAD(V(2 + i, 5, 5), 1.5), static_cast<unsigned char>(i % 15 + 1), false);
    EXPECT_TRUE(file.close());
    return path;
}

const std::string header2014 = "<Header>\n  Release 2014\n</Header>\n";
const std::string header2018 = "<Header>\n  Release 2018\n</Header>\n";

// The extra lines go inside the domain block, and nx can be set to 0 to produce a domain without
// voxels.
std::string domainText(const std::string& extra, int nx = 20)
{
    return "<Domain>\n  DomainMode VoxelNumber\n  NX " + std::to_string(nx) +
           "\n  NY 10\n  NZ 10\n  VoxelLength 1e-06\n" + extra + "</Domain>\n";
}

// The defaults give a readable object; a case spoils one by passing another type or ID. The number
// i must be the same in the opening and closing tag.
std::string sphereBlock(int i, const std::string& type = "Sphere", int id = 1)
{
    const std::string n = std::to_string(i);
    return "<Object" + n + ">\n  MaterialID " + std::to_string(id) + "\n  Type " + type +
           "\n  Position 1e-06,1e-06,1e-06\n  Radius 1e-06\n</Object" + n + ">\n";
}

TEST(GeometryImport, ReadsObjectsIdsAndTheFileDomain)
{
    const QString path = writeSample("sample.tad", 4);
    TadGeometry g;
    QString error;
    bool hasMaterials = true;
    std::array<ConstituentMaterial, 16> materials;
    ASSERT_TRUE(g.importTadFile(path, PresentRelease, error, hasMaterials, materials, true, nullptr))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(g.objects.size(), 4u);
    EXPECT_EQ(g.materialIds, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(g.objects[3]->position().x, 5.0);
    ASSERT_TRUE(g.domain);
    EXPECT_EQ(g.domain->getNX(), 20);
    EXPECT_DOUBLE_EQ(g.domain->voxelLength(), 2.0);
    EXPECT_TRUE(g.domain->periodic[0]);
    EXPECT_TRUE(g.allResizable);

    // A given domain replaces the file's; the objects are the same.
    const Domain given = box(7, 8, 9);
    // The second import goes into the same geometry and still yields 4 objects, so an import
    // replaces the contents and does not append.
    ASSERT_TRUE(g.importTadFile(path, PresentRelease, error, hasMaterials, materials, false, &given));
    EXPECT_EQ(g.domain->getNX(), 7);
    EXPECT_EQ(g.objects.size(), 4u);
}

TEST(GeometryImport, FailuresLeaveAnEmptyGeometryWithTheirMessage)
{
    const struct
    {
        const char* name;
        std::string text;
        // The object number counts from 1. In the first case blocks 1 and 3 are readable, yet
        // nothing of them may be kept.
        std::string message;
    } cases[] = {
        {"badObject",
         header2014 + domainText("") + "NumberOfObjects 3\n" + sphereBlock(1) + sphereBlock(2, "Spheres") +
             sphereBlock(3),
         "Could not read Object 2: The object type Spheres is not supported\n"},
        {"idAbove15", header2014 + domainText("") + "NumberOfObjects 2\n" + sphereBlock(1) + sphereBlock(2, "Sphere", 16),
         "MaterialID 16 out of range 0..15\n"},
        {"noVoxelsInX", header2014 + domainText("", 0) + "NumberOfObjects 1\n" + sphereBlock(1),
         "LengthX must be at least as large as the voxel length."},
    };
    for (const auto& c : cases) {
        const QString path = pathOf(std::string(c.name) + ".tad");
        testing::writeFile(path.toStdString(), c.text);
        // Starts from a filled geometry, so that the checks below show the failed import emptied
        // it.
        TadGeometry g = sample();
        QString error;
        bool hasMaterials = false;
        std::array<ConstituentMaterial, 16> materials;
        EXPECT_FALSE(g.importTadFile(path, PresentRelease, error, hasMaterials, materials, true, nullptr)) << c.name;
        EXPECT_EQ(error.toStdString(), c.message) << c.name;
        EXPECT_TRUE(g.objects.empty()) << c.name;
        EXPECT_TRUE(g.materialIds.empty()) << c.name;
        EXPECT_FALSE(g.domain) << c.name;
    }

    TadGeometry g;
    QString error;
    bool hasMaterials = false;
    std::array<ConstituentMaterial, 16> materials;
    const QString missing = pathOf("missing.tad");
    EXPECT_FALSE(g.importTadFile(missing, PresentRelease, error, hasMaterials, materials, true, nullptr));
    // Only the start of the message is compared; what follows the colon is left open.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open .tad file '") + missing + QStringLiteral("': \n")))
        << error.toStdString();
}

TEST(GeometryImport, OldMatrixIdsAndNewerFilesWarnAndAreRead)
{
    const struct
    {
        const char* name;
        std::string text;
        // Release handed to the reader. The last case reads a 2014 file as Release2013 and gets
        // the warning, so the file is compared with this value and not with a fixed one.
        int release;
        // Expected HollowMaterialID: the entry "Material 3" of the 2014 domain block ends up
        // there, and it is 0 without such an entry.
        int hollowId;
        const char* warning;
    } cases[] = {
        {"matrix2014", header2014 + domainText("  Material 3\n") + "NumberOfObjects 1\n" + sphereBlock(1),
         PresentRelease, 3, "The tad-file is not compatible with the new tad standard!"},
        {"newer", header2018 + domainText("") + "NumberOfObjects 1\n" + sphereBlock(1), PresentRelease, 0,
         "The version of the tad-file is newer than the version of Tessaro!"},
        {"newerThanReader", header2014 + domainText("") + "NumberOfObjects 1\n" + sphereBlock(1), Release2013, 0,
         "The version of the tad-file is newer than the version of Tessaro!"},
    };
    for (const auto& c : cases) {
        const QString path = pathOf(std::string(c.name) + ".tad");
        testing::writeFile(path.toStdString(), c.text);
        // Built anew for each case and before the reader, so that it catches this case's messages
        // and no earlier ones.
        LogCapture log;
        TadFileImport reader(path, c.release);
        QString error;
        ASSERT_TRUE(reader.read(error, true, nullptr)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(reader.objects.size(), 1u) << c.name;
        ASSERT_TRUE(reader.domain()) << c.name;
        EXPECT_EQ(reader.domain()->HollowMaterialID, c.hollowId) << c.name;
        // One message and one warning per file: the phrase must appear, and must not be repeated.
        EXPECT_EQ(log.count("TAD File"), 1) << c.name << log.all;
        EXPECT_EQ(log.count(c.warning), 1) << c.name << log.all;
    }
}

}  // namespace
}  // namespace tessaro
