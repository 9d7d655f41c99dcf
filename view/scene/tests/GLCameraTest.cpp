/*
 * Checks the camera's matrices, text overlays and scene-description export against values worked
 * out independently. Two helpers turn matrices back into something measurable: pixels of the whole
 * picture and edges of the frustum. Most tests need no OpenGL; the last one makes its own
 * off-screen context and is skipped where that fails. The near clipping distance is shared by the
 * whole program, so a test that changes it has to put it back.
 */
#include "view/scene/GLCamera.h"

#include "view/gl/GLFunctions.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tessaro {
namespace {

// Where a scene point lands in pixels of the whole picture.
QPointF picturePixel(const GLCamera& camera, const QVector3D& point)
{
    // map() includes the perspective divide, giving -1 to 1 across the viewport. In a tile at x =
    // 150 that is 150 wide, an x of 0 is pixel 150 + 0.5 * 150 = 225.
    const QVector3D ndc = (camera.projectionMatrix() * camera.modelViewMatrix(0, 0, 0)).map(point);
    return {camera.tileX() + (ndc.x() + 1.0) / 2.0 * camera.viewportWidth(),
            camera.tileY() + (ndc.y() + 1.0) / 2.0 * camera.viewportHeight()};
}

// Left, right, bottom, top of the frustum at the near plane.
std::array<double, 4> frustumEdges(const QMatrix4x4& p)
{
    const double n = GLCamera::nearClippingDistance();
    const float* m = p.constData();
    // Solves the perspective matrix for its edges. With m[0] = 2n / (r - l) and m[8] = (r + l) /
    // (r - l), n * (m[8] - 1) / m[0] is l again; 5 and 9 do the same for bottom and top.
    return {n * (m[8] - 1) / m[0], n * (m[8] + 1) / m[0], n * (m[9] - 1) / m[5], n * (m[9] + 1) / m[5]};
}

TEST(GLCameraTest, TwoByTwoTileFrustaMeetAndShareThePicture)
{
    GLCamera camera;
    camera.setOrientation(Quaternion::fromEuler(0.4, 0.3, 0.2));
    camera.setTranslation({0.2f, -0.1f, -1.0f});
    camera.setImageSize(300, 200);
    // Taken before a tile is set, so the test counts on setImageSize() alone making the viewport
    // the whole picture.
    const std::array<double, 4> whole = frustumEdges(camera.projectionMatrix());
    const QVector3D points[] = {{0, 0, 0}, {0.3f, -0.2f, 0.1f}, {-0.4f, 0.25f, 0.5f}};
    QPointF expected[3];
    for (int i = 0; i < 3; ++i)
        expected[i] = picturePixel(camera, points[i]);

    std::array<double, 4> edges[2][2];
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            camera.setImageSize(300, 200);
            camera.setTile(150 * c, 100 * r, 150, 100);
            edges[c][r] = frustumEdges(camera.projectionMatrix());
            // Points outside the tile are checked too, as map() doesn't clip. A point at picture x
            // = 75 seen from the tile at 150 has x = -2, and 150 - 0.5 * 150 is 75 again.
            for (int i = 0; i < 3; ++i) {
                const QPointF p = picturePixel(camera, points[i]);
                EXPECT_NEAR(p.x(), expected[i].x(), 1e-3) << c << r << i;
                EXPECT_NEAR(p.y(), expected[i].y(), 1e-3) << c << r << i;
            }
        }
    // The edges are tiny at the near plane, so the tolerance scales with the picture's width
    // there.
    const double tolerance = 1e-7 * (whole[1] - whole[0]);
    EXPECT_NEAR(edges[0][0][1], edges[1][0][0], tolerance);  // right of (0,0) = left of (1,0)
    EXPECT_NEAR(edges[0][0][3], edges[0][1][2], tolerance);  // top of (0,0) = bottom of (0,1)
    EXPECT_NEAR(edges[0][0][0], whole[0], tolerance);
    EXPECT_NEAR(edges[1][1][1], whole[1], tolerance);
    EXPECT_NEAR(edges[1][1][3], whole[3], tolerance);
    // The 20 degree vertical field of view.
    EXPECT_NEAR(whole[3] / GLCamera::nearClippingDistance(), std::tan(10.0 * M_PI / 180.0), 1e-6);
}

