#include "modules/import/widgets/PreviewWidget.h"

#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

using Pattern = std::function<int(int, int, int)>;

std::unique_ptr<VG16> grid16(int nx, int ny, int nz, const Pattern& f)
{
    auto g = std::make_unique<VG16>(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g->set(x, y, z, static_cast<unsigned short>(f(x, y, z)));
    return g;
}

std::unique_ptr<VG8> grid8(int nx, int ny, int nz, const Pattern& f)
{
    auto g = std::make_unique<VG8>(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g->set(x, y, z, static_cast<unsigned char>(f(x, y, z)));
    return g;
}

// Distinct byte values over the small test grids.
int pattern(int x, int y, int z)
{
    return (x * 7 + y * 29 + z * 61 + 3) % 251;
}

// Grey only: each channel is the grey byte times 255 div 256.
QRgb grayPixel(int g)
{
    const int c = g * 255 / 256;
    return qRgb(c, c, c);
}

PreviewWidget::MaterialColors testColors()
{
    PreviewWidget::MaterialColors colors{};
    for (int i = 0; i < 16; ++i)
        colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(16 * i),
                                               static_cast<std::uint8_t>(255 - 8 * i),
                                               static_cast<std::uint8_t>(40 + 10 * i)};
    return colors;
}

TEST(PreviewWidgetTest, ShownPixelsEqualTheVolumeSlice)
{
    const int nx = 5, ny = 4, nz = 3;
    const struct
    {
        char axis;
        int slice;
        int zoom;
        bool wide;
    } cases[] = {{'X', 2, 1, false}, {'Y', 1, 2, true}, {'Z', 2, 3, false}, {'Z', 0, 1, true}, {'X', 0, 2, true}};
    const auto g8 = grid8(nx, ny, nz, pattern);
    // 257 v maps to the grey byte v under the full 16-bit window.
    const auto g16 = grid16(nx, ny, nz, [](int x, int y, int z) { return 257 * pattern(x, y, z); });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.axis) + " slice " + std::to_string(c.slice) + " zoom " + std::to_string(c.zoom));
        PreviewWidget w(100, 100, c.axis);
        w.setZoom(static_cast<float>(c.zoom));
        w.setImage(c.wide ? nullptr : g8.get(), c.wide ? g16.get() : nullptr, true, c.slice, 0, 0, 0, nx, ny, nz);
        w.setGrayWindow(0, c.wide ? 65535 : 255, false);
        w.setShowAxes(false);
        w.setShowCropRectangle(false);
        w.setShowCoordinates(false);
        // Voxel shown at image column k, row r: X and Y views bottom-up, Z
        // with y growing downwards before the painter's rotation.
        const int W = c.axis == 'X' ? ny : nx;
        const int H = c.axis == 'Z' ? ny : nz;
        const auto voxel = [&](int k, int r) {
            const int u = k / c.zoom;
            const int v = c.axis == 'Z' ? r / c.zoom : H - 1 - r / c.zoom;
            if (c.axis == 'X')
                return pattern(c.slice, u, v);
            if (c.axis == 'Y')
                return pattern(u, c.slice, v);
            return pattern(u, v, c.slice);
        };
        const QSize expectedSize = c.axis == 'Z' ? QSize(H * c.zoom + 20, W * c.zoom + 20)
                                                 : QSize(W * c.zoom + 20, H * c.zoom + 20);
        EXPECT_EQ(w.size(), expectedSize);
        const QImage image = w.displayImage();
        ASSERT_EQ(image.size(), QSize(W * c.zoom, H * c.zoom));
        for (int r = 0; r < image.height(); ++r)
            for (int k = 0; k < image.width(); ++k)
                ASSERT_EQ(image.pixel(k, r), grayPixel(voxel(k, r))) << "pixel " << k << ", " << r;

        // The painted widget: the slice at (10, 10), the Z view turned by
        // 90 degrees, the margin in the axis colour.
        const QImage shown = w.grab().toImage();
        for (int r = 0; r < H * c.zoom; ++r)
            for (int k = 0; k < W * c.zoom; ++k) {
                const QPoint at = c.axis == 'Z' ? QPoint(10 + r, W * c.zoom + 9 - k) : QPoint(10 + k, 10 + r);
                ASSERT_EQ(shown.pixel(at), grayPixel(voxel(k, r))) << "widget pixel " << at.x() << ", " << at.y();
            }
        const QRgb margin = c.axis == 'X' ? qRgb(255, 0, 0) : c.axis == 'Y' ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
        EXPECT_EQ(shown.pixel(2, 2), margin);
    }
}

