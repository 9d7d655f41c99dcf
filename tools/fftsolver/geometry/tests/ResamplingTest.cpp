/*
 * Resamples small colour structures and checks voxels, pair codes, volume fractions, normals,
 * colour counts and console lines. A structure is written to the decks folder, read into a
 * StaticGeometry or DynamicGeometry and then resampled with the naive or the hybrid mode. Naive
 * gives each new voxel one material; hybrid gives mixed voxels a code for a pair of materials,
 * numbered after the largest colour. The OpenMP thread count is shared by all tests and is changed
 * by reading a structure, so tests that vary it set it after reading and restore it afterwards.
 */
#include "tools/fftsolver/geometry/DynamicGeometry.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"

#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <map>
#include <memory>

namespace tessaro::fft {
namespace {

using Structure = ColorImage<unsigned char>;

// Writes the structure as a .tst file in the folder and reads it into a new
// geometry of type G, whose console lines are dropped.
template <class G>
std::unique_ptr<G> geometryOf(const Structure& structure, const std::string& name)
{
    ::testing::internal::CaptureStdout();
    std::filesystem::create_directories("decks");
    structure.exportTst("decks/" + name);
    auto g = std::make_unique<G>();
    // The last argument is the thread count, which reading sets for the process. Every geometry
    // made here therefore leaves it at 1.
    g->readOriginalVoxelImage("decks/", name, 0, "None", 1);
    ::testing::internal::GetCapturedStdout();
    return g;
}

// A cube whose first x plane has its own colour. With n = 4 that colour fills a quarter of the
// volume; the voxel length of 2.0 lets the tests see it double when the grid is halved.
Structure layers(std::uint64_t n, unsigned char first, unsigned char rest)
{
    Structure s(n, n, n, 2.0, "s", 0);
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z)
                s.at(x, y, z) = x == 0 ? first : rest;
    return s;
}

// Googletest allows one stdout capture at a time, so this helper must not be called while a test
// is capturing.
template <class G>
void resampleQuietly(G& g, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& mode)
{
    ::testing::internal::CaptureStdout();
    g.resample(nx, ny, nz, mode);
    ::testing::internal::GetCapturedStdout();
}

TEST(ResamplingTest, OverlapWeightsAreExactFractions)
{
    std::array<std::uint64_t, 3> lo, hi;
    std::array<std::vector<OverlapRatio>, 3> w;
    // Along x, target voxel 1 at ratio 5/2 covers [2.5, 5): half of source voxel 2 and all of 3
    // and 4. Hence lo is 2, the exclusive end hi is 5 and the weights are 1/2, 1, 1. They are
    // rational numbers, so plain equality holds.
    computeOverlapWeights({1, 0, 2}, {OverlapRatio(5, 2), OverlapRatio(1), OverlapRatio(2, 3)}, lo, hi, w);
    EXPECT_EQ(lo[0], 2u);
    EXPECT_EQ(hi[0], 5u);
    EXPECT_EQ(w[0], (std::vector<OverlapRatio>{OverlapRatio(1, 2), OverlapRatio(1), OverlapRatio(1)}));
    EXPECT_EQ(w[1], (std::vector<OverlapRatio>{OverlapRatio(1)}));
    EXPECT_EQ(lo[2], 1u);  // [4/3, 2) lies in one voxel
    EXPECT_EQ(w[2], (std::vector<OverlapRatio>{OverlapRatio(2, 3)}));
}

// Halving a cube of 4 puts source planes 0 and 1 into target plane 0, an even mix of colours 1 and
// 3, while target plane 1 is all 3. Every expected number below follows from that mix, and both
// geometry types must agree on it.
TEST(ResamplingTest, HalvedLayersGiveAPairCodeWithFractionsAndNormal)
{
    auto s = geometryOf<StaticGeometry>(layers(4, 1, 3), "layers.tst");
    auto d = geometryOf<DynamicGeometry>(layers(4, 1, 3), "layers.tst");
    EXPECT_EQ(s->materialColors(), (std::vector<unsigned char>{1, 3}));
    auto naive = geometryOf<StaticGeometry>(layers(4, 1, 3), "layers.tst");
    resampleQuietly(*naive, 2, 2, 2, "Naive");
    EXPECT_EQ(naive->realVoxelImage().at(0, 1, 1), 1);  // the tie goes to the smaller index
    EXPECT_EQ(naive->realVoxelImage().at(1, 0, 0), 3);
    EXPECT_TRUE(naive->hybridColors().empty());
    // The tie hands all of target plane 0 to colour 1, so its share grows from a quarter to a
    // half. The hybrid mode below keeps 0.25 and 0.75.
    EXPECT_EQ(naive->materialVolumeFractions(), (std::vector<double>{0.5, 0.5}));

    resampleQuietly(*s, 2, 2, 2, "HybridVoxels");
    resampleQuietly(*d, 2, 2, 2, "HybridVoxels");
    // The checks run through the base class, so one loop covers both geometry types.
    for (Geometry* g : {static_cast<Geometry*>(s.get()), static_cast<Geometry*>(d.get())}) {
        EXPECT_EQ(g->hybridColors(), (std::vector<unsigned char>{4}));  // (1, 3) after the colours 1 and 3
        EXPECT_EQ(g->getHybridPairs().at(4), (std::pair<unsigned char, unsigned char>(1, 3)));
        EXPECT_EQ(g->realVoxelImage().at(0, 1, 0), 4);
        EXPECT_EQ(g->realVoxelImage().at(1, 1, 0), 3);
        EXPECT_EQ(g->getVolume(0, 1, 0, 1), 0.5);
        EXPECT_EQ(g->getVolume(0, 1, 0, 3), 0.5);
        EXPECT_EQ(g->getDominatingColor(0, 1, 0), 1);
        // The hybrid voxels' halves count for their materials: the shares of the structure.
        EXPECT_EQ(g->materialVolumeFractions(), (std::vector<double>{0.25, 0.75}));
        // Four voxels of 2.0 become two of 4.0; the image and the geometry each hold the length
        // and must agree.
        EXPECT_EQ(g->realVoxelImage().getResolutionX(), 4.0);
        EXPECT_EQ(g->voxelLength[2], 4.0);
        auto dominating = g->createDominatingColorImage();
        EXPECT_EQ(dominating->at(0, 0, 0), 1);
        EXPECT_EQ(dominating->at(1, 0, 0), 3);
        EXPECT_EQ(dominating->label(), "DominatingColorImage");
    }
    // The last index is the axis. The colours change along x only, with 1 below 3, which gives the
    // unit normal (1, 0, 0).
    EXPECT_EQ(s->getNormal(0, 0, 1, 0), 1.0);
    EXPECT_EQ(s->getNormal(0, 0, 1, 1), 0.0);
}

// Rows go to whichever thread is free: one thread and four give the same
// codes, fractions and normals on a structure of three colours.
TEST(ResamplingTest, HybridResamplingDoesNotDependOnTheThreadCount)
{
    // The ratios 9/4 and 7/3 are not whole numbers, so target voxels cut through source voxels and
    // many of them are mixed.
    Structure s(9, 7, 6, 1.0, "s", 0);
    for (std::uint64_t x = 0; x < 9; ++x)
        for (std::uint64_t y = 0; y < 7; ++y)
            for (std::uint64_t z = 0; z < 6; ++z)
                s.at(x, y, z) = static_cast<unsigned char>((x * x + 3 * y + z * y) % 5 < 2 ? 0 : (x + z) % 2 + 1);
    std::vector<std::unique_ptr<StaticGeometry>> g;
    for (int threads : {1, 4}) {
        g.push_back(geometryOf<StaticGeometry>(s, "mixed.tst"));
        // Must come after geometryOf, as reading the structure sets the thread count to 1.
        omp_set_num_threads(threads);
        resampleQuietly(*g.back(), 4, 3, 3, "HybridVoxels");
    }
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_EQ(g[0]->hybridColors(), g[1]->hybridColors());
    // Without a hybrid voxel the comparison of fractions and normals below would pass without
    // checking anything.
    ASSERT_FALSE(g[0]->hybridColors().empty());
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t z = 0; z < 3; ++z) {
                ASSERT_EQ(g[0]->realVoxelImage().at(x, y, z), g[1]->realVoxelImage().at(x, y, z));
                // Fractions and normals are compared for hybrid voxels; for the others the equal
                // colour already says everything.
                if (!g[0]->isHybrid(x, y, z))
                    continue;
                for (unsigned char c : g[0]->materialColors())
                    EXPECT_EQ(g[0]->getVolume(x, y, z, c), g[1]->getVolume(x, y, z, c));
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(g[0]->getNormal(x, y, z, a), g[1]->getNormal(x, y, z, a));
            }
}

