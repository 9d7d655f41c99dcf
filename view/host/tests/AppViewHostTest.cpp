/*
 * Checks that the host and the 2D renderer report one slice count while structures are set,
 * replaced and deleted in the shared TS instance.
 */
#include "view/host/AppViewHost.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/view2d/Renderer2D.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(AppViewHostTest, SliceCountIsTheStructuresExtentAlongTheViewDirection)
{
    AppViewHost views;
    Renderer2D& slices = Renderer2D::instance();
    // TS and the renderer are process-wide singletons, so the test first drops whatever structure
    // may be left in memory.
    TS::instance().deleteVG();
    EXPECT_EQ(slices.getSliceCount(), 0);
    EXPECT_EQ(views.sliceCount2d(), 0);

    auto vg = std::make_unique<VG>();
    vg->resize(3, 5, 7);
    TS::instance().setVG(std::move(vg), 1e-6);
    const int counts[] = {3, 5, 7};
    for (int direction = 0; direction < 3; ++direction) {
        slices.state().direction.set(direction);
        EXPECT_EQ(slices.getSliceCount(), counts[direction]) << direction;
        EXPECT_EQ(views.sliceCount2d(), counts[direction]) << direction;
    }
    // The count follows a new structure, and its end.
    auto other = std::make_unique<VG>();
    other->resize(2, 2, 9);
    TS::instance().setVG(std::move(other), 1e-6);
    // The loop left the direction at 2, so the z extent of the 2 x 2 x 9 grid counts.
    EXPECT_EQ(views.sliceCount2d(), 9);
    TS::instance().deleteVG();
    EXPECT_EQ(slices.getSliceCount(), 0);
}

}  // namespace
}  // namespace tessaro