TEST(PreviewWidgetTest, GrayWindowMapsClampsAndRepaintsFromTheCache)
{
    const int values[] = {0, 50, 70, 100, 150};
    const auto g = grid16(5, 1, 1, [&](int x, int, int) { return values[x]; });
    PreviewWidget w(5, 1, 'Z');
    w.setImage(nullptr, g.get(), false, 0, 0, 0, 0, 5, 1, 1);
    const struct
    {
        std::uint16_t low, high;
        int expected[5];
    } windows[] = {
        {0, 100, {0, 127, 178, 255, 255}},
        {60, 60, {0, 0, 0, 0, 0}},  // low equal to high divides by 1
        {50, 150, {0, 0, 51, 127, 255}},
    };
    for (const auto& win : windows) {
        w.setGrayWindow(win.low, win.high, false);
        const QImage image = w.displayImage();
        ASSERT_EQ(image.size(), QSize(5, 1));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.pixel(x, 0), grayPixel(win.expected[x])) << win.low << ".." << win.high << " at " << x;
    }
}

TEST(PreviewWidgetTest, OverlayColoursFollowTheThresholdRanges)
{
    const int values[] = {100, 101, 250, 200, 255};
    const int ids[] = {0, 1, 2, 1, 2};
    const auto g = grid8(5, 1, 1, [&](int x, int, int) { return values[x]; });
    PreviewWidget w(5, 1, 'Z');
    w.setImage(g.get(), nullptr, false, 0, 0, 0, 0, 5, 1, 1);
    w.setGrayWindow(0, 255, false);
    const auto colors = testColors();
    w.setMaterialColors(colors);
    w.setThresholds({100, 200}, {3, 7, 11}, false);
    const int table[] = {3, 7, 11};

    w.setOverlayOpacity(255);
    QImage image = w.displayImage();
    for (int x = 0; x < 5; ++x) {
        const auto& c = colors[static_cast<std::size_t>(table[ids[x]])];
        EXPECT_EQ(image.pixel(x, 0), qRgb(c[0] * 255 / 256, c[1] * 255 / 256, c[2] * 255 / 256)) << values[x];
    }
    // Opacity 0 shows the grey image whatever the overlay; 255 shows as 254.
    w.setOverlayOpacity(0);
    image = w.displayImage();
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(image.pixel(x, 0), grayPixel(values[x]));
    EXPECT_EQ(qRed(image.pixel(4, 0)), 254);
    // Half way: (grey (255 - a) + colour a) div 256 per channel.
    w.setOverlayOpacity(128);
    image = w.displayImage();
    const auto& c = colors[7];
    EXPECT_EQ(image.pixel(1, 0), qRgb((101 * 127 + c[0] * 128) / 256, (101 * 127 + c[1] * 128) / 256,
                                      (101 * 127 + c[2] * 128) / 256));

    // New thresholds take effect without a new image; an ID list that is too
    // short or an ID outside the colour table must not read past them.
    w.setOverlayOpacity(255);
    w.setThresholds({150}, {5}, false);
    image = w.displayImage();
    EXPECT_EQ(image.pixel(2, 0), qRgb(colors[5][0] * 255 / 256, colors[5][1] * 255 / 256, colors[5][2] * 255 / 256));
    w.setThresholds({150}, {}, false);
    image = w.displayImage();
    EXPECT_EQ(image.pixel(0, 0), qRgb(colors[0][0] * 255 / 256, colors[0][1] * 255 / 256, colors[0][2] * 255 / 256));
    w.setThresholds({150}, {2, 40}, false);
    image = w.displayImage();
    EXPECT_EQ(image.pixel(2, 0), qRgb(colors[0][0] * 255 / 256, colors[0][1] * 255 / 256, colors[0][2] * 255 / 256));
}

