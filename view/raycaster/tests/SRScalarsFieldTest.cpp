#include "view/raycaster/SRScalarsField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// A 5 x 5 x 5 field of x * 1000: the surface of isovalue 1500 is the plane
// x = 1.5.
struct RampField
{
    RampField() : values(125), field(5, 5, 5)
    {
        for (int i = 0; i < 125; ++i)
            values[std::size_t(i)] = std::uint16_t((i % 5) * 1000);
        EXPECT_TRUE(field.setData(16, values.data()));
        field.setIsovalue(1500.0f);
    }
    std::vector<std::uint16_t> values;
    SRScalarsField field;
};

TEST(SRScalarsFieldTest, HandleSettingsReachTheKernel)
{
    RampField r;
    SRScalarsField& f = r.field;
    EXPECT_EQ(f.kind(), SRKernel::ScalarsField);
    EXPECT_EQ(f.renderKernel(), &f.kernel());
    const float rgba[8] = {1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f};
    f.setColorTable(rgba, 2);
    EXPECT_EQ(f.kernel().colorCount, 2);
    EXPECT_NE(f.kernel().preintegrationTable, nullptr);
    f.setOpacityDistance(3.0f);
    EXPECT_EQ(f.kernel().opacityDistance, 3.0f);
    // A spacing change keeps the handle's reference length.
    f.setSpacing(2.0f, 1.0f, 1.0f);
    EXPECT_EQ(f.kernel().opacityDistance, 3.0f);
    EXPECT_EQ(f.kernel().bounds[3], 8.0f);
    f.setClipBox(1.0f, -5.0f, -5.0f, 20.0f, 2.0f, 20.0f);
    EXPECT_EQ(f.kernel().clippedBounds[0], 1.0f);
    EXPECT_EQ(f.kernel().clippedBounds[4], 2.0f);
    EXPECT_EQ(f.kernel().clippedBounds[3], 8.0f);
    f.setSliceMode(true);
    f.setAlternateTraversal(true);
    EXPECT_EQ(f.kernel().probeOnly, 1);
    EXPECT_EQ(f.kernel().maxIntensity, 1);
    // setData puts the isovalue back to its default.
    EXPECT_TRUE(f.setData(16, r.values.data()));
    EXPECT_EQ(f.isovalue(), 1.5f);
    EXPECT_FALSE(f.setData(8, r.values.data()));
    EXPECT_EQ(f.upperValue(), 0.0f);
    EXPECT_EQ(f.kernel().minMaxTree, nullptr);
    EXPECT_TRUE(SRScalarsField(1, 4, 4).isEmpty());
}

TEST(SRScalarsFieldTest, SurfaceAndOverlayThroughTheHandle)
{
    RampField r;
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(r.field.castRay({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 2.5f, 1e-4f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    // From behind the surface the ray starts in the solid at the x = 4 face.
    ASSERT_TRUE(r.field.castRay({6.0f, 2.2f, 2.7f}, {-1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    EXPECT_EQ(n.x, 1.0f);
    // The overlay composites premultiplied: one colour of alpha a over a
    // path of 4 gives 1 - (1 - a)^(4 / opacityDistance).
    const float rgba[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    r.field.setColorTable(rgba, 1);
    r.field.setOpacityDistance(2.0f);
    r.field.setTransparent(true);
    float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    r.field.composite({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, out);
    EXPECT_NEAR(out[3], 0.75f, 1e-3f);
    EXPECT_NEAR(out[1], out[3], 1e-6f);
    EXPECT_EQ(out[0], 0.0f);
}

}  // namespace
}  // namespace tessaro
