/*
 * Runs the STL import, STL load and curvature commands against spheres of known size and checks
 * voxel counts, stored voxel lengths, error texts and what reaches the 3D view. A Python script
 * run once per suite writes the sphere files and prints the voxel count of a two-sphere union, and
 * without that count the tests are skipped. Commands are fed through settings text, then checked
 * and run as separate steps. They meet in the TS singleton, which is emptied around each test, and
 * in the installed surface host, which exists only while a test holds a recording one.
 */
#include "modules/import/commands/ComputeCurvatureCmd.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "modules/import/commands/LoadStlCmd.h"
#include "modules/import/commands/StlSurfaceHost.h"

#include "app/core/TS.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// meshio writes closed UV spheres with outward faces; numpy counts the voxel
// centres inside the union of the exact spheres. The pair is ASCII: a binary
// file's attribute words would label both spheres as one object.
const char* const kSphereScript = R"(
import numpy as np, meshio
def sphere(c, r, nt=48, npf=96):
    pts = [[c[0], c[1], c[2] + r], [c[0], c[1], c[2] - r]]
    for i in range(1, nt):
        t = np.pi * i / nt
        for j in range(npf):
            p = 2 * np.pi * j / npf
            pts.append([c[0] + r * np.sin(t) * np.cos(p), c[1] + r * np.sin(t) * np.sin(p), c[2] + r * np.cos(t)])
    ring = lambda i, j: 2 + (i - 1) * npf + j % npf
    tris = []
    for j in range(npf):
        tris.append([0, ring(1, j), ring(1, j + 1)])
        tris.append([1, ring(nt - 1, j + 1), ring(nt - 1, j)])
    for i in range(1, nt - 1):
        for j in range(npf):
            a, b, c2, d = ring(i, j), ring(i, j + 1), ring(i + 1, j), ring(i + 1, j + 1)
            tris += [[a, c2, d], [a, d, b]]
    pts, tris = np.array(pts), np.array(tris)
    n = np.cross(pts[tris[:, 1]] - pts[tris[:, 0]], pts[tris[:, 2]] - pts[tris[:, 0]])
    out = np.einsum('ij,ij->i', n, pts[tris].mean(axis=1) - np.array(c)) > 0
    tris[~out] = tris[~out][:, [0, 2, 1]]
    return pts, tris
p, t = sphere((0.0, 0.0, 0.0), 10.0)
meshio.write('ball-bin.stl', meshio.Mesh(p, [('triangle', t)]), file_format='stl', binary=True)
meshio.write('ball-ascii.stl', meshio.Mesh(p, [('triangle', t)]), file_format='stl', binary=False)
p1, t1 = sphere((-3.0, 0.0, 0.0), 7.0)
p2, t2 = sphere((3.0, 0.0, 0.0), 7.0)
meshio.write('pair.stl', meshio.Mesh(np.vstack([p1, p2]), [('triangle', np.vstack([t1, t2 + len(p1)]))]),
             file_format='stl', binary=False)
h = 0.5
c = -12.0 + h / 2 + h * np.arange(48)
z, y, x = np.meshgrid(c, c, c, indexing='ij')
inside = ((x + 3) ** 2 + y ** 2 + z ** 2 <= 49) | ((x - 3) ** 2 + y ** 2 + z ** 2 <= 49)
print(int(inside.sum()))
)";

