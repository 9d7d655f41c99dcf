/*
 * Tests the non-local means filter: its block layout, its behaviour on trivial input, cancelling,
 * and its results against numpy and scikit-image. The filter compares patches on a Gauss-smoothed
 * copy but averages the unfiltered values, and it takes a different path for one-slice images than
 * for volumes, so several tests run both. P is the patch radius and W the window radius; their sum
 * is the margin that a voxel needs around it. Input and output pass through the shared current
 * image, which has to be loaded again after any helper that smooths it.
 */
#include "modules/imageprocessing/NonLocalMeansFilter.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace tessaro {
namespace {

using imagetest::currentValues;
using imagetest::loadImage;
using imagetest::previousValues;

TEST(NonLocalMeansFilterTest, BlockSizeGrowsWithPatchAndWindow)
{
    // The margins P + W are 6, 13, 25, 0 and 22. A block loses its margin on both sides, so the
    // interiors are 20, 38, 78, 32 and 84 voxels wide.
    const struct
    {
        int P, W, B;
    } cases[] = {{1, 5, 32}, {3, 10, 64}, {5, 20, 128}, {0, 0, 32}, {10, 12, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(NLMFilterParams(c.P, c.W, 1.0).blockSize, c.B) << c.P << " " << c.W;
}

TEST(NonLocalMeansFilterTest, BlockInteriorsCoverTheImageOnce)
{
    // Only the size of this image matters: nlmBlocks takes it from the current image, not from the
    // parameters.
    loadImage(100, 100, 100, false, [](int, int, int) { return 0; });
    const NLMFilterParams params(2, 5, 1.0);
    const std::vector<NLMBlock> blocks = nlmBlocks(params);
    // The margin is 2 + 5 = 7, and interiors of 32 - 2 * 7 = 18 voxels need 6 blocks to cover 100,
    // hence 6 * 6 * 6 = 216.
    ASSERT_EQ(blocks.size(), 216u);
    // The first block starts at -7 so that its interior starts at voxel 0, and x varies fastest in
    // the list. The last one starts at 83, so its interior covers only 90 to 99 and its x1 has to
    // be 106.
    const int starts[6] = {-7, 11, 29, 47, 65, 83};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)].x0, starts[i]);
    std::vector<int> covered(100 * 100 * 100, 0);
    // x1, y1 and z1 are inclusive. A count of 0 would be a gap between blocks, a count of 2 a
    // voxel that two blocks both write.
    for (const NLMBlock& b : blocks)
        for (int z = b.z0 + 7; z <= b.z1 - 7; ++z)
            for (int y = b.y0 + 7; y <= b.y1 - 7; ++y)
                for (int x = b.x0 + 7; x <= b.x1 - 7; ++x)
                    ++covered[static_cast<std::size_t>((z * 100 + y) * 100 + x)];
    for (int c : covered)
        ASSERT_EQ(c, 1);
}

TEST(NonLocalMeansFilterTest, ConstantImagesStayConstantAndNoWindowKeepsTheInput)
{
    // The 15 x 14 slice has an interior of 9 x 8 at margin 3, so the one-slice path really
    // averages. With W = 0 the window holds just the voxel itself, whose weight cancels out, so a
    // varied image must come back unchanged although the patches are measured on the smoothed
    // copy.
    const struct
    {
        int nx, ny, nz, P, W;
        bool constant;
    } cases[] = {{12, 11, 10, 1, 2, true}, {15, 14, 1, 1, 2, true}, {12, 11, 10, 2, 0, false}};
    for (const auto& c : cases) {
        const auto pattern = [&](int x, int y, int z) { return c.constant ? 93 : (x * 37 + y * 11 + z * 5) % 251; };
        loadImage(c.nx, c.ny, c.nz, false, pattern);
        const std::vector<int> input = currentValues();
        NLMFilterParams params(c.P, c.W, 0.7);
        QString error;
        ASSERT_TRUE(nlmFilter(params, error));
        EXPECT_EQ(currentValues(), input) << c.nx << " " << c.nz;
        // The previous image must be the unfiltered input, not the smoothed copy made on the way.
        EXPECT_EQ(previousValues(), input);
    }
}

