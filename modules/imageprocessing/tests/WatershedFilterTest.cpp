#include "modules/imageprocessing/WatershedFilter.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/startup/tests/LogCapture.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tessaro {
namespace {

using imagetest::currentValues;
using imagetest::loadImage;
using imagetest::previousValues;

struct HalvesCase
{
    const char* name;
    int nx, ny, nz;
    bool wide;
    int low, high;
};

// Two flat halves split at x = nx / 2: every voxel ends with the value of
// its seed, or 0 as an unresolved interface. Interface voxels near the plane
// may go to either side (ties are drawn at random), so only the bulk of each
// half is held to its own value.
TEST(WatershedFilterTest, FlatHalvesKeepTheirSeedValues)
{
    const HalvesCase cases[] = {
        {"8 bit", 24, 12, 12, false, 50, 200},
        {"16 bit", 24, 12, 12, true, 500, 40000},
        {"one slice", 24, 16, 1, false, 50, 200},
    };
    for (const HalvesCase& k : cases) {
        const int split = k.nx / 2;
        loadImage(k.nx, k.ny, k.nz, k.wide, [&](int x, int, int) { return x < split ? k.low : k.high; });
        const std::vector<int> before = currentValues();
        QString error;
        ASSERT_TRUE(watershedFilter(WatershedFilterParams{}, error)) << k.name;
        const std::vector<int> after = currentValues();
        EXPECT_EQ(previousValues(), before) << k.name;
        std::size_t own = 0, total = 0, i = 0;
        for (int z = 0; z < k.nz; ++z)
            for (int y = 0; y < k.ny; ++y)
                for (int x = 0; x < k.nx; ++x, ++i) {
                    const int v = after[i];
                    ASSERT_TRUE(v == 0 || v == k.low || v == k.high) << k.name << ": " << v;
                    ++total;
                    own += v == (x < split ? k.low : k.high);
                }
        EXPECT_GE(double(own), 0.9 * double(total)) << k.name;
    }
}

// Every voxel the flood leaves between basins gets its own log line and
// stays 0 in the new image. A ramp has one gradient everywhere, so its
// height map is flat at 0 and offers no seed: no voxel joins a basin.
TEST(WatershedFilterTest, LogsEveryInterfaceVoxel)
{
    loadImage(24, 12, 12, false, [](int x, int, int) { return 10 + 5 * x; });
    seedRandom(3);
    QString error;
    testing::LogCapture log;
    ASSERT_TRUE(watershedFilter(WatershedFilterParams{}, error));
    const std::vector<int> after = currentValues();
    const auto zeros = std::count(after.begin(), after.end(), 0);
    ASSERT_GT(zeros, 0);
    const std::string line = "found interface voxel!\n";
    std::ptrdiff_t lines = 0;
    for (std::size_t at = log.text().find(line); at != std::string::npos; at = log.text().find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, zeros);
}

// Both gradient passes name every slice; a ramp of slope 5 has G = 5 and a
// map of 0 everywhere, so no voxel is a seed.
TEST(WatershedFilterTest, LogsBothGradientPassesSliceBySliceAndTheSeedSearch)
{
    loadImage(24, 6, 3, false, [](int x, int, int) { return 10 + 5 * x; });
    QString error;
    testing::LogCapture log;
    ASSERT_TRUE(watershedFilter(WatershedFilterParams{}, error));
    const std::string expected[] = {
        "calculate max-gradient... .0 .1 .2\nThe maximal grad is 5.000000.\n... done\n",
        "calculate gradient... .0 .1 .2... done\n",
        "The number of maxima is: 0.\n",
        "The max value is 0.000000e+00, the min value is 0.000000e+00.\n",
    };
    // The capture marks every call; the calls' texts alone make the lines.
    std::string text = log.text();
    const std::string mark = "[DEBUG] ";
    for (std::size_t m = text.find(mark); m != std::string::npos; m = text.find(mark, m))
        text.erase(m, mark.size());
    std::size_t at = 0;
    for (const std::string& part : expected) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "in\n" << text.substr(0, 400);
        at = found + part.size();
    }
}

TEST(WatershedFilterTest, ConstantImageStaysConstant)
{
    for (bool wide : {false, true}) {
        loadImage(14, 13, 12, wide, [](int, int, int) { return 77; });
        QString error;
        ASSERT_TRUE(watershedFilter(WatershedFilterParams{}, error));
        for (int v : currentValues())
            ASSERT_EQ(v, 77);
    }
}

TEST(WatershedFilterTest, RadiusHasNoEffect)
{
    const auto pattern = [](int x, int y, int z) { return (x / 6 + y / 5 + z / 7) % 3 * 60 + 20; };
    std::vector<int> results[2];
    const int radii[2] = {1, 20};
    for (int r = 0; r < 2; ++r) {
        loadImage(20, 18, 16, false, pattern);
        seedRandom(7);  // the flood draws ties between basins
        QString error;
        ASSERT_TRUE(watershedFilter(WatershedFilterParams{radii[r]}, error));
        results[r] = currentValues();
    }
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace tessaro
