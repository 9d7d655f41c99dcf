/*
 * Runs varianceWeightedMedianFilter on small synthetic images held in the shared current image.
 * Each test loads its voxels, calls the filter and reads the result back from that same store, so
 * the input must be copied before the call wherever it is needed afterwards. The results are
 * compared with zeros, with the untouched input after a cancel, or with standard deviations
 * computed by a separate Python process.
 */
#include "modules/imageprocessing/LocalDeviationFilter.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace tessaro {
namespace {

using imagetest::currentValues;
using imagetest::loadImage;
using imagetest::PressedCancel;

TEST(LocalDeviationFilterTest, FlatImagesAndRadiusZeroGiveZero)
{
    // Two separate reasons for a zero: at radius 0 the ball is the voxel alone, so even varied
    // values have no spread, and at radius 2 the values are all equal. The varied pattern reaches
    // 6 * 100 + 5 * 7 + 4 = 639, which needs the 16-bit image.
    const struct
    {
        int radius;
        bool constant;
    } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases) {
        loadImage(7, 6, 5, true, [&](int x, int y, int z) { return c.constant ? 400 : x * 100 + y * 7 + z; });
        QString error;
        ASSERT_TRUE(varianceWeightedMedianFilter(c.radius, error));
        for (int v : currentValues())
            ASSERT_EQ(v, 0);
    }
    QString error;
    EXPECT_FALSE(varianceWeightedMedianFilter(-1, error));
    EXPECT_EQ(error, QStringLiteral("'Radius' must not be negative, but is -1."));
}

TEST(LocalDeviationFilterTest, CancelRestoresTheImage)
{
    loadImage(5, 4, 3, false, [](int x, int y, int z) { return x * 40 + y * 3 + z; });
    const std::vector<int> input = currentValues();
    QString error;
    {
        PressedCancel cancel;
        EXPECT_FALSE(varianceWeightedMedianFilter(1, error));
    }
    EXPECT_EQ(error, QStringLiteral("variance weighted median filter was cancelled"));
    EXPECT_EQ(currentValues(), input);
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

// The ball's population standard deviation, with the folded indices:
// index n reads 0 and index -1 reads n - 1 (so a two-level image is non-zero
// only at its steps, including the fold across the faces).
TEST(LocalDeviationFilterTest, EqualsANumpyReference)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    const auto pattern = [](int x, int y, int z) { return x < 4 ? 30 : 180 + (y * 5 + z * 3) % 7; };
    loadImage(9, 7, 6, false, pattern);
    const std::vector<int> input = currentValues();
    QString error;
    ASSERT_TRUE(varianceWeightedMedianFilter(2, error));
    const std::vector<int> result = currentValues();
    {
        QFile f(QStringLiteral("in.raw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script reads uint16, so the 8-bit values are widened here. The enclosing block
        // closes the file before Python opens it.
        std::vector<std::uint16_t> raw(input.begin(), input.end());
        f.write(reinterpret_cast<const char*>(raw.data()), static_cast<qint64>(raw.size() * 2));
    }
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON),
                 {QStringLiteral("-c"), QStringLiteral(R"(
import numpy as np
nx, ny, nz, r = 9, 7, 6, 2
a = np.fromfile('in.raw', dtype=np.uint16).reshape(nz, ny, nx).astype(np.float64)
fold = lambda c, n: np.where(c >= n, 0, np.where(c < 0, n - 1, c))
z, y, x = np.indices(a.shape)
vals = [a[fold(z + k, nz), fold(y + j, ny), fold(x + i, nx)]
        for i in range(-r, r + 1) for j in range(-r, r + 1) for k in range(-r, r + 1) if i*i + j*j + k*k <= r*r]
s = np.std(np.stack(vals), axis=0)
print(' '.join(str(int(v)) for v in s.ravel()))
)")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(static_cast<std::size_t>(expected.size()), result.size());
    // The script truncates with int(v), so a deviation close to a whole number may come out one
    // apart.
    for (std::size_t i = 0; i < result.size(); ++i)
        ASSERT_LE(std::abs(result[i] - expected[static_cast<int>(i)].toInt()), 1) << i;
    // Far from both steps (x = 3/4 and the fold x = 8/0) only the small texture remains.
    EXPECT_LT(GrayValueImage::value(6, 3, 3), 10);
    // At x = 4 the ball of 33 voxels has 9 + 1 = 10 on the low side, which gives about 150 *
    // sqrt(10 / 33 * 23 / 33) = 69. At x = 0 the offsets -1 and -2 both read x = 8, so 10 high
    // voxels give the same spread.
    EXPECT_GT(GrayValueImage::value(4, 3, 3), 50);
    EXPECT_GT(GrayValueImage::value(0, 3, 3), 50);
}

}  // namespace
}  // namespace tessaro
