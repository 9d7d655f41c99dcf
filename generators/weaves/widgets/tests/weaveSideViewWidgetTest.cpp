#include "generators/weaves/widgets/weaveSideViewWidget.h"

#include <QImage>

#include <cmath>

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

// Looking along x at two weft layers: the first weft of each layer also
// appears shifted by the widget width; the second one does not.
TEST(weaveSideViewWidgetTest, FirstWeftOfEveryLayerHasItsPeriodicCopy)
{
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    w.weftThreadCount = 2;
    w.weftLayerCount = 2;
    w.weftActive = {true, true, true, true};
    // Wefts t + 2 l: thread 0 at y = 0, thread 1 at y = 0.5; layer 0 low, layer 1 high.
    w.setWeftData({{}, {}, {}, {}}, {{}, {}, {}, {}}, {{}, {}, {}, {}}, {0.1, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.1},
                  {true, true, true, true}, {{}, {}, {}, {}}, {{0.0, 0.5, 0.0, 0.5}}, {{0.25, 0.25, 0.75, 0.75}},
                  {0.0}, {{}}, {{}});
    const QImage image = rendered(w);
    ASSERT_EQ(image.width(), 1200);
    for (const int y : {900, 300}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(image.pixelColor(5, y), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(1195, y), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(600, y), QColor(Qt::blue));
    }
}

// From the top every curve point is marked, control point or not.
TEST(weaveSideViewWidgetTest, TopViewMarksCurvePointsThatAreNoControlPoints)
{
    for (const unsigned slice : {1u, 0u}) {
        SCOPED_TRACE(slice);
        weaveSideViewWidget w;
        w.setDomain(1.0, 0.0, 1.0, 1.0);
        w.setViewDirection(2);
        w.slice = slice;
        w.weftActive = {true};
        // The warp point maps to (W - b x, c y), the weft point to (b x, H - c y).
        w.setWarpData({}, {}, {{point(0.25, 0.5, 0.0, false)}}, {0.1}, {0.1}, {false}, {{}}, {}, {}, {0.0});
        w.setWeftData({{}}, {{}}, {{point(0.75, 0.5, 0.0, false)}}, {0.1}, {0.1}, {false}, {{}}, {}, {}, {0.5},
                      {{0}}, {{0}});
        const QImage image = rendered(w);
        ASSERT_EQ(image.width(), 1200);
        EXPECT_EQ(image.pixelColor(900, 600), QColor(Qt::green));
        EXPECT_EQ(image.pixelColor(900, 620), QColor(Qt::white));
    }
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

// From the top, a weft band is drawn faintly where the warp nearest to it
// passes above its layer: each segment asks the warp on its side of the
// middle between two warps.
TEST(weaveSideViewWidgetTest, TopViewWeftFadesWhereTheNearestWarpLiesAbove)
{
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    w.setViewDirection(2);
    w.slice = 0;
    w.weftThreadCount = 1;
    w.weftLayerCount = 1;
    w.warpThreadCount = 2;
    // Warp 0 passes below layer 0 (level 0), warp 1 above it (level 1).
    w.weaveDiagram = {0, 1};
    w.weftActive = {true};
    w.setWarpData({}, {}, {{}, {}}, {0.1, 0.1}, {0.1, 0.1}, {false, false}, {{}, {}}, {}, {}, {0.0, 0.5});
    w.setWeftData({std::vector<double>(9, 0.0)}, {std::vector<double>(9, 0.5)}, {{}}, {0.1}, {0.1}, {false}, {{}},
                  {}, {}, {0.5}, {{0}}, {{0}});
    const QImage image = rendered(w);
    ASSERT_EQ(image.width(), 1200);
    const auto blueAt = [](double opacity) {
        const int v = int(std::lround(255 * (1.0 - opacity)));
        return QColor(v, v, 255);
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && a.blue() == b.blue();
    };
    // Samples every 150 pixels; warps at 0 and 600, the middle at 300.
    EXPECT_TRUE(near(image.pixelColor(75, 600), blueAt(0.8))) << image.pixelColor(75, 600).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(225, 600), blueAt(0.2))) << image.pixelColor(225, 600).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(900, 600), blueAt(0.2))) << image.pixelColor(900, 600).name().toStdString();
    // The band is 120 pixels wide about y = 0.5.
    EXPECT_EQ(image.pixelColor(75, 700), QColor(Qt::white));
}

}  // namespace
}  // namespace tessaro

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

