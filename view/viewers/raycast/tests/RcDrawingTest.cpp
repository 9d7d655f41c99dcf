#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "view/scene/Quaternion.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLDrawable.h"
#include "view/raycaster/SRRenderer.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/RcVGKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "app/viewcommands/ResolutionSettings.h"

#include <QImage>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tessaro {
namespace {

// Gives the view the structure's box to fit; draws nothing itself.
class BoxOnly : public GLDrawable
{
public:
    void draw() override {}
    bool getBoundingBox(float min[3], float max[3]) override
    {
        std::fill(min, min + 3, 0.0f);
        std::fill(max, max + 3, 4.0f);
        return true;
    }
};

class RcDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rc = RcInterface::instance();
        view = GLWidget::instance();
        view->getCamera().reset();
        view->setMaxTileSize(QSize());
        view->setSize(200, 200);
        view->resize(200, 200);
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(QStringLiteral("USER_DEFINED"));
        colors.backgroundColor = {0, 0, 0};
        colors.userColors[1] = {255, 0, 0};
        size.mode = ResolutionSettings::Fixed;
        size.fixedWidth = 120;
        size.fixedHeight = 90;
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 4);
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    vg->set(x, y, z, 1);
        TS::instance().setVG(std::move(vg), 1e-6);
        rc->scalarKernel.shown().set(false);
        rc->vgKernel.transparencyMethod.set(0);
        rc->vgKernel.shown().set(true);
    }
    void TearDown() override
    {
        rc->vgKernel.shown().set(false);
        rc->depthOverlay = false;
        TS::instance().deleteVG();
        view->setSize(0, 0);
    }

    bool render(QImage& image)
    {
        try {
            image = view->renderImage(size, false);
            return true;
        } catch (const std::logic_error&) {
            return false;
        }
    }

    static int redPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) > 60 && qGreen(p) < 20 && qBlue(p) < 20;
            }
        return n;
    }

    RcInterface* rc = nullptr;
    GLWidget* view = nullptr;
    ResolutionSettings size;
    BoxOnly box;
};

#define REQUIRE_DRAWING(ok)                                                  \
    if (!(ok)) {                                                             \
        if (std::getenv("TESSARO_REQUIRE_GL"))                               \
            FAIL() << "no OpenGL context under the virtual display";         \
        GTEST_SKIP() << "no OpenGL context on this platform";                \
    }

TEST_F(RcDrawingTest, TracedVoxelsAppearInTheSavedImage)
{
    QImage shown;
    REQUIRE_DRAWING(render(shown));
    // The cube fills the middle of the picture in its material colour.
    EXPECT_GT(redPixels(shown), 1000);
    const QRgb centre = shown.pixel(60, 45);
    EXPECT_GT(qRed(centre), 60);
    // The background around it stays black.
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFFu, 0u);

    rc->vgKernel.shown().set(false);
    QImage hidden;
    ASSERT_TRUE(render(hidden));
    EXPECT_EQ(redPixels(hidden), 0);

    // The depth overlay covers the lower left third with grey.
    rc->vgKernel.shown().set(true);
    rc->depthOverlay = true;
    QImage overlay;
    ASSERT_TRUE(render(overlay));
    EXPECT_LT(redPixels(overlay), redPixels(shown));
    const QRgb corner = overlay.pixel(10, 80);
    EXPECT_EQ(qRed(corner), qGreen(corner));
}

TEST_F(RcDrawingTest, EffectsChangeThePictureAndLightingIsBuiltOnce)
{
    // Turned, so that the cube shows faces at several depths.
    view->getCamera().setOrientation(Quaternion::fromEuler(0.6, 0.3, 0.2));
    QImage plain;
    REQUIRE_DRAWING(render(plain));
    RcVGKernel& kernel = rc->vgKernel;
    kernel.depthDarkening.set(true);
    QImage darker;
    ASSERT_TRUE(render(darker));
    // Nothing gets brighter, and the far parts of the cube get darker.
    long plainSum = 0;
    long darkerSum = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            plainSum += qRed(plain.pixel(x, y));
            darkerSum += qRed(darker.pixel(x, y));
            EXPECT_LE(qRed(darker.pixel(x, y)), qRed(plain.pixel(x, y)) + 1);
        }
    EXPECT_LT(darkerSum, plainSum);
    kernel.depthDarkening.set(false);

    EXPECT_EQ(rc->lightVolume, nullptr);
    kernel.globalLight.set(true);
    QImage lit;
    ASSERT_TRUE(render(lit));
    ASSERT_NE(rc->lightVolume, nullptr);
    const float* light = rc->lightVolume.get();
    float largest = 0.0f;
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(light[i], 0.0f);
        largest = std::max(largest, light[i]);
    }
    EXPECT_GT(largest, 0.0f);
    EXPECT_GT(redPixels(lit), 1000);
    // A changed scene drops the volume; it is built again when needed.
    kernel.transparencyMethod.set(1);
    kernel.transparencyMethod.set(0);
    ASSERT_TRUE(render(lit));
    EXPECT_NE(rc->lightVolume, nullptr);
    kernel.globalLight.set(false);
}

