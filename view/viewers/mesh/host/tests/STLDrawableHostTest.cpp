/*
 * Checks the way from the STL commands through the host to the drawable and its state, at three
 * levels. The first tests call the host directly, then commands run in this process with the host
 * installed, and last the whole program runs a macro with and without a window. The fixture's
 * drawable is the one the renderer hands out while a test runs, so no window is needed for the
 * first two. A ball of radius 10 serves as the common input because its mean curvature is known to
 * be 1/10.
 */
#include "view/viewers/mesh/host/STLDrawableHost.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestPaths.h"
#include "modules/import/commands/ComputeCurvatureCmd.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "modules/import/commands/LoadStlCmd.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshFactory.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/STLState.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace tessaro {
namespace {

// Smallest and largest coordinate per axis of a packed x, y, z array.
std::array<float, 6> extent(const std::vector<float>& xyz)
{
    // The bounds start inverted, so the first point replaces both. An empty array therefore
    // returns minima above the maxima.
    std::array<float, 6> box{};
    for (int k = 0; k < 3; ++k) {
        box[std::size_t(k)] = std::numeric_limits<float>::max();
        box[std::size_t(k + 3)] = -std::numeric_limits<float>::max();
    }
    // Adding 2 to the index, rather than taking 2 from the size, keeps the test right for an empty
    // array, where the unsigned size would wrap. An incomplete triple at the end is left out.
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], xyz[i + k]);
            box[k + 3] = std::max(box[k + 3], xyz[i + k]);
        }
    return box;
}

// A sphere of radius 10 around the origin as an ASCII STL file.
QString writeBall(const QString& path)
{
    const auto ball = createSphereMesh<float>(0.0f, 0.0f, 0.0f, 10.0f, 4);
    // EXPECT is used since ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(ball->toSTLmesh().writeSTL(path, true, 1.0f, QStringLiteral("written by Tessaro")));
    return path;
}

// Point count and mean curvature magnitude from the head of a curvature file.
std::pair<std::size_t, double> curvatureHead(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as zero points, which fails the comparisons in the tests
    // instead of stopping them here.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {0, 0.0};
    std::istringstream in(file.readAll().toStdString());
    std::size_t points = 0;
    double h = 0.0;
    in >> points >> h;
    // The sign is dropped, so -0.1 and 0.1 both count as 0.1 and the tests do not depend on which
    // way the surface faces.
    return {points, std::abs(h)};
}

// Gives each test its own drawable and installs the host for the commands. Constructing the
// drawable is enough for the renderer to find it.
class STLDrawableHostTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // TS is shared by the whole process, so a structure left by an earlier test has to go
        // before this one starts.
        TS::instance().deleteVG();
        StlSurfaceHost::install(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture and dies after this call, so the installed pointer
        // must be cleared first.
        StlSurfaceHost::install(nullptr);
        TS::instance().deleteVG();
    }

    // The drawable is built on the state, so the state is declared before it and destroyed after
    // it.
    STLState state;
    STLDrawable drawable{state};
    STLDrawableHost host;
};

TEST_F(STLDrawableHostTest, ASurfaceReplacesTheShownOnesAndIsDrawnInVoxelUnits)
{
    // An old surface, another colouring and switched-on frames are set up first, so that the
    // checks below prove a replacement and a reset and not just the initial values.
    drawable.addMesh(*createSphereMesh<float>(0.0f, 0.0f, 0.0f, 1.0f, 1), 1.0, 0, 0, 0, false, true);
    state.colors.set(3);
    drawable.showCurvatureFrames = true;

    // The box spans 2..6, 1..4 and -1..5 file units; at 0.5 per voxel from
    // the origin (1, 0, -2) it spans 2..10, 2..8 and 2..14 voxels.
    host.showSurface(createBoxMesh<float>(2.0f, 1.0f, -1.0f, 4.0f, 3.0f, 6.0f), 0.5, Vec3<double>(1.0, 0.0, -2.0));
    ASSERT_EQ(drawable.meshList().size(), 1u);
    // Six sides of two triangles each.
    EXPECT_EQ(drawable.meshList().getMesh(0)->faceCount(), 12u);
    // The listed pointer is the drawable's own mesh, not a copy, so commands work on what is
    // shown.
    EXPECT_EQ(host.shownMeshes(), std::vector<STMesh<double>*>{drawable.meshList().getMesh(0)});
    EXPECT_TRUE(state.isShown());
    EXPECT_TRUE(state.isValid());
    EXPECT_EQ(state.colors.value(), 0);
    EXPECT_FALSE(drawable.showCurvatureFrames);
    EXPECT_FALSE(drawable.curvatureRangeFixed);
    EXPECT_TRUE(drawable.needsRebuild);

    // Showing a surface only marks the drawable for a rebuild. Nothing paints here, so the test
    // builds and prepares the buffer itself before it reads the vertices.
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    const std::array<float, 6> box = extent(drawable.surfaceBuffer.prepared().vertices);
    // Minima come first, then maxima, as extent() returns them. The last three arguments of the
    // box are edge lengths, so x runs from 2 to 2 + 4 = 6, which gives (2 - 1) / 0.5 = 2 and (6 -
    // 1) / 0.5 = 10.
    const std::array<float, 6> want{2, 2, 2, 10, 8, 14};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(box[k], want[k]) << "bound " << k;
}

