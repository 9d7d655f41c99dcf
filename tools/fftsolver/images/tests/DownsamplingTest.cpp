#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using Structure = ColorImage<unsigned char>;
using Ratio = Structure::Ratio;

// An nx x 1 x 1 row with the given colours, or a row of fine x slices.
Structure row(const std::vector<int>& colours)
{
    Structure image(colours.size(), 1, 1, 0.5, "row", 0);
    for (std::size_t x = 0; x < colours.size(); ++x)
        image.at(x, 0, 0) = static_cast<unsigned char>(colours[x]);
    image.updateColorStatistics();
    return image;
}

std::vector<int> colours(const Structure& image)
{
    std::vector<int> out;
    for (std::uint64_t x = 0; x < image.getGlobalExtentX(); ++x)
        for (std::uint64_t y = 0; y < image.getGlobalExtentY(); ++y)
            for (std::uint64_t z = 0; z < image.getGlobalExtentZ(); ++z)
                out.push_back(image.at(x, y, z));
    return out;
}

Structure quiet(const std::function<Structure()>& f)
{
    ::testing::internal::CaptureStdout();
    Structure s = f();
    ::testing::internal::GetCapturedStdout();
    return s;
}

TEST(DownsamplingTest, BlocksOverlapWhereTheRatioIsNotWhole)
{
    // Factor 3 on 10 slices: 4 coarse slices of ratio 5/2 with the blocks
    // [0, 3), [2, 5), [5, 8), [7, 10); the cut slices 2 and 7 count twice,
    // which the smallest-colour ties show.
    const Structure fine = row({9, 8, 7, 8, 9, 3, 4, 1, 2, 3});
    const Structure coarse = quiet([&] { return fine.downsample(Ratio(3), Ratio(1), Ratio(1)); });
    EXPECT_EQ(colours(coarse), (std::vector<int>{7, 7, 1, 1}));
    EXPECT_DOUBLE_EQ(coarse.getResolutionX(), 1.25);
    EXPECT_DOUBLE_EQ(coarse.getResolutionY(), 0.5);
    EXPECT_EQ(coarse.label(), "DownsamplingImage");
    EXPECT_EQ(coarse.countColor(7), 2u);  // statistics of the new image are up to date

    const Structure same = quiet([&] { return fine.downsample(Ratio(1)); });
    EXPECT_EQ(colours(same), colours(fine));
    EXPECT_EQ(same.getResolutionX(), 0.5);

    const Structure doubled = quiet([&] { return row({4, 6}).downsample(Ratio(1, 2), Ratio(1), Ratio(1)); });
    EXPECT_EQ(colours(doubled), (std::vector<int>{4, 4, 6, 6}));
    EXPECT_EQ(doubled.getResolutionX(), 0.25);
}

TEST(DownsamplingTest, MajorityTiesGoToTheSmallerColourAndStatisticsArePrinted)
{
    Structure cube(2, 2, 2, "cube", 0);
    const int values[8] = {5, 2, 5, 2, 2, 5, 2, 5};
    for (int i = 0; i < 8; ++i)
        cube[i] = static_cast<unsigned char>(values[i]);
    ::testing::internal::CaptureStdout();
    const Structure one = cube.downsample(Ratio(2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Downsampling statistics:\nNumber of voxels: 2x2x2 -> 1x1x1\nPercentage of voxels per color:\n"
              "  Value\tOld\tNew\n  2\t50\t100\n  5\t50\t0\n");
    EXPECT_EQ(colours(one), (std::vector<int>{2}));

    Structure uniform(4, 4, 4, "uniform", 0);
    uniform.fill(3);
    ::testing::internal::CaptureStdout();
    const Structure kept = uniform.downsampleSophisticated(Ratio(2));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  3\t100\t100\n"), std::string::npos) << out;
    EXPECT_EQ(colours(kept), std::vector<int>(8, 3));
    EXPECT_EQ(kept.label(), "DownsamplingImageSophisticated");
}

TEST(DownsamplingTest, NeighbourhoodVotesDecideMixedBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<int> fine;  // three blocks of four slices
        std::vector<int> majority, neighbourhood;
    };
    const Case cases[] = {
        // Both neighbours vote 1 against the block's majority 2.
        {"outvoted", {1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1}, {1, 2, 1}, {1, 1, 1}},
        // One vote each: the colour with more voxels in the block wins.
        {"tie to count", {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}, {1, 2, 2}, {1, 2, 2}},
        // One vote each and equal counts: the smaller colour.
        {"tie to colour", {2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1}, {2, 1, 1}, {2, 1, 1}},
        // A neighbour's colour that is not in the block cannot win.
        {"absent colour", {3, 3, 3, 3, 1, 2, 2, 2, 3, 3, 3, 3}, {3, 2, 3}, {3, 2, 3}},
        // Uniform blocks keep their colour whatever the neighbours are.
        {"uniform", {4, 4, 4, 4, 1, 1, 1, 1, 4, 4, 4, 4}, {4, 1, 4}, {4, 1, 4}},
    };
    for (const Case& c : cases) {
        const Structure fine = row(c.fine);
        const Structure m = quiet([&] { return fine.downsample(Ratio(4), Ratio(1), Ratio(1)); });
        const Structure n = quiet([&] { return fine.downsampleSophisticated(Ratio(4), Ratio(1), Ratio(1)); });
        EXPECT_EQ(colours(m), c.majority) << c.name;
        EXPECT_EQ(colours(n), c.neighbourhood) << c.name;
    }
}

}  // namespace
}  // namespace tessaro::fft
