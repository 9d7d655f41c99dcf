/*
 * Exercises the 3D view widget through its one shared instance, from matrix and tile arithmetic
 * through mouse drags and picking to rendered images. SceneDrawable supplies a box for the fit and
 * a paint step, and the fixtures set camera, mouse mode, tile limit and window size before each
 * test. Picking tests project a scene point to a pixel, click there and read the selection from
 * TS. Drawing tests render to a QImage and compare pixels. Structure, colours and selection live
 * in process-wide objects, so several tests restore or clear them.
 */
#include "view/view3d/GLDrawable.h"
#include "view/view3d/GLWidget.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "core/startup/tests/LogCapture.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "generators/objectediting/EditableGeometry.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/ParticleSphereRenderer.h"
#include "view/gl/SurfaceMeshRenderer.h"
#include "view/state/ColorOptions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace tessaro {
namespace {

// A drawable with a box and a drawing step given by the test.
class SceneDrawable : public GLDrawable
{
public:
    // Building one is enough for the view to count it: the tests register nothing. The paint step
    // may be left out when a test needs just the box.
    SceneDrawable(std::array<float, 3> lo, std::array<float, 3> hi, std::function<void()> paint = {})
        : m_lo(lo), m_hi(hi), m_paint(std::move(paint))
    {
    }
    void draw() override
    {
        if (m_paint)
            m_paint();
    }
    bool getBoundingBox(float min[3], float max[3]) override
    {
        std::copy(m_lo.begin(), m_lo.end(), min);
        std::copy(m_hi.begin(), m_hi.end(), max);
        return true;
    }

private:
    std::array<float, 3> m_lo, m_hi;
    std::function<void()> m_paint;
};

// The widget outlives each test, so whatever one test changes in it meets the next. SetUp
// therefore sets the starting state itself instead of relying on the test before.
class GLWidgetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = GLWidget::instance();
        view->getCamera().reset();
        view->setMouseMode(GLWidget::Navigate);
        view->setMaxTileSize(QSize());
        // The pixel numbers in the tests rest on this size: (100, 100) is the middle, and
        // project() maps to 0..200.
        view->setSize(200, 200);
        view->resize(200, 200);
    }
    void TearDown() override
    {
        view->setSize(0, 0);
        view->getCamera().reset();
    }

    // Sends the event straight to the widget. sendEvent returns after the handler has run, so the
    // effect can be checked on the next line.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        // The buttons argument is the state after the event: on a release the button has already
        // gone up, hence NoButton.
        QMouseEvent event(type, pos, view->mapToGlobal(pos), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QApplication::sendEvent(view, &event);
    }

    // The widget pixel where a scene point appears.
    QPointF project(const QVector3D& p)
    {
        GLCamera& camera = view->getCamera();
        camera.setImageSize(200, 200);
        const QVector3D ndc = (camera.projectionMatrix() * view->sceneModelView()).map(p);
        // Normalised coordinates run from -1 to 1 with y upwards, widget pixels from 0 to 200 with
        // y downwards. So (0, 0) gives (100, 100), and (1, 1) gives the top right corner (200, 0).
        return {(ndc.x() + 1.0) / 2.0 * 200.0, 200.0 - (ndc.y() + 1.0) / 2.0 * 200.0};
    }

    GLWidget* view = nullptr;
};

using GLViewTest = GLWidgetFixture;

// The longest edge, 20, has to become 2, a scale of 0.1. The corner lies (5, 10, 2.5) from the
// centre and so lands at (0.5, 1, 0.25). The second box lies within the first and must not change
// this.
TEST_F(GLViewTest, FitScalesTheBoxesIntoACubeOfSideTwo)
{
    EXPECT_TRUE(view->fitMatrix().isIdentity());  // no drawable has a box
    SceneDrawable box({0, 0, 0}, {10, 20, 5});
    SceneDrawable inside({1, 1, 1}, {2, 2, 2});
    const QMatrix4x4 fit = view->fitMatrix();
    const QVector3D centre = fit.map(QVector3D(5, 10, 2.5f));
    EXPECT_NEAR(centre.length(), 0.0f, 1e-6);
    const QVector3D corner = fit.map(QVector3D(10, 20, 5));
    EXPECT_NEAR(corner.x(), 0.5f, 1e-6);
    EXPECT_NEAR(corner.y(), 1.0f, 1e-6);
    EXPECT_NEAR(corner.z(), 0.25f, 1e-6);
    box.hide();  // hidden drawables still count
    EXPECT_EQ(view->fitMatrix(), fit);
}

