#include "app/main/View3DSceneHost.h"

#include "structure/mesh/STMesh.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One triangle, so that the shown copy can be told from an empty mesh.
std::unique_ptr<STMesh<float>> triangle(float x)
{
    STLmesh<float> soup;
    soup.addTriangle(Triangle<float>(Vec3<float>(x, 0, 0), Vec3<float>(x + 1, 0, 0), Vec3<float>(x, 1, 0)), -1);
    return std::make_unique<STMesh<float>>(soup);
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
    EXPECT_TRUE(renderer.stl.shown().value());
    drawable.clear();
}

}  // namespace
}  // namespace tessaro
