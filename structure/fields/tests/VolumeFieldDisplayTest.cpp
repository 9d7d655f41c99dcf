#include "structure/fields/SmoothRepresentation.h"
#include "structure/fields/VolumeField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tessaro {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(VolumeFieldDisplay, QuantisesTheRangeOntoOneTo65535ForEveryGridType)
{
    const float inputs[] = {0, 10, 5, -3, 12, nan, std::numeric_limits<float>::infinity()};
    const std::uint16_t expected[] = {1, 65535, 32768, 1, 65535, 0, 65535};
    // One value per cell (centred) or per corner point: every layout passes
    // a value through unchanged somewhere.
    for (int type : {VolumeField::CENTERED, VolumeField::CORNER}) {
        VolumeField f(7, 1, 1, type);
        for (int i = 0; i < 7; ++i)
            f.values[i] = inputs[i];
        const auto cells = f.toCellGrid16(0.0f, 10.0f);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(cells[i], expected[i]) << type << " " << inputs[i];
    }
    VolumeField corner(6, 1, 1, VolumeField::CORNER);
    for (int i = 0; i < 7; ++i)
        corner.values[i] = inputs[i];
    const auto points = corner.toCornerGrid16(0.0f, 10.0f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(points[i], expected[i]);
    VolumeField staggered(1, 1, 1, VolumeField::STAGGERED);
    staggered.values[0] = 5.0f;
    staggered.setComponent(1);
    EXPECT_EQ(staggered.toCellGrid16(0.0f, 10.0f)[0], 32768);
}

TEST(VolumeFieldDisplay, CentredCornersAverageTheCellsTheyTouch)
{
    VolumeField one(1, 1, 1, VolumeField::CENTERED);
    one.values[0] = 7.0f;
    const auto p = one.toCornerGrid16(0.0f, 10.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 45874) << i;  // trunc(7 * 65534 / 10 + 1)

    VolumeField two(2, 1, 1, VolumeField::CENTERED);
    two.values[0] = 2.0f;
    two.values[1] = 6.0f;
    const auto q = two.toCornerGrid16(0.0f, 10.0f);
    for (int yz = 0; yz < 4; ++yz) {
        EXPECT_EQ(q[3 * yz + 0], 13107);  // q(2)
        EXPECT_EQ(q[3 * yz + 1], 26214);  // q(4)
        EXPECT_EQ(q[3 * yz + 2], 39321);  // q(6)
    }

    // Against a direct mean over the touching cells of a random field.
    const int nx = 5, ny = 4, nz = 3;
    VolumeField f(nx, ny, nz, VolumeField::CENTERED);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (std::int64_t i = 0; i < f.count; ++i)
        f.values[i] = value(rng);
    const auto r = f.toCornerGrid16(0.0f, 1.0f);
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x) {
                double sum = 0;
                int n = 0;
                for (int c = z - 1; c <= z; ++c)
                    for (int b = y - 1; b <= y; ++b)
                        for (int a = x - 1; a <= x; ++a)
                            if (a >= 0 && a < nx && b >= 0 && b < ny && c >= 0 && c < nz) {
                                sum += f.values[a + nx * (b + ny * c)];
                                ++n;
                            }
                const double expected = sum / n * 65534.0 + 1.0;
                EXPECT_NEAR(r[x + (nx + 1) * (y + (ny + 1) * z)], expected, 1.01) << x << y << z;
            }
}

TEST(VolumeFieldDisplay, PeriodicStaggeredCornersTakeTheFacesAtZero)
{
    const int nx = 3, ny = 2, nz = 2;
    VolumeField f(nx, ny, nz, VolumeField::STAGGERED);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                f.values[i + nx * (j + ny * k)] = static_cast<float>(i + 1);  // constant over y and z
    f.setComponent(1);
    f.setBoundaryConditions({VolumeField::PERIODIC, VolumeField::NO_SLIP, VolumeField::NO_SLIP});
    const auto p = f.toCornerGrid16(0.0f, 4.0f);
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j) {
            const std::int64_t row = (nx + 1) * (j + (ny + 1) * k);
            EXPECT_EQ(p[row + nx], p[row + 0]);
            EXPECT_EQ(p[row + 1], 32768);  // the face value 2 at x = 1
        }
}