// Cancel pressed once the pre-smoothing is done, so that the non-local means
// pass itself sees it: both paths bring the unfiltered input back.
TEST(NonLocalMeansFilterTest, CancelDuringThePassRestoresTheInput)
{
    // One slice and six slices take the two different paths of the filter.
    for (const int nz : {1, 6}) {
        SCOPED_TRACE(nz);
        loadImage(14, 13, nz, false, [](int x, int y, int z) { return (x * 37 + y * 11 + z * 5) % 251; });
        const std::vector<int> input = currentValues();
        // Only the master thread sees a cancel; one thread takes every row.
        const int threads = omp_get_max_threads();
        // No ASSERT may stand between this and the restore below: a failing one would return at
        // once and leave the later tests on one thread.
        omp_set_num_threads(1);
        ProgressData& progress = ProgressData::instance();
        // An outer level, so that the pass's level does not clear the flag.
        ProgressScope outer(QStringLiteral("Test"), 1);
        // Without a receiver object the lambda runs directly in the thread that emits the signal,
        // so the flag is set before the filter goes on. The outer level is open for as long as the
        // connection exists, so there is always a top level to read.
        const QMetaObject::Connection connection = QObject::connect(&progress, &ProgressData::changed, [&] {
            const ProgressLevel top = progress.level(progress.levelCount() - 1);
            if (top.title == QStringLiteral("Gauss Filtering") && top.current == top.total)
                progress.requestCancel();
        });
        NLMFilterParams params(1, 2, 0.7);
        QString error;
        const bool ok = nlmFilter(params, error);
        // ProgressData is a singleton and the lambda refers to locals of this loop pass; a
        // connection left in place would outlive them and press Cancel in later runs.
        QObject::disconnect(connection);
        omp_set_num_threads(threads);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, QStringLiteral("Non-Local Means filter was cancelled"));
        EXPECT_EQ(currentValues(), input);
        // A cancelled run leaves no partly filled output behind.
        EXPECT_TRUE(params.output.empty());
    }
}

// A one-slice image without an interior (ny < 2 (P + W) + 1) keeps the
// smoothed copy everywhere.
TEST(NonLocalMeansFilterTest, OneSliceWithoutInteriorKeepsTheSmoothedCopy)
{
    // With P = 1 and W = 2 an interior needs 2 * 3 + 1 = 7 rows, and the slice has 6.
    const auto pattern = [](int x, int y, int) { return (x * 53 + y * 29) % 200; };
    loadImage(20, 6, 1, false, pattern);
    QString error;
    // The width belonging to P = 1 is (2 * 1 + 1) * 0.25 = 0.75, as in smoothedCopy. The filter
    // below must smooth with the same values for the two images to agree.
    ASSERT_TRUE(gaussFilter3D(GaussFilterParams{1, 0.75}, error));
    const std::vector<int> smoothed = currentValues();
    // gaussFilter3D has replaced the current image; without loading it again the filter would
    // smooth twice.
    loadImage(20, 6, 1, false, pattern);
    NLMFilterParams params(1, 2, 0.7);
    ASSERT_TRUE(nlmFilter(params, error));
    EXPECT_EQ(currentValues(), smoothed);
}

// The smoothed copy that the filter measures patches on.
std::vector<int> smoothedCopy(int nx, int ny, int nz, bool wide, const imagetest::Pattern& f, int P)
{
    // Leaves the smoothed image as the current one, so the caller has to load the pattern again
    // before filtering. The check is an EXPECT because ASSERT can only be used in functions
    // returning void.
    loadImage(nx, ny, nz, wide, f);
    QString error;
    EXPECT_TRUE(gaussFilter3D(GaussFilterParams{P, (2.0 * P + 1.0) * 0.25}, error));
    return currentValues();
}

// Writes 16-bit values for both depths, since the reference script reads both of its files as
// uint16.
void writeValues(const std::vector<int>& v, const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    std::vector<std::uint16_t> raw(v.begin(), v.end());
    f.write(reinterpret_cast<const char*>(raw.data()), static_cast<qint64>(raw.size() * 2));
}

