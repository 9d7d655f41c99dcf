#include "tools/fftsolver/kernels/ResamplingKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

// A plain (unpadded) field of c components.
struct Plain
{
    std::vector<double> data;
    FieldView view;
    Plain(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t c)
        : data(nx * ny * nz * c, 0.0)
    {
        view.data = data.data();
        view.size = data.size();
        view.components = c;
        view.componentsPerPoint = c;
        view.rows = ny;
        view.storedColumns = nz;
        view.columns = nz;
        view.slices = nx;
        view.rowStride = c * nz;
        view.sliceStride = c * nz * ny;
        view.sliceEnd = nx;
    }
};

TEST(ResamplingKernelsTest, OverlapsOfTheRatioTable)
{
    struct Case { std::uint64_t source, target, t, first, end; std::vector<Fraction> fractions; };
    const Case cases[] = {
        {3, 2, 0, 0, 2, {Fraction(1), Fraction(1, 2)}},
        {3, 2, 1, 1, 3, {Fraction(1, 2), Fraction(1)}},
        {2, 3, 0, 0, 1, {Fraction(2, 3)}},
        {2, 3, 1, 0, 2, {Fraction(1, 3), Fraction(1, 3)}},
        // A single cell takes (t + 1)·r − (end − 1): only ratios of weights matter then.
        {2, 3, 2, 1, 2, {Fraction(1)}},
        {4, 2, 1, 2, 4, {Fraction(1), Fraction(1)}},
        {5, 5, 3, 3, 4, {Fraction(1)}},
    };
    Overlap o;
    for (const Case& c : cases) {
        overlapOf(c.t, resamplingRatio(c.source, c.target, "f", 0), o);
        EXPECT_EQ(o.first, c.first) << c.source << "/" << c.target << " t " << c.t;
        EXPECT_EQ(o.end, c.end) << c.source << "/" << c.target << " t " << c.t;
        EXPECT_EQ(o.fractions, c.fractions) << c.source << "/" << c.target << " t " << c.t;
    }
}

// 3/2 along the slices: target 0 = (s0 + s1/2)/1.5; 2 along the rows: the
// mean of two rows; equal columns: copies.
TEST(ResamplingKernelsTest, OverlapAverageWeighsTheCoveredCells)
{
    Plain source(3, 4, 2, 2);
    for (std::uint64_t i = 0; i < 3; ++i)
        for (std::uint64_t j = 0; j < 4; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                source.view.point(i, j, k)[0] = 100.0 * i + 10.0 * j + k;
                source.view.point(i, j, k)[1] = 1.0;
            }
    const std::array<Fraction, 3> r{resamplingRatio(3, 2, "force.vti", 0), resamplingRatio(4, 2, "force.vti", 1),
                                    resamplingRatio(2, 2, "force.vti", 2)};
    std::vector<double> first;
    for (int n : threadCounts) {
        TeamSize team(n);
        Plain target(2, 2, 2, 2);
        FFTImage::overlapAverageKernel(source.view, target.view, 2, 2, r);
        // Slice weights 1 and 1/2 over slices 0, 1 (target 0) and 1/2, 1 over 1, 2 (target 1).
        const double row = 10.0 * (2 * 1 + 2 * 1 + 1) / 2;  // rows 2 and 3 → 25
        EXPECT_DOUBLE_EQ(target.view.point(0, 1, 1)[0], (0.0 + 0.5 * 100.0) / 1.5 + row + 1);
        EXPECT_DOUBLE_EQ(target.view.point(1, 1, 0)[0], (0.5 * 100.0 + 200.0) / 1.5 + row);
        EXPECT_DOUBLE_EQ(target.view.point(1, 0, 1)[1], 1.0);
        if (first.empty())
            first = target.data;
        EXPECT_EQ(std::memcmp(first.data(), target.data.data(), first.size() * sizeof(double)), 0) << n;
    }
}

// The angles of the first anisotropic voxel of each block, components
// beyond the third never copied; isotropic blocks keep zeros.
TEST(ResamplingKernelsTest, EulerAnglesComeFromTheFirstAnisotropicVoxel)
{
    Plain source(4, 1, 1, 4);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (int m = 0; m < 4; ++m)
            source.view.point(i, 0, 0)[m] = 10.0 * i + m + 1;
    std::vector<unsigned char> colours{1, 2, 1, 1};  // colour 2 anisotropic
    ByteImageView c;
    c.data = colours.data();
    c.rowStride = 1;
    c.sliceStride = 1;
    c.sliceEnd = 4;
    c.rows = 1;
    c.columns = 1;
    std::bitset<256> anisotropic;
    anisotropic.set(2);
    // Halving the slices: target 0 covers 0, 1 (the second is anisotropic),
    // target 1 covers 2, 3 (none is).
    Plain target(2, 1, 1, 4);
    const std::array<Fraction, 3> half{resamplingRatio(4, 2, "angles", 0), Fraction(1), Fraction(1)};
    EulerAnglesImage::resampleKernel(source.view, c, anisotropic, target.view, 1, 1, half, 0, 2);
    EXPECT_EQ(target.data, (std::vector<double>{11, 12, 13, 0, 0, 0, 0, 0}));
    // Every team: the same target.
    for (int threads : threadCounts) {
        TeamSize team(threads);
        Plain again(2, 1, 1, 4);
        EulerAnglesImage::resampleKernel(source.view, c, anisotropic, again.view, 1, 1, half, 0, 2);
        EXPECT_EQ(again.data, target.data) << threads;
    }
    // Doubling: target slices 2 and 3 both take source slice 1.
    Plain fine(8, 1, 1, 4);
    const std::array<Fraction, 3> twice{resamplingRatio(4, 8, "angles", 0), Fraction(1), Fraction(1)};
    EulerAnglesImage::resampleKernel(source.view, c, anisotropic, fine.view, 1, 1, twice, 0, 8);
    for (std::uint64_t t = 0; t < 8; ++t)
        EXPECT_EQ(fine.view.point(t, 0, 0)[0], t == 2 || t == 3 ? 11.0 : 0.0) << t;

    // Ratio 3/2 over all-anisotropic slices: the blocks [0, 2) and [1, 3)
    // overlap, and each target takes the first slice of its block.
    std::vector<unsigned char> allFlagged{2, 2, 2};
    ByteImageView three = c;
    three.data = allFlagged.data();
    three.sliceEnd = 3;
    Plain coarse(2, 1, 1, 4);
    const std::array<Fraction, 3> threeHalves{resamplingRatio(3, 2, "angles", 0), Fraction(1), Fraction(1)};
    EulerAnglesImage::resampleKernel(source.view, three, anisotropic, coarse.view, 1, 1, threeHalves, 0, 2);
    EXPECT_EQ(coarse.data, (std::vector<double>{1, 2, 3, 0, 11, 12, 13, 0}));
}

TEST(ResamplingKernelsDeathTest, ZeroExtentIsFatalNamingTheFile)
{
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] { resamplingRatio(4, 0, "force.vti", 1); }),
                testing::ExitedWithCode(1),
                "^The grid of force.vti can not be resampled: extents 4 and 0 along the row axis.\n$");
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] { resamplingRatio(0, 4, "angles.vti", 2); }),
                testing::ExitedWithCode(1),
                "^The grid of angles.vti can not be resampled: extents 0 and 4 along the column axis.\n$");
}

}  // namespace
