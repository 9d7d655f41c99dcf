#include "tools/adaptivesolver/results/FieldWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::Ramix {
namespace {

Box makeBox(std::int16_t x0, std::int16_t y0, std::int16_t z0, std::int16_t x1, std::int16_t y1, std::int16_t z1)
{
    Box b;
    b.lower[0] = x0;
    b.lower[1] = y0;
    b.lower[2] = z0;
    b.upper[0] = x1;
    b.upper[1] = y1;
    b.upper[2] = z1;
    return b;
}

// The three velocities interleaved in field 0 (stride 3), the pressure alone
// in field 1; every contact code has weights of its own, so a wrong code or
// a swapped weight shows in the value.
struct Fields {
    std::vector<float> velocity;
    std::vector<float> pressure;
    FieldWriter writer;

    explicit Fields(const Box& wrap)
        : velocity(static_cast<std::size_t>(3 * wrap.volume()), 0.0f)
        , pressure(static_cast<std::size_t>(wrap.volume()), 0.0f)
    {
        writer.contactBox = writer.region = writer.wrapBox = wrap;
        writer.quantities = {{{0, 0}, {0, 1}, {0, 2}, {1, 0}}};
        writer.data = {velocity.data(), pressure.data()};
        writer.stride = {3, 1};
        for (std::size_t c = 0; c < 64; ++c) {
            writer.pressureWeight[c] = 0.5 + double(c);
            writer.velocityWeightX[c] = {1.0 + double(c), 100.0 + double(c)};
            writer.velocityWeightY[c] = {2.0 + double(c), 200.0 + double(c)};
            writer.velocityWeightZ[c] = {3.0 + double(c), 300.0 + double(c)};
        }
    }
    float& v(int component, std::int64_t index) { return velocity[static_cast<std::size_t>(3 * index + component)]; }
};

TEST(FieldWriterTest, ValuesGoToTheLowerCornerWithTheWeightsOfTheContactCode)
{
    // 3 x 2 x 1 voxels; the voxel (1, 1, 0) touches the high y side and
    // both z sides: code 8 + 16 + 32.
    Fields f(makeBox(0, 0, 0, 3, 2, 1));
    const Box voxel = makeBox(1, 1, 0, 2, 2, 1);
    const int code = 56;
    EXPECT_EQ(f.writer.contactCode(voxel), code);
    EXPECT_EQ(f.writer.contactCode(makeBox(0, 0, 0, 1, 1, 1)), 1 + 4 + 16 + 32);
    EXPECT_EQ(f.writer.contactCode(makeBox(1, 0, 0, 2, 2, 1)), 4 + 8 + 16 + 32);

    // Slots already written by a neighbour are added to.
    f.v(0, 5) = 1.0f;
    f.v(1, 1) = 2.0f;
    f.v(2, 4) = 9.0f;
    f.pressure[4] = 1.0f;
    f.pressure[5] = 6.0f;
    f.writer.addVelocityX(voxel, {2.0, 4.0});
    f.writer.addVelocityY(voxel, {2.0, 4.0});
    f.writer.addVelocityZ(voxel, {2.0, 4.0});
    f.writer.addPressure(voxel, 7.0);

    // x: faces at voxels (1,1,0) = 4 and (2,1,0) = 5.
    EXPECT_FLOAT_EQ(f.v(0, 4), (1.0 + code) * 2.0);
    EXPECT_FLOAT_EQ(f.v(0, 5), (100.0 + code) * 4.0 + 1.0);
    // y: the high face (1,2,0) wraps to (1,0,0) = 1.
    EXPECT_FLOAT_EQ(f.v(1, 4), (2.0 + code) * 2.0);
    EXPECT_FLOAT_EQ(f.v(1, 1), (200.0 + code) * 4.0 + 2.0);
    // z: one voxel wide, both faces are one slot, which takes the mean.
    EXPECT_FLOAT_EQ(f.v(2, 4), 3.0f);
    // Pressure: its own slot only, weighted and added.
    EXPECT_FLOAT_EQ(f.pressure[4], (0.5 + code) * 7.0 + 1.0);
    EXPECT_FLOAT_EQ(f.pressure[5], 6.0f);
}

TEST(FieldWriterTest, OneVoxelWideAlongXStoresThePressureUnweighted)
{
    Fields f(makeBox(0, 0, 0, 1, 2, 2));
    f.pressure[0] = 5.0f;
    f.writer.addPressure(makeBox(0, 0, 0, 1, 1, 1), 7.0);
    EXPECT_FLOAT_EQ(f.pressure[0], 7.0f);
    f.writer.addVelocityX(makeBox(0, 0, 0, 1, 1, 1), {1.0, 2.0});
    EXPECT_FLOAT_EQ(f.v(0, 0), 1.5f);
}

}  // namespace
}  // namespace tessaro::Ramix