TEST(GLCameraTest, EyeModesChooseWhereTheEyesConverge)
{
    GLCamera camera;
    camera.setTranslation({0.0f, 0.0f, -4.0f});
    // The inverse model-view matrix takes the origin of eye space back into the scene, which is
    // the position of the eye.
    const QVector3D eyeCentre = camera.modelViewMatrix(0, 3.0, 7.0).inverted().map(QVector3D(0, 0, 0));
    EXPECT_NEAR(eyeCentre.x(), 0.0f, 1e-5);  // mono sits on the axis whatever the separation
    EXPECT_NEAR(eyeCentre.z(), 14.0f, 1e-5);  // 10 in front of the scene moved by -4

    // Here the matrix is used forwards: x and y of 0 in eye space mean that the point lies on the
    // line of sight.
    const QVector3D origin = camera.modelViewMatrix(1, 1.0, 7.0).map(QVector3D(0, 0, 0));
    EXPECT_NEAR(origin.x(), 0.0f, 1e-5);  // mode 1 looks at the translated origin
    EXPECT_NEAR(origin.y(), 0.0f, 1e-5);

    // Without a translation the focus depth can be given directly as scene z.
    camera.setTranslation({0.0f, 0.0f, 0.0f});
    const QVector3D focus = camera.modelViewMatrix(2, 1.0, 3.0).map(QVector3D(0, 0, 3));
    EXPECT_NEAR(focus.x(), 0.0f, 1e-5);  // mode 2 looks at the focus depth
    const QVector3D eye = camera.modelViewMatrix(2, 1.0, 3.0).inverted().map(QVector3D(0, 0, 0));
    // Half the separation of 1.0, to one side of the axis.
    EXPECT_NEAR(eye.x(), 0.5f, 1e-5);
}

TEST(GLCameraTest, SceneDescriptionCameraAndMatrix)
{
    GLCamera camera;
    camera.setImageSize(200, 100);
    const QMatrix4x4 p = camera.projectionMatrix();
    QMatrix4x4 m;
    // Different numbers on each axis, so swapped or transposed entries would show in the text.
    m.translate(1.5f, -2.0f, 0.25f);
    {
        FILE* file = std::fopen("scene.pov", "w");
        ASSERT_NE(file, nullptr);
        GLCamera::writePovCamera(file, p);
        GLCamera::writePovMatrix(file, m);
        std::fclose(file);
    }
    const float* v = p.constData();
    // For near n and far f this comes to n * (f + n) / (f - n). The value scales direction, right
    // and up alike, so it doesn't affect the field of view: up / 2 over the length of direction is
    // 1 / v[5], the tangent of half the vertical angle.
    const double a = double(v[14]) * v[10] / (1.0 - v[10]);
    char expected[512];
    // Each line of the matrix block is one column of the Qt matrix, with the translation last.
    // Line ends and the space after a comma count, as the texts are compared whole.
    std::snprintf(expected, sizeof(expected),
                  "camera {\nlocation <0,0,0>\ndirection <0,0,%f>\nright <%f,0,0>\nup <0,%f,0>\n}\n"
                  "matrix <\n1.000000, 0.000000, 0.000000, \n0.000000, 1.000000, 0.000000, \n"
                  "0.000000, 0.000000, 1.000000, \n1.500000, -2.000000, 0.250000\n\n>\n",
                  -0.5 * a, a / v[0], a / v[5]);
    std::ifstream in("scene.pov");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), expected);
    // right / up is the picture's aspect ratio.
    EXPECT_NEAR((a / v[0]) / (a / v[5]), 2.0, 1e-6);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST(GLCameraTest, NearClippingDistanceIsProgramWide)
{
    // Holds only while no earlier test in the same process has left another value behind.
    EXPECT_FLOAT_EQ(GLCamera::nearClippingDistance(), 0.01f);
    GLCamera::setNearClippingDistance(0.5f);
    GLCamera camera;
    camera.setImageSize(100, 100);
    const QMatrix4x4 projection = camera.projectionMatrix();
    const float* p = projection.constData();
    // With v = p[10], near is p[14] / (v - 1) and far is p[14] / (v + 1). For 0.5 and 25, p[10] is
    // about -1.0408 and p[14] about -1.0204, giving -1.0204 / -2.0408 = 0.5. The sum v + 1 is
    // close to 0 and magnifies rounding, hence the wider tolerance for far.
    EXPECT_NEAR(p[14] / (p[10] - 1.0f), 0.5f, 1e-5);  // near plane of the frustum
    EXPECT_NEAR(p[14] / (p[10] + 1.0f), GLCamera::farClippingDistance, 1e-3);
    // Restores the starting value for tests that run later.
    GLCamera::setNearClippingDistance(0.01f);
}

}  // namespace
}  // namespace tessaro

#include <QFontMetricsF>
#include <QImage>

