/*
 * Checks the filter preview by loading a computed image into the shared GrayValueImage store,
 * operating the controls of a FilterPreview and reading back its tiles after update(). The image
 * has to be loaded before the preview is constructed, because the ranges and slices start from its
 * extents. The tests cover the captions and number of tiles, the plane and size of the original
 * tile, which controls are hidden, and the filtered voxels. For the last of these the image also
 * goes to a file, from which Python computes the expected values with scipy. The fixture empties
 * the store after each test.
 */
#include "modules/imageprocessing/dialogs/FilterPreview.h"

#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "modules/import/widgets/PreviewWidget.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace tessaro {
namespace {

using importtest::pythonHas;
using importtest::runPython;

// Three different extents, so that mixing up two axes shows as a wrong size or value.
constexpr int kNx = 24, kNy = 20, kNz = 16;

// A fixed pattern in place of random numbers, so that a test can work out any voxel again from its
// coordinates. The results lie in 0 to 4092; for example, (1, 2, 3) gives 73 + 302 + 111 + 26 + 30
// = 542.
int noise(int x, int y, int z)
{
    return (x * 73 + y * 151 + z * 37 + x * y * 13 + y * z * 5) % 4093;
}

// Fills the store with the pattern and computes the histogram. The grid is handed over with
// std::move, so it must not be used afterwards. A failing ASSERT leaves only this helper, not the
// test that called it.
void loadImage(bool wide)
{
    if (wide) {
        // The factor 16 spreads the pattern over the 16-bit range: the largest value is 16 * 4092
        // = 65472, which still fits.
        auto g = std::make_unique<VG16>(kNx, kNy, kNz);
        for (int z = 0; z < kNz; ++z)
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x)
                    g->set(x, y, z, static_cast<unsigned short>(16 * noise(x, y, z)));
        GrayValueImage::loadFromVG16(std::move(g), 16, 1e-6, QStringLiteral("image.raw"));
    } else {
        // The 8-bit image keeps the remainder modulo 256, so 542 becomes 30. The original tile
        // test repeats this formula.
        auto g = std::make_unique<VG8>(kNx, kNy, kNz);
        for (int z = 0; z < kNz; ++z)
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x)
                    g->set(x, y, z, static_cast<unsigned char>(noise(x, y, z) % 256));
        GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("image.raw"));
    }
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
}

// Everything a preview could disturb: both images and the histogram.
struct StoreSnapshot
{
    std::vector<int> current, previous;
    std::vector<GrayValueImage::HistogramEntry> histogram;
    std::pair<double, double> grayRange;
    bool is16Bit = false;

    // Copies both images voxel by voxel, so that later changes in the store cannot reach the
    // snapshot.
    static StoreSnapshot take()
    {
        StoreSnapshot s;
        for (int z = 0; z < GrayValueImage::nz(); ++z)
            for (int y = 0; y < GrayValueImage::ny(); ++y)
                for (int x = 0; x < GrayValueImage::nx(); ++x)
                    s.current.push_back(GrayValueImage::value(x, y, z));
        for (int z = 0; z < GrayValueImage::previousNz(); ++z)
            for (int y = 0; y < GrayValueImage::previousNy(); ++y)
                for (int x = 0; x < GrayValueImage::previousNx(); ++x)
                    s.previous.push_back(GrayValueImage::previousValue(x, y, z));
        s.histogram = GrayValueImage::histogram();
        s.grayRange = GrayValueImage::grayRange();
        s.is16Bit = GrayValueImage::is16Bit();
        return s;
    }
    // Compares member by member. A new member takes part at once, but has to be filled in take()
    // to mean anything.
    bool operator==(const StoreSnapshot&) const = default;
};

// QAbstractSpinBox has no setValue, so the real type decides. What is not a QDoubleSpinBox must be
// a QSpinBox, as the static_cast does not check it; the fraction of the value is then dropped.
void setBox(QAbstractSpinBox* box, double value)
{
    if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
        d->setValue(value);
    else
        static_cast<QSpinBox*>(box)->setValue(static_cast<int>(value));
}

// The tile's plane, rows after rows as the widget holds it.
std::vector<int> tilePlane(const PreviewWidget& tile)
{
    // Column k of row r lands at r * width + k, the same order in which numpy's ravel() prints the
    // expected plane.
    std::vector<int> v;
    for (int r = 0; r < tile.sliceHeight(); ++r)
        for (int k = 0; k < tile.sliceWidth(); ++k)
            v.push_back(tile.sliceValue(k, r));
    return v;
}

