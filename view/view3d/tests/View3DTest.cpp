/*
 * Checks how the 3D view picks an image size, keeps its aspect ratio, tracks and draws its
 * drawables, and stores its state in a settings map. Drawables enter the process-wide GLWidget
 * when built and leave it when destroyed; image and scene export then walk that list. Renderer3D
 * is shared by the whole process too, so the tests count from what they find and put back switches
 * they change on the view. Tests that render need an OpenGL context: without one they skip, or
 * fail if the environment demands it.
 */
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLDrawable.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "app/viewcommands/ResolutionSettings.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

TEST(ResolutionSettingsTest, OutputSizeFollowsTheMode)
{
    // One row of the table. Rows also fill in values their mode must ignore: the first has scale 3
    // and a fixed size of 10x10, yet has to return the view's 640x480.
    struct Case
    {
        int mode;
        double scale;
        int fixedW, fixedH, viewW, viewH, outW, outH;
    };
    const Case cases[] = {
        {0, 3.0, 10, 10, 640, 480, 640, 480},
        {1, 1.5, 0, 0, 641, 481, 962, 722},   // 961.5 and 721.5 round away from zero
        {1, 0.25, 0, 0, 6, 10, 2, 3},          // 1.5 -> 2, 2.5 -> 3
        {2, 9.0, 1920, 1080, 640, 480, 1920, 1080},
    };
    for (const Case& c : cases) {
        ResolutionSettings settings;
        settings.mode = c.mode;
        settings.scale = c.scale;
        settings.fixedWidth = c.fixedW;
        settings.fixedHeight = c.fixedH;
        EXPECT_EQ(settings.width(c.viewW), c.outW) << c.mode << " " << c.scale;
        EXPECT_EQ(settings.height(c.viewH), c.outH) << c.mode << " " << c.scale;
    }
}

TEST(ResolutionSettingsTest, MapRoundTripAndChecks)
{
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 800;
    fixed.fixedHeight = 600;
    SettingsMap map;
    // write puts its keys below the map's current prefix, so the caller chooses the block by push
    // and must undo it with pop before using full key names.
    map.push(QStringLiteral("SaveImageDialog"));
    fixed.write(map);
    map.pop(1);
    EXPECT_EQ(map.getString(QStringLiteral("SaveImageDialog:Resolution:Mode")), QStringLiteral("FIXED"));
    // Only the values the mode uses are written; a fixed size has no scale.
    EXPECT_FALSE(map.contains(QStringLiteral("SaveImageDialog:Resolution:Scale")));

    ResolutionSettings read;
    // The return value tells whether a "Resolution" block was found below the current prefix, not
    // whether its contents are usable.
    EXPECT_FALSE(read.read(map));  // no "Resolution" block at the top
    map.push(QStringLiteral("SaveImageDialog"));
    EXPECT_TRUE(read.read(map));
    map.pop(1);
    EXPECT_EQ(read.mode, ResolutionSettings::Fixed);
    // In fixed mode the view size passed in has no effect.
    EXPECT_EQ(read.width(1), 800);
    EXPECT_EQ(read.height(1), 600);

    QString message;
    EXPECT_TRUE(read.check(message));
    read.fixedHeight = 0;
    EXPECT_FALSE(read.check(message));
    EXPECT_EQ(message, QStringLiteral("Resolution: Width and Heigth must be positive."));

    SettingsMap unknown;
    unknown.put(QStringLiteral("Resolution:Mode"), QStringLiteral("HUGE"));
    // An unreadable mode name still counts as a block that was read. The mode becomes Unknown, and
    // it is left to check to refuse it with a message for the user.
    EXPECT_TRUE(read.read(unknown));
    EXPECT_EQ(read.mode, ResolutionSettings::Unknown);
    EXPECT_FALSE(read.check(message));
    EXPECT_EQ(message, QStringLiteral("RescaleMode must be in {CURRENT,SCALED,FIXED}"));
}

TEST(AspectRatioWidgetTest, ChildIsCentredAtTheModesRatio)
{
    // The frame of 1 leaves 998 pixels across. At 16:9 that gives a height of 561.4, cut to 561,
    // and the 439 rows left over put the child at y = 219.
    EXPECT_EQ(AspectRatioWidget::childRect(3, 1000, 1000, 1), QRect(1, 219, 998, 561));
    // Mode 0 has no ratio and fills the area inside the frame. QRect counts both corner points as
    // inside, so 2 to 97 is 96 pixels, which is 100 less 2 on either side.
    EXPECT_EQ(AspectRatioWidget::childRect(0, 100, 50, 2), QRect(QPoint(2, 2), QPoint(97, 47)));
    // Too wide for 1:1: the height limits and the child is centred across.
    EXPECT_EQ(AspectRatioWidget::childRect(1, 300, 100, 0), QRect(100, 0, 100, 100));
    // Unknown modes keep 1:1.
    EXPECT_EQ(AspectRatioWidget::childRect(7, 300, 100, 0), QRect(100, 0, 100, 100));

    auto* view = new QWidget;  // the frame takes it over
    AspectRatioWidget frame(nullptr, view);
    frame.resize(400, 400);
    frame.setAspectMode(2);
    EXPECT_EQ(frame.getAspectMode(), 2);
    // The frame is never shown, and Qt holds back the resize event of a hidden widget, so the
    // child has to be placed by setAspectMode itself.
    EXPECT_EQ(view->geometry(), AspectRatioWidget::childRect(2, 400, 400, frame.frameWidth()));
}

