/*
 * Checks the line integral convolution on plain arrays, with no view state or OpenGL context.
 * PlaneField turns a velocity function into component grids and runs noise, slice and convolution
 * on them. Its noise seed is fixed at 0, so a test can draw the same noise and work out single
 * texels by hand. Large images are judged by the statistics of their streaks, small ones by exact
 * values. The filter and colour steps take finished images as input. Images are stored row by row,
 * texel (r, c) at r * width + c.
 */
#include "view/viewers/lic/drawable/LICImage.h"
#include "view/viewers/lic/drawable/tests/StreakOrientation.h"

#include "structure/fields/VolumeField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

// Centred component grids of nx x ny x 1 voxels with v(x, y) at the voxel
// centres (x + 0.5, y + 0.5).
struct PlaneField
{
    PlaneField(int nx, int ny, const std::function<std::array<float, 2>(float, float)>& v)
    {
        // Components are numbered from 1 in the order x, y, z. The z grid is not filled below, as
        // the tests only cut slices across z.
        for (int c = 0; c < 3; ++c) {
            grids[std::size_t(c)] = std::make_unique<VolumeField>(nx, ny, 1, VolumeField::CENTERED);
            grids[std::size_t(c)]->setComponent(c + 1);
        }
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::array<float, 2> value = v(x + 0.5f, y + 0.5f);
                grids[0]->values[std::size_t(y * nx + x)] = value[0];
                grids[1]->values[std::size_t(y * nx + x)] = value[1];
            }
        // The velocity holds bare pointers to the grids, so it is valid only as long as this
        // object lives.
        for (int c = 0; c < 3; ++c)
            velocity.components[std::size_t(c)] = grids[std::size_t(c)].get();
        extents = {nx, ny, 1};
    }

    // The largest speed comes from the same field and is what steps are measured against when
    // normalize is false. The type only decides here how streamlines treat the slice edge; no
    // filter is applied to the result.
    std::vector<float> image(int length, bool normalize, int type, int resolution = 1, int threads = 1) const
    {
        const LICSlice s = slice(resolution);
        return licConvolve(s, velocity, licNoise(0, licNoiseSize(extents, resolution)), length, normalize,
                           velocity.maxSpeed(extents), type, threads);
    }
    LICSlice slice(int resolution = 1) const { return licSlice(extents, 2, 0, resolution); }

    std::array<std::unique_ptr<VolumeField>, 3> grids;
    LICVelocity velocity;
    std::array<int, 3> extents{};
};

TEST(LICImageTest, NoiseIsTheFixedLinearCongruentialSequence)
{
    // Seed 1: the outputs 41, 18467, 6334, 26500 of this generator.
    const std::vector<float> noise = licNoise(1, 4);
    // The raw outputs are divided by 32767 to land in 0 to 1: 41 becomes about 0.00125 and 18467
    // about 0.564.
    const int expected[] = {41, 18467, 6334, 26500};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(noise[std::size_t(i)], float(expected[i]) / 32767.0f) << i;
    // Two larger extents of 5 x 7 x 3 at 2 texels per voxel.
    EXPECT_EQ(licNoiseSize({5, 7, 3}, 2), 4u * 5u * 7u);
}

// Neighbours along a streamline average almost the same noise cells, while neighbours across it
// share none. With about 25 cells in each mean the expected ratio is near 1 / sqrt(25) = 0.2,
// which leaves room below the limit of 0.3.
TEST(LICImageTest, UniformFlowAlongXSmearsTheNoiseAlongX)
{
    const PlaneField field(256, 256, [](float, float) { return std::array<float, 2>{1.0f, 0.0f}; });
    const std::vector<float> l = field.image(25, true, 0);
    double alongX = 0.0, alongY = 0.0;
    for (int r = 0; r + 1 < 256; ++r)
        for (int c = 0; c + 1 < 256; ++c) {
            alongX += std::abs(l[std::size_t(r * 256 + c + 1)] - l[std::size_t(r * 256 + c)]);
            alongY += std::abs(l[std::size_t((r + 1) * 256 + c)] - l[std::size_t(r * 256 + c)]);
        }
    EXPECT_LT(alongX, 0.3 * alongY);
}