class FilterPreviewTest : public ::testing::Test
{
protected:
    // The store is static and outlives a test, so without this an image would be carried over into
    // the next one.
    void TearDown() override { GrayValueImage::clear(); }
};

// Each case opens its own preview, picks the varying parameter, fills the boxes and updates. There
// must be one tile for each expected caption, the original included, and the store must equal the
// snapshot taken before the first case.
TEST_F(FilterPreviewTest, OneTilePerSeriesValueAndTheStoreStaysAsItWas)
{
    const struct
    {
        int type;
        int varying;  // chooser index, -1 for pages without one
        std::function<void(FilterPreview&)> set;
        QStringList captions;
    } cases[] = {
        {0, -1,
         [](FilterPreview& p) {
             // First 1 and last 3 give the radii 1, 2 and 3, so four tiles with the original.
             setBox(p.firstBox(0), 1);
             setBox(p.lastBox(0), 3);
         },
         {"original", "Median, radius 1 vx", "Median, radius 2 vx", "Median, radius 3 vx"}},
        {2, -1,
         [](FilterPreview& p) {
             // The first value lies above the last, so the series is empty and only the original
             // remains.
             setBox(p.firstBox(0), 2);
             setBox(p.lastBox(0), 1);
         },
         {"original"}},
        // The third sum of 0.1 exceeds 0.3 in double precision.
        {1, 1,
         [](FilterPreview& p) {
             setBox(p.firstBox(0), 2);
             setBox(p.firstBox(1), 0.1);
             // The series therefore ends at 0.2, although the last value is given as 0.3.
             setBox(p.lastBox(1), 0.3);
             setBox(p.stepBox(1), 0.1);
         },
         {"original", "Gauss, radius 2vx, sigma: 0.1vx", "Gauss, radius 2vx, sigma: 0.2vx"}},
        {1, 0,
         [](FilterPreview& p) {
             // Now the radius varies and sigma stays at its first value, 1.5, in both captions.
             setBox(p.firstBox(0), 1);
             setBox(p.lastBox(0), 2);
             setBox(p.firstBox(1), 1.5);
         },
         {"original", "Gauss, radius 1vx, sigma: 1.5vx", "Gauss, radius 2vx, sigma: 1.5vx"}},
        {4, 2, [](FilterPreview&) {},
         {"original", "NLM, Patch Radius: 1vx\nWindow Radius: 3vx\nStrength: 0.1",
          "NLM, Patch Radius: 1vx\nWindow Radius: 3vx\nStrength: 0.2",
          "NLM, Patch Radius: 1vx\nWindow Radius: 3vx\nStrength: 0.3",
          "NLM, Patch Radius: 1vx\nWindow Radius: 3vx\nStrength: 0.4",
          "NLM, Patch Radius: 1vx\nWindow Radius: 3vx\nStrength: 0.5"}},
        {3, 0, [](FilterPreview&) {}, {"original", "Sharpen, strength 100%\nRadius: 1vx\nThreshold: 1"}},
        {3, 2,
         [](FilterPreview& p) {
             // The step box is left at its start value; the captions 10, 35 and 60 expect it to be
             // 25.
             setBox(p.firstBox(2), 10);
             setBox(p.lastBox(2), 60);
         },
         {"original", "Sharpen, strength 100%\nRadius: 1vx\nThreshold: 10",
          "Sharpen, strength 100%\nRadius: 1vx\nThreshold: 35", "Sharpen, strength 100%\nRadius: 1vx\nThreshold: 60"}},
    };
    loadImage(true);
    // A previous image as well, which the previews must keep.
    QString error;
    ASSERT_TRUE(meanFilter(1, error));
    // The filter has changed the current image, so the histogram is computed again before the
    // snapshot is taken.
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    const StoreSnapshot before = StoreSnapshot::take();
    // With an empty previous image the later comparison would say nothing about whether previews
    // keep it.
    ASSERT_FALSE(before.previous.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " varying " + std::to_string(c.varying));
        FilterPreview preview(c.type);
        // Pages marked -1 have no chooser, so it must not be touched there.
        if (c.varying >= 0)
            preview.varyingBox()->setCurrentIndex(c.varying);
        c.set(preview);
        preview.update();
        EXPECT_EQ(preview.tileCaptions(), c.captions);
        ASSERT_EQ(preview.tiles().size(), static_cast<std::size_t>(c.captions.size()));
        // Compared inside EXPECT_TRUE, so a failure does not print the contents of the snapshots.
        EXPECT_TRUE(StoreSnapshot::take() == before);
    }
}

