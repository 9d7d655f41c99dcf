#include "modules/imageprocessing/AutomaticThresholds.h"

#include "modules/imageprocessing/ThresholdMode.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tessaro {
namespace {

using namespace imagetest;

class AutomaticThresholdsTest : public ::testing::Test
{
protected:
    void TearDown() override { GrayValueImage::clear(); }
};

// An image holding the listed values in turn, with its histogram computed.
void loadLevels(const std::vector<int>& values, bool wide = false)
{
    const int n = int(values.size());
    loadImage(n, 2, 2, wide, [&](int x, int, int) { return values[x]; });
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));
}

TEST_F(AutomaticThresholdsTest, MultiOtsuFindsTheBestSplitAndTheFirstOfEqualOnes)
{
    // Three spread clusters; the 3-class answer from a numpy brute force over
    // every (t1, t2) of the between-class variance with classes g <= t1,
    // t1 < g <= t2, g > t2 (first maximum with t1 outermost).
    const int base[3] = {40, 120, 200};
    loadImage(16, 16, 16, false, [&](int x, int y, int z) {
        const int i = (z * 16 + y) * 16 + x;
        return base[i % 3] + (i * 7919) % 31 - 15 + (i % 3 == 1 ? (i * 13) % 5 : 0);
    });
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));
    EXPECT_EQ(multiOtsuThresholds(3), (std::vector<double>{55, 139}));
    EXPECT_EQ(multiOtsuThresholds(2), (std::vector<double>{double(GrayValueImage::otsuThreshold())}));

    struct Case
    {
        std::vector<int> levels;
        int classes;
        std::vector<double> thresholds;
    };
    // Equal counts at separate levels: every split between them scores the
    // same, and the first in loop order is the lowest one.
    const Case cases[] = {
        {{20, 120, 220}, 3, {20, 120}},
        {{10, 80, 150, 220}, 4, {10, 80, 150}},
        // The second of two thresholds stays below grey 252, so the top two
        // values share a class and the split moves below 10 (numpy brute
        // force over the same bounds; one bound higher it is 10, 252).
        {{10, 252, 255}, 3, {0, 10}},
        {{10, 80, 150, 220}, 6, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        loadLevels(c.levels);
        EXPECT_EQ(multiOtsuThresholds(c.classes), c.thresholds) << c.classes;
    }
    // 16 bit: at most three classes are searched.
    loadLevels({100, 2000, 30000, 60000}, true);
    EXPECT_EQ(multiOtsuThresholds(4), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(multiOtsuThresholds(5), (std::vector<double>{0, 0, 0, 0}));
}

// Images drawn by the peer: mixtures of two or three normal modes, a skewed
// tail and a narrow band. Otsu and the 3-class search must give the peer's
// thresholds; both put the threshold value itself in the lower class.
const char* const kOtsuPeer = R"(
import numpy as np
from skimage.filters import threshold_otsu, threshold_multiotsu
rng = np.random.default_rng(11)
n = 20 * 18 * 16
def mix(modes):
    parts = [rng.normal(m, s, int(n * w)) for m, s, w in modes]
    v = np.concatenate(parts)
    v = np.concatenate([v, rng.normal(modes[0][0], modes[0][1], n - v.size)])
    return v
images = [
    mix([(60, 12, 0.5), (130, 15, 0.3), (200, 10, 0.2)]),
    mix([(40, 20, 0.7), (170, 25, 0.3)]),
    mix([(90, 6, 0.4), (110, 6, 0.35), (160, 30, 0.25)]),
    30 + rng.exponential(35, n),
    100 + rng.integers(0, 12, n) + (rng.random(n) < 0.2) * 40,
]
for k, v in enumerate(images):
    a = np.clip(np.rint(rng.permutation(v)), 0, 255).astype(np.uint8)
    a.tofile('otsu%d.raw' % k)
    print(threshold_otsu(a), *threshold_multiotsu(a, 3))
)";

TEST_F(AutomaticThresholdsTest, OtsuAndThreeClassOtsuEqualThePeer)
{
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kOtsuPeer)});
    ASSERT_TRUE(python.waitForFinished(120000));
    if (python.exitCode() != 0 && python.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "python3 scikit-image is not installed";
    ASSERT_EQ(python.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList t = lines[k].split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(t.size(), 3);
        QFile f(QStringLiteral("otsu%1.raw").arg(k));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), 20 * 18 * 16);
        loadImage(20, 18, 16, false, [&](int x, int y, int z) {
            return static_cast<unsigned char>(bytes[(z * 18 + y) * 20 + x]);
        });
        ASSERT_TRUE(GrayValueImage::computeHistogram(false));
        EXPECT_EQ(GrayValueImage::otsuThreshold(), t[0].toUInt()) << "image " << k;
        EXPECT_EQ(multiOtsuThresholds(3), (std::vector<double>{t[1].toDouble(), t[2].toDouble()})) << "image " << k;
    }
}

TEST_F(AutomaticThresholdsTest, CancelledFiveClassSearchStopsWithoutAResult)
{
    loadLevels({10, 60, 110, 160, 210});
    PressedCancel cancel;
    // Every value of the outer threshold is skipped: no tuple scored.
    EXPECT_EQ(multiOtsuThresholds(5), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_TRUE(isProgressCancelled());
}

TEST_F(AutomaticThresholdsTest, KMeansSplitsBetweenTheClusterRanges)
{
    std::vector<int> values;
    for (int g = 10; g <= 50; ++g)
        values.push_back(g);
    for (int g = 90; g <= 200; ++g)
        values.push_back(g);
    loadLevels(values);
    EXPECT_EQ(kMeansThresholds(2).thresholds, (std::vector<double>{70}));
    const KMeansResult three = kMeansThresholds(3);
    ASSERT_EQ(three.thresholds.size(), 2u);
    EXPECT_TRUE(three.clusters.empty());
    EXPECT_TRUE(three.points.empty());

    // Too few grey values give zeros, and so does a cluster left without
    // points: with 3 values and k 3 the second and third initial centres
    // both fall on the value 9, and the third cluster never gets a point.
    struct Case
    {
        std::vector<int> levels;
        int k;
    };
    for (const Case& c : {Case{{30, 200}, 3}, Case{{30, 31, 200}, 4}, Case{{5, 9, 250}, 3}}) {
        loadLevels(c.levels);
        EXPECT_EQ(kMeansThresholds(c.k).thresholds, std::vector<double>(std::size_t(c.k - 1), 0.0)) << c.k;
    }
}

TEST_F(AutomaticThresholdsTest, ModeNamesAreExactAndCaseSensitive)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    for (const Case c : {Case{"FixedThreshold", 0}, Case{"OTSU", 1}, Case{"KMeans", 2}, Case{"Hysteresis", 3},
                         Case{"Phansalkar", 4}, Case{"NONE", 5}, Case{"otsu", 6}, Case{"", 6}, Case{"OTSU ", 6}}) {
        EXPECT_EQ(thresholdModeFromName(QString::fromLatin1(c.name)), c.mode) << c.name;
        if (c.mode < 6) {
            EXPECT_EQ(thresholdModeName(c.mode), QString::fromLatin1(c.name));
        }
    }
    EXPECT_TRUE(thresholdModeName(6).isEmpty());
}

}  // namespace
}  // namespace tessaro