TEST(PreviewWidgetTest, OutlineModeTintsOnlyBordersBetweenMaterials)
{
    const int n = 6;
    const auto colors = testColors();
    for (const bool uniform : {true, false}) {
        const auto g = grid8(n, n, 1, [&](int x, int, int) { return uniform || x < 3 ? 50 : 150; });
        PreviewWidget w(n, n, 'Z');
        w.setImage(g.get(), nullptr, false, 0, 0, 0, 0, n, n, 1);
        w.setGrayWindow(0, 255, false);
        w.setMaterialColors(colors);
        w.setThresholds({100}, {4, 9}, false);
        w.setOverlayOpacity(255);
        w.setOutlineMode(true);
        const QImage image = w.displayImage();
        ASSERT_EQ(image.size(), QSize(n, n));
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k) {
                const bool border = !uniform && r >= 1 && r < n - 1 && (k == 2 || k == 3);
                const int gray = uniform || k < 3 ? 50 : 150;
                if (border) {
                    const auto& c = colors[k == 2 ? 4 : 9];
                    EXPECT_EQ(image.pixel(k, r), qRgb(c[0] * 255 / 256, c[1] * 255 / 256, c[2] * 255 / 256))
                        << k << ", " << r;
                } else {
                    EXPECT_EQ(image.pixel(k, r), grayPixel(gray)) << (uniform ? "uniform " : "") << k << ", " << r;
                }
            }
    }
}

TEST(PreviewWidgetTest, SliceStaysWithinTheImage)
{
    const int nx = 4, ny = 3, nz = 5;
    const auto g = grid8(nx, ny, nz, pattern);
    PreviewWidget w(10, 10, 'Y');
    // Planes outside the image show black at the image's size.
    for (const int slice : {-1, ny, 1000}) {
        w.setImage(g.get(), nullptr, false, slice, 0, 0, 0, nx, ny, nz);
        ASSERT_EQ(w.sliceWidth(), nx);
        ASSERT_EQ(w.sliceHeight(), nz);
        for (int r = 0; r < nz; ++r)
            for (int k = 0; k < nx; ++k)
                ASSERT_EQ(w.sliceValue(k, r), 0) << slice;
        EXPECT_EQ(w.size(), QSize(nx + 20, nz + 20));
    }
    // The in-plane range keeps the coordinates inside [offset, offset + size)
    // and inside the image.
    w.setImage(g.get(), nullptr, false, 2, 1, 0, 2, 2, ny, 10);
    ASSERT_EQ(w.sliceWidth(), 2);
    ASSERT_EQ(w.sliceHeight(), nz - 2);
    for (int r = 0; r < nz - 2; ++r)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(w.sliceValue(k, r), pattern(1 + k, 2, 2 + r));
    // No image at all: one black value, no voxel read.
    w.setImage(nullptr, nullptr, false, 0, 0, 0, 0, nx, ny, nz);
    EXPECT_EQ(w.sliceWidth(), 0);
    EXPECT_EQ(w.sliceValue(0, 0), 0);
    EXPECT_TRUE(w.displayImage().isNull());
}

TEST(PreviewWidgetTest, ReadoutNamesTheVoxelUnderThePointer)
{
    const int nx = 6, ny = 4, nz = 5;
    const auto g = grid8(nx, ny, nz, pattern);
    PreviewWidget z(10, 10, 'Z');
    z.setImage(g.get(), nullptr, false, 3, 0, 0, 0, nx, ny, nz);
    z.setCursorPosition(1, 2, 3);
    // The Z view's top-left image corner is x = W, y = 1.
    EXPECT_EQ(z.readoutAt(QPoint(11, 11)),
              QStringLiteral("(X: %1, Y: 1, Z: 4)\ngray value: %2").arg(nx).arg(pattern(nx - 1, 0, 3)));
    PreviewWidget x(10, 10, 'X');
    x.setZoom(2.0f);
    x.setImage(g.get(), nullptr, false, 5, 0, 0, 0, nx, ny, nz);
    x.setCursorPosition(5, 0, 0);
    // Bottom-right image corner of the X view: y = ny, z = 1.
    const QPoint corner(x.width() - 11, x.height() - 11);
    EXPECT_EQ(x.readoutAt(corner),
              QStringLiteral("(X: 6, Y: %1, Z: 1)\ngray value: %2").arg(ny).arg(pattern(5, ny - 1, 0)));
    EXPECT_TRUE(x.readoutAt(QPoint(5, 20)).isEmpty());
    EXPECT_TRUE(x.readoutAt(QPoint(20, x.height() - 10)).isEmpty());
}