// The point curvature of a sphere of radius 10 has |H| = 1/10.
TEST_F(STLDrawableHostTest, CurvatureColouringReachesTheViewState)
{
    // The voxel length 2 must not enter the curvature: in voxel units the radius would be 5 and
    // the result 0.2, while 0.1 is expected below.
    host.showCurvature(createSphereMesh<float>(0.0f, 0.0f, 0.0f, 10.0f, 4), 2.0, 3, true, -0.25f, 0.5f);
    ASSERT_EQ(drawable.meshList().size(), 1u);
    const STMesh<double>& shown = *drawable.meshList().getMesh(0);
    ASSERT_EQ(shown.meanCurvature.size(), shown.pointCount());
    double sum = 0.0;
    for (double h : shown.meanCurvature)
        sum += std::abs(h);
    // The mean over the points is compared, since single points of a triangulated sphere may lie a
    // little off 1/10.
    EXPECT_NEAR(sum / double(shown.pointCount()), 0.1, 0.002);
    EXPECT_EQ(state.colors.value(), 4);
    EXPECT_TRUE(state.isShown());
    EXPECT_DOUBLE_EQ(drawable.scale, 2.0);
    EXPECT_TRUE(drawable.curvatureRangeFixed);
    EXPECT_FLOAT_EQ(drawable.curvatureRangeNeg, -0.25f);
    EXPECT_FLOAT_EQ(drawable.curvatureRangePos, 0.5f);

    // showCurvature() has left the flag set; it is cleared so that the last check on it can only
    // be met by setCurvatureColoring().
    drawable.needsRebuild = false;
    // Every value differs from the one set above, so a setting that is not passed on shows up.
    host.setCurvatureColoring(0, true, false, -1.0, 2.0);
    EXPECT_EQ(state.colors.value(), 0);
    EXPECT_TRUE(drawable.showCurvatureFrames);
    EXPECT_FALSE(drawable.curvatureRangeFixed);
    EXPECT_FLOAT_EQ(drawable.curvatureRangeNeg, -1.0f);
    EXPECT_FLOAT_EQ(drawable.curvatureRangePos, 2.0f);
    EXPECT_TRUE(drawable.needsRebuild);
    EXPECT_EQ(drawable.meshList().size(), 1u) << "colouring keeps the surfaces";
}

TEST_F(STLDrawableHostTest, TheCommandsShowTheirSurfacesThroughTheDrawable)
{
    const QString ball = writeBall(project + QStringLiteral("/ball.stl"));
    LoadStlCmd load;
    load.fileName = ball;
    // run() is reached only when the preconditions hold, and the message of either failure is
    // printed.
    ASSERT_TRUE(load.checkPreconditions() && load.run()) << load.getErrorMessage().toStdString();
    ASSERT_EQ(drawable.meshList().size(), 1u);
    const std::size_t points = drawable.meshList().getMesh(0)->pointCount();
    EXPECT_GT(points, 0u);

    ComputeCurvatureCmd curvature;
    curvature.fileName = project + QStringLiteral("/curv");
    curvature.coloring = ComputeCurvatureCmd::MeanCurvature;
    ASSERT_TRUE(curvature.checkPreconditions() && curvature.run()) << curvature.getErrorMessage().toStdString();
    // The command adds a number to the given name, so the one surface shown is written to curv0.
    const auto [written, h] = curvatureHead(project + QStringLiteral("/curv0"));
    EXPECT_EQ(written, points);
    EXPECT_NEAR(h, 0.1, 0.002);
    EXPECT_EQ(state.colors.value(), 4);

    // The surface-only import keeps the structure and places the surface.
    auto grid = std::make_unique<VG>();
    // The size 3 differs from the 48 of the import below, so the later check on nx() tells whether
    // the structure was replaced.
    grid->resize(3, 3, 3);
    TS::instance().setVG(std::move(grid), 1e-6);
    SettingsMap map;
    // 48 voxels of length 0.5 span 24 units from -12 to 12, which holds the ball of radius 10 with
    // a margin of 2 on each side.
    ASSERT_TRUE(map.readString(QStringLiteral("FileName %1\nVoxelLength 0.5\nOriginX -12\nOriginY -12\nOriginZ -12\n"
                                              "DimensionX 48\nDimensionY 48\nDimensionZ 48\nScalingFactor 0.001\n"
                                              "STLSurface 2\nVoxelizeComponents 0\n")
                                   .arg(ball)));
    ImportStlCmd import;
    ASSERT_TRUE(import.readParameters(map));
    ASSERT_TRUE(import.checkPreconditions() && import.checkParameters() && import.run())
        << import.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 3);
    ASSERT_EQ(drawable.meshList().size(), 1u);
    EXPECT_DOUBLE_EQ(drawable.scale, 0.5);
    EXPECT_FLOAT_EQ(drawable.origin[0], -12.0f);
    // The curvature command had set 4, so 0 shows that the import went through the reset for a
    // plain surface.
    EXPECT_EQ(state.colors.value(), 0);
    EXPECT_TRUE(state.isShown());
}