// Tiles run down a column first: 5000 / 1000 gives 5 columns and 3000 / 800 rounds up to 4 rows,
// so tile 1 is the second row of the first column and tile 4 starts the second column.
TEST_F(GLViewTest, ImagesSplitIntoTilesColumnByColumn)
{
    EXPECT_EQ(GLWidget::imageTiles(5000, 3000, 5000, 3000), std::vector<QRect>{QRect(0, 0, 5000, 3000)});
    const std::vector<QRect> tiles = GLWidget::imageTiles(5000, 3000, 1000, 800);
    ASSERT_EQ(tiles.size(), 20u);  // 5 x 4
    EXPECT_EQ(tiles[1], QRect(0, 800, 1000, 800));
    EXPECT_EQ(tiles[4], QRect(1000, 0, 1000, 800));
    EXPECT_EQ(tiles.back(), QRect(4000, 2400, 1000, 800));
    EXPECT_EQ(tiles.back().bottom() + 1 - 3000, 200);  // the last row reaches below the picture
}

TEST_F(GLViewTest, DragsMoveCameraOrLightAndEndAsTheModeSays)
{
    // SetUp resets the camera but not the light, so its turn is kept here for the comparison and
    // for putting it back at the end.
    const Quaternion lightStart = view->getLighting().getOrientation();
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    EXPECT_EQ(view->activeMovable(), &view->getCamera());
    mouse(QEvent::MouseMove, {110, 100}, Qt::LeftButton);
    EXPECT_NE(view->getCamera().getOrientation(), Quaternion());
    // Back at the press point the turn must vanish, which holds when a move is measured from the
    // press and not added to the move before.
    mouse(QEvent::MouseMove, {100, 100}, Qt::LeftButton);
    EXPECT_EQ(view->getCamera().getOrientation(), Quaternion());  // back to the start
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton);
    EXPECT_EQ(view->activeMovable(), nullptr);

    // In navigation a drag ends with its own button only.
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::MiddleButton);
    EXPECT_NE(view->activeMovable(), nullptr);
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::RightButton);
    EXPECT_EQ(view->activeMovable(), nullptr);
    // The pan below is checked as an absolute translation, so it has to start from a reset camera.
    view->getCamera().reset();

    // In pan mode every button pans; the drag ends on a left release only.
    view->setMouseMode(GLWidget::Pan);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    mouse(QEvent::MouseMove, {120, 100}, Qt::RightButton);
    EXPECT_NEAR(view->getCamera().getTranslation()[0], 0.15f, 1e-6);  // 0.1 of the window * 1.5
    mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::RightButton);
    EXPECT_NE(view->activeMovable(), nullptr);
    mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton);
    EXPECT_EQ(view->activeMovable(), nullptr);

    // Moving the light, any release ends the drag.
    view->setMouseMode(GLWidget::Light);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton);
    EXPECT_EQ(view->activeMovable(), &view->getLighting());
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::MiddleButton);
    EXPECT_EQ(view->activeMovable(), nullptr);

    // Ctrl turns the light instead.
    view->setMouseMode(GLWidget::Navigate);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(view->activeMovable(), &view->getLighting());
    mouse(QEvent::MouseMove, {100, 120}, Qt::LeftButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, {100, 120}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_NE(view->getLighting().getOrientation(), lightStart);
    view->getLighting().setOrientation(lightStart);
}

// Picking needs a voxel that a ray is sure to stop at: (3, 4, 5) is the one voxel of the visible
// material 1, and the rest is material 0, which is hidden.
class PickTest : public GLWidgetFixture
{
protected:
    void SetUp() override
    {
        // The base class resets the camera, so it has to run before the turn set below.
        GLWidgetFixture::SetUp();
        TS::instance().createEmptyStructure(10, 10, 10, 1e-6);
        TS::instance().getVG()->set(3, 4, 5, 1);
        ColorOptions::instance().visibility.setVisible(0, false);
        ColorOptions::instance().visibility.setVisible(1, true);
        view->getCamera().setOrientation(Quaternion::fromEuler(0.3, 0.2, 0.1));
    }
    void TearDown() override
    {
        ColorOptions::instance().visibility.setVisible(0, true);
        view->removeSelection();
        GLWidgetFixture::TearDown();
    }
    using Voxels = std::vector<std::array<std::int32_t, 3>>;
};

