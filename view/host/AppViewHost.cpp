/*
 * Carries requests about the 2D and 3D views to the objects that hold their live state, chiefly
 * Renderer2D, Renderer3D and GLWidget. Settings travel as a SettingsMap, which a renderer or a
 * temporary state object reads under a release number. Several calls test for a missing window or
 * view and then do nothing or return false, while those that go through GLWidget::instance()
 * expect a view. The two write calls may raise the shared flag writeAllViewKeys, and put it back
 * when they end.
 */
#include "view/host/AppViewHost.h"

#include "app/commands/Cmd.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/windowhost/WindowHost.h"
#include "view/controls/ViewControl2D.h"
#include "view/controls/ViewControl3D.h"
#include "gui/widgets/EditSliderBox.h"
#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/RenderModel2D.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#include "view/gl/GLCapabilities.h"
#include "view/view3d/RenderModel3D.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "view/view3d/VGDrawable.h"
#include "view/overlays/DimBox2DState.h"
#include "view/overlays/DimBox3DState.h"
#include "view/overlays/DrawableBoundingBoxState.h"
#include "view/overlays/LogoState.h"
#include "view/viewers/colormaps/ColorBarState.h"
#include "app/viewcommands/ViewOptions.h"
#include "view/scene/GLCamera.h"
#include "structure/grid/VG.h"

#include <QAction>
#include <QOpenGLContext>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <memory>

