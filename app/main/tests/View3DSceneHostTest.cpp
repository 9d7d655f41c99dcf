#include "app/main/View3DSceneHost.h"

#include "structure/mesh/STMesh.h"
#include "view/view3d/Renderer3D.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(View3DSceneHostTest, ShownMeshReplacesTheOthersAndSwitchesTheDisplayOn)
{
    Renderer3D& renderer = Renderer3D::instance();
    renderer.meshList().clear();
    renderer.meshList().push_back(std::make_unique<STMesh<float>>());
    renderer.meshList().push_back(std::make_unique<STMesh<float>>());
    renderer.stl.clipping[2].set(true);
    renderer.stl.shown().set(false);
    auto mesh = std::make_unique<STMesh<float>>();
    const STMesh<float>* shown = mesh.get();

    View3DSceneHost host;
    host.showMesh(std::move(mesh), true);
    ASSERT_EQ(renderer.meshList().size(), 1u);
    EXPECT_EQ(renderer.meshList()[0].get(), shown);
    EXPECT_EQ(renderer.stl.colors.value(), 5);
    EXPECT_FALSE(renderer.stl.clipping[2].isUsed());
    EXPECT_TRUE(renderer.stl.shown().value());
    host.showMesh(std::make_unique<STMesh<float>>(), false);
    EXPECT_EQ(renderer.stl.colors.value(), 1);
    renderer.meshList().clear();
}

}  // namespace
}  // namespace tessaro
