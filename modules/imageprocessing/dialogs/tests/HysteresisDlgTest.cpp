/*
 * Drives the hysteresis controls of an ImageProcessingDlg through their sliders, boxes and buttons
 * and compares what they do with plain numbers or a reference computed in Python. The fixture
 * loads one small synthetic image into the process-wide GrayValueImage, each test opens a dialog
 * on it and reaches the controls through dlg.hysteresis(). Slider tests follow a value from one
 * widget to its partner. The filter test clicks Apply, reads the store back and compares it voxel
 * by voxel with scipy.
 */
#include "modules/imageprocessing/dialogs/HysteresisDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/util/TextMetrics.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/grid/VG8.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace tessaro {
namespace {

// These extents fix the 480 voxels of the test image and are also pasted into the Python script,
// which has to reshape the raw bytes in the same proportions.
constexpr int kHx = 10, kHy = 8, kHz = 6;

// Bright seeds, a band of middle values and dark gaps between them.
int hysteresisPattern(int x, int y, int z)
{
    // The remainder stays within 0..239, so the cast to unsigned char in SetUp loses nothing.
    // Voxel (1, 1, 1), for instance, gets 53 + 29 + 17 + 1 = 100.
    return (x * 53 + y * 29 + z * 17 + x * y * z) % 240;
}

class HysteresisDlgTest : public testing::ProjectTest
{
protected:
    // Besides the run by gtest, the filter test calls this by hand to get the untouched image back
    // between its cases.
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto g = std::make_unique<VG8>(kHx, kHy, kHz);
        for (int z = 0; z < kHz; ++z)
            for (int y = 0; y < kHy; ++y)
                for (int x = 0; x < kHx; ++x)
                    g->set(x, y, z, static_cast<unsigned char>(hysteresisPattern(x, y, z)));
        GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("image.raw"));
    }
    // Image and settings live in singletons that outlast the test, so they are emptied here;
    // otherwise stored thresholds could reach the next dialog.
    void TearDown() override
    {
        GrayValueImage::clear();
        SettingsStore::instance().current.clear();
        SettingsStore::instance().startupSettings.clear();
    }

    // Reads the store with x running fastest, then y, then z. The raw file and the flattened
    // Python result use the same order, so the vectors can be compared index by index.
    static std::vector<int> image()
    {
        std::vector<int> v;
        for (int z = 0; z < kHz; ++z)
            for (int y = 0; y < kHy; ++y)
                for (int x = 0; x < kHx; ++x)
                    v.push_back(GrayValueImage::value(x, y, z));
        return v;
    }
};

TEST_F(HysteresisDlgTest, FilterSlidersKeepLowerAtOrBelowUpper)
{
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    HysteresisDlg* h = dlg.hysteresis();
    // Both start at the dialog's threshold.
    EXPECT_EQ(h->filterLowerBox()->value(), int(dlg.thresholdSuggestion()));
    EXPECT_EQ(h->filterUpperBox()->value(), int(dlg.thresholdSuggestion()));
    EXPECT_EQ(h->filterLowerBox()->suffix(), QStringLiteral(".5"));

    // Whatever the start, these two calls end on the pair (100, 150). Moving the upper slider to
    // 80 then crosses the lower one, which has to follow to 80 in slider, box and getter.
    h->filterUpperSlider()->setValue(150);
    h->filterLowerSlider()->setValue(100);
    h->filterUpperSlider()->setValue(80);
    EXPECT_EQ(h->filterLowerSlider()->value(), 80);
    EXPECT_EQ(h->filterLowerBox()->value(), 80);
    EXPECT_EQ(h->filterLower(), 80);
    h->filterLowerSlider()->setValue(120);
    EXPECT_EQ(h->filterUpperSlider()->value(), 120);
    EXPECT_EQ(h->filterUpperBox()->value(), 120);
    // A typed lower value reaches the slider, whose slot pushes the upper one.
    h->filterLowerBox()->setValue(170);
    EXPECT_EQ(h->filterLowerSlider()->value(), 170);
    EXPECT_EQ(h->filterUpper(), 170);
    EXPECT_EQ(h->filterUpperBox()->value(), 170);
}