// A drawable without geometry: draw only counts its calls, and the scene export gets a fixed text.
// This makes visible how often and in which order the view calls its drawables without looking at
// pixels.
class Marker : public GLDrawable
{
public:
    explicit Marker(QString text) : m_text(std::move(text)) {}
    void draw() override { ++draws; }
    // Writes the text and a line end into the file the view has opened; the view adds the
    // surrounding union.
    bool writePov(FILE* file) override
    {
        std::fprintf(file, "%s\n", qPrintable(m_text));
        return true;
    }
    int draws = 0;

private:
    QString m_text;
};

// Counts the calls of show and passes them on, so that the base class behaves as it would without
// the counter.
class ShowCounter : public Marker
{
public:
    ShowCounter() : Marker(QString()) {}
    void show() override
    {
        ++shows;
        Marker::show();
    }
    int shows = 0;
};

TEST(GLDrawableTest, RegistersInCreationOrderAndLeavesOnDestruction)
{
    GLWidget* view = GLWidget::instance();
    // Other drawables may already be registered in the shared view, so positions are counted from
    // here rather than from zero.
    const size_t before = view->drawables().size();
    // Held by pointer so that it can go before the second one, which must then move up with no gap
    // left.
    auto first = std::make_unique<Marker>(QStringLiteral("a"));
    Marker second(QStringLiteral("b"));
    ASSERT_EQ(view->drawables().size(), before + 2);
    EXPECT_EQ(view->drawables()[before], first.get());
    EXPECT_EQ(view->drawables()[before + 1], &second);
    first.reset();
    ASSERT_EQ(view->drawables().size(), before + 1);
    EXPECT_EQ(view->drawables().back(), &second);
}

TEST(GLDrawableTest, SetVisibleRunsShowOnlyOnAChange)
{
    ShowCounter drawable;
    drawable.setVisible(true);
    // A new drawable is already visible, so this first call changes nothing and show must not run.
    EXPECT_EQ(drawable.shows, 0);
    drawable.setVisible(false);
    EXPECT_FALSE(drawable.isVisible());
    drawable.setVisible(true);
    EXPECT_EQ(drawable.shows, 1);
    EXPECT_TRUE(drawable.isVisible());
    float lo[3], hi[3];
    // A drawable that does not override these has no box and no STL export; both answer false, so
    // callers must be ready for that.
    EXPECT_FALSE(drawable.getBoundingBox(lo, hi));
    EXPECT_FALSE(drawable.writeStl(QStringLiteral("x.stl"), 1.0));
}