class StlCmdsTest : public ::testing::Test
{
protected:
    // Runs once before the first test, since the meshes are slow to make and are only read
    // afterwards. The script leaves its STL files for the tests to open through testPath and
    // prints a single number, the union count. When the modules are missing or the script fails,
    // unionVoxels keeps its -1 and SetUp skips every test.
    static void SetUpTestSuite()
    {
        if (!importtest::pythonHas("numpy, meshio"))
            return;
        bool ok = false;
        const std::string out = importtest::runPython(kSphereScript, ok);
        if (ok)
            unionVoxels = std::stol(out);
    }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the test body does not run; TearDown still does.
        if (unionVoxels < 0)
            GTEST_SKIP() << "numpy or meshio is not available to " << TESSARO_PYTHON;
        // TS is a singleton that outlives the fixture, so a grid left behind would decide whether
        // the next test starts with or without a structure.
        TS::instance().deleteVG();
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Takes a command through read, checks and run, stopping at the first step that returns false,
    // so the caller can then ask cmd for its message. The grid spans -12 to 12 on each axis (48
    // voxels of 0.5), which holds the radius 10 sphere with a margin of 2. Lines in extra come
    // after the defaults, and the tests count on a repeated key there overriding the earlier
    // value.
    static bool runImport(ImportStlCmd& cmd, const QString& file, int mode, bool components,
                          const QString& extra = QString())
    {
        // EXPECT is used here because ASSERT returns without a value and cannot compile in a
        // function that returns bool.
        SettingsMap map;
        EXPECT_TRUE(map.readString(QStringLiteral("FileName %1\nVoxelLength 0.5\nOriginX -12\nOriginY -12\n"
                                                  "OriginZ -12\nDimensionX 48\nDimensionY 48\nDimensionZ 48\n"
                                                  "ScalingFactor 0.001\nSTLSurface %2\nVoxelizeComponents %3\n")
                                       .arg(file)
                                       .arg(mode)
                                       .arg(int(components)) +
                                   extra));
        EXPECT_TRUE(cmd.readParameters(map));
        return cmd.checkPreconditions() && cmd.checkParameters() && cmd.run();
    }
    // Counts the voxels with a nonzero value in the current structure. It needs a structure to be
    // set, as the pointer is used without a check.
    static long solidVoxels()
    {
        const VG* g = TS::instance().getVG();
        long n = 0;
        for (int z = 0; z < g->nz(); ++z)
            for (int y = 0; y < g->ny(); ++y)
                for (int x = 0; x < g->nx(); ++x)
                    n += g->get(x, y, z) != 0;
        return n;
    }

    // Voxel centres inside either sphere of pair.stl, counted on the same grid that runImport asks
    // for. Negative means that no count was obtained.
    static long unionVoxels;
};

long StlCmdsTest::unionVoxels = -1;

TEST_F(StlCmdsTest, SphereImportsToItsVolumeFromBinaryAndAscii)
{
    // Radius 10 file units at 0.5 per voxel: 20 voxels.
    const double expected = 4.0 / 3.0 * M_PI * 20.0 * 20.0 * 20.0;
    // Both encodings hold the same mesh, so they must meet the same count: 4/3 pi 20^3 is about
    // 33510 voxels, give or take 670. The faceted sphere lies inside the exact one and voxels are
    // counted whole, hence a tolerance and not equality.
    for (const char* file : {"ball-bin.stl", "ball-ascii.stl"}) {
        SCOPED_TRACE(file);
        ImportStlCmd cmd;
        ASSERT_TRUE(runImport(cmd, testPath(file), ImportStlCmd::ImportVoxels, false))
            << cmd.getErrorMessage().toStdString();
        EXPECT_NEAR(double(solidVoxels()), expected, 0.02 * expected);
        // The stored length is in metres: 0.5 file units times the ScalingFactor 0.001.
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 0.0005);
    }
}

// The spheres have radius 7 and centres 6 apart, so they share a lens of about 570 cubic units.
// Their union is about 2304 cubic units, or 18400 voxels at 0.125 each. Counting the lens twice
// would give about 23000 and leaving it hollow about 13900, both far outside the 2 percent
// allowed.
TEST_F(StlCmdsTest, OverlappingComponentsGiveTheirUnion)
{
    ImportStlCmd cmd;
    ASSERT_TRUE(runImport(cmd, testPath("pair.stl"), ImportStlCmd::ImportVoxels, true))
        << cmd.getErrorMessage().toStdString();
    EXPECT_NEAR(double(solidVoxels()), double(unionVoxels), 0.02 * double(unionVoxels));
}