TEST_F(PickTest, ClickSelectsTheVoxelShiftAppendsCtrlRemovesAndAMissDoesNothing)
{
    // Paints nothing; its box makes the fit scale the ten voxels per axis into the view.
    SceneDrawable structure({0, 0, 0}, {10, 10, 10});
    view->setMouseMode(GLWidget::SelectVoxel);
    // Voxel (3, 4, 5) spans 3..4, 4..5 and 5..6 in scene units, so its centre lies half a unit
    // further on each axis.
    const QPointF centre = project(QVector3D(3.5f, 4.5f, 5.5f));
    TS& core = TS::instance();
    QSignalSpy spy(&core, &TS::VoxSelectionChanged);

    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    EXPECT_EQ(core.selectedVoxels, (Voxels{{3, 4, 5}}));
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);  // toggles the single selection
    EXPECT_TRUE(core.selectedVoxels.empty());
    // Shift appends without looking for duplicates, so two clicks store the voxel twice; one Ctrl
    // click then removes both entries.
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(core.selectedVoxels, (Voxels{{3, 4, 5}, {3, 4, 5}}));
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(core.selectedVoxels.empty());
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(view->activeMovable(), nullptr);  // clicks start no drag

    // A voxel's width beside it there is only invisible material.
    const QPointF miss = project(QVector3D(5.5f, 4.5f, 5.5f));
    mouse(QEvent::MouseButtonPress, miss, Qt::LeftButton);
    // Near the window's corner comes the second miss. A miss must leave the selection and the
    // signal count as they are.
    mouse(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 5);
    EXPECT_TRUE(core.selectedVoxels.empty());
}

TEST_F(PickTest, WithoutAStructureNothingIsPickedAndChangesClearTheSelection)
{
    SceneDrawable structure({0, 0, 0}, {10, 10, 10});
    const QPointF centre = project(QVector3D(3.5f, 4.5f, 5.5f));
    TS& core = TS::instance();
    core.selectedVoxels = {{1, 1, 1}};
    core.selectedTadObjects = {0};
    emit core.VGChanged(nullptr);
    EXPECT_TRUE(core.selectedVoxels.empty());
    EXPECT_TRUE(core.selectedTadObjects.empty());

    core.deleteVG();
    // Made after deleteVG, so that signals sent by the deletion are not counted.
    QSignalSpy spy(&core, &TS::VoxSelectionChanged);
    view->pickVoxelAt(centre, Qt::NoModifier);
    view->pickObjectAt(centre, Qt::NoModifier);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PickTest, EndlessFibreShowsAsSegmentsOfItsPieceInABoxBeyondTheStructure)
{
    TS& core = TS::instance();
    // With r = 0.5e-6 the margin 2r is 1e-6, one voxel. The box below then runs from -1e-6 to
    // 11e-6 on each axis, 1.2e-5 long.
    const double r = 0.5e-6;
    InfiniteFiberTAD fibre(Vec3<double>(5e-6, 5e-6, 5e-6), Vec3<double>(1, 0, 0),
                           std::make_unique<CircularFiberProfile>(r));
    view->buildSelectionMesh(0, &fibre);

    // The piece inside the structure plus 2r on each side, cut into segments of about 2r.
    Domain box;
    box.setByLength(Vec3<double>(-2 * r, -2 * r, -2 * r), Vec3<double>(1e-5 + 4 * r, 1e-5 + 4 * r, 1e-5 + 4 * r),
                    core.getVoxelLength(), {false, false, false});
    const std::vector<const BaseTAD*> objects{&fibre};
    TadGeometry geometry(box, std::vector<int>{0}, objects);
    // Cutting comes first: it leaves the one finite piece that is counted below and that
    // segmentation then splits.
    geometry.cutFibersToDomain();
    PolygonList unsegmented;
    ASSERT_EQ(geometry.getObjects().size(), 1u);
    geometry.getObjects().front()->triangulate(unsegmented, 8);
    geometry.segmentFiniteFibers();
    PolygonList segmented;
    for (const std::unique_ptr<BaseTAD>& piece : geometry.getObjects())
        piece->triangulate(segmented, 8);
    // Guards the last check: if the segments gave as many triangles as the unsegmented piece,
    // equal counts would not show that the view segments at all.
    ASSERT_NE(segmented.size(), unsegmented.size());
    ASSERT_EQ(view->selectionMeshes().count(0), 1u);
    EXPECT_EQ(view->selectionMeshes().at(0).size(), segmented.size());
}