TEST(GLWidgetTest, SceneIncludeHoldsTheVisibleDrawablesInOneUnion)
{
    Marker shown(QStringLiteral("sphere { <0,0,0>, 1 }"));
    Marker hidden(QStringLiteral("box { <0,0,0>, <1,1,1> }"));
    // The hidden drawable stays registered, but its text must not appear in the file.
    hidden.setVisible(false);
    GLWidget* view = GLWidget::instance();
    ASSERT_TRUE(view->writeSceneInclude(QStringLiteral("scene.inc")));
    EXPECT_FALSE(view->writeSceneInclude(QStringLiteral("missing/folder/scene.inc")));
    QFile file(QStringLiteral("scene.inc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so this also fails if another visible drawable in the shared
    // view writes a block of its own.
    EXPECT_EQ(file.readAll(), QByteArray("union {\nsphere { <0,0,0>, 1 }\n}\n"));
}

TEST(GLWidgetTest, RendersTheBackgroundAtTheRequestedSize)
{
    // A plain red background lets single pixels prove what was drawn. The colours are shared by
    // the process and keep this setting after the test.
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {255, 0, 0};
    Marker marker(QStringLiteral("x"));
    GLWidget* view = GLWidget::instance();
    view->setRenderingEnabled(false);  // export ignores the on-screen switch
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    QImage image;
    QImage transparent;
    // renderImage throws a logic_error when it can get no OpenGL context. The images are declared
    // outside the block so that they can be checked after it.
    try {
        image = view->renderImage(fixed, false);
        transparent = view->renderImage(fixed, true);
    } catch (const std::logic_error&) {
        // FAIL and GTEST_SKIP return from the test, so the switch has to be put back before either
        // of them.
        view->setRenderingEnabled(true);
        // The run under a virtual display must draw.
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    view->setRenderingEnabled(true);
    ASSERT_EQ(image.size(), QSize(64, 48));
    // Each of the two calls draws the marker once, although rendering on screen is off.
    EXPECT_EQ(marker.draws, 2);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    // The last pixel as well as the first, so a background that covers only part of the image is
    // noticed.
    EXPECT_EQ(image.pixel(63, 47), qRgb(255, 0, 0));
    ASSERT_EQ(transparent.size(), QSize(64, 48));
    // The marker draws nothing, so with a transparent background any pixel must have alpha 0.
    EXPECT_EQ(qAlpha(transparent.pixel(10, 10)), 0);
}

TEST(GLWidgetTest, TwiceAddedDrawableDrawsTwiceAndASuspendedViewDrawsNothing)
{
    Marker marker(QStringLiteral("x"));
    GLWidget* view = GLWidget::instance();
    {
        const testing::LogCapture log;
        // The constructor has registered the marker already, so this makes a second entry. The
        // view warns but keeps it.
        view->addDrawable(&marker);
        EXPECT_NE(log.text().find("GLWidget::addDrawable() - WARNING - drawable added twice!\n"), std::string::npos);
    }
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 32;
    fixed.fixedHeight = 32;
    int twice = 0, suspended = 0;
    try {
        view->renderImage(fixed, false);
        twice = marker.draws;
        view->setSuspended(true);
        view->renderImage(fixed, false);
        // Only the draws since the first image count: the total stays at 2, so the difference is
        // 0.
        suspended = marker.draws - twice;
    } catch (const std::logic_error&) {
        // The view outlives this test: left suspended it would draw nothing for those that follow.
        // As the macros below return, both changes are undone first.
        view->setSuspended(false);
        view->removeDrawable(&marker);
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    view->setSuspended(false);
    // Takes out one entry; the other goes when the marker is destroyed.
    view->removeDrawable(&marker);  // the first of the two entries
    EXPECT_EQ(twice, 2);
    EXPECT_EQ(suspended, 0);
}

TEST(GLWidgetTest, ADrawableAddedTwiceLeavesNoEntryBehindWhenDestroyed)
{
    GLWidget* view = GLWidget::instance();
    const GLDrawable* gone = nullptr;
    {
        Marker marker(QStringLiteral("y"));
        // Kept only as an address to look for in the list; the object is gone by then and must not
        // be used through it.
        gone = &marker;
        const testing::LogCapture log;
        view->addDrawable(&marker);
    }
    // One destruction has to remove both entries, or the view would later draw through a dangling
    // pointer.
    EXPECT_EQ(std::count(view->drawables().begin(), view->drawables().end(), gone), 0);
}

// A fresh view shows its frame overlays only: with the switch off every
// drawable writes its shown flag, and only the shown ones their block.
TEST(Renderer3DTest, FreshStateWritesTheBlocksOfTheShownOverlaysOnly)
{
    // This is the shared instance, so the expected values hold only while no earlier test in the
    // process has changed its state.
    Renderer3D& renderer = Renderer3D::instance();
    renderer.clearWriteAllKeys();
    SettingsMap map;
    renderer.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("WriteAllKeys")), QStringLiteral("false"));
    EXPECT_EQ(map.getString(QStringLiteral("RendererData:StructureShown")), QStringLiteral("true"));
    // The key is written even with an empty value; contains tells this from a missing key.
    EXPECT_TRUE(map.contains(QStringLiteral("RendererData:StructureRenderer")));
    EXPECT_TRUE(map.getString(QStringLiteral("RendererData:StructureRenderer")).isEmpty());
    const QStringList keys = map.keys(false);
    const auto hasBlock = [&keys](const char* block) {
        // The closing colon keeps a flag from passing for a block: "RendererData:LogoShown" does
        // not start with "RendererData:Logo:".
        const QString prefix = QStringLiteral("RendererData:%1:").arg(QLatin1String(block));
        return std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return k.startsWith(prefix); });
    };
    for (const char* renderer : {"SurfaceRenderer", "Raycast", "MultiColorSmooth"})
        EXPECT_FALSE(hasBlock(renderer)) << renderer;
    // A block is expected only if both columns are true. Axes and MaterialLegend are shown but
    // have nothing except their flag to write; the other shown entries have members.
    const struct
    {
        const char* name;
        bool shown;
        bool block;  // whether a shown state has keys of its own
    } drawables[] = {{"ArrowRenderer", false, true}, {"TensorGlyphRenderer", false, true},
                     {"Streamline", false, true},    {"LIC", false, true},
                     {"STL", false, true},           {"DimBox3D", true, true},
                     {"Logo", false, true},          {"Axes", true, false},
                     {"BoundingBox", true, true},    {"ColorBar", true, true},
                     {"MaterialLegend", true, false}, {"Isosurface", false, true}};
    for (const auto& d : drawables) {
        const QString shownKey = QStringLiteral("RendererData:%1Shown").arg(QLatin1String(d.name));
        ASSERT_TRUE(map.contains(shownKey)) << d.name;
        EXPECT_EQ(map.getString(shownKey), d.shown ? QStringLiteral("true") : QStringLiteral("false")) << d.name;
        EXPECT_EQ(hasBlock(d.name), d.shown && d.block) << d.name;
    }
    // These groups have no shown flag in the table and write their blocks with the switch off.
    for (const char* block : {"Camera", "Light", "MaterialColors", "MaterialVisibility"})
        EXPECT_TRUE(hasBlock(block)) << block;
}

