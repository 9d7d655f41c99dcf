#include "modules/poreanalysis/MinkowskiEstimator.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Label 1 where the voxel centre lies within r of the grid's centre.
VG ball(int n, double r, int label = 1)
{
    VG vg;
    vg.resize(n, n, n);
    const double c = n / 2.0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x + 0.5 - c, dy = y + 0.5 - c, dz = z + 0.5 - c;
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    vg.set(x, y, z, static_cast<unsigned char>(label));
            }
    return vg;
}

TEST(MinkowskiEstimatorTest, BallOfRadiusTwentyHasItsSphereArea)
{
    const double h = 1e-6, r = 20.0;
    const VG vg = ball(48, r);
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic);
        MinkowskiEstimator estimator(vg, h, 1, periodic);
        const double area = 4.0 * M_PI * r * r * h * h;
        EXPECT_NEAR(estimator.surfaceArea(), area, 0.03 * area);
        EXPECT_NEAR(estimator.volume(), 4.0 / 3.0 * M_PI * r * r * r * h * h * h, 0.01 * std::pow(r * h, 3) * 4.19);
        const std::uint64_t cells = periodic ? 48u * 48u * 48u : 47u * 47u * 47u;
        EXPECT_EQ(estimator.cellCount(), cells);
        EXPECT_DOUBLE_EQ(estimator.specificSurfaceArea() * double(cells) * h * h * h, estimator.surfaceArea());
        // The complement has the same interface.
        MinkowskiEstimator complement(vg, h, 0, periodic);
        EXPECT_NEAR(complement.surfaceArea(), estimator.surfaceArea(), 1e-9 * area);
    }
}

TEST(MinkowskiEstimatorTest, PeriodicShiftsChangeNothingAndSlabsAreExact)
{
    const VG vg = ball(24, 7.0);
    VG shifted;
    shifted.resize(24, 24, 24);
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                shifted.set((x + 13) % 24, (y + 5) % 24, (z + 20) % 24, vg.get(x, y, z));
    MinkowskiEstimator a(vg, 1.0, 1, true), b(shifted, 1.0, 1, true);
    EXPECT_EQ(a.histogram(), b.histogram());
    EXPECT_DOUBLE_EQ(a.surfaceArea(), b.surfaceArea());

    // A periodic slab z < 4 of 16^3: two planes of area 256 each; every
    // direction crossing them sees the planes at density 1 / step_z.
    VG slab;
    slab.resize(16, 16, 16);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                slab.set(x, y, z, 1);
    MinkowskiEstimator s(slab, 1.0, 1, true);
    EXPECT_NEAR(s.volumeDensity(), 0.25, 1e-15);
    // Axis-parallel directions miss the planes: S_V = 2 sum_crossing w v / sum w N step.
    const double w[3] = {0.045778, 0.036981, 0.035196};
    const double planes = 2.0 * 256.0;  // crossings per crossing direction
    const double num = w[0] * planes + 4 * w[1] * planes + 4 * w[2] * planes;
    const double den = 4096.0 * (3 * w[0] + 6 * w[1] * std::sqrt(2.0) + 4 * w[2] * std::sqrt(3.0));
    EXPECT_NEAR(s.specificSurfaceArea(), 2.0 * num / den, 1e-12);
}

TEST(MinkowskiEstimatorTest, GridsWithoutCellsGiveZero)
{
    VG thin;
    thin.resize(5, 5, 1);
    thin.set(2, 2, 0, 1);
    MinkowskiEstimator e(thin, 1.0, 1, false);
    EXPECT_EQ(e.cellCount(), 0u);
    EXPECT_EQ(e.surfaceArea(), 0.0);
    EXPECT_EQ(e.volumeDensity(), 0.0);
}

}  // namespace
}  // namespace tessaro
