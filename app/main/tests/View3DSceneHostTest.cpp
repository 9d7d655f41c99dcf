#include "app/main/View3DSceneHost.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/export/cad/commands/ExportToCADCmd.h"
#include "modules/export/commands/ExportToTADCmd.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/mesh/STMesh.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"
#include "view/viewers/streamlines/StreamLinesState.h"
#include "view/viewers/streamlines/drawable/StreamLines.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessaro {
namespace {

// One triangle, so that the shown copy can be told from an empty mesh.
std::unique_ptr<STMesh<float>> triangle(float x)
{
    STLmesh<float> soup;
    soup.addTriangle(Triangle<float>(Vec3<float>(x, 0, 0), Vec3<float>(x + 1, 0, 0), Vec3<float>(x, 1, 0)), -1);
    return std::make_unique<STMesh<float>>(soup);
}

// Uniform flow along +x through 20 x 10 x 10 voxels of h, seeds 5 apart on
// y: two straight streamlines at y = 2.5 and 7.5, z = 5, shown.
void loadUniformFlow(double h)
{
    auto vg = std::make_unique<VG>();
    vg->resize(20, 10, 10);
    TS::instance().setVG(std::move(vg), h);
    const char* const names[] = {"VelocityX", "VelocityY", "VelocityZ", "Colour"};
    for (int c = 0; c < 4; ++c) {
        auto field = std::make_unique<VolumeField>(20, 10, 10, VolumeField::CENTERED);
        field->setName(QLatin1String(names[c]));
        field->setComponent(c < 3 ? c + 1 : 0);
        field->setMainDirection(0);
        field->fill(c == 0 ? 1.0f : 0.0f);
        field->updateRange();
        TS::instance().setVolumeField(std::move(field), c);
    }
    StreamLinesState& state = Renderer3D::instance().streamline;
    state.velocity.set(QStringLiteral("Velocity"));
    state.colorField.set(QStringLiteral("Colour"));
    state.spacing.set(std::vector<int>{10, 5, 10});
    state.periodicity.set(true);
    state.shown().set(true);
}

void unloadFlow()
{
    StreamLinesState& state = Renderer3D::instance().streamline;
    state.velocity.set(QString());
    state.colorField.set(QString());
    state.shown().set(false);
    TS::instance().clearVolumeFields();
    TS::instance().deleteVG();
}

TEST(View3DSceneHostTest, ShownMeshReplacesTheOthersAndSwitchesTheDisplayOn)
{
    Renderer3D& renderer = Renderer3D::instance();
    View3DSceneHost host;
    // Without a 3D view nothing is shown and there is nothing to export.
    host.showMesh(triangle(0), true);
    EXPECT_TRUE(host.triangulation().empty());

    STLDrawable drawable(renderer.stl);
    drawable.addMesh(*triangle(5), 1.0, 0, 0, 0, false, true);
    drawable.addMesh(*triangle(6), 1.0, 0, 0, 0, false, false);
    renderer.stl.clipping[2].set(true);
    renderer.stl.shown().set(false);

    host.showMesh(triangle(9), true);
    ASSERT_EQ(drawable.meshList().size(), 1u);
    EXPECT_EQ(&host.triangulation(), &drawable.meshList().meshes);
    EXPECT_EQ(drawable.meshList().getMesh(0)->points[0].pos.x, 9.0);
    EXPECT_EQ(renderer.stl.colors.value(), 5);
    EXPECT_FALSE(renderer.stl.clipping[2].isUsed());
    EXPECT_TRUE(renderer.stl.shown().value());
    EXPECT_TRUE(renderer.stl.isValid());
    host.showMesh(triangle(0), false);
    EXPECT_EQ(renderer.stl.colors.value(), 1);
    drawable.clear();
}

// The CAD export's preview replaces what the display showed with the list's
// parts, colour table and scale, coloured by material.
TEST(View3DSceneHostTest, CadPreviewShowsTheListByMaterial)
{
    Renderer3D& renderer = Renderer3D::instance();
    View3DSceneHost host;
    EXPECT_FALSE(host.hasParticles());
    EXPECT_FALSE(host.hasStreamlines());
    STLDrawable drawable(renderer.stl);
    drawable.addMesh(*triangle(5), 1.0, 0, 0, 0, false, true);
    renderer.stl.shown().set(false);
    // Left over from a curvature display: the preview draws no frames.
    drawable.showCurvatureFrames = true;
    drawable.curvatureRangeFixed = true;

    MeshList<double> list;
    list.unit = QStringLiteral("mm");
    list.colors = {Vec3<double>(1, 0, 0), Vec3<double>(0, 0, 1)};
    for (int m : {1, 0}) {
        STLmesh<double> soup;
        soup.addTriangle(Triangle<double>(Vec3<double>(m, 0, 0), Vec3<double>(m + 1, 0, 0), Vec3<double>(m, 1, 0)),
                         -1);
        auto mesh = std::make_unique<STMesh<double>>(soup);
        mesh->material = static_cast<std::uint16_t>(m);
        list.addMesh(std::move(mesh));
    }
    host.previewMeshes(std::move(list), 2e-6);
    ASSERT_EQ(drawable.meshList().size(), 2u);
    EXPECT_EQ(drawable.meshList().getMesh(0)->material, 1);
    EXPECT_EQ(drawable.meshList().unit, QStringLiteral("mm"));
    ASSERT_EQ(drawable.meshList().colors.size(), 2u);
    EXPECT_EQ(drawable.meshList().colors[1].z, 1.0);
    EXPECT_EQ(renderer.stl.colors.value(), 7);
    EXPECT_FALSE(drawable.showCurvatureFrames);
    EXPECT_FALSE(drawable.curvatureRangeFixed);
    EXPECT_TRUE(drawable.needsRebuild);
    EXPECT_TRUE(renderer.stl.shown().value());
    drawable.clear();
}

// The CAD export sees what the particle drawable shows: spheres in metres at
// the display time, trajectories under their full 64-bit IDs, their paths in
// voxel units split where they leave the periodic box, and their radius
// samples. Without a drawable nothing is shown.
TEST(View3DSceneHostTest, CadExportListsTheShownParticlesAndTrajectories)
{
    using namespace ParticleVis;
    constexpr double kH = 2e-6;
    auto vg = std::make_unique<VG>();
    vg->resize(10, 10, 10);
    TS::instance().setVG(std::move(vg), kH);
    ParticlesState& state = ParticlesState::instance();
    state.clear();
    View3DSceneHost host;
    EXPECT_FALSE(host.hasParticles());

    // Along x through the periodic side at x = 10; the other one stays put.
    const std::uint64_t big = (std::uint64_t(1) << 40) + 3;
    ParticleTrajectory crossing;
    crossing.points = {{0.0, {8, 5, 5}}, {1.0, {9, 5, 5}}, {2.0, {11, 5, 5}}, {3.0, {12, 5, 5}}};
    crossing.radii = {{0.0, 0.5f}, {3.0, 0.75f}};
    crossing.status = 8;
    ParticleTrajectory resting;
    resting.points = {{0.0, {2, 3, 4}}, {3.0, {2, 3, 4}}};
    resting.radii = {{0.0, 1.0f}};
    resting.status = 8;
    state.batches.resize(1);
    state.batches[0].addParticle(big, crossing);
    state.batches[0].addParticle(4, resting);
    state.batchIdx = 0;
    state.time = 2.0;
    state.periodic = true;
    state.flowDirection = 2;
    state.pMode = 4;
    state.tMode = 4;
    state.enabled = true;
    EXPECT_TRUE(host.hasParticles());

    std::vector<Vec3<float>> positions, colours;
    std::vector<float> radii;
    std::vector<std::uint64_t> ids;
    std::vector<std::vector<Vec3<float>>> pieces;
    host.shownSpheres(positions, radii, colours);
    host.shownTrajectoryIds(ids, colours);
    EXPECT_TRUE(positions.empty() && radii.empty() && ids.empty());
    EXPECT_FALSE(host.trajectoryPolylines(big, pieces, radii));

    {
        ParticlesDrawable drawable(state);
        host.shownSpheres(positions, radii, colours);
        ASSERT_EQ(positions.size(), 2u);
        ASSERT_EQ(radii.size(), 2u);
        ASSERT_EQ(colours.size(), 2u);
        // At t = 2 the first one is at x = 11, shown wrapped at x = 1.
        EXPECT_FLOAT_EQ(positions[0].x, float(1 * kH));
        EXPECT_FLOAT_EQ(positions[0].y, float(5 * kH));
        EXPECT_FLOAT_EQ(radii[0], float((0.5 + 0.25 * 2 / 3) * kH));
        EXPECT_FLOAT_EQ(positions[1].z, float(4 * kH));
        EXPECT_FLOAT_EQ(radii[1], float(kH));

        host.shownTrajectoryIds(ids, colours);
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{big, 4}));
        EXPECT_EQ(colours.size(), 2u);