TEST(LICImageTest, RotationAboutTheCentreGivesCircles)
{
    const PlaneField field(256, 256, [](float x, float y) { return std::array<float, 2>{-(y - 128.0f), x - 128.0f}; });
    const std::vector<float> l = field.image(25, true, 0);
    // The ring stops 10 texels short of the border and leaves out the centre, where the circles
    // bend too sharply for a 15 x 15 window to show one direction.
    const testing::StreakCount count = testing::tangentialStreaks(
        [&](int r, int c) { return double(l[std::size_t(r * 256 + c)]); }, 256, 256, 128.0, 128.0, 20.0, 118.0);
    // The ring holds about pi * (118^2 - 20^2), or 42000 texels; this floor keeps the share below
    // from being judged on a small sample.
    ASSERT_GT(count.checked, 10000);
    EXPECT_GT(count.aligned, 0.9 * count.checked) << count.aligned << " of " << count.checked;
}

TEST(LICImageTest, TexelsWithoutAStreamlineTakeOneHalfOrTheirOwnCell)
{
    const PlaneField still(8, 8, [](float, float) { return std::array<float, 2>{0.0f, 0.0f}; });
    // Columns 0 to 3 are still and the rest move at speed 1, so the largest speed is 1 even where
    // the local one is 0.
    const PlaneField flow(8, 8, [](float x, float) { return std::array<float, 2>{x < 4.0f ? 0.0f : 1.0f, 0.0f}; });
    const std::vector<float> noise = licNoise(0, licNoiseSize(flow.extents, 1));
    // Length 0 gives 0.5 even in moving flow. With no speed anywhere the ratio of local to largest
    // speed would be 0 / 0, so that case has to give 0.5 as well.
    const struct
    {
        const PlaneField* field;
        int length;
        bool normalize;
        const char* what;
    } half[] = {{&flow, 0, true, "length 0"},
                {&still, 25, true, "no speed, normalised"},
                {&still, 25, false, "no speed anywhere"}};
    for (const auto& c : half)
        for (float v : c.field->image(c.length, c.normalize, 0))
            ASSERT_FLOAT_EQ(v, 0.5f) << c.what;
    // Not normalised, the step is the local over the largest speed: a still
    // texel counts only its own cell.
    const std::vector<float> l = flow.image(25, false, 0);
    // Row 3, column 1 has its centre at x = 1.5, in the still half: a step of 0 / 1 = 0 does not
    // leave the cell. Normalised, there is no direction to follow and the result is 0.5.
    EXPECT_FLOAT_EQ(l[3 * 8 + 1], noise[3 * 8 + 1]);
    EXPECT_FLOAT_EQ(flow.image(25, true, 0)[3 * 8 + 1], 0.5f);
}

// Uniform flow along x, three half-voxel steps each way from the first
// column: the backward walk stops at x = 0 for the bounded types and, for
// the periodic ones, goes on into the last column of the same row.
TEST(LICImageTest, StreamlinesEndAtTheSliceEdgeUnlessPeriodic)
{
    const PlaneField field(8, 4, [](float, float) { return std::array<float, 2>{1.0f, 0.0f}; });
    const std::vector<float> noise = licNoise(0, licNoiseSize(field.extents, 1));
    // Row 1 starts at index 8 and ends at 15. A wrap that slipped into the row before would read
    // index 7 instead of 15 and fail.
    const std::size_t row = 1 * 8;
    // Each cell reached has equal weight in the mean: 8 and 9 here, and 15 as well for the
    // periodic types.
    const float bounded = float((double(noise[row]) + noise[row + 1]) / 2.0);
    const float periodic = float((double(noise[row]) + noise[row + 1] + noise[row + 7]) / 3.0);
    for (int type : {0, 4, 7})
        EXPECT_FLOAT_EQ(field.image(3, true, type)[row], bounded) << type;
    for (int type : {5, 6})
        EXPECT_FLOAT_EQ(field.image(3, true, type)[row], periodic) << type;
}