// The first box spans 2.5..4.5, 3.5..5.5 and 4.5..6.5 in voxels and holds the centre of voxel (3,
// 4, 5). The members of the union lie around (8, 8, 8) and (1, 8, 1), clear of it, so a click may
// select object 0 alone.
TEST_F(PickTest, ClickSelectsTheObjectsHoldingTheHitVoxelAndUnionsShowAllMembers)
{
    SceneDrawable structure({0, 0, 0}, {10, 10, 10});
    TS& core = TS::instance();
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Boxes triangulate into 12 triangles whatever the resolution.
    const auto box = [](double x, double y, double z, double side) {
        return std::make_unique<BoxTAD>(Vec3<double>(x, y, z), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), side,
                                        side, side, 0.0, 0);
    };
    objects.push_back(box(3.5e-6, 4.5e-6, 5.5e-6, 2e-6));
    auto combined = std::make_unique<CombinedObjectTAD>(Vec3<double>(0, 0, 0), 1.0, Vec3<double>(1, 0, 0),
                                                        Vec3<double>(0, 1, 0));
    combined->addObject(box(8e-6, 8e-6, 8e-6, 1e-6), true);
    combined->addObject(box(1e-6, 8e-6, 1e-6, 2e-6), true);
    objects.push_back(std::move(combined));
    core.setTADObjects(std::move(objects));
    // State 0 marks the objects as current, which picking asks for; the end of the test sets 1 to
    // show the refusal.
    core.setTADState(0);
    view->setMouseMode(GLWidget::SelectObject);
    const QPointF centre = project(QVector3D(3.5f, 4.5f, 5.5f));
    QSignalSpy spy(&core, &TS::TADSelectionChanged);

    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    EXPECT_EQ(core.selectedTadObjects, (std::set<std::uint64_t>{0}));
    ASSERT_EQ(view->selectionMeshes().count(0), 1u);
    EXPECT_FALSE(view->selectionMeshes().at(0).empty());
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(core.selectedTadObjects.empty());
    EXPECT_EQ(spy.count(), 2);

    // Every member of a union shows.
    view->buildSelectionMesh(1, core.getTADObjects()[1]);
    PolygonList first, second;
    const std::vector<BaseTAD*> members = static_cast<CombinedObjectTAD*>(core.getTADObjects()[1])->getObjects();
    members[0]->triangulate(first, 8);
    members[1]->triangulate(second, 8);
    EXPECT_EQ(first.size(), 12u);
    EXPECT_EQ(view->selectionMeshes().at(1).size(), first.size() + second.size());

    core.setTADState(1);  // objects not current: no picking
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    EXPECT_TRUE(core.selectedTadObjects.empty());
    EXPECT_EQ(spy.count(), 2);
    core.clearTAD();
}

TEST_F(GLViewTest, SceneExportWritesCameraUnionAndMatrix)
{
    class Pov : public SceneDrawable
    {
    public:
        Pov() : SceneDrawable({0, 0, 0}, {4, 4, 4}) {}
        bool writePov(FILE* file) override { return std::fputs("sphere { <0,0,0>, 1 }\n", file) >= 0; }
    } sphere;
    ASSERT_TRUE(view->exportPov(QStringLiteral("scene.pov")));
    EXPECT_FALSE(view->exportPov(QStringLiteral("missing/scene.pov")));
    QFile file(QStringLiteral("scene.pov"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0], QStringLiteral("camera {"));
    EXPECT_EQ(lines[6], QStringLiteral("union {"));
    EXPECT_EQ(lines[7], QStringLiteral("sphere { <0,0,0>, 1 }"));
    EXPECT_EQ(lines[8], QStringLiteral("matrix <"));
    // The scene matrix holds the fit: scale 2/4 = 0.5 on the diagonal.
    EXPECT_EQ(lines[9], QStringLiteral("0.500000, 0.000000, 0.000000, "));
    // The last row is the shift. The fit moves the box centre (2, 2, 2) to the origin, 2 * 0.5 = 1
    // back on each axis; the other -10 in z comes from the camera's part of the matrix.
    EXPECT_EQ(lines[12], QStringLiteral("-1.000000, -1.000000, -11.000000"));
    EXPECT_EQ(lines[14], QStringLiteral(">"));
    EXPECT_EQ(lines[15], QStringLiteral("}"));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Drawing runs where a context can be had; under the virtual display it must.
class GLDrawingTest : public GLWidgetFixture
{
protected:
    void SetUp() override
    {
        GLWidgetFixture::SetUp();
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(QStringLiteral("USER_DEFINED"));
        // covered() takes a pixel that is not black as drawn, which works only against this black
        // background.
        colors.backgroundColor = {0, 0, 0};
        size.mode = ResolutionSettings::Fixed;
        size.fixedWidth = 240;
        size.fixedHeight = 180;
    }

    // False (and the test skipped) when no context can be had here.
    bool render(QImage& image)
    {
        // std::logic_error is taken to mean that there is no context. An exception of another type
        // leaves the function and fails the test.
        try {
            image = view->renderImage(size, false);
            return true;
        } catch (const std::logic_error&) {
            return false;
        }
    }

    // Walks the pixels of a, so b has to be at least as large; callers render both at one size.
    static int differingPixels(const QImage& a, const QImage& b)
    {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        return count;
    }

    static bool covered(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0; }

    // Every pixel covered in a lies within one pixel of one covered in b.
    static int uncoveredNear(const QImage& a, const QImage& b)
    {
        // Tells about a alone: pixels covered in b but far from a go unnoticed, so callers also
        // ask with the images swapped.
        int misses = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (!covered(a, x, y))
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < b.width() && v < b.height() && covered(b, u, v);
                    }
                misses += !near;
            }
        return misses;
    }

    ResolutionSettings size;
};