        ASSERT_TRUE(host.trajectoryPolylines(big, pieces, radii));
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0], (std::vector<Vec3<float>>{Vec3<float>(8, 5, 5), Vec3<float>(9, 5, 5)}));
        EXPECT_EQ(pieces[1], (std::vector<Vec3<float>>{Vec3<float>(1, 5, 5), Vec3<float>(2, 5, 5)}));
        EXPECT_EQ(radii, (std::vector<float>{0.5f, 0.75f}));
        ASSERT_TRUE(host.trajectoryPolylines(4, pieces, radii));
        EXPECT_EQ(pieces.size(), 1u);
        // The low half of the big ID is no trajectory of its own.
        EXPECT_FALSE(host.trajectoryPolylines(std::uint32_t(big), pieces, radii));
        EXPECT_TRUE(pieces.empty() && radii.empty());

        // Hidden, or switched off in the particle page, the drawable shows
        // nothing; the particles are still there for the checks.
        for (const bool hidden : {true, false}) {
            SCOPED_TRACE(hidden ? "hidden" : "switched off");
            drawable.setVisible(!hidden);
            state.enabled = hidden;
            host.shownSpheres(positions, radii, colours);
            EXPECT_TRUE(positions.empty() && radii.empty() && colours.empty());
            host.shownTrajectoryIds(ids, colours);
            EXPECT_TRUE(ids.empty() && colours.empty());
            EXPECT_TRUE(host.hasParticles());
        }
        state.enabled = true;
        host.shownTrajectoryIds(ids, colours);
        EXPECT_EQ(ids.size(), 2u);
    }
    state.clear();
    state.enabled = false;
    TS::instance().deleteVG();
}