TEST_F(StlCmdsTest, FailuresLeaveTheStructure)
{
    // A 3x3x3 grid at 1e-6 differs from the 48 voxels and 0.0005 of an import, so any replacement
    // shows in nx or in the voxel length.
    auto stored = std::make_unique<VG>();
    stored->resize(3, 3, 3);
    TS::instance().setVG(std::move(stored), 1e-6);
    testing::writeFile(testing::testDir() / "junk.stl", "this is no surface\n");
    // A tetrahedron whose last corner an ASCII writer spelled "nan".
    testing::writeFile(testing::testDir() / "nan.stl",
                       "solid t\n"
                       "facet normal 0 0 -1\n outer loop\n vertex 0 0 0\n vertex 0 1 0\n vertex 1 0 0\n endloop\nendfacet\n"
                       "facet normal 0 -1 0\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 0 1\n endloop\nendfacet\n"
                       "facet normal -1 0 0\n outer loop\n vertex 0 0 0\n vertex 0 0 1\n vertex 0 1 0\n endloop\nendfacet\n"
                       "facet normal 1 1 1\n outer loop\n vertex 1 0 0\n vertex 0 1 0\n vertex 0 0 nan\n endloop\nendfacet\n"
                       "endsolid t\n");
    // The tail of the message is the rejected value, which the cases append.
    const std::string scaling = "The scaling factor (ScalingFactor) must be a finite number larger than zero that "
                                "gives a finite voxel length in metres, not ";
    // Builds the range message for one parameter. The value is passed as the command prints it,
    // which can differ from the input: 1e39 is reported as 1e+39.
    const auto notFinite = [](const char* what, const char* key, const char* value) {
        return std::string("The ") + what + " (" + key + ") must be a finite number within single precision (below "
               "3.4e38), not " + value + ".";
    };
    // One failing import: extra overrides the default settings and error is the complete expected
    // message, compared character by character. The numeric cases sit at type limits. 1e39 exceeds
    // the largest float, 1e-50 would round to zero as a float, and in "metres overflow" both
    // inputs are finite doubles but their product 1e330 is not.
    struct Case {
        const char* what;
        QString file;
        int mode;
        QString extra;
        std::string error;
    } cases[] = {
        {"junk", testPath("junk.stl"), ImportStlCmd::ImportVoxels, QString(), "Unable to read file."},
        {"missing", testPath("none.stl"), ImportStlCmd::ImportVoxels, QString(),
         "File \"" + testPath("none.stl").toStdString() + "\"does not exist."},
        {"no window", testPath("ball-bin.stl"), ImportStlCmd::ImportSurface, QString(),
         "no MainWnd instance, can't access stl representation"},
        {"voxel length", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels, QStringLiteral("VoxelLength 0\n"),
         "The voxel length must be larger than zero."},
        {"infinite voxel length", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels,
         QStringLiteral("VoxelLength inf\n"), notFinite("voxel length", "VoxelLength", "inf")},
        {"voxel length beyond floats", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels,
         QStringLiteral("VoxelLength 1e39\n"), notFinite("voxel length", "VoxelLength", "1e+39")},
        {"voxel length below floats", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels,
         QStringLiteral("VoxelLength 1e-50\n"), "The voxel length (VoxelLength) is too small for single precision: 1e-50."},
        {"origin nan", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels, QStringLiteral("OriginX nan\n"),
         notFinite("origin", "OriginX", "nan")},
        {"origin beyond floats", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxelsAndSurface, QStringLiteral("OriginZ -1e39\n"),
         notFinite("origin", "OriginZ", "-1e+39")},
        {"scaling nan", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels, QStringLiteral("ScalingFactor nan\n"),
         scaling + "nan."},
        {"scaling zero", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels, QStringLiteral("ScalingFactor 0\n"),
         scaling + "0."},
        {"scaling negative", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels, QStringLiteral("ScalingFactor -1\n"),
         scaling + "-1."},
        {"metres overflow", testPath("ball-bin.stl"), ImportStlCmd::ImportVoxels,
         QStringLiteral("ScalingFactor 1e300\nVoxelLength 1e30\n"), scaling + "1e+300."},
        {"nan vertex", testPath("nan.stl"), ImportStlCmd::ImportVoxels, QString(),
         "Unable to read file: a vertex coordinate in '" + testPath("nan.stl").toStdString() +
             "' is not a finite number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new command for each case keeps an earlier error text from satisfying a later
        // comparison.
        ImportStlCmd cmd;
        EXPECT_FALSE(runImport(cmd, c.file, c.mode, false, c.extra));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
        // This one is fatal because the next lines dereference the pointer.
        ASSERT_NE(TS::instance().getVG(), nullptr);
        EXPECT_EQ(TS::instance().getVG()->nx(), 3);
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    }
    // Without a window mode 1 brings its voxels in and then fails on the
    // surface it cannot show.
    ImportStlCmd both;
    EXPECT_FALSE(runImport(both, testPath("ball-bin.stl"), ImportStlCmd::ImportVoxelsAndSurface, false));
    EXPECT_EQ(both.getErrorMessage(), QStringLiteral("no MainWnd instance, can't access stl representation"));
    EXPECT_EQ(TS::instance().getVG()->nx(), 48);
    LoadStlCmd load;
    load.fileName = testPath("ball-bin.stl");
    // LoadStlCmd does not look for a window in its preconditions; the failure comes only from run.
    EXPECT_TRUE(load.checkPreconditions());
    EXPECT_FALSE(load.run());
}

// A block marked with the old release must ignore both keys even though the text sets them: the
// factor ends as 1.0 instead of 0.001 and component voxelizing stays off. The release is set
// before reading because readParameters has to know it. Writing leaves the factor out again, so
// the block keeps its old form.
TEST_F(StlCmdsTest, OldBlocksImportUnscaledAndByFaces)
{
    ImportStlCmd cmd;
    cmd.setRelease(Release2012R1);
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("ScalingFactor 0.001\nVoxelizeComponents 1\nVoxelLength 0.5\n")));
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.scalingFactor, 1.0);
    EXPECT_FALSE(cmd.voxelizeComponents);
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_FALSE(written.contains(QStringLiteral("ScalingFactor")));
}

