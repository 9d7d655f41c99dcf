#include "generators/weaves/widgets/weaveSideViewWidget.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::weaveSideViewWidget;

QImage rendered(weaveSideViewWidget& w)
{
    w.updateSize();
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

ThreadPoint point(double x, double y, double z, bool control)
{
    ThreadPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.isControl = control;
    return p;
}

TEST(weaveSideViewWidgetTest, SizeFollowsAspectAndZoom)
{
    const struct
    {
        int view;
        double y, x, zoom;
        int w, h;
    } cases[] = {{0, 3, 1, 1.0, 1200, 400}, {0, 10, 1, 1.0, 4000, 400}, {0, 3, 1, 0.5, 600, 200},
                 {1, 1, 0.5, 1.0, 600, 1200}, {2, 4, 1, 1.0, 400, 1600}};
    for (const auto& c : cases) {
        weaveSideViewWidget w;
        w.setDomain(1.5, 0.5, c.y, c.x);
        w.setViewDirection(c.view);
        w.setZoom(c.zoom);
        EXPECT_EQ(w.width(), c.w) << c.view << " " << c.y << " " << c.zoom;
        EXPECT_EQ(w.height(), c.h) << c.view << " " << c.y << " " << c.zoom;
    }
}

TEST(weaveSideViewWidgetTest, PaintsNothingWithoutExtents)
{
    weaveSideViewWidget w;
    w.resize(400, 400);
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(200, 200), QColor(255, 0, 255));
}

// Looking along y: two warp cross-sections; the first one also appears
// shifted by the widget width, so its right half shows at the left edge and
// its left half at the right edge.
TEST(weaveSideViewWidgetTest, CrossSectionsAndTheirPeriodicCopy)
{
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    w.setViewDirection(1);
    w.warpThreadCount = 2;
    w.setWarpData({}, {}, {{}, {}}, {0.2, 0.2}, {0.2, 0.2}, {false, true}, {{}, {}}, {{0.0, 0.5}}, {{0.5, 0.5}},
                  {0.0, 0.5});
    const QImage image = rendered(w);
    ASSERT_EQ(image.width(), 1200);
    EXPECT_EQ(image.pixelColor(600, 600), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 600), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1195, 600), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(300, 600), QColor(Qt::white));
    // The rectangular second warp fills its corners, the elliptical first does not.
    EXPECT_EQ(image.pixelColor(600 - 115, 600 - 115), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1200 - 115, 600 - 115), QColor(Qt::white));
}

// Looking along x: only control points that are not deleted get a marker.
TEST(weaveSideViewWidgetTest, MarksShownControlPoints)
{
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    ThreadPointEdits edits;
    edits.deletedPoints = {2};
    edits.pointShiftZ = {0.1, 0.0, 0.0};
    edits.addedPointsX = {0.0};
    edits.addedPointsY = {0.9};
    edits.addedPointsZ = {0.5};
    w.setWarpData({std::vector<double>(100, 0.2)}, {std::vector<double>(100, 0.0)},
                  {{point(0, 0.5, 0.4, true), point(0, 0.25, 0.5, false), point(0, 0.75, 0.5, true)}}, {0.05}, {0.05},
                  {false}, {edits}, {}, {}, {0.0});
    const QImage image = rendered(w);
    ASSERT_EQ(image.height(), 1200);
    // The shifted control point at z = 0.5, the warp's centre line at 0.2.
    EXPECT_EQ(image.pixelColor(600, 600), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(300, 600), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(900, 600), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1080, 600), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(300, 960), QColor(Qt::red));
}

}  // namespace
}  // namespace tessaro