namespace tessaro {

namespace {

// A snapshot over one of the detached view-state models.
template <class Model>
class ModelSnapshot : public ViewHost::Snapshot
{
public:
    void read(SettingsMap& map, int release) override { m_model.read(map, release); }
    void write(SettingsMap& map) override { m_model.write(map); }
    bool checkPreconditions(QString& message) override { return m_model.checkPreconditions(message); }
    bool checkParameters(QString& message) override { return m_model.checkParameters(message); }

private:
    // Held by value, so two snapshots share no model and each model lives as long as its snapshot.
    Model m_model;
};

}  // namespace

std::unique_ptr<ViewHost::Snapshot> AppViewHost::make2dSnapshot()
{
    return std::make_unique<ModelSnapshot<RenderModel2D>>();
}

std::unique_ptr<ViewHost::Snapshot> AppViewHost::make3dSnapshot()
{
    return std::make_unique<ModelSnapshot<RenderModel3D>>();
}

const QImage* AppViewHost::image2d()
{
    return Renderer2D::instance().getImage();
}

void AppViewHost::showSavedImage2d()
{
    // Without a main window there is no scroll area to refresh, and the call does nothing.
    if (WindowHost::instance()) {
        if (ImageScrollArea* area = ImageScrollArea::instance()) {
            area->updatePixmap();
            area->show();
        }
    }
}

void AppViewHost::apply2dState(SettingsMap& state, double lowerThreshold, double upperThreshold)
{
    Renderer2D& renderer = Renderer2D::instance();
    renderer.read(state, PresentRelease);
    if (renderer.contourView().isShown()) {
        // Set after the read, so the thresholds passed in replace those that came with the state.
        renderer.contourView().colorSettings().setThresholds(lowerThreshold, upperThreshold);
        renderer.contourView().colorSettings().update();
    }
}

QRect AppViewHost::viewport3d()
{
    return GLWidget::instance()->viewport();
}

void AppViewHost::setRenderSize3d(int width, int height)
{
    GLWidget::instance()->setRenderSize(width, height);
}

// Leaves mode untouched when it returns false.
bool AppViewHost::aspectMode3d(int& mode)
{
    AspectRatioWidget* frame = AspectRatioWidget::instance();
    if (!frame)
        return false;
    mode = frame->getAspectMode();
    return true;
}

void AppViewHost::setAspectMode3d(int mode)
{
    if (AspectRatioWidget* frame = AspectRatioWidget::instance())
        frame->setAspectMode(mode);
}

QImage AppViewHost::renderImage3d(const ResolutionSettings& resolution, bool transparency)
{
    return GLWidget::instance()->renderImage(resolution, transparency);
}

bool AppViewHost::apply3dState(SettingsMap& state, double lowerThreshold, double upperThreshold, QString& message)
{
    Renderer3D& renderer = Renderer3D::instance();
    // The state was just written in present form: reading it with an older
    // release would apply the legacy key conversions a second time.
    renderer.read(state, PresentRelease);
    renderer.clearWriteAllKeys();
    RcScalarKernelState& isosurface = renderer.isosurface();
    // The thresholds belong to the isosurface, so with it hidden the state is complete once read.
    if (!isosurface.isShown())
        return true;
    // On this failure the state read above stays applied; only the thresholds are left out.
    if (!isosurface.fieldsValid()) {
        message = QStringLiteral("Isosurface:ColorField or Isosurface:ClipField has no legal value.");
        return false;
    }
    isosurface.colorSettings().setThresholds(lowerThreshold, upperThreshold);
    isosurface.colorSettings().update();
    return true;
}

// Works in two stages. The 2D renderer and the particle colours are set in any case; the 3D
// renderer, the GL view and the control pages follow only when a main window exists. An option
// added here must go on the right side of that early return.
void AppViewHost::applyViewOptions(const ViewOptions& options)
{
    // Each group reads its block into a fresh state of its kind, which is
    // then assigned to the live one, as a view state would be.
    SettingsMap groups = options.groups;
    const int release = options.groupsRelease;
    const auto assign = [&groups, release](VarBase& live, VarBase&& fresh) {
        // Each group looks up its keys from the top of the map, so a prefix left by the group
        // before must be dropped first.
        groups.resetPrefix();
        fresh.read(groups, release);
        live.assign(fresh);
    };
    Renderer2D& r2 = Renderer2D::instance();
    r2.structureRenderer().decay.set(double(options.emDecay));
    // Only the alignment is taken from this block; the other fields of the live 2D logo keep their
    // values. The 3D logo further down is assigned whole.
    LogoState logo;
    groups.resetPrefix();
    logo.read(groups, release);
    r2.logo().align.set(logo.align.value());
    assign(r2.dimBox(), DimBox2DState());
    assign(r2.colorBar(), ColorBarState(2));
    r2.state().orientation.set(options.orientation);
    StatusBar2D& strip = r2.statusBar();
    strip.userInfoShown.set(options.statusUser);
    strip.dateInfoShown.set(options.statusTime);
    strip.directionInfoShown.set(options.statusDirection);
    strip.depthInfoShown.set(options.statusDepth);
    strip.structureTitleShown.set(options.statusTitle);
    // Particle colours as fractions; a list shorter than three takes the
    // built-in colour.
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    const auto fractions = [](const std::vector<int>& list, std::vector<int> fallback) {
        const std::vector<int> c = ViewOptions::colorOr(list, std::move(fallback));
        std::array<float, 3> f{};
        // Values are clamped before the division, so the result stays in 0..1: 128 gives about
        // 0.502, and 300 counts as 255 and gives 1.
        for (int i = 0; i < 3; ++i)
            f[std::size_t(i)] = float(std::clamp(c[std::size_t(i)], 0, 255)) / 255.0f;
        return f;
    };
    particles.flightColor = fractions(options.particleFlightColor, {0, 255, 0});
    particles.depositedColor = fractions(options.particleDepositedColor, {128, 128, 128});
    particles.setColor(options.particleScheme);
    if (!WindowHost::instance())
        return;

    // Lasting, unlike in the write calls below, which take this value as the one to restore.
    writeAllViewKeys = options.writeAllKeys;
    RcInterface::setShadows(options.shadows);
    RcInterface::setLodEnabled(!options.disableLod);
    Renderer3D& r3 = Renderer3D::instance();
    assign(r3.logo, LogoState());
    assign(r3.colorBar, ColorBarState(3));
    // Asks for an existing view, so the swap and stereo options are skipped when there is none
    // yet.
    if (GLWidget* view = GLWidget::existingInstance()) {
        view->setSwapRedBlue(options.bgrToRgb);
        view->setStereoMode(options.stereo);
    }
    GLCamera::setNearClippingDistance(static_cast<float>(options.nearPlane));
    assign(r3.boundingBox, DrawableBoundingBoxState());
    assign(r3.dimBox, DimBox3DState());
    // Without buildQuick the vertex array setting in force is kept, whatever useVertexArray says.
    if (options.buildQuick)
        VGDrawable::setUseVertexArray(options.useVertexArray);
    r3.surface.backFaces.set(options.drawBackFaces);
    r3.surface.wireFrame.set(options.buildWireFrame);
    VGDrawable::setAxisScaling(options.useBoxels,
                               {options.boxelLength[0], options.boxelLength[1], options.boxelLength[2]});
    // The view-control pages of the window: quaternion or angle fields, and
    // the range of the "Depth" slider, set without signals.
    if (ViewControl3D* page = ViewControl3D::current())
        page->displayQuaternionEdits(options.displayQuaternion);
    if (ViewControl2D* page = ViewControl2D::current()) {
        // The blocker lasts to the end of this block, so it covers the range change and the slider
        // signals again afterwards.
        const QSignalBlocker blocker(page->depthSlider());
        page->depthSlider()->setRange(0, options.emDepth);
    }
    if (ImageScrollArea* area = ImageScrollArea::instance()) {
        const std::vector<int> c = ViewOptions::colorOr(options.metrologyColor, {0, 0, 0});
        // QColor turns invalid for a component outside 0..255, so each one is clamped.
        area->setMeasuringColor(QColor(std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255)));
        area->setReferenceAngle(options.metrologyInitialAngle);
    }
}