// FAIL and GTEST_SKIP return from the function they stand in, so this has to be a macro used in
// the test body itself. Shared state that a test must put back has to be put back before it.
#define REQUIRE_DRAWING(ok)                                                              \
    if (!(ok)) {                                                                         \
        if (std::getenv("TESSARO_REQUIRE_GL"))                                           \
            FAIL() << "no OpenGL context under the virtual display";                     \
        GTEST_SKIP() << "no OpenGL context on this platform";                            \
    }

// Three spheres, as x, y, z triples with one radius and one r, g, b triple apiece. They stay
// inside a 0..4 box: the highest reaches y = 3.2 + 0.7 = 3.9.
const float particlePositions[] = {1, 1, 1, 3, 2, 1.5f, 2, 3.2f, 3};
const float particleRadii[] = {0.6f, 0.45f, 0.7f};
const float particleColours[] = {1, 0.5f, 0, 0.2f, 0.8f, 0.2f, 0.3f, 0.4f, 1};

// The limit of 120 by 90 splits the 240 by 180 picture into 2 x 2 tiles, which have to join
// without a seam in surfaces, wide lines and spheres alike.
TEST_F(GLDrawingTest, TiledRendersMatchTheOneFrameBufferImage)
{
    SceneDrawable box({0, 0, 0}, {4, 4, 4}, [] {
        QOpenGLFunctions_2_1* gl = glFunctions();
        gl->glBegin(GL_QUADS);
        gl->glColor3f(0.8f, 0.8f, 0.8f);
        gl->glNormal3f(0, 0, 1);
        for (const auto& [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}})
            gl->glVertex3f(x * 0.5f, y * 0.5f, 0.0f);
        gl->glEnd();
        gl->glDisable(GL_LIGHTING);
        gl->glBegin(GL_LINES);
        // The twelve edges of the 0..4 cube, four along each axis, each as a start and an end
        // point.
        const float edges[][6] = {{0, 0, 0, 4, 0, 0}, {0, 4, 0, 4, 4, 0}, {0, 0, 4, 4, 0, 4}, {0, 4, 4, 4, 4, 4},
                                  {0, 0, 0, 0, 4, 0}, {4, 0, 0, 4, 4, 0}, {0, 0, 4, 0, 4, 4}, {4, 0, 4, 4, 4, 4},
                                  {0, 0, 0, 0, 0, 4}, {4, 0, 0, 4, 0, 4}, {0, 4, 0, 0, 4, 4}, {4, 4, 0, 4, 4, 4}};
        gl->glColor3f(1, 1, 1);
        for (const auto& e : edges) {
            gl->glVertex3fv(e);
            gl->glVertex3fv(e + 3);
        }
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
    });
    // A box of a single point at the origin lies inside the 0..4 box, so it adds nothing to the
    // fit, although the axes reach out to 5.
    SceneDrawable axes({0, 0, 0}, {0, 0, 0}, [] {
        QOpenGLFunctions_2_1* gl = glFunctions();
        gl->glDisable(GL_LIGHTING);
        gl->glLineWidth(3.0f);
        gl->glBegin(GL_LINES);
        for (int axis = 0; axis < 3; ++axis) {
            float to[3] = {0, 0, 0};
            to[axis] = 5.0f;
            gl->glColor3f(axis == 0, axis == 1, axis == 2);
            gl->glVertex3f(0, 0, 0);
            gl->glVertex3fv(to);
        }
        gl->glEnd();
        gl->glLineWidth(1.0f);
        gl->glEnable(GL_LIGHTING);
    });
    // Declared before the drawable whose paint step refers to it, so it is destroyed after it.
    ParticleSphereRenderer particles;
    SceneDrawable spheres({0, 0, 0}, {0, 0, 0}, [&] {
        particles.begin();
        particles.draw(particlePositions, particleRadii, particleColours, 3);
        particles.end();
    });
    view->getCamera().setOrientation(Quaternion::fromEuler(0.6, 0.3, 0.2));

    QImage whole, tiled;
    REQUIRE_DRAWING(render(whole));
    view->setMaxTileSize(QSize(120, 90));
    ASSERT_TRUE(render(tiled));
    view->setMaxTileSize(QSize());
    ASSERT_EQ(tiled.size(), whole.size());
    // Something of every drawable is there: grey floor, red axis, particles.
    int lit = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            lit += covered(whole, x, y);
    // Two black pictures would also match, so first make sure that enough was drawn.
    EXPECT_GT(lit, 2000);
    // One pixel in a thousand may differ: 240 * 180 / 1000 gives 43 in whole numbers.
    EXPECT_LE(differingPixels(whole, tiled), whole.width() * whole.height() / 1000);
}

