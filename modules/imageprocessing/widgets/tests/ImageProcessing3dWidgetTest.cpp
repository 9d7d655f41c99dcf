#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"

#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessaro {
namespace {

constexpr int kT = ImageProcessing3dWidget::kTexels;

int pattern(int x, int y, int z)
{
    return (x * 83 + y * 7 + z * 41) % 256;
}

VG8 grid8(int nx, int ny, int nz)
{
    VG8 g(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g.set(x, y, z, static_cast<unsigned char>(pattern(x, y, z)));
    return g;
}

// Grey level of texel (row i, column j) of one slice buffer.
int texel(const ImageProcessing3dWidget& w, int slice, int i, int j)
{
    const auto& b = w.buffer(slice);
    const std::size_t at = (static_cast<std::size_t>(i) * kT + j) * 4;
    EXPECT_EQ(b[at], b[at + 1]);
    EXPECT_EQ(b[at], b[at + 2]);
    EXPECT_EQ(b[at + 3], 255);
    return b[at];
}

// Fewer voxels than texels repeat in blocks, more are skipped: texel j of
// an axis with n voxels shows voxel j n div 256.
TEST(ImageProcessing3dWidgetTest, SlicesSampleTheNearestVoxel)
{
    const int nx = 3, ny = 300, nz = 5;
    const VG8 g = grid8(nx, ny, nz);
    ImageProcessing3dWidget w;
    w.nx = nx;
    w.ny = ny;
    w.nz = nz;
    w.sliceX = 1;
    w.sliceY = 250;
    w.sliceZ = 4;
    EXPECT_TRUE(w.buffer(0).empty());
    w.updateSlices(&g, nullptr, 0, 255);
    for (int s = 0; s < 3; ++s)
        ASSERT_EQ(w.buffer(s).size(), std::size_t(kT) * kT * 4);
    for (int i = 0; i < kT; ++i)
        for (int j = 0; j < kT; ++j) {
            ASSERT_EQ(texel(w, 0, i, j), pattern(1, j * ny / kT, i * nz / kT)) << i << ", " << j;
            ASSERT_EQ(texel(w, 1, i, j), pattern(j * nx / kT, 250, i * nz / kT)) << i << ", " << j;
            ASSERT_EQ(texel(w, 2, i, j), pattern(j * nx / kT, i * ny / kT, 4)) << i << ", " << j;
        }

    // An update with neither image keeps the buffers as they are.
    const auto before = w.buffer(2);
    w.updateSlices(nullptr, nullptr, 0, 10);
    EXPECT_EQ(w.buffer(2), before);

    // Indices and extents beyond the image stay on its last plane.
    w.sliceX = 7;
    w.ny = 400;
    w.updateSlices(&g, nullptr, 0, 255);
    EXPECT_EQ(texel(w, 0, 0, kT - 1), pattern(nx - 1, ny - 1, 0));
}

TEST(ImageProcessing3dWidgetTest, GreyWindowLimitsLevelsAndSixteenBitsWin)
{
    const int values[] = {500, 1000, 2000, 3000, 4000};
    VG16 g16(5, 1, 1);
    for (int x = 0; x < 5; ++x)
        g16.set(x, 0, 0, static_cast<unsigned short>(values[x]));
    const VG8 g8 = grid8(5, 1, 1);
    ImageProcessing3dWidget w;
    w.nx = 5;
    w.ny = 1;
    w.nz = 1;
    // Both images: the 16-bit values overwrite the 8-bit ones.
    w.updateSlices(&g8, &g16, 1000, 3000);
    const int expected[] = {0, 0, 127, 255, 255};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(texel(w, 2, 0, x * kT / 5 + 1), expected[x]) << values[x];
    // A window of no width divides by one instead of by zero.
    w.updateSlices(nullptr, &g16, 2000, 2000);
    EXPECT_EQ(texel(w, 2, 0, 0), 0);
    EXPECT_EQ(texel(w, 2, 0, 2 * kT / 5 + 1), 0);
    EXPECT_EQ(texel(w, 2, 0, 3 * kT / 5 + 1), 255);
}

// The widget's drawing, run in a context of its own: the offscreen platform
// offers no widget surfaces, but a context when an X server is there.
class DrawingProbe : public ImageProcessing3dWidget
{
public:
    using ImageProcessing3dWidget::initializeGL;
    using ImageProcessing3dWidget::paintGL;
    using ImageProcessing3dWidget::resizeGL;
};

// The white background with the grey box edges, the textured slices, their
// red, green and blue outlines and the triad.
TEST(ImageProcessing3dWidgetTest, ScreenshotShowsBoxSlicesAndTriad)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    const int width = 240, height = 200;
    QImage image;
    {
        QOpenGLFramebufferObject fbo(width, height, QOpenGLFramebufferObject::Depth);
        ASSERT_TRUE(fbo.bind());
        const VG8 g = grid8(40, 30, 20);
        DrawingProbe w;
        w.nx = 40;
        w.ny = 30;
        w.nz = 20;
        w.sliceX = 20;
        w.sliceY = 15;
        w.sliceZ = 10;
        w.updateSlices(&g, nullptr, 0, 255);
        w.initializeGL();
        w.resizeGL(width, height);
        w.paintGL();
        image = fbo.toImage();
        // The textures go while their context is current.
    }
    context.doneCurrent();
    ASSERT_EQ(image.size(), QSize(width, height));
    int white = 0, red = 0, green = 0, blue = 0, greyish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), gr = qGreen(p), b = qBlue(p);
            white += r == 255 && gr == 255 && b == 255;
            red += r > 200 && gr < 60 && b < 60;
            green += gr > 200 && r < 60 && b < 60;
            blue += b > 200 && r < 60 && gr < 60;
            greyish += r == gr && gr == b && r < 250;
        }
    const int all = width * height;
    EXPECT_GT(white, all / 3);
    EXPECT_LT(white, all - 500);
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
    EXPECT_GT(blue, 20);
    EXPECT_GT(greyish, 200);
    // The triad sits in the lower left corner: colour there, none in the upper right.
    int cornerColour = 0, oppositeColour = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const QRgb low = image.pixel(x, height - 1 - y), high = image.pixel(width - 1 - x, y);
            cornerColour += qRed(low) != qGreen(low) || qGreen(low) != qBlue(low);
            oppositeColour += qRed(high) != qGreen(high) || qGreen(high) != qBlue(high);
        }
    EXPECT_GT(cornerColour, 20);
    EXPECT_EQ(oppositeColour, 0);
}

}  // namespace
}  // namespace tessaro