TEST(PreviewWidgetTest, MouseAndWheelOnlySignal)
{
    const int nx = 8, ny = 8, nz = 6;
    const auto g = grid8(nx, ny, nz, pattern);
    PreviewWidget w(10, 10, 'X');
    w.setImage(g.get(), nullptr, false, 2, 0, 0, 0, nx, ny, nz);
    ASSERT_EQ(w.size(), QSize(ny + 20, nz + 20));
    QSignalSpy zoomIn(&w, &PreviewWidget::zoomIn);
    QSignalSpy zoomOut(&w, &PreviewWidget::zoomOut);
    QSignalSpy slice1(&w, &PreviewWidget::changeSlice1);
    QSignalSpy slice2(&w, &PreviewWidget::changeSlice2);
    QSignalSpy wheel(&w, &PreviewWidget::sliceChanged);

    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(15, 12));
    QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, QPoint(15, 12));
    EXPECT_EQ(zoomIn.count(), 1);
    EXPECT_EQ(zoomOut.count(), 1);
    EXPECT_EQ(slice1.count(), 0);
    EXPECT_EQ(w.sliceIndex(), 2);

    // Shift-click: the in-plane coordinates, the vertical one counted from
    // the bottom where row 0 is drawn.
    QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, QPoint(10 + 5, w.height() - 10 - 2));
    ASSERT_EQ(slice1.count(), 1);
    ASSERT_EQ(slice2.count(), 1);
    EXPECT_EQ(slice1.at(0).at(0).toInt(), 5);
    EXPECT_EQ(slice2.at(0).at(0).toInt(), 2);
    EXPECT_EQ(zoomIn.count(), 1);

    PreviewWidget z(10, 10, 'Z');
    z.setZoom(2.0f);
    z.setImage(g.get(), nullptr, false, 1, 0, 0, 0, nx, ny, nz);
    QSignalSpy z1(&z, &PreviewWidget::changeSlice1);
    QSignalSpy z2(&z, &PreviewWidget::changeSlice2);
    // x grows upwards from the bottom, y to the right.
    QTest::mouseClick(&z, Qt::LeftButton, Qt::ShiftModifier, QPoint(10 + 2 * 3, z.height() - 10 - 2 * 6));
    ASSERT_EQ(z1.count(), 1);
    EXPECT_EQ(z1.at(0).at(0).toInt(), 6);
    EXPECT_EQ(z2.at(0).at(0).toInt(), 3);

    for (const int delta : {240, 0, -120}) {
        QWheelEvent event(QPointF(15, 12), w.mapToGlobal(QPointF(15, 12)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &event);
    }
    ASSERT_EQ(wheel.count(), 2);
    EXPECT_EQ(wheel.at(0).at(0).toInt(), 240);
    EXPECT_EQ(wheel.at(1).at(0).toInt(), -120);
}