TEST(Renderer3DTest, WriteAllKeysComesFromTheMapAndCanBeCleared)
{
    Renderer3D& renderer = Renderer3D::instance();
    SettingsMap map;
    map.put(QStringLiteral("WriteAllKeys"), true);
    map.put(QStringLiteral("RendererData:IsosurfaceShown"), false);
    // The map sets the process-wide switch as part of the read, so it still governs the writes
    // that follow until it is cleared.
    renderer.read(map, 5);
    EXPECT_TRUE(renderer.writeAllKeys());
    // With the flag a hidden group writes its members too.
    SettingsMap all;
    renderer.write(all);
    EXPECT_TRUE(all.contains(QStringLiteral("RendererData:Isosurface:ColorField")));
    renderer.clearWriteAllKeys();
    SettingsMap some;
    renderer.write(some);
    EXPECT_FALSE(some.contains(QStringLiteral("RendererData:Isosurface:ColorField")));
    EXPECT_FALSE(renderer.isosurface().fieldsValid());

    // A map without the key turns the switch off before the blocks are
    // read, so a hidden drawable's block is passed over.
    const int lines = renderer.isosurface().numberOfLines.value();
    // Set by hand, so that the read below has something to turn off.
    writeAllViewKeys = true;
    SettingsMap without;
    without.put(QStringLiteral("RendererData:IsosurfaceShown"), false);
    // Differs from the current value on purpose: if the hidden block were read after all, the last
    // check would see it.
    without.put(QStringLiteral("RendererData:Isosurface:NumberOfLines"), lines + 3);
    renderer.read(without, 5);
    EXPECT_FALSE(renderer.writeAllKeys());
    EXPECT_EQ(renderer.isosurface().numberOfLines.value(), lines);
}

// Every change of the 3D view state repaints the view, whichever way it
// comes (a page, a macro, a view-status command): the view follows the
// state's group, which forwards each child's change, and the particle
// display. Without an OpenGL context the view cannot be shown here, so the
// links are checked: disconnect answers whether one was made.
TEST(Renderer3DTest, TheViewRepaintsOnEveryChangeOfTheStateAndTheParticles)
{
    GLWidget* view = GLWidget::instance();
    Renderer3D& renderer = Renderer3D::instance();
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    ASSERT_EQ(&renderer.particles(), &particles);
    // qOverload<> picks the form of changed without arguments. Disconnecting really cuts the link,
    // so both are made again below for the tests that follow.
    const bool state = QObject::disconnect(&renderer, qOverload<>(&VarBase::changed), view, &GLWidget::slotUpdate);
    const bool particleDisplay =
        QObject::disconnect(&particles, &ParticleVis::ParticlesState::signalChanged, view, &GLWidget::slotUpdate);
    QObject::connect(&renderer, qOverload<>(&VarBase::changed), view, &GLWidget::slotUpdate);
    QObject::connect(&particles, &ParticleVis::ParticlesState::signalChanged, view, &GLWidget::slotUpdate);
    EXPECT_TRUE(state);
    EXPECT_TRUE(particleDisplay);
    // A child's change reaches the group.
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&renderer, qOverload<>(&VarBase::changed), [&changes] { ++changes; });
    // Switched and switched back: the state ends as it was, and the group must have reported two
    // changes.
    renderer.axes.shown().set(!renderer.axes.shown().value());
    renderer.axes.shown().set(!renderer.axes.shown().value());
    // The lambda refers to a local variable while the renderer lives on, so the link must be cut
    // before the test returns.
    QObject::disconnect(counting);
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace tessaro