// Stands for the 3D view: keeps the surfaces it is asked to show.
class RecordingSurfaceHost : public StlSurfaceHost
{
public:
    // The host is installed for exactly the lifetime of this object, so a test chooses by scope
    // whether commands find a view. Members have their initial values before the constructor body
    // installs it, and the destructor body uninstalls it before they are destroyed.
    RecordingSurfaceHost() { install(this); }
    ~RecordingSurfaceHost() override { install(nullptr); }

    // Takes ownership of the float mesh and keeps a double copy, as shownMeshes has to hand out
    // double meshes. Earlier surfaces are dropped, so at most one is held and pointers from a
    // previous shownMeshes call become invalid.
    void showSurface(std::unique_ptr<STMesh<float>> mesh, double h, const Vec3<double>& origin) override
    {
        meshes.clear();
        meshes.push_back(STMesh<float>::convertFromFloat(*mesh));
        voxelLength = h;
        shownOrigin = origin;
        coloring = 0;
    }
    void showCurvature(std::unique_ptr<STMesh<float>> mesh, double h, int steps, bool autoRange, float minimum,
                       float maximum) override
    {
        // This must come before the colouring is set, since showSurface resets coloring to 0.
        showSurface(std::move(mesh), h, Vec3<double>(0, 0, 0));
        smoothSteps = steps;
        setCurvatureColoring(4, false, autoRange, minimum, maximum);
    }
    // The pointers are not owned by the caller and last until the next surface is shown or the
    // host ends.
    std::vector<STMesh<double>*> shownMeshes() override
    {
        std::vector<STMesh<double>*> list;
        for (const auto& m : meshes)
            list.push_back(m.get());
        return list;
    }
    void setCurvatureColoring(int c, bool principal, bool autoRange, double minimum, double maximum) override
    {
        coloring = c;
        drawPrincipal = principal;
        colorAutoRange = autoRange;
        colorMin = minimum;
        colorMax = maximum;
    }

    std::vector<std::unique_ptr<STMesh<double>>> meshes;
    double voxelLength = 0.0;
    Vec3<double> shownOrigin;
    // The -1 here and in coloring means that no call has set the value yet; 0 would be a real
    // colouring, the plain surface. Showing a plain surface leaves smoothSteps as it was.
    int smoothSteps = -1;
    int coloring = -1;
    bool drawPrincipal = false;
    bool colorAutoRange = false;
    double colorMin = 0.0;
    double colorMax = 0.0;
};

