#include "tools/fftsolver/images/FFTImage.h"

#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro::fft {
namespace {

TEST(FFTImageTest, PadsRowsForTheInPlaceTransform)
{
    FFTImage f(6, 4, 3, 5, "f");
    EXPECT_EQ(f.getExtentZ(), 6u);
    EXPECT_EQ(f.strideY(), 36u);
    EXPECT_EQ(f.strideX(), 108u);
    EXPECT_EQ(f.size(), 432u);
    EXPECT_EQ(&f.at(2, 1, 2, 4) - f.data(), 206);
    EXPECT_EQ(&f.spectrumRe(2, 1, 2, 1) - f.data(), 196);
    EXPECT_EQ(&f.spectrumIm(2, 1, 2, 1) - f.data(), 197);
    EXPECT_EQ(f.realSizeZ(), 5u);
    EXPECT_EQ(f.getSlabStartX(), 0u);
    EXPECT_EQ(f.getSlabEndX(), 4u);
    for (std::uint64_t i : {0ull, 205ull, 431ull}) {
        const auto s = f.splitIndex(i);
        EXPECT_EQ(f.linearIndex(s[0], s[1], s[2], s[3]), i);
    }

    struct Case
    {
        std::uint64_t c, nx, ny, nz, extentZ, size;
    };
    for (const Case& k : {Case{1, 2, 2, 4, 6, 24}, Case{1, 2, 2, 1, 2, 8}, Case{3, 2, 2, 0, 2, 0},
                          Case{0, 2, 2, 4, 6, 0}, Case{1, 0, 2, 4, 6, 0}}) {
        FFTImage g(k.c, k.nx, k.ny, k.nz, 2.5, "g");
        EXPECT_EQ(g.getExtentZ(), k.extentZ);
        EXPECT_EQ(g.size(), k.size);
        if (k.size == 0) {
            EXPECT_EQ(g.getSlabStartX(), k.nx);
            EXPECT_EQ(g.getSlabEndX(), k.nx);
            EXPECT_EQ(g.offsetX(), k.nx);
        } else {
            for (std::uint64_t i = 0; i < g.size(); ++i)
                ASSERT_EQ(g[i], 2.5);  // padding included
        }
    }
}

TEST(FFTImageTest, CountOnlyFieldsAddExactlyTheirStorage)
{
    const std::uint64_t before = trackedMemoryBytes;
    estimateMemoryOnly = true;
    {
        FFTImage f(6, 4, 3, 5, "f");
        EXPECT_EQ(f.size(), 0u);
    }
    estimateMemoryOnly = false;
    EXPECT_EQ(trackedMemoryBytes - before, 432u * 8u);
    trackedMemoryBytes = before;
}

// A cosine along x of component 1 has the coefficient N/2 at kx = 1 and 0 elsewhere.
void fillCosine(FFTImage& f, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z) {
                f.at(0, x, y, z) = 1.0;
                f.at(1, x, y, z) = std::cos(2 * std::numbers::pi * double(x) / double(nx));
            }
}

TEST(FFTImageTest, ForwardTransformGivesTheSpectrumAndBackwardRestores)
{
    const std::uint64_t nx = 4, ny = 3, nz = 5;
    FFTImage f(2, nx, ny, nz, "f");
    fillCosine(f, nx, ny, nz);
    f.createPlans("Estimate");
    f.forwardFFT();
    EXPECT_TRUE(f.fourierSpace());
    const double n = double(nx * ny * nz);
    EXPECT_NEAR(f.spectrumRe(0, 0, 0, 0), n, 1e-12);
    EXPECT_NEAR(f.spectrumRe(1, 1, 0, 0), n / 2, 1e-12);
    EXPECT_NEAR(f.spectrumRe(1, 3, 0, 0), n / 2, 1e-12);
    EXPECT_NEAR(f.spectrumIm(1, 1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(f.spectrumRe(1, 0, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(f.spectrumRe(0, 1, 2, 1), 0.0, 1e-12);
    f.backwardFFT();
    EXPECT_FALSE(f.fourierSpace());
    EXPECT_NEAR(f.at(1, 2, 1, 3), -1.0, 1e-14);
    EXPECT_NEAR(f.at(0, 3, 2, 4), 1.0, 1e-14);
    f.destroyPlans();
    EXPECT_FALSE(f.plansCreated());
}

TEST(FFTImageTest, AssignmentTakesTheLayoutAndRenewsThePlans)
{
    // 2 x 4 x 2 x 4 and 1 x 4 x 4 x 4 both hold 96 doubles.
    FFTImage source(2, 4, 2, 4, "source");
    fillCosine(source, 4, 2, 4);
    FFTImage target(1, 4, 4, 4, "target");
    target.createPlans("Estimate");
    target = source;
    EXPECT_EQ(target.getComponents(), 2u);
    EXPECT_EQ(target.getExtentY(), 2u);
    EXPECT_EQ(target.at(1, 2, 1, 3), -1.0);
    ASSERT_TRUE(target.plansCreated());
    target.forwardFFT();
    EXPECT_NEAR(target.spectrumRe(1, 1, 0, 0), 16.0, 1e-12);
    EXPECT_NEAR(target.spectrumRe(0, 0, 0, 0), 32.0, 1e-12);
    target.backwardFFT();
    EXPECT_NEAR(target.at(1, 2, 1, 3), -1.0, 1e-14);

    FFTImage other(1, 2, 2, 2, "other");
    EXPECT_FATAL_EXIT(target = other, "^can not use operator=\\(\\) for FFTImage of different length\n$");
}

}  // namespace
}  // namespace tessaro::fft