// Axes mode 1 on a black slice: dash-dot lines through the centre at the two
// angles and a solid horizontal and vertical line, each in its view's colour
// (painter coordinates; the Z view's painter is turned by 90 degrees).
TEST(PreviewWidgetTest, CentredAxesTakeTheColoursOfTheirView)
{
    const auto g = grid8(8, 8, 8, [](int, int, int) { return 0; });
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const struct
    {
        char axis;
        QRgb dash1, dash2, solid1, solid2;
    } cases[] = {{'X', green, blue, green, blue}, {'Y', red, blue, red, blue}, {'Z', green, red, red, green}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.axis));
        PreviewWidget w(10, 10, c.axis);
        w.setZoom(10.0f);
        w.setImage(g.get(), nullptr, false, 0, 0, 0, 0, 8, 8, 8);
        w.setGrayWindow(0, 255, false);
        w.setShowCoordinates(false);
        w.setShowCropRectangle(false);
        w.setAxesMode(1);
        w.setAxesAngles(45.0, 135.0);
        const QImage shown = w.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(100, 100));
        // The colour at painter point (x, y) or a pixel beside it.
        const auto near = [&](int x, int y, QRgb colour) {
            const QPoint at = c.axis == 'Z' ? QPoint(y, 99 - x) : QPoint(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (shown.pixel(at.x() + dx, at.y() + dy) == colour)
                        return true;
            return false;
        };
        // Centre (50, 50), half-length g = 50: the dashes start 35 pixels
        // out along each diagonal; the solid lines run through the centre.
        EXPECT_TRUE(near(84, 84, c.dash1));
        EXPECT_TRUE(near(16, 84, c.dash2));
        EXPECT_TRUE(near(25, 50, c.solid1));
        EXPECT_TRUE(near(50, 25, c.solid2));
        EXPECT_FALSE(near(25, 50, c.solid2));
        EXPECT_FALSE(near(50, 25, c.solid1));
    }
}

TEST(PreviewWidgetTest, OverlaysSitAtTheirVoxels)
{
    const int nx = 6, ny = 10, nz = 8;
    const auto g = grid8(nx, ny, nz, [](int, int, int) { return 0; });
    PreviewWidget w(10, 10, 'X');
    w.setZoom(2.0f);
    w.setImage(g.get(), nullptr, false, 0, 0, 0, 0, nx, ny, nz);
    w.setGrayWindow(0, 255, false);
    w.setShowCoordinates(false);
    w.setShowCropRectangle(false);
    w.setAxesMode(2);
    w.setCursorPosition(0, 3, 2);
    const int cols = 2 * ny, rows = 2 * nz;
    QImage shown = w.grab().toImage();
    // Cross-hair: green vertical line at y, blue horizontal line at z (from the bottom).
    const int xLine = 10 + cols * 3 / ny;
    const int yLine = w.height() - 10 - rows * 2 / nz;
    EXPECT_EQ(shown.pixel(xLine, 12), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(12, yLine), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(xLine + 2, 12), grayPixel(0));

    w.setShowAxes(false);
    w.setShowCropRectangle(true);
    w.setCropRectangle(2, 5, 1, 4);
    shown = w.grab().toImage();
    // Left edge at column (2 - 1) cols div W; bottom edge at row (H - 1 + 1) rows div H.
    const int left = 10 + cols / ny;
    const int bottom = 10 + rows;
    const int top = 10 + (nz - 4 + 1) * rows / nz;
    EXPECT_EQ(shown.pixel(left, (top + bottom) / 2), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(left + 1, (top + bottom) / 2), grayPixel(0));
    EXPECT_EQ(shown.pixel(left + 2, top), qRgb(255, 255, 0));

    // The legend is a grey box over the slice's top-left corner.
    w.setShowCropRectangle(false);
    w.setShowCoordinates(true);
    shown = w.grab().toImage();
    EXPECT_EQ(shown.pixel(14, 14), QColor(Qt::gray).rgb());
    // Its frame starts at the widget's corner, over the margin.
    EXPECT_EQ(shown.pixel(0, 5), qRgb(0, 0, 0));
    w.setShowCoordinates(false);
    shown = w.grab().toImage();
    EXPECT_EQ(shown.pixel(14, 14), grayPixel(0));
    EXPECT_EQ(shown.pixel(0, 5), qRgb(255, 0, 0));

    // The turned Z view draws it upright from the slice's corner.
    PreviewWidget z(10, 10, 'Z');
    z.setZoom(2.0f);
    z.setImage(g.get(), nullptr, false, 0, 0, 0, 0, nx, ny, nz);
    z.setGrayWindow(0, 255, false);
    z.setShowAxes(false);
    z.setShowCropRectangle(false);
    shown = z.grab().toImage();
    EXPECT_EQ(shown.pixel(0, 5), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(10, 15), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(14, 14), QColor(Qt::gray).rgb());
}

}  // namespace
}  // namespace tessaro