void AppViewHost::writeViewState(bool threeD, SettingsMap& state, bool allKeys)
{
    // The two renderers are different types, so both branches are cast to their common base to
    // give the conditional one type.
    Vars& view = threeD ? static_cast<Vars&>(Renderer3D::instance()) : static_cast<Vars&>(Renderer2D::instance());
    const bool savedMode = writeAllViewKeys;
    // allKeys can switch the mode on but not off: with the flag already true, passing false still
    // writes in that mode.
    writeAllViewKeys = savedMode || allKeys;
    try {
        view.write(state);
    } catch (...) {
        // The flag is shared by later writes, so it has to be restored on the failing path too,
        // before the exception goes on to the caller.
        writeAllViewKeys = savedMode;
        throw;
    }
    writeAllViewKeys = savedMode;
}

// Turns a std::exception from the read into false and a message; other exception types pass
// through. There is no rollback here, so whatever was read before the failure stays in the live
// view.
bool AppViewHost::readViewState(bool threeD, SettingsMap& state, int release, QString& message)
{
    Vars& view = threeD ? static_cast<Vars&>(Renderer3D::instance()) : static_cast<Vars&>(Renderer2D::instance());
    try {
        view.read(state, release);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

// Does for the 3D renderer what writeViewState() does with allKeys set, including the restore on
// both paths.
void AppViewHost::write3dStateWithAllKeys(SettingsMap& state)
{
    Renderer3D& renderer = Renderer3D::instance();
    const bool savedMode = writeAllViewKeys;
    writeAllViewKeys = true;
    try {
        renderer.write(state);
    } catch (...) {
        writeAllViewKeys = savedMode;
        throw;
    }
    writeAllViewKeys = savedMode;
}

bool AppViewHost::isRenderingEnabled()
{
    return GLWidget::instance()->isRenderingEnabled();
}

// Switches both views together, while isRenderingEnabled() asks the 3D view alone.
void AppViewHost::setRenderingEnabled(bool enabled)
{
    GLWidget::instance()->setRenderingEnabled(enabled);
    Renderer2D::instance().setRenderingEnabled(enabled);
}

void AppViewHost::switchView(bool threeD)
{
    WindowHost* window = WindowHost::instance();
    if (!window)
        return;
    QAction* action = threeD ? window->show3DViewAction() : window->show2DViewAction();
    // Triggering the window's own action runs whatever is connected to it, as when the user picks
    // it.
    if (action)
        action->trigger();
}

void AppViewHost::setMaterialVisible(int material, bool visible)
{
    ColorOptions::instance().visibility.setVisible(material, visible);
}

void AppViewHost::runAsDialog(Cmd& cmd)
{
    Cmd::runInGui(cmd, true, QString());
}

// The support queries need a current context, so the view and its context are checked first and
// then made current. A failure on the way counts as no shaders. After a true result the context of
// the view is still current.
bool AppViewHost::particleShadersAvailable()
{
    GLWidget* view = GLWidget::existingInstance();
    // Asked before the view was first shown, it has no context of its own.
    if (!view || !view->context() || !view->context()->isValid())
        return false;
    try {
        view->makeCurrent();
    } catch (const std::exception&) {
        return false;
    }
    return shadersSupported() && geometryShadersSupported();
}

int AppViewHost::sliceCount2d()
{
    return Renderer2D::instance().getSliceCount();
}

void AppViewHost::setSlice2d(int slice)
{
    Renderer2D::instance().state().slice.set(slice);
}

bool AppViewHost::drawsColorBar2d()
{
    return Renderer2D::instance().colorBarFits();
}

bool AppViewHost::statusBarDrawn2d()
{
    // Asks for the height in use, where statusStripShown2d() reads the setting itself.
    return Renderer2D::instance().statusBarHeight() > 0;
}

// Converts one named group from the form of the given release by reading it into a temporary state
// and writing that out again. The live views are not touched. An unknown name returns false before
// either map is used, and names must match in case.
bool AppViewHost::passOptionGroup(const QString& name, SettingsMap& from, int release, SettingsMap& to)
{
    std::unique_ptr<RenderVars> group;
    if (name == QLatin1String("Logo"))
        group = std::make_unique<LogoState>();
    else if (name == QLatin1String("DimBox2D"))
        group = std::make_unique<DimBox2DState>();
    else if (name == QLatin1String("DimBox3D"))
        group = std::make_unique<DimBox3DState>();
    else if (name == QLatin1String("BoundingBox"))
        group = std::make_unique<DrawableBoundingBoxState>();
    else if (name == QLatin1String("ColorBar"))
        group = std::make_unique<ColorBarState>(2);
    else
        return false;
    group->read(from, release);
    group->write(to);
    return true;
}

bool AppViewHost::statusStripShown2d()
{
    return Renderer2D::instance().statusBar().shown.value();
}

void AppViewHost::setViewportSize3d(int width, int height)
{
    // A size set before the view exists is dropped, not kept for later.
    if (GLWidget* view = GLWidget::existingInstance())
        view->setSize(width, height);
}

// Leaves q as it was when there is no view.
bool AppViewHost::cameraOrientation3d(std::array<double, 4>& q)
{
    GLWidget* view = GLWidget::existingInstance();
    if (!view)
        return false;
    const Quaternion& o = view->getCamera().getOrientation();
    // The order is w, x, y, z, with the scalar part first.
    q = {o.w, o.x, o.y, o.z};
    return true;
}

void AppViewHost::setCameraOrientation3d(const std::array<double, 4>& q)
{
    // The four values are passed on in the order given, with no normalising here.
    if (GLWidget* view = GLWidget::existingInstance())
        view->getCamera().setOrientation(Quaternion{q[0], q[1], q[2], q[3]});
}

}  // namespace tessaro
