/*
 * Compares two ways of sampling the same bands into a voxel grid and demands identical results.
 * The reference wraps each band in PerVoxelBand and runs on one thread; the runs under test pass
 * the bare band with one and with four threads. Both take the bands in list order, which matters
 * because the two zigzag bands follow the same path and overlap.
 */
#include "generators/pleat/PleatSampling.h"

#include "core/startup/NumberOfThreads.h"
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/tests/PerVoxelBand.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/BaseTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

constexpr double v = 1e-5;
// The grid measures 8e-4 by 1.2e-4 by 7e-4. The profile in bands() is centred on nx * v / 2 and
// about 7.1e-4 wide, so it ends inside the grid on both sides.
constexpr int nx = 80, ny = 12, nz = 70;

// Bends sharp and gentle, both ends rounded inside the grid, a band narrower
// than the grid in y and one turned out of the x-z plane.
std::vector<std::unique_ptr<CurvedFiberTAD>> bands()
{
    std::vector<std::unique_ptr<CurvedFiberTAD>> list;
    PleatProfile profile;
    computePleatProfile(1.2e-4, 0.8e-4, 1e-4, 5e-4, 10.0 * M_PI / 180.0, 50, 50, 20, 20, profile, nx * v / 2, false);
    list.push_back(makePleatLayer(profile, 4e-5, 8e-5, ny * v, ny * v / 2));
    const Vec3<double> zigzag[] = {{1e-4, 6e-5, 1e-4}, {3e-4, 6e-5, 4e-4}, {4e-4, 6e-5, 1.5e-4},
                                   {6e-4, 6e-5, 5e-4}, {6.5e-4, 6e-5, 5.5e-4}};
    for (const Vec3<double> perpendicular : {Vec3<double>(0, 1, 0), Vec3<double>(0.3, 1, 0.2)}) {
        auto band = std::make_unique<CurvedFiberTAD>(
            Rounded, Rounded, std::make_unique<RectangularFiberProfile>(9e-5, 7e-5, perpendicular));
        for (std::size_t i = 1; i < std::size(zigzag); ++i)
            band->addSegment(zigzag[i - 1], zigzag[i]);
        list.push_back(std::move(band));
    }
    return list;
}

TEST(PleatSamplingTest, SegmentWiseSamplingGivesTheVoxelByVoxelValues)
{
    // Bottom radius below half the thickness: negative densities as well.
    const PleatSampling::Fold fold{8e-5, 3e-5, 0.8e-4, 0.0, nz * v};
    const auto layers = bands();
    PleatSampling reference(nx, ny, nz, v, true, fold);
    setNumberOfThreads(1);
    for (const auto& band : layers)
        reference.sampleLayer(PerVoxelBand(*band), 0, nx - 1, 0, ny - 1, 0, nz - 1);
    std::int64_t inside = 0;
    for (const float d : reference.density())
        inside += d != 0.0f;
    // Without these two checks, empty grids or grids free of negative densities would compare
    // equal and prove nothing.
    ASSERT_GT(inside, 5000);
    ASSERT_GT(reference.negativeDensityCount(), 0);

    for (const int threads : {1, 4}) {
        setNumberOfThreads(threads);
        PleatSampling sampled(nx, ny, nz, v, true, fold);
        // The x and z ranges reach beyond the grid on purpose: the excess indices must change
        // nothing compared with the exact ranges of the reference.
        for (const auto& band : layers)
            sampled.sampleLayer(*band, -3, nx + 2, 0, ny - 1, -1, nz);
        // Exact comparison without a tolerance, so a changed order of floating-point operations
        // can already fail here.
        EXPECT_EQ(sampled.phi(), reference.phi()) << threads;
        EXPECT_EQ(sampled.theta(), reference.theta()) << threads;
        EXPECT_EQ(sampled.psi(), reference.psi()) << threads;
        EXPECT_EQ(sampled.density(), reference.density()) << threads;
        EXPECT_EQ(sampled.negativeDensityCount(), reference.negativeDensityCount()) << threads;
    }
    setNumberOfThreads(1);
}

}  // namespace
}  // namespace tessaro