TEST_F(GLDrawingTest, SpriteAndDisplayListParticlesCoverTheSamePixels)
{
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:OutputOptions:ParticleDepth"), 5);
    ParticleSphereRenderer particles;
    SceneDrawable spheres({0, 0, 0}, {4, 4, 4}, [&] {
        particles.begin();
        particles.draw(particlePositions, particleRadii, particleColours, 3);
        particles.end();
    });
    QImage sprites, lists;
    particles.setRequestedMode(ParticleSphereRenderer::PointSprites);
    REQUIRE_DRAWING(render(sprites));
    // The renderer may use another mode than the one requested. Falling back to display lists here
    // would compare them with themselves, so the test stops.
    ASSERT_EQ(particles.mode(), ParticleSphereRenderer::PointSprites) << "no geometry shaders here";
    particles.setRequestedMode(ParticleSphereRenderer::DisplayLists);
    ASSERT_TRUE(render(lists));
    EXPECT_EQ(particles.mode(), ParticleSphereRenderer::DisplayLists);
    int count = 0;
    for (int y = 0; y < sprites.height(); ++y)
        for (int x = 0; x < sprites.width(); ++x)
            count += covered(sprites, x, y);
    EXPECT_GT(count, 1000);
    // The two methods may round an outline differently, so one pixel of slack is given. Asking
    // both ways finds missing as well as surplus pixels.
    EXPECT_EQ(uncoveredNear(sprites, lists), 0);
    EXPECT_EQ(uncoveredNear(lists, sprites), 0);
}