namespace tessaro {
namespace {

void send(QWidget& w, QEvent::Type type, Qt::MouseButton button, double x, double y)
{
    QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Looking along x at warp 0 over one weft position of two layers.
struct SideView
{
    weaveSideViewWidget w;
    SideView()
    {
        w.setDomain(1.0, 0.0, 1.0, 1.0);
        w.weftThreadCount = 1;
        w.weftLayerCount = 2;
        w.weaveDiagram = {1};
        w.weftActive = {true, true};
        w.setWarpData({std::vector<double>(100, 0.2)}, {std::vector<double>(100, 0.0)},
                      {{point(0.0, 0.5, 0.5, true), point(0.0, 0.25, 0.5, false)}}, {0.05}, {0.05}, {false}, {{}},
                      {}, {}, {0.125});
        w.setWeftData({}, {}, {{}, {}}, {0.1, 0.1}, {0.2, 0.2}, {false, false}, {{}, {}}, {{0.5, 0.5}},
                      {{0.3, 0.7}}, {0.5}, {{0, 1}}, {{0, 0}});
        w.updateSize();
    }
};

TEST(weaveSideViewWidgetTest, LeftClickSetsLevelOrTogglesWeft)
{
    SideView s;
    QSignalSpy diagram(&s.w, &weaveSideViewWidget::diagramEdited);
    QSignalSpy active(&s.w, &weaveSideViewWidget::activeThreadsEdited);
    const struct
    {
        double y;
        unsigned level;
        int diagramSignals;
    } clicks[] = {{1000, 0, 1}, {600, 1, 2}, {100, 2, 3}, {105, 2, 3}};
    for (const auto& c : clicks) {
        send(s.w, QEvent::MouseButtonPress, Qt::LeftButton, 600, c.y);
        EXPECT_EQ(s.w.weaveDiagram, std::vector<unsigned>{c.level}) << c.y;
        EXPECT_EQ(diagram.count(), c.diagramSignals) << c.y;
    }
    // Inside a cross-section the weft thread is switched off instead.
    send(s.w, QEvent::MouseButtonPress, Qt::LeftButton, 600, 840);
    EXPECT_EQ(s.w.weftActive, (std::vector<bool>{false, true}));
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(s.w.weaveDiagram, std::vector<unsigned>{2});
}

// The owner refills the widget from inside the signals; a click whose later
// threads are gone afterwards leaves them alone.
TEST(weaveSideViewWidgetTest, LeftClickSkipsThreadsTheOwnerRemovedMeanwhile)
{
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    w.weftThreadCount = 2;
    w.weftLayerCount = 1;
    w.weaveDiagram = {0, 0};
    w.weftActive = {true, true};
    // Two wefts of one layer whose cross-sections lie on each other.
    w.setWeftData({}, {}, {{}, {}}, {0.1, 0.1}, {0.2, 0.2}, {false, false}, {{}, {}}, {{0.5, 0.5}}, {{0.3, 0.3}},
                  {0.5}, {{0, 0}}, {{0, 1}});
    w.updateSize();
    QSignalSpy active(&w, &weaveSideViewWidget::activeThreadsEdited);
    QObject::connect(&w, &weaveSideViewWidget::activeThreadsEdited, [&w] {
        w.setWeftData({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    });
    send(w, QEvent::MouseButtonPress, Qt::LeftButton, 0.5 * w.width(), w.height() * (1.0 - 0.3));
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(w.weftActive, (std::vector<bool>{false, true}));
}

TEST(weaveSideViewWidgetTest, MiddleClickDeletesOrAddsPoints)
{
    SideView s;
    QSignalSpy deleted(&s.w, &weaveSideViewWidget::pointDeleted);
    QSignalSpy changed(&s.w, &weaveSideViewWidget::pointPositionChanged);
    // Within 4 pixels of the control point: deleted.
    send(s.w, QEvent::MouseButtonPress, Qt::MiddleButton, 603, 597);
    EXPECT_EQ(s.w.warpEdits[0].deletedPoints, std::vector<std::uint32_t>{0});
    EXPECT_EQ(deleted.count(), 1);
    // A point without its control flag is not hit: a point is added there.
    send(s.w, QEvent::MouseButtonPress, Qt::MiddleButton, 300, 600);
    ThreadPointEdits e = s.w.warpEdits[0];
    ASSERT_EQ(e.addedPointsX.size(), 1u);
    EXPECT_DOUBLE_EQ(e.addedPointsX[0], 0.125);
    EXPECT_DOUBLE_EQ(e.addedPointsY[0], 0.25);
    EXPECT_DOUBLE_EQ(e.addedPointsZ[0], 0.5);
    EXPECT_EQ(changed.count(), 1);
    // The added point is hit next time and removed.
    send(s.w, QEvent::MouseButtonPress, Qt::MiddleButton, 301, 601);
    EXPECT_TRUE(s.w.warpEdits[0].addedPointsX.empty());
    EXPECT_EQ(changed.count(), 2);
}

// Two control points 3 pixels apart, both under the mouse: a middle click
// takes both, a drag holds the later one.
TEST(weaveSideViewWidgetTest, EveryPointUnderTheMouseIsDeletedAndTheLastIsHeld)
{
    const auto twoClosePoints = [](SideView& s) {
        s.w.setWarpData({std::vector<double>(100, 0.2)}, {std::vector<double>(100, 0.0)},
                        {{point(0.0, 0.5, 0.5, true), point(0.0, 0.5025, 0.5, true)}}, {0.05}, {0.05}, {false},
                        {{}}, {}, {}, {0.125});
    };
    SideView clicked;
    twoClosePoints(clicked);
    QSignalSpy deleted(&clicked.w, &weaveSideViewWidget::pointDeleted);
    send(clicked.w, QEvent::MouseButtonPress, Qt::MiddleButton, 601, 600);
    EXPECT_EQ(clicked.w.warpEdits[0].deletedPoints, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(deleted.count(), 2);
    EXPECT_TRUE(clicked.w.warpEdits[0].addedPointsX.empty());

    SideView dragged;
    twoClosePoints(dragged);
    send(dragged.w, QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
    send(dragged.w, QEvent::MouseMove, Qt::RightButton, 601, 600);
    send(dragged.w, QEvent::MouseMove, Qt::RightButton, 720, 600);
    const ThreadPointEdits& e = dragged.w.warpEdits[0];
    ASSERT_EQ(e.pointShiftY.size(), 2u);
    EXPECT_DOUBLE_EQ(e.pointShiftY[0], 0.0);
    EXPECT_NEAR(e.pointShiftY[1], 0.6 - 0.5025, 1e-12);
}

TEST(weaveSideViewWidgetTest, MiddleClickAcrossWeftsAddsToTheOnlyActiveOrTheChosenOne)
{
    SideView s;
    s.w.setViewDirection(1);
    s.w.updateSize();
    const double b = s.w.width() / 1.0, c = s.w.height() / 1.0;
    QSignalSpy changed(&s.w, &weaveSideViewWidget::pointPositionChanged);
    // Only the upper layer's weft is active: it takes the point, no dialog.
    s.w.weftActive = {false, true};
    send(s.w, QEvent::MouseButtonPress, Qt::MiddleButton, 300, 450);
    EXPECT_TRUE(s.w.weftEdits[0].addedPointsX.empty());
    ASSERT_EQ(s.w.weftEdits[1].addedPointsX.size(), 1u);
    EXPECT_DOUBLE_EQ(s.w.weftEdits[1].addedPointsX[0], 300 / b);
    EXPECT_DOUBLE_EQ(s.w.weftEdits[1].addedPointsY[0], 0.5);
    EXPECT_DOUBLE_EQ(s.w.weftEdits[1].addedPointsZ[0], (s.w.height() - 450) / c);
    EXPECT_EQ(changed.count(), 1);
    // Both active: the dialog offers the positions 1 and 2, starting at 1.
    s.w.weftActive = {true, true};
    int low = 0, high = 0, initial = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Textavo::SideViewOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Preview Options");
        low = dialog->spinBox->minimum();
        high = dialog->spinBox->maximum();
        initial = dialog->spinBox->value();
        dialog->spinBox->setValue(1);
        dialog->reject();
    });
    send(s.w, QEvent::MouseButtonPress, Qt::MiddleButton, 900, 300);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(initial, 1);
    ASSERT_EQ(s.w.weftEdits[0].addedPointsX.size(), 1u);
    EXPECT_DOUBLE_EQ(s.w.weftEdits[0].addedPointsX[0], 900 / b);
    EXPECT_EQ(s.w.weftEdits[1].addedPointsX.size(), 1u);
    EXPECT_EQ(changed.count(), 2);
}

TEST(weaveSideViewWidgetTest, TopViewPointWrappedAcrossTheEdgeStaysUnderTheMouse)
{
    // From the top, weft layer 0: one weft whose only point lies just left of x = 0.
    weaveSideViewWidget w;
    w.setDomain(1.0, 0.0, 1.0, 1.0);
    w.setViewDirection(2);
    w.weftThreadCount = 1;
    w.weftLayerCount = 1;
    w.weftActive = {true};
    w.setWeftData({}, {}, {{point(-0.001, 0.5, 0.5, false)}}, {0.1}, {0.2}, {false}, {{}}, {{0.5}}, {{0.5}}, {0.5},
                  {{0}}, {{0}});
    w.updateSize();
    const double W = w.width(), H = w.height(), b = W / 1.0, c = H / 1.0;
    const double py = H - c * 0.5;
    send(w, QEvent::MouseButtonPress, Qt::RightButton, 5, 5);
    // Drawn at -1.2 pixels, so held through its copy at the right edge.
    send(w, QEvent::MouseMove, Qt::RightButton, W - 1, py);
    send(w, QEvent::MouseMove, Qt::RightButton, W - 100, py + 30);
    const ThreadPointEdits& e = w.weftEdits[0];
    ASSERT_GE(e.pointShiftX.size(), 1u);
    ASSERT_GE(e.pointShiftY.size(), 1u);
    // Drawn at b x + W, c y from the bottom: right under the mouse.
    EXPECT_NEAR(b * (-0.001 + e.pointShiftX[0]) + W, W - 100, 1e-9);
    EXPECT_NEAR(H - c * (0.5 + e.pointShiftY[0]), py + 30, 1e-9);
}

TEST(weaveSideViewWidgetTest, RightDragMovesTheHeldPoint)
{
    SideView s;
    QSignalSpy changed(&s.w, &weaveSideViewWidget::pointPositionChanged);
    // Before any right press nothing can be held.
    send(s.w, QEvent::MouseMove, Qt::NoButton, 600, 600);
    send(s.w, QEvent::MouseButtonRelease, Qt::RightButton, 600, 600);
    EXPECT_EQ(changed.count(), 0);
    send(s.w, QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
    send(s.w, QEvent::MouseMove, Qt::RightButton, 601, 600);
    send(s.w, QEvent::MouseMove, Qt::RightButton, 720, 480);
    const ThreadPointEdits e = s.w.warpEdits[0];
    ASSERT_GE(e.pointShiftY.size(), 1u);
    EXPECT_DOUBLE_EQ(e.pointShiftY[0], 0.1);
    EXPECT_DOUBLE_EQ(e.pointShiftZ[0], 0.1);
    send(s.w, QEvent::MouseButtonRelease, Qt::RightButton, 720, 480);
    EXPECT_EQ(changed.count(), 1);
    // A left press stops the dragging until the next right press.
    send(s.w, QEvent::MouseButtonPress, Qt::LeftButton, 5, 5);
    send(s.w, QEvent::MouseMove, Qt::RightButton, 900, 300);
    EXPECT_DOUBLE_EQ(s.w.warpEdits[0].pointShiftY[0], 0.1);
}

}  // namespace
}  // namespace tessaro