TEST_F(StlCmdsTest, SurfaceOnlyImportKeepsTheStructureAndPlacesTheSurface)
{
    RecordingSurfaceHost host;
    auto stored = std::make_unique<VG>();
    stored->resize(3, 3, 3);
    TS::instance().setVG(std::move(stored), 1e-6);
    ImportStlCmd cmd;
    ASSERT_TRUE(runImport(cmd, testPath("ball-bin.stl"), ImportStlCmd::ImportSurface, false))
        << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 3);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    ASSERT_EQ(host.meshes.size(), 1u);
    EXPECT_GT(host.meshes[0]->faceCount(), 0u);
    // The view gets voxel length and origin in file units, 0.5 and -12, without the factor 0.001
    // that applies to a stored structure.
    EXPECT_DOUBLE_EQ(host.voxelLength, 0.5);
    EXPECT_DOUBLE_EQ(host.shownOrigin.x, -12.0);
}

TEST_F(StlCmdsTest, SurfaceOnlyImportWithoutAStructureMakesAGridOfTheGivenCounts)
{
    RecordingSurfaceHost host;
    // The 1e-6 passed here differs from the 0.0005 expected at the end, so that value has to come
    // from the import.
    TS::instance().setVG(nullptr, 1e-6);
    ImportStlCmd empty;
    // With no structure to keep, the voxel counts matter even for a surface import. A zero count
    // must fail before a grid is made or a surface shown.
    EXPECT_FALSE(runImport(empty, testPath("ball-bin.stl"), ImportStlCmd::ImportSurface, false,
                           QStringLiteral("DimensionY 0\n")));
    EXPECT_EQ(empty.getErrorMessage(), QStringLiteral("The voxel numbers must be larger than zero."));
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    EXPECT_TRUE(host.meshes.empty());

    ImportStlCmd cmd;
    ASSERT_TRUE(runImport(cmd, testPath("ball-bin.stl"), ImportStlCmd::ImportSurface, false))
        << cmd.getErrorMessage().toStdString();
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getVG()->nx(), 48);
    // The new grid only gives the surface a place: it has the requested size but no solid voxels.
    EXPECT_EQ(solidVoxels(), 0);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 0.001 * 0.5);
    EXPECT_EQ(host.meshes.size(), 1u);
}

// The load places the surface at the structure's voxel length and origin 0;
// its curvature colouring takes the smoothing steps and range as given.
TEST_F(StlCmdsTest, LoadShowsTheSurfaceAtTheStructuresVoxelLength)
{
    RecordingSurfaceHost host;
    auto stored = std::make_unique<VG>();
    stored->resize(3, 3, 3);
    TS::instance().setVG(std::move(stored), 2e-6);
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("FileName %1\nShowMeanCurvature 1\nSmoothSteps 3\nAutoRange 0\n"
                                              "MinNegCurvature -0.5\nMaxPosCurvature 0.25\n")
                                   .arg(testPath("ball-bin.stl"))));
    LoadStlCmd coloured;
    ASSERT_TRUE(coloured.readParameters(map));
    ASSERT_TRUE(coloured.checkPreconditions() && coloured.run()) << coloured.getErrorMessage().toStdString();
    ASSERT_EQ(host.meshes.size(), 1u);
    EXPECT_DOUBLE_EQ(host.voxelLength, 2e-6);
    // The recording host sets 4 in showCurvature and 0 in showSurface, so this value tells which
    // of the two the load called.
    EXPECT_EQ(host.coloring, 4);
    EXPECT_EQ(host.smoothSteps, 3);
    EXPECT_FALSE(host.colorAutoRange);
    // The range passes through float parameters on its way here. -0.5 and 0.25 are exact in
    // binary, so they survive the trip; a value such as -0.2 would fail this comparison.
    EXPECT_DOUBLE_EQ(host.colorMin, -0.5);
    EXPECT_DOUBLE_EQ(host.colorMax, 0.25);
    SettingsMap written;
    ASSERT_TRUE(coloured.writeParameters(written));
    EXPECT_EQ(written.getString(QStringLiteral("ShowMeanCurvature")), QStringLiteral("1"));
    EXPECT_EQ(written.getString(QStringLiteral("AutoRange")), QStringLiteral("0"));

    // Only the switch changes. The remaining curvature keys stay in the map and must have no
    // effect on a plain load.
    map.put(QStringLiteral("ShowMeanCurvature"), 0);
    LoadStlCmd plain;
    ASSERT_TRUE(plain.readParameters(map));
    ASSERT_TRUE(plain.run()) << plain.getErrorMessage().toStdString();
    EXPECT_EQ(host.coloring, 0);
    EXPECT_DOUBLE_EQ(host.shownOrigin.x, 0.0);
    EXPECT_DOUBLE_EQ(host.voxelLength, 2e-6);
}