// Works out the expected box from the extents and compares each voxel of the first tile with the
// pattern. The planes include the first and the last one along y.
TEST_F(FilterPreviewTest, OriginalTileShowsTheSelectedPlaneOfTheRanges)
{
    loadImage(false);
    const struct
    {
        int direction;
        int plane;
        int zoom;
    } cases[] = {{0, kNx / 2, 0}, {1, 0, 1}, {1, kNy - 1, 3}, {2, 5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " plane " + std::to_string(c.plane));
        FilterPreview preview(0);
        const int n[3] = {kNx, kNy, kNz};
        // The ranges start at the middle quarter; the view axis uses the slice.
        for (int a = 0; a < 3; ++a) {
            // Integer division rounds down: the ranges are 9 to 15 in x, 7 to 12 in y and 6 to 10
            // in z.
            EXPECT_EQ(preview.rangeControl(a)->lowValue(), 3 * n[a] / 8);
            EXPECT_EQ(preview.rangeControl(a)->highValue(), 5 * n[a] / 8);
            EXPECT_EQ(preview.sliceBox(a)->value(), n[a] / 2);
        }
        preview.directionBox()->setCurrentIndex(c.direction);
        preview.sliceBox(c.direction)->setValue(c.plane);
        preview.zoomBox()->setCurrentIndex(c.zoom);
        // A range of the view axis has no effect on the box.
        preview.rangeControl(c.direction)->setValue(1, 2);
        preview.update();
        ASSERT_FALSE(preview.tiles().empty());
        const PreviewWidget& tile = *preview.tiles()[0];
        EXPECT_EQ(tile.axis(), char('X' + c.direction));
        const int u = c.direction == 0 ? 1 : 0;  // column axis
        const int v = c.direction == 2 ? 1 : 2;  // row axis
        const int lo[3] = {3 * kNx / 8, 3 * kNy / 8, 3 * kNz / 8};
        // Both ends of a range belong to it, hence the + 1. For direction 0 the columns are y and
        // the rows z, so w = 12 - 7 + 1 = 6 and h = 10 - 6 + 1 = 5.
        const int w = 5 * n[u] / 8 - lo[u] + 1, h = 5 * n[v] / 8 - lo[v] + 1;
        ASSERT_EQ(tile.sliceWidth(), w);
        ASSERT_EQ(tile.sliceHeight(), h);
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w; ++k) {
                int p[3];
                p[c.direction] = c.plane;
                p[u] = lo[u] + k;
                p[v] = lo[v] + r;
                ASSERT_EQ(tile.sliceValue(k, r), noise(p[0], p[1], p[2]) % 256) << k << ", " << r;
            }
        // Positions 0 to 3 of the zoom box stand for 1, 2, 4 and 8 pixels per voxel.
        const int zoom = 1 << c.zoom;
        // The Z tile is expected with its sides swapped. In the last case w = 7, h = 6 and the
        // zoom is 4, so the widget measures 6 * 4 + 20 = 44 by 7 * 4 + 20 = 48 pixels.
        const QSize size = c.direction == 2 ? QSize(h * zoom + 20, w * zoom + 20) : QSize(w * zoom + 20, h * zoom + 20);
        EXPECT_EQ(tile.size(), size);
    }
}