namespace tessaro {
namespace {

// Texts are placed in the whole picture, so a tile shows its own part.
TEST(GLCameraTest, TextOverlaysLandInTheirPartOfTheWholePicture)
{
    // The image is one tile, half as wide as the picture of 200 by 100 set below.
    QImage tile(100, 100, QImage::Format_ARGB32);
    tile.fill(Qt::black);
    GLCamera camera;
    camera.setImageSize(200, 100);
    camera.setTile(100, 0, 100, 100);  // the right half
    camera.setPaintDevice(&tile);
    camera.setOffscreen(true);

    const float size = camera.fontSizeFor(0.3f);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(size);
    // 0.3 of a picture 100 pixels high is 30 pixels. The size must reach that ascent, while a
    // quarter point less must miss it, which pins the result from both sides.
    EXPECT_GE(QFontMetricsF(font, &tile).ascent(), 30.0);
    font.setPointSizeF(size - 0.25);
    EXPECT_LT(QFontMetricsF(font, &tile).ascent(), 30.0);
    EXPECT_GT(camera.textWidth(QStringLiteral("MMM"), 0.1f, 0.4f), 0.0f);

    // Smallest rectangle around the bright pixels, null when there are none. White on black makes
    // red enough to judge by, and the threshold drops faint edges of smoothed glyphs.
    const auto extent = [](const QImage& image) {
        QRect lit;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) > 128)
                    lit |= QRect(x, y, 1, 1);
        return lit;
    };
    // In picture pixels the box runs from x = 120 to 190 and y = 10 to 60; in this tile x starts
    // at 20.
    camera.drawText(QStringLiteral("MMM"), 0.6f, 0.1f, 0.95f, 0.6f, false, Qt::white);
    const QRect inTile = extent(tile);
    // Stops here because the comparison below would say nothing about a text that was never drawn.
    ASSERT_FALSE(inTile.isEmpty()) << "no text drawn";

    QImage whole(200, 100, QImage::Format_ARGB32);
    whole.fill(Qt::black);
    // Sets the size again so that the tile chosen above no longer applies; the drawing now has to
    // cover the whole picture.
    camera.setImageSize(200, 100);
    camera.setPaintDevice(&whole);
    camera.drawText(QStringLiteral("MMM"), 0.6f, 0.1f, 0.95f, 0.6f, false, Qt::white);
    const QRect inWhole = extent(whole);
    // The tile begins at picture x = 100, so the same glyphs lie 100 pixels further left in it.
    EXPECT_EQ(inTile, inWhole.translated(-100, 0));
    EXPECT_GE(inWhole.left(), 120);  // starts at x0 = 0.6
    EXPECT_LE(inWhole.bottom(), 60);  // ends above y1 = 0.6

    camera.setPaintDevice(&tile);
    camera.setImageSize(200, 100);
    camera.setTile(0, 0, 100, 100);  // the left half stays empty
    // Clears the text of the first drawing, which is still in the image.
    tile.fill(Qt::black);
    camera.drawText(QStringLiteral("MMM"), 0.6f, 0.1f, 0.95f, 0.6f, false, Qt::white);
    EXPECT_TRUE(extent(tile).isEmpty());
}


std::string fileText(const char* name)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The export forms without matrices read the context's current ones.
TEST(GLCameraTest, SceneDescriptionOfTheCurrentMatrices)
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    // The matrix stacks that the export reads belong to the fixed-function pipeline, which a core
    // profile lacks.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        GTEST_SKIP() << "no OpenGL context on this platform";
    QOpenGLFunctions_2_1* gl = glFunctions();
    ASSERT_NE(gl, nullptr);

    GLCamera camera;
    camera.setImageSize(200, 100);
    camera.setTranslation({0.5f, -1.0f, 2.0f});
    camera.setOrientation(Quaternion::fromEuler(0.3, -0.2, 0.1));
    // Loads the matrices that the first file is written from; the second file gets the same ones
    // passed in directly.
    camera.apply(0, 0.0, 0.0);
    {
        FILE* file = std::fopen("current.pov", "w");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(GLCamera::writePovCamera(file));
        EXPECT_TRUE(GLCamera::writePovMatrix(file));
        std::fclose(file);
    }
    {
        FILE* file = std::fopen("given.pov", "w");
        ASSERT_NE(file, nullptr);
        GLCamera::writePovCamera(file, camera.projectionMatrix());
        GLCamera::writePovMatrix(file, camera.modelViewMatrix(0, 0.0, 0.0));
        std::fclose(file);
    }
    // Two empty texts would be equal as well; the search for "matrix <" below rules that out.
    EXPECT_EQ(fileText("current.pov"), fileText("given.pov"));
    // A rotated scene has an asymmetric matrix: a transposed read would show.
    EXPECT_NE(fileText("current.pov").find("matrix <"), std::string::npos);
    // The surface is declared after the context and so destroyed first; releasing here keeps the
    // context from being current on a surface that is gone.
    context.doneCurrent();
}

}  // namespace
}  // namespace tessaro