TEST_F(GLDrawingTest, TranslucentSurfacesBlendAlikeInEitherOrder)
{
    // A red square behind a blue one, both half transparent.
    const float vertices[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0,
                              -0.5f, -0.5f, 1, 0.5f, -0.5f, 1, 0.5f, 0.5f, 1, -0.5f, 0.5f, 1};
    const float colours[] = {1, 0, 0, 0.5f, 1, 0, 0, 0.5f, 1, 0, 0, 0.5f, 1, 0, 0, 0.5f,
                             0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f};
    // Both lists hold the same four triangles; vertices 0 to 3 are the red square and 4 to 7 the
    // blue one. With plain blending the order drawn would change the result.
    const std::uint32_t redFirst[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const std::uint32_t blueFirst[] = {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3};
    SurfaceMeshRenderer mesh;
    mesh.setTransparencyMode(1);
    mesh.setVertices(vertices, 24);
    mesh.setVertexColors(colours, 32);
    SceneDrawable surface({0, 0, 0}, {0, 0, 0}, [&] {
        glFunctions()->glDisable(GL_LIGHTING);
        mesh.draw();
        glFunctions()->glEnable(GL_LIGHTING);
    });
    QImage a, b;
    mesh.setIndices(redFirst, 12);
    REQUIRE_DRAWING(render(a));
    mesh.setIndices(blueFirst, 12);
    ASSERT_TRUE(render(b));
    EXPECT_EQ(differingPixels(a, b), 0);
    // Blue over (red over black): 0.5 blue + 0.25 red.
    const QRgb centre = a.pixel(120, 90);
    // Red is halved twice, 255 * 0.25 = 63.75, and blue once, 255 * 0.5 = 127.5, hence 64 and 128
    // with a tolerance of 2.
    EXPECT_NEAR(qRed(centre), 64, 2);
    EXPECT_EQ(qGreen(centre), 0);
    EXPECT_NEAR(qBlue(centre), 128, 2);
    // Red alone beside the blue square.
    const QRgb side = a.pixel(120 - 40, 90);
    // 40 pixels left of the centre the red square is still there but the blue one, half as wide,
    // has ended. One layer gives 127.5.
    EXPECT_NEAR(qRed(side), 128, 2);
    EXPECT_EQ(qBlue(side), 0);
}

// A picture wider than any frame buffer the driver makes is rendered in
// window-size tiles, not returned empty.
TEST_F(GLDrawingTest, TooLargeForOneFrameBufferRendersInWindowTiles)
{
    TSColors& colors = ColorOptions::instance().colors;
    colors.backgroundColor = {0, 0, 255};
    size.fixedWidth = 40000;
    size.fixedHeight = 100;
    QImage image;
    testing::LogCapture log;
    const bool drawn = render(image);
    // Put back before the macro, which may leave the test.
    colors.backgroundColor = {0, 0, 0};
    REQUIRE_DRAWING(drawn);
    ASSERT_EQ(image.size(), QSize(40000, 100));
    // A fallback of the driver is a debug line, as every OpenGL problem.
    EXPECT_NE(log.text().find("[DEBUG] renderImage: OpenGL FBO is available but not valid, using standard "
                              "framebuffer.\n"),
              std::string::npos)
        << log.text();
    // 199 and 200 lie on either side of the first tile border, and 39999 is the last column.
    for (const int x : {0, 199, 200, 20000, 39999})
        EXPECT_EQ(image.pixel(x, 50), qRgb(0, 0, 255)) << x;
}

TEST_F(GLDrawingTest, StereoIsDrawnMonoAndTheViewRotationIsStored)
{
    const Quaternion turn = Quaternion::fromEuler(0.5, -0.3, 0.2);
    view->getCamera().setOrientation(turn);
    SceneDrawable box({0, 0, 0}, {8, 4, 2});
    view->setStereoMode(2);
    testing::LogCapture log;
    QImage first, second;
    // Two pictures, so that a warning given per picture would show up twice.
    const bool drawn = render(first) && render(second);
    view->setStereoMode(0);
    REQUIRE_DRAWING(drawn);
    const std::string line = "Stereo mode 2 is not available: the 3D view is drawn without stereo.\n";
    const size_t at = log.text().find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.text().find(line, at + 1), std::string::npos);  // logged once
    // The model-view without translation and fit scale is the camera's turn.
    const QMatrix4x4 rotation = GLMovable::rotationMatrix(turn);
    // The 8 x 4 x 2 box gives a fit scale of 2 / 8 = 0.25; were it left in, the entries would be a
    // quarter of those expected.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view->viewRotation()[i], rotation.constData()[i], 1e-5) << i;
}

// Overlay texts are painted into the image, upright, in the same place
// whether it is rendered whole or in tiles.
TEST_F(GLDrawingTest, OverlayTextsArePaintedUprightInEveryTile)
{
    class Caption : public GLDrawable
    {
    public:
        void draw() override {}
        void drawOverlay() override
        {
            GLWidget::instance()->getCamera().drawText(QStringLiteral("MMMM"), 0.1f, 0.05f, 0.9f, 0.3f, false,
                                                       Qt::white);
        }
    } caption;
    QImage whole, tiled;
    REQUIRE_DRAWING(render(whole));
    view->setMaxTileSize(QSize(120, 90));
    ASSERT_TRUE(render(tiled));
    view->setMaxTileSize(QSize());
    // The text belongs in the upper 3/10 of the picture, rows 0 to 53 of 180. Drawn upside down it
    // would land in the lower rows and be counted there.
    int top = 0, bottom = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (qRed(whole.pixel(x, y)) > 128)
                (y < whole.height() * 3 / 10 ? top : bottom) += 1;
    EXPECT_GT(top, 100);
    EXPECT_EQ(bottom, 0);
    EXPECT_LE(differingPixels(whole, tiled), whole.width() * whole.height() / 1000);
}

}  // namespace
}  // namespace tessaro

#include "view/view3d/VGDrawable.h"
#include "view/view3d/VGDrawableState.h"