TEST_F(FilterPreviewTest, DirectionShowsItsControlsAndTakesEffectOnUpdate)
{
    loadImage(false);
    FilterPreview preview(2);
    // The constructor already fills the gallery; update() has not been called yet.
    ASSERT_EQ(preview.tiles().size(), 2u);
    EXPECT_EQ(preview.tiles()[0]->axis(), 'X');
    // isHidden() reads the state of the control itself. isVisible() would be false throughout,
    // because the dialog is not shown in this test.
    EXPECT_FALSE(preview.sliceBox(0)->isHidden());
    EXPECT_TRUE(preview.rangeControl(0)->lowBox()->isHidden());
    EXPECT_TRUE(preview.sliceBox(2)->isHidden());

    preview.directionBox()->setCurrentIndex(2);
    EXPECT_TRUE(preview.sliceBox(0)->isHidden());
    EXPECT_FALSE(preview.rangeControl(0)->lowBox()->isHidden());
    EXPECT_FALSE(preview.sliceBox(2)->isHidden());
    EXPECT_TRUE(preview.rangeControl(2)->highBox()->isHidden());
    // The controls have followed the new direction, but the tiles wait for update().
    EXPECT_EQ(preview.tiles()[0]->axis(), 'X');
    preview.update();
    ASSERT_EQ(preview.tiles().size(), 2u);
    EXPECT_EQ(preview.tiles()[0]->axis(), 'Z');
    EXPECT_EQ(preview.tiles()[1]->axis(), 'Z');
}

// The chooser starts at parameter 0. Switching it must move the last and step boxes to the new
// parameter, while the first box of a fixed parameter stays, since it holds the value used.
TEST_F(FilterPreviewTest, VaryingParameterShowsItsSeriesBoxesOnly)
{
    loadImage(false);
    FilterPreview preview(3);
    preview.show();
    const auto visible = [&](QAbstractSpinBox* box) { return !box->isHidden(); };
    EXPECT_TRUE(visible(preview.lastBox(0)) && visible(preview.stepBox(0)));
    EXPECT_FALSE(visible(preview.lastBox(1)) || visible(preview.lastBox(2)) || visible(preview.stepBox(2)));
    preview.varyingBox()->setCurrentIndex(2);
    EXPECT_FALSE(visible(preview.lastBox(0)) || visible(preview.stepBox(0)) || visible(preview.lastBox(1)));
    EXPECT_TRUE(visible(preview.lastBox(2)) && visible(preview.stepBox(2)));
    // Parameter 0 no longer varies, but its value can still be entered.
    EXPECT_TRUE(visible(preview.firstBox(0)));
}