// A numpy transcription of both paths in double precision: mirrored
// padding and the full window for 3D, the interior band for 2D.
const char* const kReference = R"(
import sys, numpy as np
nx, ny, nz, P, W, wide = map(int, sys.argv[3:9]); h = float(sys.argv[9])
S = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(nz, ny, nx).astype(np.int64)
U = np.fromfile(sys.argv[2], dtype=np.uint16).reshape(nz, ny, nx).astype(np.float64)
M = P + W
if nz == 1:
    out = S.astype(np.float64).copy()
    Sp, Up = S[0], U[0]
    tot = np.zeros((ny - 2 * M, nx - 2 * M)); sm = np.zeros_like(tot)
    for dy in range(-W, W + 1):
        for dx in range(-W, W + 1):
            D = np.zeros_like(tot, dtype=np.int64)
            for j in range(-P, P + 1):
                for i in range(-P, P + 1):
                    a = Sp[M + j:ny - M + j, M + i:nx - M + i]
                    b = Sp[M + j + dy:ny - M + j + dy, M + i + dx:nx - M + i + dx]
                    D += (a - b) ** 2
            w = np.exp(-D * 2.0 ** -16 / (h * h))
            tot += w; sm += w * Up[M + dy:ny - M + dy, M + dx:nx - M + dx]
    out[0, M:ny - M, M:nx - M] = np.floor(sm / tot)
else:
    Sp = np.pad(S, M, mode='symmetric'); Up = np.pad(U, M, mode='symmetric')
    scale = (2.0 ** -32 if wide else 2.0 ** -16) / (h * h)
    tot = np.zeros(S.shape); sm = np.zeros(S.shape)
    def at(A, z, y, x):
        return A[M + z:M + z + nz, M + y:M + y + ny, M + x:M + x + nx]
    for dz in range(-W, W + 1):
        for dy in range(-W, W + 1):
            for dx in range(-W, W + 1):
                D = np.zeros(S.shape, dtype=np.int64)
                for k in range(-P, P + 1):
                    for j in range(-P, P + 1):
                        for i in range(-P, P + 1):
                            D += (at(Sp, k, j, i) - at(Sp, k + dz, j + dy, i + dx)) ** 2
                w = np.exp(-np.minimum(D, 2 ** 31 - 1) * scale)
                tot += w; sm += w * at(Up, dz, dy, dx)
    out = np.floor(sm / tot)
print(' '.join(str(int(v)) for v in out.ravel()))
)";

TEST(NonLocalMeansFilterTest, EqualsANumpyTranscription)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    // In the 8-bit volume, a step of 100 across a whole patch of 27 voxels gives D = 270000, and
    // 270000 / 65536 / 0.36 = 11.4, so the weight is about 1e-5 and the edge survives. In the
    // 16-bit case the step is 20000 and six such voxels already exceed the limit of 2^31 - 1; at h
    // = 0.04 the weight there is exp(-312), practically zero.
    const struct
    {
        const char* name;
        int nx, ny, nz;
        bool wide;
        int P, W;
        double h;
    } cases[] = {{"3D 8 bit", 13, 12, 11, false, 1, 2, 0.6}, {"3D 16 bit", 12, 11, 10, true, 1, 2, 0.04},
                 {"2D 8 bit", 22, 19, 1, false, 2, 3, 0.8}, {"3D patch 0", 10, 9, 8, false, 0, 1, 0.5}};
    for (const auto& c : cases) {
        // Noisy steps: smooth regions with edges between them.
        const auto pattern = [&](int x, int y, int z) {
            // The levels are 60, 90, 160 and 190 with noise from -11 to 11, so the values stay
            // within 49 to 201. Times 200 that is at most 40200, which fits 16 bits.
            const int base = (x > c.nx / 2 ? 160 : 60) + (y > c.ny / 3 ? 30 : 0);
            const int noise = (x * 73 + y * 151 + z * 37) % 23 - 11;
            return (base + noise) * (c.wide ? 200 : 1);
        };
        // S is what patches are compared on and U what is averaged. S has to come first, because
        // making it overwrites the current image.
        const std::vector<int> S = smoothedCopy(c.nx, c.ny, c.nz, c.wide, pattern, c.P);
        loadImage(c.nx, c.ny, c.nz, c.wide, pattern);
        const std::vector<int> U = currentValues();
        NLMFilterParams params(c.P, c.W, c.h);
        QString error;
        ASSERT_TRUE(nlmFilter(params, error)) << c.name;
        const std::vector<int> result = currentValues();

        writeValues(S, QStringLiteral("s.raw"));
        writeValues(U, QStringLiteral("u.raw"));
        QProcess python;
        // With -c, sys.argv[0] is the option itself, so the files are arguments 1 and 2, the six
        // integers 3 to 8 and h is 9. Seventeen significant digits carry the double over without
        // loss.
        python.start(QStringLiteral(TESSARO_PYTHON),
                     {QStringLiteral("-c"), QString::fromLatin1(kReference), QStringLiteral("s.raw"),
                      QStringLiteral("u.raw"), QString::number(c.nx), QString::number(c.ny), QString::number(c.nz),
                      QString::number(c.P), QString::number(c.W), QString::number(c.wide ? 1 : 0),
                      QString::number(c.h, 'g', 17)});
        ASSERT_TRUE(python.waitForFinished(120000)) << c.name;
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(static_cast<std::size_t>(expected.size()), result.size()) << c.name;
        int changed = 0;
        for (std::size_t i = 0; i < result.size(); ++i) {
            // Both sides truncate the mean, so a value close to a whole number may differ by one.
            ASSERT_LE(std::abs(result[i] - expected[static_cast<int>(i)].toInt()), 1) << c.name << " at " << i;
            changed += result[i] != U[i];
        }
        EXPECT_GT(changed, 0) << c.name;  // the fixture really filters
    }
}