// The CAD export sees the lines the streamline drawable traced, in voxel
// units, while the display is active; hidden or without a drawable, none.
TEST(View3DSceneHostTest, CadExportListsTheTracedStreamlines)
{
    View3DSceneHost host;
    loadUniformFlow(1e-6);
    EXPECT_FALSE(host.hasStreamlines());
    EXPECT_TRUE(host.streamlines().empty());
    {
        StreamLines drawable(Renderer3D::instance().streamline);
        EXPECT_TRUE(host.hasStreamlines());
        drawable.computeStreamlines();
        const std::vector<std::vector<Vec3<double>>> lines = host.streamlines();
        ASSERT_EQ(lines.size(), 2u);
        for (std::size_t n = 0; n < 2; ++n) {
            ASSERT_EQ(lines[n].size(), 80u);
            EXPECT_EQ(lines[n].front(), Vec3<double>(0.0, 2.5 + 5.0 * double(n), 5.0));
            EXPECT_EQ(lines[n].back(), Vec3<double>(19.75, 2.5 + 5.0 * double(n), 5.0));
        }
        Renderer3D::instance().streamline.shown().set(false);
        EXPECT_FALSE(host.hasStreamlines());
    }
    Renderer3D::instance().streamline.shown().set(true);
    EXPECT_FALSE(host.hasStreamlines());
    unloadFlow();
}

// The whole road in the window: a CAD preview of the shown trajectories
// reads them through the installed host and shows one tube, in metres, in
// the mesh display, for a trajectory whose ID needs more than 32 bits.
class View3DSceneHostCadTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        CadExportHost::install(nullptr);
        ParticleVis::ParticlesState::instance().clear();
        ParticleVis::ParticlesState::instance().enabled = false;
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
};