// The tiles against scipy on the box that the gallery filters: the ball
// median in the box's interior, where the image-only rule at faces does not
// apply, and the separable Gauss (three correlate1d passes, zeros outside,
// each pass rounded) on the whole plane.
TEST_F(FilterPreviewTest, TilesEqualTheFilterOfTheBoxByScipy)
{
    if (!pythonHas("numpy, scipy.ndimage"))
        GTEST_SKIP() << "python3 scipy is not installed";
    const struct
    {
        const char* filter;
        bool wide;
        int direction;
        int plane;  // -1: the initial middle plane
        int radius;
        double sigma;
    } cases[] = {{"median", true, 0, -1, 1, 0}, {"median", false, 1, -1, 2, 0}, {"gauss", false, 2, 0, 2, 1.0},
                 {"gauss", true, 0, kNx - 1, 3, 1.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " direction " + std::to_string(c.direction));
        loadImage(c.wide);
        {
            // Written in the order x, y, z with x fastest, which matches the reshape to (nz, ny,
            // nx) in the script. The inner block closes the file, and so flushes it, before Python
            // reads it.
            QFile f(importtest::testPath("image.raw"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int z = 0; z < kNz; ++z)
                for (int y = 0; y < kNy; ++y)
                    for (int x = 0; x < kNx; ++x) {
                        // 8-bit values are widened as well, so the script can read two bytes per
                        // voxel in each case.
                        const std::uint16_t v = GrayValueImage::value(x, y, z);
                        f.write(reinterpret_cast<const char*>(&v), 2);
                    }
        }
        const bool median = std::string(c.filter) == "median";
        FilterPreview preview(median ? 0 : 1);
        preview.directionBox()->setCurrentIndex(c.direction);
        if (c.plane >= 0)
            preview.sliceBox(c.direction)->setValue(c.plane);
        // Equal first and last values make a series of one, so the gallery holds the original and
        // one filtered tile.
        setBox(preview.firstBox(0), c.radius);
        setBox(preview.lastBox(0), c.radius);
        if (!median)
            setBox(preview.firstBox(1), c.sigma);
        // Wider than the initial quarter, so that the median has an interior.
        const int range[3][2] = {{3, 20}, {2, 17}, {1, 14}};
        for (int a = 0; a < 3; ++a)
            preview.rangeControl(a)->setValue(range[a][0], range[a][1]);
        preview.update();
        ASSERT_EQ(preview.tiles().size(), 2u);
        const PreviewWidget& tile = *preview.tiles()[1];

        const int n[3] = {kNx, kNy, kNz};
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = range[a][0];
            hi[a] = range[a][1];
        }
        // Read back from the box, because cases with plane -1 keep the initial middle slice.
        const int s = preview.sliceBox(c.direction)->value();
        // Along the view axis the box is a slab just thick enough for the filter, cut off at the
        // image faces. Plane 23 with radius 3 gives 20 to 23, and plane 0 with radius 2 gives 0 to
        // 2.
        lo[c.direction] = std::max(0, s - c.radius);
        hi[c.direction] = std::min(n[c.direction] - 1, s + c.radius);
        std::ostringstream code;
        code << "import numpy as np\nfrom scipy import ndimage\n"
             << "a = np.fromfile('image.raw', dtype='<u2').reshape(" << kNz << ", " << kNy << ", " << kNx
             << ").astype(np.float64)\n"
             << "b = a[" << lo[2] << ":" << hi[2] + 1 << ", " << lo[1] << ":" << hi[1] + 1 << ", " << lo[0] << ":"
             << hi[0] + 1 << "]\n"
             << "r = " << c.radius << "\n";
        if (median) {
            // The footprint keeps the voxels whose distance from the centre is at most r; radius 1
            // means the centre and its six face neighbours.
            code << "k, j, i = np.mgrid[-r:r + 1, -r:r + 1, -r:r + 1]\n"
                 << "out = ndimage.median_filter(b, footprint=(i * i + j * j + k * k) <= r * r, mode='constant')\n";
        } else {
            // The order of the axes, x then y then z, matters because each pass is rounded before
            // the next one starts.
            code << "t = np.arange(-r, r + 1)\nw = np.exp(-t * t / (2 * " << c.sigma << " ** 2))\nw /= w.sum()\n"
                 << "out = b\n"
                 << "for axis in (2, 1, 0):\n"
                 << "    out = np.floor(ndimage.correlate1d(out, w, axis=axis, mode='constant') + 0.5)\n";
        }
        // numpy axes are (z, y, x); the tile's rows are its second in-plane axis.
        const int p = s - lo[c.direction];
        // p is the shown plane counted from the start of the slab: for plane 23 in a slab from 20
        // it is 3.
        const char* plane = c.direction == 0 ? "out[:, :, p]" : c.direction == 1 ? "out[:, p, :]" : "out[p, :, :]";
        code << "p = " << p << "\nprint(' '.join(str(int(v)) for v in " << plane << ".ravel()))\n";
        bool ok = false;
        const std::string out = runPython(code.str(), ok);
        ASSERT_TRUE(ok);
        std::istringstream in(out);
        std::vector<int> expected;
        for (int v; in >> v;)
            expected.push_back(v);
        const std::vector<int> shown = tilePlane(tile);
        ASSERT_EQ(shown.size(), expected.size());
        const int w = tile.sliceWidth(), h = tile.sliceHeight();
        int compared = 0, exact = 0;
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w; ++k) {
                const std::size_t i = static_cast<std::size_t>(r * w + k);
                if (median) {
                    // Leaves out a margin of one radius, where the ball would reach beyond the
                    // box. For radius 2 in direction 1 a tile of 18 x 14 voxels leaves 14 * 10 =
                    // 140 to compare.
                    if (k < c.radius || k >= w - c.radius || r < c.radius || r >= h - c.radius)
                        continue;
                    ASSERT_EQ(shown[i], expected[i]) << k << ", " << r;
                } else {
                    // Rounding between passes may shift a Gauss value by one grey level; the count
                    // of exact matches below keeps this the exception.
                    ASSERT_LE(std::abs(shown[i] - expected[i]), 1) << k << ", " << r;
                }
                ++compared;
                exact += shown[i] == expected[i];
            }
        // Guards against a loop that skips nearly everything and so passes without a real
        // comparison.
        EXPECT_GE(compared, 100);
        // For the Gauss tile of 18 x 16 = 288 voxels at least 259 must match exactly. The median
        // cases meet this in any event, as each voxel compared had to be equal.
        EXPECT_GE(exact, compared * 9 / 10);
    }
}

}  // namespace
}  // namespace tessaro
