#include "modules/imageprocessing/SheetStraightening.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tessaro {
namespace {

using imagetest::loadImage;

TEST(SheetStraighteningTest, FlatSheetMovesToTheMiddleLayer)
{
    // Layers 6 to 8 of 20 along z are material: the centre 7 goes to 10.
    const auto sheet = [](int, int, int z) { return z >= 6 && z <= 8 ? 200 : 20; };
    for (bool wide : {false, true}) {
        loadImage(9, 8, 20, wide, sheet);
        QString error;
        ASSERT_TRUE(straightenImage(StraightenParams(2, 2, false, false, false, 100), error));
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 9; ++x) {
                    // Layer z samples old layer z - 3. On the low faces the fit's
                    // round-off may put a sample just outside the image (then 0).
                    const int source = z - 3;
                    const int v = GrayValueImage::value(x, y, z);
                    if (source >= 1 && x >= 1 && y >= 1)
                        ASSERT_EQ(v, sheet(x, y, source)) << x << " " << y << " " << z;
                    else
                        ASSERT_TRUE(v == 0 || v == sheet(x, y, std::max(source, 0))) << x << " " << y << " " << z;
                }
    }
}

TEST(SheetStraighteningTest, ParaboloidSheetStraightensToTheMiddleLayer)
{
    // Normal along x; the sheet's middle follows 5 + 0.03 ((y-8)^2 + (z-8)^2).
    const int nx = 21;
    const auto middle = [](double y, double z) { return 5.0 + 0.03 * ((y - 8) * (y - 8) + (z - 8) * (z - 8)); };
    loadImage(nx, 17, 17, false, [&](int x, int y, int z) { return std::abs(x - middle(y, z)) <= 1.5 ? 220 : 30; });
    QString error;
    ASSERT_TRUE(straightenImage(StraightenParams(0, 2, false, false, false, 100), error));
    for (int z = 0; z < 17; ++z)
        for (int y = 0; y < 17; ++y) {
            double sum = 0;
            int count = 0;
            for (int x = 0; x < nx; ++x)
                if (GrayValueImage::value(x, y, z) > 100) {
                    sum += x;
                    ++count;
                }
            ASSERT_GT(count, 0) << y << " " << z;
            EXPECT_NEAR(sum / count, nx / 2, 1.0) << y << " " << z;
        }
}

TEST(SheetStraighteningTest, DebugWritesOnlyLabels)
{
    loadImage(12, 11, 16, false, [](int x, int, int z) { return std::abs(z - 5 - x / 4) <= 1 ? 200 : 20; });
    QString error;
    ASSERT_TRUE(straightenImage(StraightenParams(2, 1, true, false, false, 100), error));
    std::set<int> labels;
    for (int v : imagetest::currentValues())
        labels.insert(v);
    EXPECT_TRUE(labels.count(30) == 1 && labels.count(10) == 1) << labels.size();
    for (int v : labels)
        EXPECT_TRUE(v == 0 || v == 10 || v == 20 || v == 30) << v;

    // The labels sit where the old image has them, unshifted: one surface
    // voxel per column, the centre layer 5 + x / 4, the material elsewhere.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 11; ++y) {
            int surface = 0;
            for (int z = 0; z < 16; ++z) {
                const int label = GrayValueImage::value(x, y, z);
                if (label == 30) {
                    ++surface;
                    continue;
                }
                const int expected = z == 5 + x / 4 ? 20 : GrayValueImage::previousValue(x, y, z) > 100 ? 10 : 0;
                ASSERT_EQ(label, expected) << x << " " << y << " " << z;
            }
            EXPECT_EQ(surface, 1) << x << " " << y;
        }
}

TEST(SheetStraighteningTest, CancelRestoresTheImageAndLeavesNoPrevious)
{
    // A cancel in the centre-layer search still lets the fit run; the
    // resampling then sees it at once and the run ends restored.
    for (bool debug : {false, true}) {
        loadImage(8, 7, 12, false, [](int x, int y, int z) { return z == 4 + x / 4 ? 200 : 10 + y; });
        const std::vector<int> before = imagetest::currentValues();
        QString error;
        {
            imagetest::PressedCancel cancel;
            EXPECT_FALSE(straightenImage(StraightenParams(2, 1, debug, false, false, 100), error));
        }
        EXPECT_EQ(error, QStringLiteral("straighten was cancelled"));
        EXPECT_EQ(imagetest::currentValues(), before) << debug;
        EXPECT_FALSE(GrayValueImage::hasPrevious()) << debug;
    }
}

TEST(SheetStraighteningTest, AutomaticPlaneFindsTheSheetNormal)
{
    const struct
    {
        int axis;  // of the sheet normal
        int plane;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        loadImage(24, 24, 24, false, [&](int x, int y, int z) {
            const int p[3] = {x, y, z};
            return p[c.axis] >= 10 && p[c.axis] <= 12 ? 200 : 10;
        });
        EXPECT_EQ(StraightenParams(c.axis == 0 ? 2 : 0, 2, false, true, false, 100).plane, c.plane) << c.axis;
    }
}

}  // namespace
}  // namespace tessaro