// The frame's tiles go to the renderer's threads and the voxel field builds
// its tree on the preferences' thread count: one thread and several draw the
// same bytes, opaque and with each transparency method.
TEST_F(RcDrawingTest, OneAndSeveralThreadsDrawTheSamePictures)
{
    QImage probe;
    REQUIRE_DRAWING(render(probe));
    ColorOptions::instance().colors.userColors[2] = {0, 255, 0};
    const int saved = getNumberOfThreads();
    rc->lodEnabled = false;
    view->getCamera().setOrientation(Quaternion::fromEuler(0.6, 0.3, 0.2));
    RcVGKernel& kernel = rc->vgKernel;
    const auto draw = [&](int threads, int method) {
        setNumberOfThreads(threads);
        rc->renderer().setThreadCount(threads);
        // A new structure of two materials builds a new field on that count.
        auto vg = std::make_unique<VG>();
        vg->resize(6, 5, 4);
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                    vg->set(x, y, z, (x + y + z) % 3 == 0 ? 2 : 1);
        TS::instance().setVG(std::move(vg), 1e-6);
        kernel.transparencyMethod.set(method);
        QImage image;
        EXPECT_TRUE(render(image));
        return image;
    };
    for (int method : {0, 1, 2}) {
        const QImage one = draw(1, method);
        const QImage several = draw(5, method);
        int shown = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                shown += (one.pixel(x, y) & 0xFFFFFFu) != 0u;
        EXPECT_GT(shown, 1000) << method;
        EXPECT_EQ(one, several) << "transparency method " << method;
    }
    kernel.transparencyMethod.set(0);
    rc->lodEnabled = true;
    rc->renderer().setThreadCount(saved);
    setNumberOfThreads(saved);
}

QStringList* g_warnings = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (g_warnings && type == QtWarningMsg)
        g_warnings->append(message);
}

// The level-of-detail repaint timer is started on the view that drew the
// coarse frame. Tests (and a window that replaces its view) make a second
// view and a new ray caster in the same process: the second must neither
// kill the first view's timer id on itself nor leave the first timer behind.
TEST_F(RcDrawingTest, SecondViewKeepsItsOwnRefineTimer)
{
    QImage first;
    REQUIRE_DRAWING(render(first));
    // A turned camera is a move: the frame is coarse and the timer starts
    // (fast frames of earlier tests may have lowered the starting factor).
    rc->lodEnabled = true;
    rc->lodStart = 8;
    view->getCamera().setOrientation(Quaternion::fromEuler(0.4, 0.2, 0.1));
    ASSERT_TRUE(render(first));
    ASSERT_GT(rc->lodFactor, 1);

    QStringList warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    // The first view goes with its ray caster, as a closing window takes them.
    delete rc;
    delete view;
    rc = RcInterface::instance();
    view = GLWidget::instance();
    view->getCamera().reset();
    view->setMaxTileSize(QSize());
    view->setSize(200, 200);
    view->resize(200, 200);
    rc->vgKernel.shown().set(true);
    QImage second;
    const bool drawn = render(second);
    // The same view again: unmoved frames refine and stop the timer.
    for (int i = 0; i < 5 && drawn; ++i)
        render(second);
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    ASSERT_TRUE(drawn);
    EXPECT_EQ(view->volumeDrawable(), rc);
    EXPECT_EQ(rc->lodFactor, 1);
    EXPECT_TRUE(warnings.filter(QStringLiteral("killTimer")).isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_GT(redPixels(second), 1000);
}

}  // namespace
}  // namespace tessaro