// A noisy two-level phantom: the filter lowers the noise at least as much
// as the peer's non-local means with a comparable patch and window.
TEST(NonLocalMeansFilterTest, LowersNoiseAsMuchAsThePeer)
{
    QProcess probe;
    // A missing interpreter, a timeout and a failed import all end in a skip rather than a
    // failure.
    probe.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral("import skimage.restoration")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 scikit-image is not installed";
    QProcess python;
    // patch_size 3 corresponds to P = 1 and patch_distance 3 to W = 3. The fixed seed makes the
    // noise repeatable, and the script stores the noisy volume so that both filters work on the
    // same voxels.
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import numpy as np
from skimage.restoration import denoise_nl_means
rng = np.random.default_rng(5)
z, y, x = np.indices((24, 24, 24))
clean = np.where(x < 12, 60.0, 180.0)
noisy = np.clip(np.rint(clean + rng.normal(0, 12, clean.shape)), 0, 255)
noisy.astype(np.uint8).tofile('noisy.raw')
# Stored as integers the way the filter stores its results: truncated.
d = np.floor(denoise_nl_means(noisy / 255, patch_size=3, patch_distance=3, h=0.8 * 12 / 255, sigma=12 / 255) * 255)
inner = (slice(4, -4),) * 3
print(np.std((noisy - clean)[inner]), np.std((d - clean)[inner]))
)")});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList noise = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(noise.size(), 2);
    QFile f(QStringLiteral("noisy.raw"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    ASSERT_EQ(raw.size(), 24 * 24 * 24);
    // QByteArray holds plain char, which is signed on many platforms: a voxel of 180 would read as
    // -76 without the cast.
    loadImage(24, 24, 24, false,
              [&](int x, int y, int z) { return static_cast<unsigned char>(raw[(z * 24 + y) * 24 + x]); });
    NLMFilterParams params(1, 3, 0.3);
    QString error;
    ASSERT_TRUE(nlmFilter(params, error));
    double sum = 0.0;
    int n = 0;
    // The same region as slice(4, -4) in the script. The margin 4 = P + W keeps each window and
    // its patches inside the image, so border handling does not enter the comparison.
    for (int z = 4; z < 20; ++z)
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 20; ++x) {
                const double d = GrayValueImage::value(x, y, z) - (x < 12 ? 60.0 : 180.0);
                sum += d * d;
                ++n;
            }
    // This is the root mean square error about the true level, while np.std removes the mean error
    // first. A constant offset, such as the one from truncation, therefore counts against this
    // filter but not against the peer.
    const double ours = std::sqrt(sum / n);
    EXPECT_LT(noise[1].toDouble(), 0.2 * noise[0].toDouble());  // the peer really denoises
    EXPECT_LE(ours, noise[1].toDouble());
}

}  // namespace
}  // namespace tessaro
