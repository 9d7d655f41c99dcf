/*
 * Tests the dialog's STL round trip through files, then its view and its drawing. Mouse and wheel
 * events are sent straight to the dialog, which is never shown, and the picture is taken from
 * canvas() and checked pixel by pixel. Triangles and points are mapped as scale times coordinate
 * plus offset, with the offset in pixels. That is why a drag changes the offset by the same amount
 * at every scale, and why the wheel can change the scale without touching the offset.
 */
#include "gui/mainwindow/DebugDialog2D.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/mesh/STLmesh.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace tessaro {
namespace {

class DebugDialog2DTest : public testing::ProjectTest
{
protected:
    static void mouse(QWidget& w, QEvent::Type type, QPointF at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Qt reports the button that caused an event apart from those held afterwards: a release
        // names the left button but no longer lists it as held. A move sent here lists it as held
        // in any case, also after a release, so the dialog has to remember the release itself to
        // pass the last check of the drag loop.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    }
    static void wheel(QWidget& w, int delta)
    {
        // The delta goes in as the angle, in eighths of a degree, where 120 is one notch of a
        // common wheel; the pixel delta stays null.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &event);
    }
};

// A closed tetrahedron, outward normals, as ASCII STL.
const char* const tetrahedron = R"(solid t
facet normal 0 0 -1
outer loop
vertex 0 0 0
vertex 0 1 0
vertex 1 0 0
endloop
endfacet
facet normal 0 -1 0
outer loop
vertex 0 0 0
vertex 1 0 0
vertex 0 0 1
endloop
endfacet
facet normal -1 0 0
outer loop
vertex 0 0 0
vertex 0 0 1
vertex 0 1 0
endloop
endfacet
facet normal 1 1 1
outer loop
vertex 1 0 0
vertex 0 1 0
vertex 0 0 1
endloop
endfacet
endsolid t
)";

using Corner = std::array<float, 3>;

// Flattens the triangles into a sorted list of corners, 12 for the tetrahedron, so that two meshes
// compare equal whatever the order of their triangles or of the corners within one. Which corners
// form a triangle is not compared. Exact float equality works because the coordinates are 0 and 1.
std::vector<Corner> sortedCorners(const STLmesh<float>& soup)
{
    std::vector<Corner> corners;
    for (const Triangle<float>& t : soup.triangles)
        for (const Vec3<float>& p : {t.p0, t.p1, t.p2})
            corners.push_back({p.x, p.y, p.z});
    std::sort(corners.begin(), corners.end());
    return corners;
}

TEST_F(DebugDialog2DTest, RoundTripWritesTheMeshTrianglesAsBinaryStl)
{
    put("in.stl", tetrahedron);
    ASSERT_TRUE(DebugDialog2D::roundTrip("in.stl", "out.stl"));
    const QByteArray written = bytes("out.stl");
    // Binary STL has an 80-byte header, a 4-byte count and 50 bytes per triangle: 84 + 200 = 284.
    ASSERT_EQ(written.size(), 84 + 4 * 50);
    // The triangle list's own binary writer: its header names the program
    // and the unit; the comment goes only into the ASCII form.
    EXPECT_TRUE(written.startsWith("STL file by Tessaro")) << written.left(80).toStdString();
    STLmesh<float> in;
    STLmesh<float> out;
    ASSERT_TRUE(in.readSTL("in.stl"));
    ASSERT_TRUE(out.readSTL("out.stl"));
    ASSERT_EQ(out.triangles.size(), 4u);
    EXPECT_EQ(sortedCorners(out), sortedCorners(in));
}

TEST_F(DebugDialog2DTest, UnreadableInputIsLoggedAndAnEmptyMeshIsWritten)
{
    testing::LogCapture log;
    ASSERT_TRUE(DebugDialog2D::roundTrip("missing.stl", "out.stl"));
    const QString text = log.qtext();
    const qsizetype notLoaded = text.indexOf("t1 nicht geladen");
    ASSERT_GE(notLoaded, 0) << text.toStdString();
    // indexOf gives -1 for a missing text, so being greater than a position of at least 0 proves
    // both that the step was logged and that it came later.
    EXPECT_GT(text.indexOf("Merge"), notLoaded);
    EXPECT_GT(text.indexOf("Save"), text.indexOf("Merge"));
    const QByteArray written = bytes("out.stl");
    ASSERT_EQ(written.size(), 84);
    // Bytes 80 to 83 hold the triangle count, here zero.
    EXPECT_EQ(written.mid(80, 4), QByteArray(4, '\0'));
    // An output that cannot be written is a failure.
    EXPECT_FALSE(DebugDialog2D::roundTrip("missing.stl", "no/such/folder/out.stl"));
}

TEST_F(DebugDialog2DTest, BuildsItsFieldsAndStartsUntransformed)
{
    DebugDialog2D dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "dbg");
    EXPECT_EQ(dialog.commandName(), "DebugDialog2D");
    for (QLineEdit* field : dialog.fields)
        ASSERT_NE(field, nullptr);
    ASSERT_NE(dialog.executeButton, nullptr);
    EXPECT_EQ(dialog.scale, 1.0f);
    EXPECT_EQ(dialog.offsetX, 0.0f);
    EXPECT_EQ(dialog.offsetY, 0.0f);
    dialog.resize(60, 40);
    const QImage empty = dialog.canvas().toImage();
    // ASSERT ends the test at the first wrong pixel instead of reporting up to 60 * 40 of them.
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST_F(DebugDialog2DTest, DraggingFollowsTheCursorAtAnyScaleAndTheWheelOnlyZooms)
{
    for (const float scale : {1.0f, 2.2f, 0.5f}) {
        DebugDialog2D dialog(nullptr);
        dialog.scale = scale;
        mouse(dialog, QEvent::MouseButtonPress, {10, 10});
        mouse(dialog, QEvent::MouseMove, {30, 15});
        // The second move must count from the first, not from the press: 20 + 10 = 30 across and 5
        // + 10 = 15 down. Measured from the press each time, the sum across would be 20 + 30 = 50.
        mouse(dialog, QEvent::MouseMove, {40, 25});
        mouse(dialog, QEvent::MouseButtonRelease, {40, 25});
        EXPECT_FLOAT_EQ(dialog.offsetX, 30.0f) << scale;
        EXPECT_FLOAT_EQ(dialog.offsetY, 15.0f) << scale;
        // Moving without a button pressed leaves the view alone.
        mouse(dialog, QEvent::MouseMove, {90, 90});
        EXPECT_FLOAT_EQ(dialog.offsetX, 30.0f) << scale;
    }

    DebugDialog2D dialog(nullptr);
    dialog.offsetX = 7.0f;
    // A notch adds 1.2 to the scale: 1.0 becomes 2.2, the way back gives 1.0, and one more step
    // would give -0.2, which is held at minimumScale.
    wheel(dialog, 120);
    EXPECT_FLOAT_EQ(dialog.scale, 2.2f);
    wheel(dialog, -120);
    EXPECT_FLOAT_EQ(dialog.scale, 1.0f);
    // A further step back would reach zero or below: the scale stays positive.
    wheel(dialog, -120);
    EXPECT_FLOAT_EQ(dialog.scale, DebugDialog2D::minimumScale);
    EXPECT_FLOAT_EQ(dialog.offsetX, 7.0f);
}

TEST_F(DebugDialog2DTest, TrianglesAndPointsFollowTheViewPolygonsDoNot)
{
    DebugDialog2D dialog(nullptr);
    dialog.resize(120, 120);
    dialog.triangles = {{1, 1}, {11, 1}, {1, 11}};
    dialog.points = {{20, 20}};
    // Counter-clockwise by the shoelace sign: black; reversed: red.
    dialog.polygons = {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{5, 5}, {5, 7}, {7, 7}, {7, 5}}};
    // The two offsets differ so that swapped axes would land on other pixels.
    dialog.scale = 2.0f;
    dialog.offsetX = 10.0f;
    dialog.offsetY = 20.0f;
    const QImage image = dialog.canvas().toImage();
    // Corner (11, 1) lands at (2 * 11 + 10, 2 * 1 + 20) and is marked red.
    EXPECT_EQ(image.pixel(32, 22), qRgb(255, 0, 0));
    // The point (20, 20) becomes a green 3 x 3 block around (50, 60).
    for (const QPoint at : {QPoint(49, 59), QPoint(50, 60), QPoint(51, 61)})
        EXPECT_EQ(image.pixel(at), qRgb(0, 255, 0)) << at.x() << "," << at.y();
    // Polygons at eight times their coordinates, whatever the view.
    EXPECT_EQ(image.pixel(16, 8), qRgb(0, 0, 0));
    // (48, 40) is eight times (6, 5), halfway along the edge from the last corner (7, 5) back to
    // the first (5, 5), so the outline has to be closed as well. The shoelace sum is -8 here and
    // +8 for the first polygon.
    EXPECT_EQ(image.pixel(48, 40), qRgb(255, 0, 0));
    // The untransformed triangle edge would have run through (5, 1).
    EXPECT_EQ(image.pixel(5, 1), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tessaro