// The resampling counts the colours as it sets the voxels: the statistics
// of the new grid equal a plain count of its voxels, hybrid codes included,
// for every team size and both modes.
TEST(ResamplingTest, ColourStatisticsOfTheNewGridEqualACountOfItsVoxels)
{
    // The colours are 0, 4, 5 and 6. The gap at 1 to 3 lets the test also ask for a colour that
    // does not occur.
    Structure s(24, 20, 18, 1.0, "s", 0);
    for (std::uint64_t x = 0; x < 24; ++x)
        for (std::uint64_t y = 0; y < 20; ++y)
            for (std::uint64_t z = 0; z < 18; ++z)
                s.at(x, y, z) = static_cast<unsigned char>((x * x + 3 * y + z * y) % 7 < 3 ? 0 : (x + z) % 3 + 4);
    for (const char* mode : {"HybridVoxels", "Naive"})
        for (int threads : {1, 2, 5}) {
            auto g = geometryOf<StaticGeometry>(s, "counted.tst");
            // Set after reading, which leaves 1 thread, and put back right after the resampling so
            // that only this step runs with the chosen team.
            omp_set_num_threads(threads);
            resampleQuietly(*g, 10, 7, 9, mode);
            omp_set_num_threads(omp_get_num_procs());
            const Structure& grid = g->realVoxelImage();
            // The map sorts its keys, so the list built from it is ascending, the order expected
            // of getPresentColors.
            std::map<unsigned char, std::uint64_t> count;
            for (std::uint64_t x = 0; x < 10; ++x)
                for (std::uint64_t y = 0; y < 7; ++y)
                    for (std::uint64_t z = 0; z < 9; ++z)
                        ++count[grid.at(x, y, z)];
            std::vector<unsigned char> present;
            for (const auto& [colour, n] : count) {
                present.push_back(colour);
                EXPECT_EQ(grid.countColor(colour), n) << mode << ", " << threads << " threads, colour " << int(colour);
            }
            EXPECT_TRUE(grid.colorStatisticsValid());
            EXPECT_EQ(grid.getPresentColors(), present) << mode << ", " << threads << " threads";
            // Pair codes start after the largest colour, 6, so 1 is neither a material nor a code
            // and must count as 0.
            EXPECT_EQ(grid.countColor(1), 0u);
            if (std::string(mode) == "HybridVoxels") {
                ASSERT_GE(g->hybridColors().size(), 2u);
                // Codes are listed only if some voxel has them: a pair that never occurs must not
                // appear.
                for (unsigned char code : g->hybridColors())
                    EXPECT_GT(count[code], 0u);
            }
        }
}