namespace tessaro {
namespace {

// The left half of the 4 x 4 x 4 block is material 1 and red, the right half material 2 and green,
// so the colours in the picture tell which material was drawn.
TEST_F(GLDrawingTest, VoxelSurfaceShowsTheVisibleMaterialsOnly)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, x < 2 ? 1 : 2);
    TS::instance().setVG(std::move(vg), 1e-6);
    TSColors& colors = ColorOptions::instance().colors;
    colors.userColors[1] = {255, 0, 0};
    colors.userColors[2] = {0, 255, 0};
    TSVisibility& visibility = ColorOptions::instance().visibility;
    visibility.setVisible(0, true);
    visibility.setVisible(1, true);
    visibility.setVisible(2, true);
    VGDrawableState state;
    VGDrawable drawable(state);
    view->getCamera().setOrientation(Quaternion::fromEuler(0.6, 0.3, 0.2));

    // Hue counts: lit faces keep their material's dominant channel.
    const auto count = [](const QImage& image, int channel) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
                // Light makes a colour darker but roughly keeps its ratios, so a pixel counts when
                // its channel is above 40 and more than twice each of the others: (100, 30, 20) is
                // red, (90, 90, 90) is nothing.
                n += c[channel] > 40 && c[channel] > 2 * c[(channel + 1) % 3] && c[channel] > 2 * c[(channel + 2) % 3];
            }
        return n;
    };
    QImage both;
    REQUIRE_DRAWING(render(both));
    EXPECT_FALSE(drawable.isDirty());
    EXPECT_GT(count(both, 0), 500);
    EXPECT_GT(count(both, 1), 500);

    visibility.setVisible(1, false);
    EXPECT_TRUE(drawable.isDirty());
    QImage greenOnly;
    ASSERT_TRUE(render(greenOnly));
    EXPECT_EQ(count(greenOnly, 0), 0);
    EXPECT_GT(count(greenOnly, 1), 500);
    visibility.setVisible(1, true);

    // Every state switch (also one the quads ignore) and a colour change
    // ask for a rebuild.
    QImage again;
    // Making material 1 visible again has set the flag. Drawing clears it; otherwise the check
    // after the switch would hold without the switch.
    ASSERT_TRUE(render(again));
    ASSERT_FALSE(drawable.isDirty());
    state.highQuality.set(true);
    EXPECT_TRUE(drawable.isDirty());
    ASSERT_TRUE(render(again));
    ASSERT_FALSE(drawable.isDirty());
    // Sent by hand, without changing a colour: the signal alone must be enough.
    emit colors.changed();
    EXPECT_TRUE(drawable.isDirty());
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The highlight of a selected object is flat: drawn unlit, whatever the
// scene's light, also when no voxel is selected alongside it.
TEST_F(GLDrawingTest, SelectedObjectIsHighlightedUnlitWithoutSelectedVoxels)
{
    TS& core = TS::instance();
    core.createEmptyStructure(10, 10, 10, 1e-6);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<BoxTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), Vec3<double>(1, 0, 0),
                                               Vec3<double>(0, 1, 0), 6e-6, 6e-6, 6e-6, 0.0, 0));
    core.setTADObjects(std::move(objects));
    SceneDrawable structure({0, 0, 0}, {10, 10, 10});
    view->getCamera().setOrientation(Quaternion::fromEuler(0.6, 0.3, 0.2));
    core.selectedVoxels.clear();
    // Nothing is clicked and no signal is sent, so drawing has to work from the selection as it
    // stands in TS.
    core.selectedTadObjects = {0};

    QImage image;
    const bool drawn = render(image);
    // Cleared before the macro, because that may leave the test and the next one would still see
    // the selection.
    view->removeSelection();
    core.clearTAD();
    core.deleteVG();
    REQUIRE_DRAWING(drawn);

    // On black, the half-transparent fill gives blue 127.5 and its outline
    // drawn over it 191; the colour (0, 0.9, 1) keeps no red.
    int filled = 0, outlined = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 8;
            // Green goes with blue at 0.9: 0.9 * 127.5 = 114.75 for the fill and 0.9 * 191.25 =
            // 172.1 for the outline. Lighting would shade the faces by angle and miss these
            // values.
            filled += std::abs(qBlue(p) - 127) <= 2 && std::abs(qGreen(p) - 115) <= 2;
            outlined += std::abs(qBlue(p) - 191) <= 2 && std::abs(qGreen(p) - 172) <= 2;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(filled, 1000);
    EXPECT_GT(outlined, 20);
}

}  // namespace
}  // namespace tessaro