TEST(VolumeFieldDisplay, CornerCellsTakeTheirLowestCorner)
{
    VolumeField f(2, 2, 2, VolumeField::CORNER);
    for (std::int64_t i = 0; i < f.count; ++i)
        f.values[i] = static_cast<float>(i);
    const auto cells = f.toCellGrid16(0.0f, 65534.0f);
    EXPECT_EQ(cells[7], 14);  // cell (1, 1, 1) is corner value 13, plus one
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[1], 2);
    EXPECT_EQ(cells[2], 4);   // cell (0, 1, 0): corner index 3
    EXPECT_EQ(VolumeField(0, 2, 2, VolumeField::CORNER).toCellGrid16(0, 1), nullptr);
    EXPECT_EQ(VolumeField(0, 2, 2, VolumeField::CENTERED).toCornerGrid16(0, 1), nullptr);
}

TEST(VolumeFieldDisplay, SmoothingWeighsTheSelectedNeighbourhood)
{
    const std::array<double, 4> weights{8191.875, 4095.9375, 2047.96875, 1023.984375};
    std::array<bool, 16> selected{};
    selected[3] = true;
    const int n = 4;
    std::vector<unsigned char> ids(n * n * n, 3);
    auto all = calculateSmoothRepresentation(ids.data(), n, n, n, selected, weights);
    for (std::int64_t i = 0; i < all->count; ++i)
        ASSERT_FLOAT_EQ(all->values[i], 65535.0f);
    EXPECT_EQ(all->min, 0.0f);
    EXPECT_EQ(all->max, 65535.0f);

    // One selected voxel in the middle of unselected ones.
    std::fill(ids.begin(), ids.end(), 1);
    ids[1 + n * (1 + n * 1)] = 3;
    auto one = calculateSmoothRepresentation(ids.data(), n, n, n, selected, weights);
    auto at = [&](int x, int y, int z) { return one->values[x + n * (y + n * z)]; };
    EXPECT_FLOAT_EQ(at(1, 1, 1), 8191.875f);
    EXPECT_FLOAT_EQ(at(2, 1, 1), 4095.9375f);
    EXPECT_FLOAT_EQ(at(2, 2, 1), 2047.96875f);
    EXPECT_FLOAT_EQ(at(2, 2, 2), 1023.984375f);
    EXPECT_FLOAT_EQ(at(3, 3, 3), 0.0f);
    // Beyond the box the outer layer repeats: voxel (0,1,1) sees the selected
    // voxel once as a face neighbour, and its repeated self is unselected.
    EXPECT_FLOAT_EQ(at(0, 1, 1), 4095.9375f);

    std::array<bool, 16> visible{};
    visible[3] = true;
    EXPECT_TRUE(isMaterialShownAndSelected(3, 3, visible));
    EXPECT_FALSE(isMaterialShownAndSelected(3, 2, visible));
    visible[3] = false;
    EXPECT_FALSE(isMaterialShownAndSelected(3, 3, visible));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {

// The surface export's smoothing of a label mask is the renderers' smoothing
// with the table as selection: beyond the box the outer layer repeats, so a
// block filled with the label is 65535 up to its corners.
TEST(VolumeFieldDisplay, TableSmoothingRepeatsTheOuterLayer)
{
    const std::array<double, 4> weights{8191.875, 4095.9375, 2047.96875, 1023.984375};
    std::array<unsigned char, 16> table{};
    for (int i = 1; i < 16; ++i)
        table[static_cast<std::size_t>(i)] = 1;
    const int n = 3;
    std::vector<unsigned char> mask(n * n * n, 1);
    auto field = smoothRepresentation(mask.data(), n, n, n, table, weights);
    auto at = [&](int x, int y, int z) { return field->values[x + n * (y + n * z)]; };
    EXPECT_FLOAT_EQ(at(1, 1, 1), 65535.0f);
    EXPECT_FLOAT_EQ(at(0, 0, 0), 65535.0f);
    EXPECT_FLOAT_EQ(at(1, 0, 1), 65535.0f);
    EXPECT_EQ(field->min, 0.0f);
    EXPECT_EQ(field->max, 65535.0f);
    // Mask value 0 maps to 0 through the table. Voxel (0, 1, 1) sees the
    // centre as a face neighbour; its repeated self beyond x = 0 is selected.
    mask[13] = 0;
    field = smoothRepresentation(mask.data(), n, n, n, table, weights);
    EXPECT_FLOAT_EQ(field->values[13], float(65535.0 - weights[0]));
    EXPECT_FLOAT_EQ(at(0, 1, 1), float(65535.0 - weights[1]));
    EXPECT_FLOAT_EQ(at(0, 0, 0), float(65535.0 - weights[3]));
}

}  // namespace tessaro