TEST(ResamplingTest, ThreeMaterialsGiveConsecutiveCodesAndKeepAllFractions)
{
    Structure row(10, 1, 1, "row", 0);
    const int colours[10] = {0, 1, 1, 2, 1, 2, 1, 0, 2, 1};  // 0.2 / 0.5 / 0.3
    for (std::uint64_t x = 0; x < 10; ++x)
        row.at(x, 0, 0) = static_cast<unsigned char>(colours[x]);
    auto g = geometryOf<StaticGeometry>(row, "three.tst");
    // All ten voxels fall into one. Colours 1 and 2 have the largest shares and name the pair, but
    // the 0.2 of colour 0 must still be found among the fractions.
    resampleQuietly(*g, 1, 1, 1, "HybridVoxels");
    EXPECT_EQ(g->realVoxelImage().at(0, 0, 0), 5);  // (1, 2); (0, 1) is 3 and (0, 2) is 4
    EXPECT_DOUBLE_EQ(g->getVolume(0, 0, 0, 0), 0.2);
    EXPECT_DOUBLE_EQ(g->getVolume(0, 0, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(g->getVolume(0, 0, 0, 2), 0.3);
    EXPECT_EQ(g->getDominatingColor(0, 0, 0), 1);

    // Upsampling by 2 keeps single materials; 2 -> 3 makes the middle voxel hybrid.
    Structure two(2, 1, 1, "two", 0);
    two.at(1, 0, 0) = 7;
    auto up = geometryOf<StaticGeometry>(two, "two.tst");
    // Each of the four target voxels lies inside one source voxel, so no pair arises.
    resampleQuietly(*up, 4, 1, 1, "HybridVoxels");
    EXPECT_TRUE(up->hybridColors().empty());
    // At ratio 2/3 the middle voxel covers [2/3, 4/3), a third of a voxel from each side, and so
    // mixes 0 and 7. The only code is 8, the number after 7. The last voxel, [4/3, 2), stays pure.
    resampleQuietly(*up, 3, 1, 1, "HybridVoxels");
    EXPECT_EQ(up->hybridColors(), (std::vector<unsigned char>{8}));
    EXPECT_EQ(up->realVoxelImage().at(1, 0, 0), 8);
    EXPECT_EQ(up->realVoxelImage().at(2, 0, 0), 7);
}

TEST(ResamplingTest, SizesModesAndSuffixes)
{
    auto g = geometryOf<StaticGeometry>(layers(4, 1, 3), "same.tst");
    ::testing::internal::CaptureStdout();
    g->resample(0, 4, 0, "NoSuchMode");  // the structure's size: the mode is not looked at
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(Geometry) No resampling.\n");
    EXPECT_EQ(g->realVoxelImage().label(), "RealVoxelImage");
    EXPECT_EQ(g->realVoxelImage().at(0, 3, 3), 1);
    EXPECT_EQ(g->voxelLength[0], 2.0);
    // Mode names are compared with their case: "Naive" is accepted elsewhere, "naive" is refused.
    EXPECT_FATAL_EXIT(g->resample(2, 2, 2, "naive"), "^ERROR: \\(Geometry\\) Unknown resampling mode.\n$");

    Structure big(100, 100, 100, "big", 0);
    ::testing::internal::CaptureStdout();
    std::filesystem::create_directories("decks");
    big.exportTst("decks/big.tst");
    // A count of 0 asks for the structure's own size, while a given count such as the 50 is kept.
    // The fast estimate takes a quarter per axis, 100 / 4 = 25.
    std::array<std::uint64_t, 3> fast{0, 0, 0}, plain{0, 50, 0};
    DynamicGeometry::readOriginalResolution("decks/", "big.tst", fast, true);
    DynamicGeometry::readOriginalResolution("decks/", "big.tst", plain, false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(fast, (std::array<std::uint64_t, 3>{25, 25, 25}));
    EXPECT_EQ(plain, (std::array<std::uint64_t, 3>{100, 50, 100}));
    // A fast estimate rounds the quarters up and overrides counts the input gave.
    Structure odd(301, 2, 1, "odd", 0);
    ::testing::internal::CaptureStdout();
    odd.exportTst("decks/odd.tst");
    std::array<std::uint64_t, 3> given{7, 7, 7};
    DynamicGeometry::readOriginalResolution("decks/", "odd.tst", given, true);
    ::testing::internal::GetCapturedStdout();
    // 301 / 4 = 75.25 is rounded up to 76, and the axes of 2 and 1 voxels both end at 1, so an
    // axis never drops to 0.
    EXPECT_EQ(given, (std::array<std::uint64_t, 3>{76, 1, 1}));

    // The count is the reader's thread count; one below 1 counts as 1.
    for (const auto& [asked, used] : {std::pair{3, 3}, {0, 1}, {-4, 1}}) {
        ::testing::internal::CaptureStdout();
        g->readOriginalVoxelImage("decks/", "same.tst", 0, "None", asked);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(omp_get_max_threads(), used) << asked;
    }

    StaticGeometry* raw = g.get();
    // The suffix is compared with its case too: big.tst exists, yet big.TST is refused like the
    // unknown .raw. Both entry points, the size query and the full read, must refuse it.
    for (const char* name : {"big.TST", "big.raw"}) {
        std::array<std::uint64_t, 3> size{};
        EXPECT_FATAL_EXIT(DynamicGeometry::readOriginalResolution("decks/", name, size, false),
                          "^ERROR: \\(Geometry\\) Unknown Filenamesuffix for the original voxelImage.\n$");
        EXPECT_FATAL_EXIT(raw->readOriginalVoxelImage("decks/", name, 0, "None", 1),
                          "ERROR: \\(Geometry\\) Unknown Filenamesuffix for the original voxelImage.\n$");
    }
}

TEST(ResamplingTest, ConsoleLinesNameTheSizesAndTheMode)
{
    Structure s(4, 3, 2, 1.0, "s", 0);
    std::filesystem::create_directories("decks");
    ::testing::internal::CaptureStdout();
    s.exportTst("decks/sizes.tst");
    ::testing::internal::GetCapturedStdout();
    for (const auto& [mode, line] : {std::pair<std::string, std::string>{"Naive", "(Geometry) Naive resampling.\n"},
                                     {"HybridVoxels", "(Geometry) Using hybrid voxels.\n"}}) {
        StaticGeometry g;
        ::testing::internal::CaptureStdout();
        g.readOriginalVoxelImage("decks/", "sizes.tst", 0, mode, 1);
        // The reader's own lines come first.
        const std::string read = ::testing::internal::GetCapturedStdout();
        const std::string last = "\nOriginal voxel image size: 4x3x2 voxels\n";
        // Only the end of the text is compared, because the reader prints its own size and
        // resolution lines before it.
        EXPECT_TRUE(read.ends_with(last)) << read;
        ::testing::internal::CaptureStdout();
        // The 0 for y keeps the structure's 3 rows, so the reported size is 2x3x1.
        g.resample(2, 0, 1, mode);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  line + "(Geometry) Voxel image size after resampling: 2x3x1 voxels\n");
    }
}

TEST(ResamplingTest, MorePairCodesThanEightBitsHoldAreRefused)
{
    Structure many(46, 1, 1, "many", 0);
    // Each colour fills two neighbouring voxels. 23 materials have 23 * 22 / 2 = 253 pairs, but
    // after colour 22 a byte leaves only the 233 codes from 23 to 255.
    for (std::uint64_t x = 0; x < 46; ++x)
        many.at(x, 0, 0) = static_cast<unsigned char>(x / 2);  // 23 materials: 253 pairs after colour 22
    auto g = geometryOf<StaticGeometry>(many, "many.tst");
    EXPECT_FATAL_EXIT(g->resample(15, 1, 1, "HybridVoxels"),
                      "ERROR: \\(Geometry\\) Too many materials for hybrid voxels.\n$");
    resampleQuietly(*g, 15, 1, 1, "Naive");  // no codes needed
    // The first of 15 voxels covers 46 / 15, about 3.07 source voxels: two of colour 0 and 1.07 of
    // colour 1, so 0 wins.
    EXPECT_EQ(g->realVoxelImage().at(0, 0, 0), 0);
}

}  // namespace
}  // namespace tessaro::fft