TEST_F(View3DSceneHostCadTest, CadPreviewShowsTheShownTrajectoriesAsTubes)
{
    using namespace ParticleVis;
    constexpr double kH = 1e-6;
    auto vg = std::make_unique<VG>();
    vg->resize(20, 20, 20);
    TS::instance().setVG(std::move(vg), kH);
    ParticlesState& state = ParticlesState::instance();
    state.clear();
    ParticleTrajectory path;
    for (int i = 0; i < 4; ++i)
        path.points.push_back({double(i), {2.0f + 3.0f * float(i), 5, 5}});
    path.radii = {{0.0, 0.25f}};
    path.status = 8;
    state.batches.resize(1);
    state.batches[0].addParticle((std::uint64_t(1) << 40) + 3, path);
    state.batchIdx = 0;
    state.tMode = 4;
    state.enabled = true;

    const auto put = [](const char* key, const char* value) {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:CAD:") + QLatin1String(key),
                                              QLatin1String(value));
    };
    put("ExportAnalytic", "false");
    put("ExportVoxels", "false");
    put("ExportTrajectories", "true");
    put("FileFormat", "wrl");
    put("Unit", "m");
    put("TrajectoryDiameterMode", "FixedDiameter");
    put("TrajectoryDiameter", "2e-6");
    put("TrajectoryQuality", "8");

    View3DSceneHost host;
    CadExportHost::install(&host);
    STLDrawable meshes(Renderer3D::instance().stl);
    ParticlesDrawable particles(state);
    ExportToCADCmd cmd(true);
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(meshes.meshList().size(), 1u);
    const STMesh<double>& tube = *meshes.meshList().getMesh(0);
    EXPECT_GT(tube.faceCount(), 0u);
    EXPECT_NEAR(tube.getMin().x, 2 * kH, 1e-12);
    EXPECT_NEAR(tube.getMax().x, 11 * kH, 1e-12);
    EXPECT_NEAR(tube.getMax().y, 6 * kH, 1e-12);
    meshes.clear();
}

// Likewise for the traced streamlines: both become blue tubes of the given
// diameter around their lines, in metres, in the mesh display.
TEST_F(View3DSceneHostCadTest, CadPreviewShowsTheTracedStreamlinesAsTubes)
{
    constexpr double kH = 1e-6;
    loadUniformFlow(kH);
    const auto put = [](const char* key, const char* value) {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:CAD:") + QLatin1String(key),
                                              QLatin1String(value));
    };
    put("ExportAnalytic", "false");
    put("ExportVoxels", "false");
    put("ExportStreamlines", "true");
    put("FileFormat", "wrl");
    put("Unit", "m");
    put("StreamlineDiameter", "2e-6");
    put("StreamlineQuality", "8");

    View3DSceneHost host;
    CadExportHost::install(&host);
    STLDrawable meshes(Renderer3D::instance().stl);
    StreamLines streamlines(Renderer3D::instance().streamline);
    streamlines.computeStreamlines();
    ExportToCADCmd cmd(true);
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(meshes.meshList().size(), 1u);
    const STMesh<double>& tubes = *meshes.meshList().getMesh(0);
    EXPECT_GT(tubes.faceCount(), 0u);
    EXPECT_NEAR(tubes.getMin().x, 0.0, 1e-12);
    EXPECT_LE(tubes.getMax().x, 19.75 * kH * (1 + 1e-9));
    EXPECT_GE(tubes.getMax().x, 17.75 * kH);
    EXPECT_NEAR(tubes.getMin().y, 1.5 * kH, 0.08 * kH);
    EXPECT_NEAR(tubes.getMax().y, 8.5 * kH, 0.08 * kH);
    EXPECT_EQ(meshes.meshList().colors.at(tubes.material), Vec3<double>(0, 0, 1));
    meshes.clear();
    unloadFlow();
}