TEST(STLDrawableHostWithoutViewTest, NothingIsShownAndNothingListed)
{
    // The rest means something only without a drawable; those of the fixture tests are gone along
    // with their fixtures.
    ASSERT_EQ(Renderer3D::instance().stlDrawable(), nullptr);
    STLDrawableHost host;
    host.showSurface(createBoxMesh<float>(0, 0, 0, 1, 1, 1), 1.0, Vec3<double>(0, 0, 0));
    host.setCurvatureColoring(4, false, true, 0.0, 0.0);
    EXPECT_TRUE(host.shownMeshes().empty());
}

// The program installs the host in window mode only: there the load and the
// import show the surface and the curvature command finds it; without a
// window the load keeps its error.
class STLProgramTest : public testing::ProjectTest
{
};

TEST_F(STLProgramTest, LoadStlShowsTheSurfaceOnlyWhereThereIsAWindow)
{
    writeBall(project + QStringLiteral("/ball.stl"));
    // The order matters: the first curvature command needs the loaded surface and the second one
    // the imported surface. Their different file names let the test tell the two results apart.
    put(project + QStringLiteral("/stl.tmc"), "<Header>\n  Release 2017\n</Header>\n<Macro>\n"
                                               "Ingrevo:LoadStl {\n  FileName ball.stl\n  ShowMeanCurvature 0\n"
                                               "  SmoothSteps 0\n  AutoRange 1\n  MinNegCurvature 0\n"
                                               "  MaxPosCurvature 0\n}\n"
                                               "Ingrevo:ComputeCurvature {\n  ColorAutoRange 1\n  ColorMin 0\n"
                                               "  ColorMax 0\n  Coloring MEAN\n  drawPrincipalCurvatures 0\n"
                                               "  FileName curv\n}\n"
                                               "Ingrevo:ImportSTL {\n  FileName ball.stl\n  VoxelLength 0.5\n"
                                               "  OriginX -12\n  OriginY -12\n  OriginZ -12\n  DimensionX 48\n"
                                               "  DimensionY 48\n  DimensionZ 48\n  ScalingFactor 0.001\n"
                                               "  STLSurface 1\n  VoxelizeComponents 1\n}\n"
                                               "Ingrevo:ComputeCurvature {\n  ColorAutoRange 1\n  ColorMin 0\n"
                                               "  ColorMax 0\n  Coloring NONE\n  drawPrincipalCurvatures 0\n"
                                               "  FileName imported\n}\n</Macro>\n");
    const QString program = QString::fromUtf8(TESSARO_APP_PROGRAM);
    const QString settings = project + QStringLiteral("/settings");

    const testing::AppProgramRun windowed =
        testing::runAppProgram(program, project, {"-s", "--enable-rendering", "stl.tmc"}, settings, 120000);
    EXPECT_EQ(windowed.exitCode, 0) << windowed.output.toStdString();
    const auto [points, h] = curvatureHead(project + QStringLiteral("/curv0"));
    // The expected count comes from building the same ball again, so the points must survive the
    // way through the file unchanged in number.
    EXPECT_EQ(points, createSphereMesh<float>(0.0f, 0.0f, 0.0f, 10.0f, 4)->pointCount())
        << windowed.output.toStdString();
    EXPECT_NEAR(h, 0.1, 0.002);
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("/curv1")));
    // The import's new structure does not drop the surface it shows.
    EXPECT_EQ(curvatureHead(project + QStringLiteral("/imported0")).first, points);

    // The first run's file has to go, or the check at the end would find it and say nothing about
    // the second run.
    QFile::remove(project + QStringLiteral("/curv0"));
    // The same macro without the rendering option has no window, so it must fail and write no
    // curvature.
    const testing::AppProgramRun console = testing::runAppProgram(program, project, {"-s", "stl.tmc"}, settings, 120000);
    EXPECT_NE(console.exitCode, 0) << console.output.toStdString();
    EXPECT_TRUE(console.output.contains(QStringLiteral("no MainWnd instance, can't access stl representation")))
        << console.output.toStdString();
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("/curv0")));
}

}  // namespace
}  // namespace tessaro