TEST_F(HysteresisDlgTest, PageSlidersKeepTheirOrderToo)
{
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    HysteresisDlg* h = dlg.hysteresis();
    // The first range reset leaves the page pair at the window minimum.
    EXPECT_EQ(h->pageLower(), dlg.grayWindow().first);
    EXPECT_EQ(h->pageUpper(), dlg.grayWindow().first);
    // The pair goes to 150 above, then the lower slider at 160 lifts the upper one to 160, and the
    // upper at 90 pulls the lower back down.
    h->pageUpperSlider()->setValue(150);
    h->pageLowerSlider()->setValue(160);
    EXPECT_EQ(h->pageUpper(), 160);
    h->pageUpperSlider()->setValue(90);
    EXPECT_EQ(h->pageLower(), 90);
    EXPECT_EQ(h->pageLowerBox()->value(), 90);
}

TEST_F(HysteresisDlgTest, UncertainSwatchIsAnIdSizedPatchOfTheBandColour)
{
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const QLabel* swatch = dlg.hysteresis()->uncertainSwatch();
    EXPECT_TRUE(swatch->text().isEmpty());
    EXPECT_EQ(swatch->minimumSize(), getIdLabelSize());
    EXPECT_EQ(swatch->maximumSize(), getIdLabelSize());
    // The band is drawn in the colour of material ID 2.
    const auto& rgb = dlg.materialColors()[2];
    EXPECT_EQ(swatch->styleSheet(),
              QStringLiteral("QLabel { background-color : rgb(%1, %2, %3) }").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]));
}

// The filter against a 26-connected scipy labelling: a voxel survives when it
// is above the upper threshold or in the band and connected through the band
// to such a voxel.
TEST_F(HysteresisDlgTest, FilterApplyEqualsTheScipyReference)
{
    if (!importtest::pythonHas("numpy, scipy.ndimage"))
        GTEST_SKIP() << "python3 scipy is not installed";
    // The first case has a real band from 80 to 150. In the second the band shrinks to the single
    // value 120, which survives only when connected to a brighter voxel.
    const struct
    {
        int lower, upper;
    } cases[] = {{80, 150}, {120, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lower);
        // Apply changed the image in the previous round, so each case starts from a freshly loaded
        // one.
        GrayValueImage::clear();
        SetUp();
        const QString raw = importtest::testPath("hysteresis.raw");
        {
            // The inner block closes the file, which flushes it, before Python opens it.
            QFile f(raw);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (const int v : image())
                f.putChar(static_cast<char>(v));
        }
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        HysteresisDlg* h = dlg.hysteresis();
        h->filterUpperSlider()->setValue(c.upper);
        h->filterLowerSlider()->setValue(c.lower);
        h->filterApplyButton()->click();
        EXPECT_TRUE(dlg.undoButton()->isEnabled());
        EXPECT_EQ(SettingsStore::instance().current.getInt(QStringLiteral("ImageProcessing:HysteresisFilter:LowerThreshold")),
                  c.lower);

        bool ok = false;
        // The array is shaped z, y, x because x varies fastest in the file. The 3 x 3 x 3
        // structure of ones joins voxels over faces, edges and corners; scipy's default would join
        // faces only. Every labelled region holding a value above hi is kept whole and printed as
        // 255, the rest as 0.
        const std::string out = importtest::runPython(
            "import numpy as np, scipy.ndimage as nd\n"
            "v = np.fromfile('" + raw.toStdString() + "', dtype=np.uint8).reshape(" + std::to_string(kHz) + "," +
                std::to_string(kHy) + "," + std::to_string(kHx) + ").astype(int)\n"
            "lo, hi = " + std::to_string(c.lower) + ", " + std::to_string(c.upper) + "\n"
            "lab, n = nd.label(v >= lo, structure=np.ones((3, 3, 3)))\n"
            "seeds = np.unique(lab[v > hi])\n"
            "keep = np.isin(lab, seeds[seeds > 0])\n"
            "print(' '.join(str(x) for x in (255 * keep).ravel()))\n",
            ok);
        ASSERT_TRUE(ok);
        std::vector<int> expected;
        std::istringstream in(out);
        for (int x; in >> x;)
            expected.push_back(x);
        EXPECT_EQ(image(), expected);
    }
}

}  // namespace
}  // namespace tessaro