TEST(LICImageTest, ResolutionAndThreadsShapeButDoNotChangeTheImage)
{
    const PlaneField field(24, 16, [](float x, float y) { return std::array<float, 2>{y - 8.0f, 12.0f - x}; });
    const LICSlice s = field.slice(3);
    // Resolution 3 means 2^(3 - 1) = 4 texels per voxel, so 24 x 16 voxels give 96 x 64 texels.
    EXPECT_EQ(s.texelWidth(), 96);
    EXPECT_EQ(s.texelHeight(), 64);
    EXPECT_EQ(field.image(25, true, 4, 3).size(), 96u * 64u);
    // Below 1 nothing; beyond 4 (out of the page's range) still 8 per voxel.
    EXPECT_EQ(field.slice(0).texelWidth(), 0);
    EXPECT_EQ(field.slice(9).k, 8);
    for (int type : {0, 5}) {
        // The images are compared for exact equality, so a texel may not depend on how the work is
        // split between threads.
        const std::vector<float> one = field.image(25, true, type, 2, 1);
        const std::vector<float> eight = field.image(25, true, type, 2, 8);
        EXPECT_EQ(one, eight) << type;
        const std::vector<float> shown = licFilter(one, 48, 32, 4);
        // The speed at the voxel centres peaks in the corners at sqrt(7.5^2 + 11.5^2), about 13.7,
        // so speed / 20 stays below 1 and green varies over the slice.
        const auto colour = [](float speed) { return std::array<float, 4>{1.0f, speed / 20.0f, 0.5f, 0.8f}; };
        EXPECT_EQ(licColor(field.slice(2), field.velocity, shown, colour, 1),
                  licColor(field.slice(2), field.velocity, shown, colour, 8))
            << type;
    }
}

TEST(LICImageTest, FiltersGiveTheirValuesOnKnownImages)
{
    // 6 x 5 texels: a ramp along the rows (0.1 r) or the columns (0.1 c), or
    // constant 0.5.
    const auto make = [](const std::function<float(int, int)>& f) {
        std::vector<float> image(30);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                image[std::size_t(r * 6 + c)] = f(r, c);
        return image;
    };
    const std::vector<float> rows = make([](int r, int) { return 0.1f * r; });
    const std::vector<float> columns = make([](int, int c) { return 0.1f * c; });
    const std::vector<float> flat = make([](int, int) { return 0.5f; });
    // g(g(g(x))) with g(x) = 3 x^2 - 2 x^3.
    const auto contrast = [](float x) {
        // 0.5 maps to itself, 3 * 0.25 - 2 * 0.125, so the flat image keeps its value; 0.3 goes to
        // 0.216, 0.120 and then 0.040.
        for (int i = 0; i < 3; ++i)
            x = 3.0f * x * x - 2.0f * x * x * x;
        return x;
    };
    // A ramp has a constant slope, so the emboss and the gradient give one value everywhere. Types
    // 5 and 6 must filter like 3 and 4; they differ only in the convolution.
    const struct
    {
        const std::vector<float>* image;
        int type;
        std::function<float(int, int)> expected;
        const char* what;
    } cases[] = {
        {&rows, 0, [](int r, int) { return 0.1f * r; }, "plain"},
        {&rows, 1, [](int, int) { return 0.7f; }, "emboss"},
        {&rows, 2, [](int, int) { return 0.9f; }, "vertical gradient"},
        {&columns, 2, [](int, int) { return 0.5f; }, "vertical gradient across"},
        // The upper-left neighbour in place of the upper one.
        {&columns, 3, [](int, int c) { return 0.1f * c + 0.05f; }, "sharpen"},
        {&flat, 4, [](int, int) { return 0.5f; }, "contrast"},
        {&rows, 4, [contrast](int r, int) { return contrast(0.1f * r); }, "contrast on a ramp"},
        {&rows, 6, [contrast](int r, int) { return contrast(0.1f * r); }, "periodic contrast"},
        {&columns, 5, [](int, int c) { return 0.1f * c + 0.05f; }, "periodic sharpen"},
        {&rows, -1, [](int, int) { return 0.0f; }, "negative type"},
        {&flat, 7, [](int, int) { return 0.0f; }, "no filter"},
    };
    for (const auto& c : cases) {
        const std::vector<float> out = licFilter(*c.image, 6, 5, c.type);
        for (int r = 1; r < 4; ++r)
            for (int col = 1; col < 5; ++col)
                EXPECT_NEAR(out[std::size_t(r * 6 + col)], c.expected(r, col), 1e-6) << c.what << " " << r << "," << col;
        // The border repeats its nearest interior texel.
        EXPECT_FLOAT_EQ(out[0], out[7]) << c.what;
        // Texel 29 is (4, 5) and 22 is (3, 4). This holds for the plain type too: its row ramp
        // starts at 0 in the input but at 0.1 in the output.
        EXPECT_FLOAT_EQ(out[29], out[22]) << c.what;
    }
}

}  // namespace
}  // namespace tessaro