// "Emitrex:TAD" writes what the particle drawable shows, through the window's
// host: the particles as spheres at the display time, the trajectories as
// fibres sized by their particles, in metres and of material 14. The first
// path leaves the periodic box at x = 10 and gives two fibres; the resting
// particle's path has no segment and gives none.
TEST_F(View3DSceneHostCadTest, TadExportWritesTheShownParticlesAndTrajectories)
{
    using namespace ParticleVis;
    constexpr double kH = 2e-6;
    auto vg = std::make_unique<VG>();
    vg->resize(10, 10, 10);
    TS::instance().setVG(std::move(vg), kH);
    ParticlesState& state = ParticlesState::instance();
    state.clear();
    ParticleTrajectory crossing;
    const float xs[] = {2, 4, 6, 8, 12, 14, 16};
    for (int i = 0; i < 7; ++i)
        crossing.points.push_back({double(i), {xs[i], 5, 5}});
    crossing.radii = {{0.0, 0.5f}, {6.0, 0.8f}};
    crossing.status = 8;
    ParticleTrajectory resting;
    resting.points = {{0.0, {2, 3, 4}}, {6.0, {2, 3, 4}}};
    resting.radii = {{0.0, 1.0f}};
    resting.status = 8;
    state.batches.resize(1);
    const std::uint64_t big = (std::uint64_t(1) << 40) + 3;
    state.batches[0].addParticle(big, crossing);
    state.batches[0].addParticle(4, resting);
    state.batchIdx = 0;
    state.time = 1.0;
    state.periodic = true;
    state.flowDirection = 2;
    state.pMode = 4;
    state.tMode = 4;
    state.enabled = true;

    const auto put = [](const char* key, const char* value) {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:TAD:") + QLatin1String(key),
                                              QLatin1String(value));
    };
    put("ExportParticles", "true");
    put("ExportTrajectories", "true");
    put("TrajectoryDiameterMode", "ParticleDiameter");

    View3DSceneHost host;
    CadExportHost::install(&host);
    ParticlesDrawable particles(state);
    ExportToTADCmd cmd(true);
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();

    TadFile file(project + "/ExportTAD/ExportTAD.tad");
    ASSERT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
    ASSERT_EQ(file.numberOfObjects(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.loadObjectBlock(i), 14) << i;
    const struct
    {
        Vec3<double> centre;
        double radius;
    } spheres[] = {{{4 * kH, 5 * kH, 5 * kH}, 0.55 * kH}, {{2 * kH, 3 * kH, 4 * kH}, kH}};
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<BaseTAD> object = file.readObject(i);
        const auto* sphere = dynamic_cast<const SphereTAD*>(object.get());
        ASSERT_NE(sphere, nullptr) << i;
        EXPECT_NEAR(sphere->position().x, spheres[i].centre.x, 1e-12) << i;
        EXPECT_NEAR(sphere->position().y, spheres[i].centre.y, 1e-12) << i;
        EXPECT_NEAR(sphere->position().z, spheres[i].centre.z, 1e-12) << i;
        EXPECT_NEAR(sphere->radius(), spheres[i].radius, 1e-12) << i;
    }
    // Radius: the first sample, half a voxel; a joint every 2 voxels.
    const std::vector<std::vector<double>> fibreXs = {{2, 4, 6, 8}, {2, 4, 6}};
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<BaseTAD> object = file.readObject(2 + i);
        const auto* fibre = dynamic_cast<const CurvedFiberTAD*>(object.get());
        ASSERT_NE(fibre, nullptr) << i;
        EXPECT_NEAR(fibre->radius(), 0.5 * kH, 1e-12) << i;
        const std::vector<double>& x = fibreXs[std::size_t(i)];
        ASSERT_EQ(fibre->numberOfSegments(), int(x.size()) - 1) << i;
        for (int k = 0; k < fibre->numberOfSegments(); ++k) {
            const FiniteFiberTAD& segment = fibre->segment(k);
            EXPECT_NEAR(segment.getStartPoint().x, x[std::size_t(k)] * kH, 1e-12) << i << " " << k;
            EXPECT_NEAR(segment.getEndPoint().x, x[std::size_t(k) + 1] * kH, 1e-12) << i << " " << k;
            EXPECT_NEAR(segment.getEndPoint().y, 5 * kH, 1e-12) << i << " " << k;
        }
    }
    file.close();

    // Hidden, the drawable shows nothing: the file holds no object.
    particles.setVisible(false);
    QDir::setCurrent(project);
    ExportToTADCmd hidden(true);
    ASSERT_TRUE(hidden.prepare(false) && hidden.execute()) << hidden.getErrorMessage().toStdString();
    TadFile empty(project + "/ExportTAD/ExportTAD.tad");
    ASSERT_TRUE(empty.open(1, Release2017));
    EXPECT_EQ(empty.numberOfObjects(), 0);
    empty.close();
}

}  // namespace
}  // namespace tessaro