// The point curvature of a sphere of radius 10 has the mean |H| = 1/10 and
// K = 1/100 over the area 4 pi 100.
TEST_F(StlCmdsTest, CurvatureOfTheShownSphereIsWrittenPerSurfaceAndColoursTheView)
{
    ComputeCurvatureCmd cmd;
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("ColorAutoRange 1\nColorMin -0.2\nColorMax 0.3\nColoring MEAN\n"
                                              "drawPrincipalCurvatures 1\nFileName %1\n")
                                   .arg(testPath("curv"))));
    ASSERT_TRUE(cmd.readParameters(map));
    // Without a host the command is refused at its preconditions. The same command object is used
    // again below, once a host and a surface exist.
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("no MainWnd instance, can't access stl representation\n"));

    RecordingSurfaceHost host;
    LoadStlCmd load;
    load.fileName = testPath("ball-ascii.stl");
    ASSERT_TRUE(load.run()) << load.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(host.coloring, 4);
    // Only the curvature command can have set this, because the host's showCurvature passes false
    // for it.
    EXPECT_TRUE(host.drawPrincipal);
    EXPECT_TRUE(host.colorAutoRange);
    EXPECT_DOUBLE_EQ(host.colorMin, -0.2);
    EXPECT_DOUBLE_EQ(host.colorMax, 0.3);
    // The surface index is appended to FileName, so one shown surface gives curv0 and nothing
    // further.
    EXPECT_FALSE(QFile::exists(testPath("curv1")));
    QFile file(testPath("curv0"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::istringstream in(file.readAll().toStdString());
    std::size_t points = 0;
    // The zeros also cover a short or malformed file: values that are not read stay 0 and miss the
    // expectations below.
    double h = 0, k = 0, area = 0;
    in >> points >> h >> k >> area;
    EXPECT_EQ(points, host.meshes[0]->points.size());
    // The sign of H depends on which way the faces are oriented, so only its size is compared. The
    // allowed errors are 2 percent for H, 4 percent for K, which varies with the square of the
    // curvature, and 1 percent for the area of about 1257.
    EXPECT_NEAR(std::abs(h), 0.1, 0.002);
    EXPECT_NEAR(k, 0.01, 0.0004);
    EXPECT_NEAR(area, 4 * M_PI * 100, 0.01 * 4 * M_PI * 100);
}

TEST_F(StlCmdsTest, CurvatureColouringRoundTripsAndUnknownTextsFail)
{
    // Each text goes through read, write and read again. Comparing the written text and the parsed
    // value catches a mismatch in either direction of the mapping.
    for (const char* text : {"NONE", "MEAN"}) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(QStringLiteral("Coloring %1\n").arg(QLatin1String(text))));
        ComputeCurvatureCmd first;
        ASSERT_TRUE(first.readParameters(map));
        SettingsMap written;
        ASSERT_TRUE(first.writeParameters(written));
        EXPECT_EQ(written.getString(QStringLiteral("Coloring")), QLatin1String(text));
        ComputeCurvatureCmd second;
        ASSERT_TRUE(second.readParameters(written));
        EXPECT_EQ(second.coloring, first.coloring);
    }
    SettingsMap bad;
    ASSERT_TRUE(bad.readString(QStringLiteral("Coloring GAUSS\n")));
    ComputeCurvatureCmd cmd;
    // An unknown name is rejected while reading, before any check or run, so it cannot fall back
    // to a default colouring unnoticed.
    EXPECT_FALSE(cmd.readParameters(bad));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("unknown Coloring identifier. expected NONE or MEAN"));
}

}  // namespace
}  // namespace tessaro
