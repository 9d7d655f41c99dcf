/*
 * Draws the registered drawables with OpenGL, into the window through paintGL or into a picture
 * through renderImage, and turns mouse input into moves of the camera and light or into picks.
 * Both ways of drawing meet in paintFrame, which sets up light, camera and fit matrix before the
 * scene, the selection and the overlays. Picks walk a ray through the voxels and store their hits
 * in TS; the highlight meshes cached here follow from that selection. GL calls need a current
 * context: the window's or, before that exists, an off-screen one made by makeCurrent.
 */
#include "view/view3d/GLWidget.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "generators/objectediting/EditableGeometry.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "view/gl/DepthSort.h"
#include "view/gl/GLCapabilities.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLDrawable.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace tessaro {

namespace {

const char* const contextError = "GLWidget::makeCurrent(): Current context does not exist or is not valid!";

// The off-screen context and the view share their GL objects; this must be
// set before the application object is made, so it is set when the program
// is loaded.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Cyan, half transparent.
constexpr float selectionColor[4] = {0.0f, 0.9019608f, 1.0f, 0.5f};

// The QPointer turns null when the widget is destroyed, for example by its parent window.
// Drawables that die later rely on this to find out that the view is gone.
QPointer<GLWidget>& theView()
{
    static QPointer<GLWidget> widget;
    return widget;
}

// Text painted through the off-screen context leaves glyph caches that are
// cleaned up with the application's fonts; the context must be gone by then.
void releaseOffscreenContext()
{
    if (GLWidget* view = GLWidget::existingInstance())
        view->releaseOwnContext();
}

// A progress listener of the window handles events when told (the progress
// dialog does): inside a frame that would let the window's compositor make
// its own context current, so that the rest of the frame - the structure a
// drawable has just rebuilt, the painted overlays - went elsewhere. Levels
// are still opened and closed; only their announcements wait.
class ProgressSilence
{
public:
    // The former value is kept and put back, rather than plain false, so a suppression set further
    // out is still in force after the frame.
    ProgressSilence() : m_was(ProgressData::signalsSuppressed()) { ProgressData::setSignalsSuppressed(true); }
    ~ProgressSilence() { ProgressData::setSignalsSuppressed(m_was); }
    ProgressSilence(const ProgressSilence&) = delete;
    ProgressSilence& operator=(const ProgressSilence&) = delete;

private:
    bool m_was;
};

// Throws logic_error, which paintGL lets through: its handler takes only bad_alloc.
void requireCurrentContext(const char* message)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !current->isValid())
        throw std::logic_error(message);
}

}  // namespace

GLWidget* GLWidget::instance()
{
    QPointer<GLWidget>& widget = theView();
    if (!widget) {
        // The widget is stored before followLiveState runs, so code reached from there that asks
        // for the view gets this one and does not make a second.
        widget = new GLWidget(WindowHost::instance());
        widget->followLiveState();
    }
    return widget;
}

GLWidget* GLWidget::existingInstance()
{
    return theView();
}

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    (void)sharedContexts;
    // A stereo choice on the command line is put into the current settings
    // before the view is made; otherwise the start-up settings decide.
    const QString stereoKey = QStringLiteral("Tessaro:OutputOptions:Stereo");
    SettingsStore& store = SettingsStore::instance();
    m_stereoMode = store.current.contains(stereoKey) ? store.current.getInt(stereoKey, 0)
                                                     : store.startupSettings.getInt(stereoKey, 0);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // A 2.1 compatibility request gets the newest compatibility context the
    // driver has (3.2 and later for the geometry shaders).
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    // Must come before the widget gets its context. makeCurrent hands the same format to the
    // off-screen context and its surface.
    setFormat(format);

    qAddPostRoutine(releaseOffscreenContext);

    // Moves of camera and light ask for a repaint directly, while most other changes go through
    // slotUpdate, which first checks that the view is shown and enabled.
    connect(&m_camera, &GLMovableState::transformChanged, this, qOverload<>(&GLWidget::update));
    connect(&m_light, &GLMovableState::transformChanged, this, qOverload<>(&GLWidget::update));
    // Qt runs slots in the order of their connection, so the clear colour is changed before the
    // repaint is asked for.
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &GLWidget::slotFiberColorsChanged);
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &GLWidget::slotUpdate);
    TS& core = TS::instance();
    // A selection consists of object indices and voxel coordinates of the present structure; after
    // a change they could point at something else, so they are dropped.
    connect(&core, &TS::TADChanged, this, &GLWidget::removeSelection);
    connect(&core, &TS::VGChanged, this, &GLWidget::removeSelection);
    connect(&core, &TS::VoxSelectionChanged, this, &GLWidget::slotUpdate);
    connect(&core, &TS::TADSelectionChanged, this, &GLWidget::slotUpdate);
}

void GLWidget::followLiveState()
{
    // The view state's camera and light are the ones the view draws with:
    // a state applied before the view existed takes effect now, and from
    // here on each side copies the other's moves. The guard stops a NaN,
    // which never compares equal, from bouncing between the two.
    Renderer3D& live = Renderer3D::instance();
    const auto bind = [this](GLMovable& own, GLMovableState& state) {
        own.assign(state);
        // A drag of the view's camera shows the guard at work: the view's own signal sets the flag
        // and assigns the state, the state then signals in turn, and this slot returns at once
        // because the flag is set.
        connect(&state, &GLMovableState::transformChanged, this, [this, &own, &state] {
            if (m_copyingMovable)
                return;
            m_copyingMovable = true;
            own.assign(state);
            m_copyingMovable = false;
        });
        connect(&own, &GLMovableState::transformChanged, this, [this, &own, &state] {
            if (m_copyingMovable)
                return;
            m_copyingMovable = true;
            state.assign(own);
            m_copyingMovable = false;
        });
    };
    bind(m_camera, live.camera);
    bind(m_light, live.light);
    // Any change of the view state, made through a page, a macro or a
    // view-status command, and of the particle display is drawn at once.
    connect(&live, qOverload<>(&VarBase::changed), this, &GLWidget::slotUpdate);
    connect(&live.particles(), &ParticleVis::ParticlesState::signalChanged, this, &GLWidget::slotUpdate);
}

GLWidget::~GLWidget()
{
    m_selectionMeshes.clear();
    // The list only refers to drawables, so clearing it deletes none of them.
    m_drawables.clear();
    releaseOwnContext();
}

void GLWidget::releaseOwnContext()
{
    // Both the destructor and the post routine come here, so a second call must find nothing to
    // do.
    if (!m_ownContext)
        return;
    if (m_surface && m_ownContext->makeCurrent(m_surface.get()))
        m_ownContext->doneCurrent();
    // The context goes before the surface it was made current on.
    m_ownContext.reset();
    m_surface.reset();
}

void GLWidget::setRenderingEnabled(bool enabled)
{
    // Turning rendering off stops the frames of the window only; paintGL still draws for
    // renderImage.
    m_renderingEnabled = enabled;
    if (enabled)
        slotUpdate();
}

void GLWidget::setSuspended(bool suspended)
{
    // Unlike disabled rendering, suspension makes paintGL return for off-screen pictures too.
    m_suspended = suspended;
    if (!suspended)
        slotUpdate();
}

void GLWidget::setSwapRedBlue(bool swap)
{
    m_swapRedBlue = swap;
    slotUpdate();
}

void GLWidget::addDrawable(GLDrawable* drawable)
{
    // A second entry is reported but still made. It is then drawn twice and needs two removals,
    // which is why the destructor of GLDrawable searches the list until it is gone.
    if (std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end())
        logMessage("GLWidget::addDrawable() - WARNING - drawable added twice!\n");
    m_drawables.push_back(drawable);
}

void GLWidget::removeDrawable(GLDrawable* drawable)
{
    // m_volume is a separate reference beside the list, so it is cleared even when the drawable
    // turns out not to be listed.
    if (drawable == m_volume)
        m_volume = nullptr;
    const auto it = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (it == m_drawables.end()) {
        logMessage("Warning: GLWidget::removeDrawable(): drawable not in list!\n");
        return;
    }
    m_drawables.erase(it);
}

void GLWidget::makeCurrent()
{
    // The window's context is preferred. A widget that has not been shown yet has none, and the
    // view then falls back on a context of its own.
    if (context() && context()->isValid()) {
        QOpenGLWidget::makeCurrent();
        return;
    }
    if (!m_ownContext) {
        auto ownContext = std::make_unique<QOpenGLContext>();
        ownContext->setFormat(format());
        // Sharing with the global context lets textures and buffers made in one context be used in
        // the other.
        ownContext->setShareContext(QOpenGLContext::globalShareContext());
        auto surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format());
        surface->create();
        // Tested while both are still local: after a failure the members stay null and the next
        // call starts afresh.
        if (!ownContext->create() || !surface->isValid())
            throw std::logic_error(contextError);
        m_ownContext = std::move(ownContext);
        m_surface = std::move(surface);
        if (!m_ownContext->makeCurrent(m_surface.get()))
            throw std::logic_error(contextError);
        // Needed once for each new context, since GL state is not shared between contexts. The
        // window's context gets the same set-up in initializeGL.
        setUpContextState();
        return;
    }
    if (!m_ownContext->makeCurrent(m_surface.get()))
        throw std::logic_error(contextError);
}

void GLWidget::logCapabilities()
{
    if (m_capabilitiesLogged)
        return;
    // The flag belongs to the view, not to the context, so the lines appear once even if both
    // contexts come into use.
    m_capabilitiesLogged = true;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    QOpenGLFunctions_2_1* gl = glFunctions();
    logDebug("alpha channel: %s\n", current->format().alphaBufferSize() > 0 ? "true" : "false");
    // glGetString returns null on an error; the empty string keeps a null pointer away from the %s
    // of the log call.
    const auto text = [&](GLenum name) {
        const GLubyte* s = current->functions()->glGetString(name);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    logDebug("OpenGL vendor   : %s\n", text(GL_VENDOR));
    logDebug("OpenGL renderer : %s\n", text(GL_RENDERER));
    logDebug("OpenGL version  : %s\n", text(GL_VERSION));
    logDebug("GLSL   version  : %s\n", text(GL_SHADING_LANGUAGE_VERSION));
    logDebug("OpenGL shader supported: %s\n", shadersSupported() ? "true" : "false");
    logDebug("OpenGL geometry shader supported: %s\n", geometryShadersSupported() ? "true" : "false");
    if (!gl || glVersion().first < 2)
        logMessage("OpenGL 2.0 not available! Are your drivers installed correctly? Disabling some visualization "
                   "features.\n");
}

void GLWidget::setUpContextState()
{
    logCapabilities();
    QOpenGLFunctions_2_1* gl = glFunctions();
    // Without the 2.1 functions nothing is set up, and paintFrame gives up at the same test.
    if (!gl)
        return;
    const TSColors& colors = ColorOptions::instance().colors;
    gl->glClearColor(colors.getBackgroundRed() / 255.0f, colors.getBackgroundGreen() / 255.0f,
                     colors.getBackgroundBlue() / 255.0f, 1.0f);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // Faces whose corners run clockwise on the screen are dropped, so drawables have to keep to
    // one winding. Code that needs both sides switches culling off, as drawSelection does for its
    // voxel frames.
    gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glShadeModel(GL_SMOOTH);
    // Lets glColor set the ambient and diffuse material, so lit surfaces take their colour without
    // glMaterial calls.
    gl->glEnable(GL_COLOR_MATERIAL);
    gl->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl->glDisable(GL_BLEND);
}

QRect GLWidget::viewport() const
{
    // A size given by setSize or resizeGL goes before the widget's own. The result is at least 1 x
    // 1, which windowFraction and pickRay need because they divide by it.
    const int w = m_width > 0 ? m_width : width();
    const int h = m_height > 0 ? m_height : height();
    return QRect(0, 0, std::max(1, w), std::max(1, h));
}

void GLWidget::setSize(int w, int h)
{
    m_width = w;
    m_height = h;
    // While a picture is rendered the camera holds the size of that picture, which must not be
    // replaced halfway through.
    if (!m_offscreen)
        m_camera.setImageSize(std::max(1, w), std::max(1, h));
}

void GLWidget::setRenderSize(int w, int h)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so setSize follows to
    // make the new size count at once.
    resize(w, h);
    setSize(w, h);
}

void GLWidget::slotUpdate()
{
    if (isVisible() && m_renderingEnabled)
        update();
}

void GLWidget::slotFiberColorsChanged()
{
    // The clear colour is set again every frame; without a context there is
    // nothing to change, and a slot must not throw into the event loop.
    if (!context() || !context()->isValid())
        return;
    try {
        makeCurrent();
        if (QOpenGLFunctions_2_1* gl = glFunctions()) {
            const TSColors& colors = ColorOptions::instance().colors;
            gl->glClearColor(colors.getBackgroundRed() / 255.0f, colors.getBackgroundGreen() / 255.0f,
                             colors.getBackgroundBlue() / 255.0f, 1.0f);
        }
        doneCurrent();
    } catch (const std::logic_error& error) {
        logDebug("%s\n", error.what());
    }
}

void GLWidget::removeSelection()
{
    // The meshes are cached by object index and have to go together with the selection: after a
    // change index 3 may be a different object.
    TS& core = TS::instance();
    core.selectedTadObjects.clear();
    core.selectedVoxels.clear();
    m_selectionMeshes.clear();
}

void GLWidget::timerEvent(QTimerEvent* event)
{
    (void)event;
    update();
}

void GLWidget::initializeGL()
{
    if (!context() || !context()->isValid())
        throw std::logic_error(contextError);
    requireCurrentContext("GLWidget::initializeGL(): Current context does not exist or is not valid!");
    setUpContextState();
    // A new context (the view moved to another window) has no framebuffer
    // of any size yet.
    m_framebufferSize = QSize();
}

void GLWidget::resizeGL(int w, int h)
{
    m_width = w;
    m_height = h;
    m_camera.setImageSize(std::max(1, w), std::max(1, h));
    // The widget is the paint device for window frames; renderImage puts its own in place for a
    // picture and restores this one afterwards.
    m_camera.setPaintDevice(this);
}

void GLWidget::resizeEvent(QResizeEvent* event)
{
    // Resized and put back while a page hides it (a video or a run behind the
    // start page), the view gets one resize to its old size when shown again.
    // A framebuffer made anew at the size of the old one is not handed to the
    // window, which then composes a stale texture: black until the next real
    // resize. The framebuffer of that size is there already.
    if (context() && context()->isValid() && !event->size().isEmpty() && event->size() == m_framebufferSize) {
        // Does the rest of what the base class would do, with the context current for resizeGL,
        // but leaves the framebuffer alone.
        makeCurrent();
        resizeGL(width(), height());
        update();
        return;
    }
    QOpenGLWidget::resizeEvent(event);
    // Without a valid context the base class makes no framebuffer, so an empty size is noted and
    // the shortcut above cannot match.
    m_framebufferSize = context() && context()->isValid() ? event->size() : QSize();
}

void GLWidget::paintGL()
{
    requireCurrentContext("GLWidget::paintGL(): Current context does not exist or is not valid!");
    if ((!isVisible() && !m_offscreen) || m_suspended || (!m_renderingEnabled && !m_offscreen))
        return;
    try {
        // Lives inside the try block, so it has ended by the time the handler opens its message
        // box.
        const ProgressSilence silence;
        paintFrame();
        if (m_swapRedBlue && !m_offscreen)
            swapRedAndBlue();
    } catch (const std::bad_alloc&) {
        // Running out of memory ends here for renderImage as well: it calls paintGL and gets no
        // exception, so it carries on with the next tile.
        messageBoxCritical(nullptr, QStringLiteral("Not enough memory"),
                           QStringLiteral("Could not allocate enough memory for 3D visualization.\nAttention: most "
                                          "likely some memory could not be freed and\nthe 3D visualization will not "
                                          "work correctly even for smaller objects.\n\nIt is advisable to restart "
                                          "Tessaro."));
    }
}

void GLWidget::paintFrame()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (m_stereoMode >= 1 && !m_stereoLogged) {
        // Neither the widget nor the virtual displays offer left and right
        // back buffers.
        m_stereoLogged = true;
        logMessage("Stereo mode %d is not available: the 3D view is drawn without stereo.\n", m_stereoMode);
    }
    m_currentEye = 1;
    const TSColors& colors = ColorOptions::instance().colors;
    // Set anew for each frame, because a picture with a transparent background leaves alpha 0 as
    // the clear colour and the next window frame needs the opaque one.
    if (m_transparentBackground)
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        gl->glClearColor(colors.getBackgroundRed() / 255.0f, colors.getBackgroundGreen() / 255.0f,
                         colors.getBackgroundBlue() / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    // The light is applied while the modelview matrix is still the identity. OpenGL transforms a
    // light position by the matrix in force when it is given, so after the camera it would turn
    // with the scene.
    m_light.apply();
    m_camera.apply(0, 0.0, 0.0);
    if (m_mouseMode == Light)
        m_light.drawGizmo(m_camera.getOrientation());
    // Multiplied onto the stack after the camera, so it acts on the vertices first: scene
    // coordinates are fitted to the range around the origin and then seen by the camera.
    fitToView();
    m_frameModelView = sceneModelView();
    drawScene();
}

void GLWidget::drawScene()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    for (GLDrawable* drawable : m_drawables)
        if (drawable->isVisible())
            drawable->draw();
    // Comes after the listed drawables, so that it can blend with what they left in the colour and
    // depth buffers.
    if (m_volume && m_volume->isVisible())
        m_volume->draw();
    // A selection can also be changed outside pickObjectAt, so missing meshes are built here, just
    // before they are drawn.
    updateSelectionMeshes();
    drawSelection();
    storeViewRotation(m_frameModelView);
    // Replaces the 3D projection, so the scene and the selection have to be finished by now.
    m_camera.applyOverlay();
    if (gl)
        gl->glDisable(GL_LIGHTING);
    // A pass of its own, so an overlay lies above the 3D content of all drawables and not just of
    // those before it.
    for (GLDrawable* drawable : m_drawables)
        if (drawable->isVisible())
            drawable->drawOverlay();
}

void GLWidget::storeViewRotation(const QMatrix4x4& modelView)
{
    std::copy_n(modelView.constData(), 16, m_viewRotation.begin());
    // The matrix is stored by columns, so the elements 12 to 14 are the translation.
    m_viewRotation[12] = m_viewRotation[13] = m_viewRotation[14] = 0.0f;
    for (int column = 0; column < 3; ++column) {
        float* c = m_viewRotation.data() + 4 * column;
        // Dividing by the length takes the scale of the fit matrix out: a column (0, 0.02, 0)
        // becomes (0, 1, 0). A zero column is left as it is, since it has no direction.
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k)
                c[k] /= length;
    }
}

void GLWidget::swapRedAndBlue()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    const int w = m_camera.viewportWidth(), h = m_camera.viewportHeight();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glDisable(GL_DEPTH_TEST);
    // Pixel alignment is client state that glPushAttrib does not save, so it is handled by objects
    // of its own.
    const GLPixelAlignment tightPack(gl, GL_PACK_ALIGNMENT, 1);
    const GLPixelAlignment tightUnpack(gl, GL_UNPACK_ALIGNMENT, 1);
    // The bytes are read as RGBA and written back as BGRA: a red pixel 255, 0, 0 comes back with
    // 255 as its blue part.
    gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Sets the raster position in window pixels, independent of the matrices left by the scene.
    gl->glWindowPos2i(0, 0);
    gl->glDrawPixels(w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    gl->glEnable(GL_DEPTH_TEST);
    gl->glPopAttrib();
}

QMatrix4x4 GLWidget::fitMatrix() const
{
    // The box starts as the single point at the origin, so the origin is part of the result
    // whatever the drawables report.
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    bool any = false;
    for (GLDrawable* drawable : m_drawables) {
        float bmin[3], bmax[3];
        // Visibility is not asked for: a hidden drawable counts too, so the view does not jump
        // when one is shown or hidden.
        if (!drawable->getBoundingBox(bmin, bmax))
            continue;
        any = true;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], bmin[k]);
            hi[k] = std::max(hi[k], bmax[k]);
        }
    }
    QMatrix4x4 fit;
    // The longest side decides, so proportions are kept. The test below is written as a negated
    // comparison so that it turns NaN away as well.
    const float side = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // A box of no extent has nothing to fit.
    if (!any || !(side > 0.0f) || !std::isfinite(side))
        return fit;
    // A box from the origin to (100, 50, 20) has side 100 and scale 0.02. Its corners end up at
    // (-1, -0.5, -0.2) and (1, 0.5, 0.2).
    const float s = 2.0f / side;
    // QMatrix4x4 multiplies from the right, so a vertex is shifted first and scaled second; the
    // shift is therefore in scene units.
    fit.scale(s);
    fit.translate(-(hi[0] - lo[0]) / 2.0f, -(hi[1] - lo[1]) / 2.0f, -(hi[2] - lo[2]) / 2.0f);
    return fit;
}

void GLWidget::fitToView()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    const QMatrix4x4 fit = fitMatrix();
    if (!fit.isIdentity())
        gl->glMultMatrixf(fit.constData());
}

QMatrix4x4 GLWidget::sceneModelView() const
{
    // Has to stay the same product, in the same order, as paintFrame puts on the GL stack, or the
    // exported scene and the stored rotation would not match the screen.
    return m_camera.modelViewMatrix(0, 0.0, 0.0) * fitMatrix();
}

std::vector<QRect> GLWidget::imageTiles(int W, int H, int tw, int th)
{
    std::vector<QRect> tiles;
    if (W <= 0 || H <= 0 || tw <= 0 || th <= 0)
        return tiles;
    // Rounds up: a width of 2500 with tiles of 1024 gives (2500 + 1023) / 1024 = 3 columns. They
    // begin at 0, 1024 and 2048, and the last one reaches beyond the image. Tiles keep their full
    // size so that one framebuffer serves them all.
    const int nx = (W + tw - 1) / tw, ny = (H + th - 1) / th;
    for (int c = 0; c < nx; ++c)
        for (int r = 0; r < ny; ++r)
            tiles.emplace_back(c * tw, r * th, tw, th);
    return tiles;
}

QImage GLWidget::renderImage(const ResolutionSettings& settings, bool alpha)
{
    const QRect view = viewport();
    const int W = std::max(1, settings.width(view.width()));
    const int H = std::max(1, settings.height(view.height()));

    makeCurrent();
    requireCurrentContext(contextError);
    // Remembered because the two contexts are taken back and released in different ways: the
    // window's through QOpenGLWidget, the own one through its surface.
    const bool ownContext = QOpenGLContext::currentContext() == m_ownContext.get();
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        throw std::logic_error(contextError);

    m_transparentBackground = alpha;
    // Lets paintGL draw although the widget may be hidden or disabled, and stops setSize from
    // changing the camera.
    m_offscreen = true;
    m_camera.setOffscreen(true);
    // Kept for restore, since the loop gives the camera a different device for each tile.
    QPaintDevice* const screenDevice = m_camera.paintDevice();

    QSize tile(W, H);
    if (m_maxTile.isValid() && !m_maxTile.isEmpty())
        tile = tile.boundedTo(m_maxTile);
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    fboFormat.setTextureTarget(GL_TEXTURE_2D);
    fboFormat.setInternalTextureFormat(alpha ? GL_RGBA8 : GL_RGB8);
    if (QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
        fbo = std::make_unique<QOpenGLFramebufferObject>(tile, fboFormat);
        if (fbo->isValid()) {
            logMessage("renderImage: OpenGL FBO is available and valid.\n");
        } else {
            // A driver fallback, as every OpenGL problem, is a debug line.
            logDebug("renderImage: OpenGL FBO is available but not valid, using standard framebuffer.\n");
            // Only the tile shrinks, not the picture: a size that the driver refuses as a whole is
            // put together from window-size pieces.
            tile = view.size();
            // A window-size buffer stands in where the whole image was too
            // large for the driver.
            fbo = std::make_unique<QOpenGLFramebufferObject>(tile, fboFormat);
            if (!fbo->isValid())
                fbo.reset();
        }
    } else {
        logDebug("renderImage: OpenGL FBOs not available, using standard framebuffer.\n");
        tile = view.size();
    }
    // Made after the framebuffer, because the fallbacks above may have changed the tile size.
    const std::vector<QRect> tiles = imageTiles(W, H, tile.width(), tile.height());
    const int nx = (W + tile.width() - 1) / tile.width(), ny = (H + tile.height() - 1) / tile.height();
    logMessage("rendering %d x %d tiles\n", nx, ny);

    QImage image(W, H, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(Qt::transparent) : QColor(Qt::black));
    QPainter painter(&image);
    std::unique_ptr<QOpenGLPaintDevice> textDevice;
    // Text and other painted content needs a paint device as large as the tile; without a
    // framebuffer object the screen's device is used.
    if (fbo)
        textDevice = std::make_unique<QOpenGLPaintDevice>(tile);
    // Runs on success and on failure alike. If the flags stayed set, the window would go on
    // drawing as if for a picture.
    const auto restore = [&] {
        m_camera.setImageSize(std::max(1, view.width()), std::max(1, view.height()));
        m_offscreen = false;
        m_transparentBackground = false;
        m_camera.setOffscreen(false);
        m_camera.setPaintDevice(screenDevice);
        // The screen's picture is stale: a paint of the widget that the
        // progress let through meanwhile drew with the image's size.
        update();
    };
    // The progress between tiles is announced (see ProgressSilence): each
    // tile and the clean-up start by taking the render context back.
    QOpenGLContext* const renderContext = QOpenGLContext::currentContext();
    QSurface* const renderSurface = renderContext->surface();
    const auto resume = [&] {
        if (QOpenGLContext::currentContext() == renderContext)
            return;
        if (!ownContext)
            QOpenGLWidget::makeCurrent();
        else if (!renderContext->makeCurrent(renderSurface))
            throw std::logic_error(contextError);
    };
    try {
        ProgressScope progress(QStringLiteral("rendering 3d image"), static_cast<std::int64_t>(tiles.size()));
        std::int64_t number = 0;
        for (const QRect& t : tiles) {
            ProgressData::instance().setValue(number++);
            // The progress step above may have handled events and left another context current, so
            // this must come before the framebuffer is bound.
            resume();
            if (fbo)
                fbo->bind();
            else if (!ownContext)
                QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER,
                                                                                 defaultFramebufferObject());
            // The camera is given the whole picture and then the part to draw, so that the tiles
            // share one projection and meet at their edges.
            m_camera.setImageSize(W, H);
            // Tiles count from the top, OpenGL from the bottom. With H = 1000 and tiles 600 high,
            // the first starts at 1000 - 0 - 600 = 400 and the second at -200, partly below the
            // picture.
            m_camera.setTile(t.x(), H - t.y() - t.height(), t.width(), t.height());
            m_camera.setPaintDevice(textDevice ? static_cast<QPaintDevice*>(textDevice.get()) : screenDevice);
            paintGL();
            // Waits until the tile is completely drawn before its pixels are fetched.
            gl->glFinish();
            QImage part;
            if (fbo) {
                fbo->release();
                part = fbo->toImage();
            } else {
                // glReadPixels delivers the bottom row first, so the part is mirrored afterwards;
                // toImage in the other branch already returns it upright.
                part = QImage(t.width(), t.height(), QImage::Format_RGBA8888);
                const GLPixelAlignment tight(gl, GL_PACK_ALIGNMENT, 1);
                gl->glReadPixels(0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, part.bits());
                part = part.mirrored();
            }
            if (!alpha)
                part = part.convertToFormat(QImage::Format_RGB32);
            // Copies the pixels with their alpha instead of blending them with the filled
            // background. What hangs over the edge of the image is clipped by the painter.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(t.topLeft(), part);
        }
    } catch (...) {
        painter.end();
        restore();
        throw;
    }
    painter.end();
    restore();
    // restore does not touch GL, but deleting the framebuffer object does, so the context has to
    // be current again before fbo is reset.
    resume();
    fbo.reset();
    if (ownContext)
        m_ownContext->doneCurrent();
    else
        doneCurrent();
    return image;
}

void GLWidget::writeDrawablesPov(FILE* file)
{
    // The result of writePov can be ignored: a drawable that cannot be exported writes nothing,
    // and the union simply goes without it.
    for (GLDrawable* drawable : m_drawables)
        if (drawable->isVisible())
            drawable->writePov(file);
}

bool GLWidget::writeSceneInclude(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    // Only the shapes, without camera or matrix, unlike exportPov; the text is in scene
    // coordinates for a file that brings its own view.
    std::fputs("union {\n", file);
    writeDrawablesPov(file);
    std::fputs("}\n", file);
    // Closing flushes the text still in the buffer, so a full disk can show up as late as here.
    return std::fclose(file) == 0;
}

bool GLWidget::exportPov(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    const QRect view = viewport();
    // The projection depends on the shape of the picture, so the camera gets the window's size
    // before its matrix is written.
    m_camera.setImageSize(view.width(), view.height());
    GLCamera::writePovCamera(file, m_camera.projectionMatrix());
    std::fputs("union {\n", file);
    writeDrawablesPov(file);
    // Written inside the braces after the shapes, so it transforms the union as a whole.
    GLCamera::writePovMatrix(file, sceneModelView());
    std::fputs("}\n", file);
    return std::fclose(file) == 0;
}

QPointF GLWidget::windowFraction(const QPointF& pos) const
{
    const QRect view = viewport();
    // Qt counts y from the top, the movables from the bottom: in a view of 800 x 600 the point
    // (200, 150) becomes (0.25, 0.75).
    return {pos.x() / view.width(), 1.0 - pos.y() / view.height()};
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed during a drag is ignored, so the drag keeps its movable and its
    // mode.
    if (m_activeMovable)
        return;
    Qt::MouseButton button = event->button();
    // The modes for a single action replace the pressed button by the one that stands for the
    // action, so whichever button is used does the same. Navigate keeps the real button, and the
    // two selecting modes finish on the press without a drag.
    switch (m_mouseMode) {
    case Navigate:
        break;
    case Rotate:
    case Light:
        button = Qt::LeftButton;
        break;
    case Pan:
        button = Qt::MiddleButton;
        break;
    case Zoom:
        button = Qt::RightButton;
        break;
    case SelectVoxel:
        pickVoxel(event);
        update();
        return;
    case SelectObject:
        pickObject(event);
        update();
        return;
    default:
        return;
    }
    int dragMode;
    if (button == Qt::LeftButton)
        dragMode = GLMovable::Rotate;
    else if (button == Qt::RightButton)
        dragMode = GLMovable::Dolly;
    else if (button == Qt::MiddleButton)
        dragMode = GLMovable::Pan;
    else
        return;
    // Control turns a drag of the camera into one of the light, with the same three kinds of
    // movement.
    GLMovable* movable = (event->modifiers() & Qt::ControlModifier) || m_mouseMode == Light
                             ? static_cast<GLMovable*>(&m_light)
                             : static_cast<GLMovable*>(&m_camera);
    m_activeMovable = movable;
    if (m_mouseMode == Navigate)
        m_dragButton = event->button();
    movable->setDragMode(dragMode);
    const QPointF f = windowFraction(event->position());
    const float pos[2] = {float(f.x()), float(f.y())};
    movable->startDrag(pos);
}

void GLWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_activeMovable)
        return;
    const QPointF f = windowFraction(event->position());
    const float pos[2] = {float(f.x()), float(f.y())};
    m_activeMovable->drag(pos);
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // In navigation the drag ends with the button that started it; in the
    // other modes a left release (any release while the light moves) ends
    // it, so a drag started with another button lasts until the left one.
    if (!m_activeMovable)
        return;
    const Qt::MouseButton released = event->button();
    // A left release ends the drag in navigation too, even if another button started it.
    if (!((m_mouseMode == Navigate && released == m_dragButton) || released == Qt::LeftButton
          || m_mouseMode == Light))
        return;
    m_activeMovable = nullptr;
    m_dragButton = Qt::NoButton;
    update();
}

QVector3D GLWidget::pickRay(const QPointF& pos, double nearPoint[3], double farPoint[3]) const
{
    const QRect view = viewport();
    // A fresh camera takes over the pose only, not a tile or off-screen setting, so the ray fits
    // the picture in the window.
    GLCamera camera;
    camera.setImageSize(view.width(), view.height());
    camera.setOrientation(m_camera.getOrientation());
    camera.setTranslation(m_camera.getTranslation());
    camera.setLocalRotation(m_camera.getLocalRotation());
    const QMatrix4x4 m = camera.projectionMatrix() * camera.modelViewMatrix(0, 0.0, 0.0) * fitMatrix();
    double forward[16], inverse[16];
    for (int i = 0; i < 16; ++i)
        forward[i] = m.constData()[i];
    // A matrix without an inverse gives two equal points and thus a zero direction, which walkRay
    // refuses.
    if (!invertMatrix4(forward, inverse)) {
        for (int k = 0; k < 3; ++k)
            nearPoint[k] = farPoint[k] = 0.0;
        return {};
    }
    // Maps the pixel to -1..1 with y upwards: in a view of 800 x 600 the point (200, 150) gives x
    // = -0.5 and y = 2 * 450 / 600 - 1 = 0.5.
    const double x = 2.0 * pos.x() / view.width() - 1.0;
    const double y = 2.0 * (view.height() - pos.y()) / view.height() - 1.0;
    const auto unproject = [&](double z, double out[3]) {
        double p[4];
        // Column-major product of the inverse with (x, y, z, 1); the division below by the fourth
        // component undoes the perspective.
        for (int r = 0; r < 4; ++r)
            p[r] = inverse[r] * x + inverse[4 + r] * y + inverse[8 + r] * z + inverse[12 + r];
        for (int k = 0; k < 3; ++k)
            out[k] = p[k] / p[3];
    };
    // In OpenGL's normalised coordinates -1 is the near plane and 1 the far one, so the ray spans
    // the whole visible depth.
    unproject(-1.0, nearPoint);
    unproject(1.0, farPoint);
    return QVector3D(float(farPoint[0] - nearPoint[0]), float(farPoint[1] - nearPoint[1]),
                     float(farPoint[2] - nearPoint[2]));
}

// Calls visit for the voxels along the ray, nearest first, until it returns true. Steps are half a
// voxel, so the same voxel may come up more than once and visit has to cope with that.
template <typename Visit>
void GLWidget::walkRay(const QPointF& pos, Visit visit) const
{
    const VG* vg = TS::instance().getVG();
    if (!vg || vg->size() == 0)
        return;
    double nearPoint[3], farPoint[3];
    pickRay(pos, nearPoint, farPoint);
    double dir[3] = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]};
    int dominant = 0;
    for (int k = 1; k < 3; ++k)
        if (std::abs(dir[k]) > std::abs(dir[dominant]))
            dominant = k;
    const double largest = std::abs(dir[dominant]);
    // Zero, NaN and infinity are all turned away here; with any of them the loop below could not
    // advance properly.
    if (!(largest > 0.0) || !std::isfinite(largest))
        return;
    // Half a voxel along the dominant axis.
    for (double& d : dir)
        d /= largest * 2.0;
    // A direction (3, -6, 2) has been divided by 12 and is now (0.25, -0.5, 0.17): half a voxel
    // along y and less along the others.
    logDebug("%s: <%f, %f, %f>\n", "dir", dir[0], dir[1], dir[2]);
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    double p[3] = {nearPoint[0], nearPoint[1], nearPoint[2]};
    // The end test has to follow the sign of the step, or a ray running towards smaller
    // coordinates would stop before its first voxel.
    const bool increasing = dir[dominant] > 0.0;
    while (increasing ? p[dominant] <= farPoint[dominant] : p[dominant] >= farPoint[dominant]) {
        // Tested before the conversion to int, which cuts towards zero: -0.3 would otherwise count
        // as voxel 0.
        if (p[0] >= 0.0 && p[1] >= 0.0 && p[2] >= 0.0 && p[0] < n[0] && p[1] < n[1] && p[2] < n[2]) {
            const int i = int(p[0]), j = int(p[1]), k = int(p[2]);
            if (visit(*vg, i, j, k))
                return;
        }
        for (int a = 0; a < 3; ++a)
            p[a] += dir[a];
    }
}

void GLWidget::pickVoxel(QMouseEvent* event)
{
    pickVoxelAt(event->position(), event->modifiers());
}

void GLWidget::pickObject(QMouseEvent* event)
{
    pickObjectAt(event->position(), event->modifiers());
}

void GLWidget::pickVoxelAt(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    walkRay(pos, [&](const VG& vg, int i, int j, int k) {
        // Voxels of a hidden material are passed through, so the pick lands on the first one that
        // can be seen.
        if (!visibility.isVisible(vg.get(i, j, k)))
            return false;
        TS& core = TS::instance();
        std::vector<std::array<std::int32_t, 3>>& selected = core.selectedVoxels;
        const std::array<std::int32_t, 3> voxel{i, j, k};
        // Drops other flags, such as the keypad's, which would make the comparisons below fail.
        const Qt::KeyboardModifiers keys = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                        | Qt::MetaModifier);
        // A plain click replaces the selection, and a click on a selected voxel empties it: from
        // {A, B}, clicking C leaves {C}, clicking A leaves nothing.
        if (keys == Qt::NoModifier) {
            const bool wasSelected = std::find(selected.begin(), selected.end(), voxel) != selected.end();
            selected.clear();
            if (!wasSelected)
                selected.push_back(voxel);
        } else if (keys == Qt::ShiftModifier) {
            // Does not look for an earlier entry, so a voxel can be listed twice; the Control
            // branch removes all its copies at once.
            selected.push_back(voxel);
        } else if (keys == Qt::ControlModifier) {
            selected.erase(std::remove(selected.begin(), selected.end(), voxel), selected.end());
        } else {
            // Alt, Meta and combinations of keys end the walk without a change, and so without a
            // signal.
            return true;
        }
        emit core.VoxSelectionChanged();
        return true;
    });
}

void GLWidget::pickObjectAt(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    TS& core = TS::instance();
    if (core.getTADState() != 0 || !core.getDomain())
        return;
    const double h = core.getVoxelLength();
    const Vec3<double> origin = core.getDomain()->origin;
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    walkRay(pos, [&](const VG& vg, int i, int j, int k) {
        // Here the value 0 is what the ray passes through, whatever the visibility settings say.
        if (vg.get(i, j, k) == 0)
            return false;
        // The objects are placed in lengths, not voxels: with h = 2e-6 and origin 0, voxel 3 has
        // its middle at 3.5 * 2e-6 = 7e-6.
        const Vec3<double> centre((i + 0.5) * h + origin.x, (j + 0.5) * h + origin.y, (k + 0.5) * h + origin.z);
        const std::vector<BaseTAD*> objects = core.getTADObjects();
        // The loop does not stop at the first hit, so with Shift or Control an overlap adds or
        // removes all objects at that point.
        for (std::size_t n = 0; n < objects.size(); ++n) {
            if (!objects[n]->contains(centre))
                continue;
            std::set<std::uint64_t>& selected = core.selectedTadObjects;
            if (keys == Qt::NoModifier) {
                const bool wasSelected = selected.count(n) > 0;
                selected.clear();
                if (!wasSelected)
                    selected.insert(n);
            } else if (keys == Qt::ShiftModifier) {
                selected.insert(n);
            } else if (keys == Qt::ControlModifier) {
                selected.erase(n);
            } else {
                continue;
            }
            emit core.TADSelectionChanged();
        }
        // The first voxel that is not 0 ends the walk even when no object contains its middle, so
        // nothing behind it is picked.
        return true;
    });
    updateSelectionMeshes();
}

void GLWidget::updateSelectionMeshes()
{
    TS& core = TS::instance();
    if (core.selectedTadObjects.empty())
        return;
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    for (const std::uint64_t index : core.selectedTadObjects) {
        // The selection may hold an index that the present object list no longer has.
        if (index >= objects.size())
            continue;
        // An empty entry counts as missing, so an object that gave no polygons is tried again at
        // the next call. Meshes of objects no longer selected stay in the cache until
        // removeSelection.
        const auto it = m_selectionMeshes.find(int(index));
        if (it == m_selectionMeshes.end() || it->second.empty())
            buildSelectionMesh(int(index), objects[index]);
    }
}

void GLWidget::buildSelectionMesh(int index, BaseTAD* object)
{
    // Clearing is kept apart from appending because the members of a union add to the same entry
    // one after another.
    m_selectionMeshes[index].clear();
    appendSelectionMesh(index, object);
}

void GLWidget::appendSelectionMesh(int index, const BaseTAD* object)
{
    if (!object)
        return;
    TS& core = TS::instance();
    const Domain* domain = core.getDomain();
    // Corners are stored relative to the domain's origin, still as lengths; drawSelection turns
    // them into voxels.
    const Vec3<double> origin = domain ? domain->origin : Vec3<double>();
    const auto addShifted = [&](const BaseTAD& source) {
        PolygonList polygons;
        source.triangulate(polygons, 8);
        PolygonList& entry = m_selectionMeshes[index];
        for (Polygon& polygon : polygons) {
            for (Vec3<double>& corner : polygon.corners)
                corner = Vec3<double>(corner.x - origin.x, corner.y - origin.y, corner.z - origin.z);
            entry.push_back(std::move(polygon));
        }
    };
    // All members of a union show together.
    if (object->typeName().startsWith(QLatin1String("Combi"))) {
        // A combined object that is not a union is treated below like a single object, since its
        // members alone would not show its shape.
        if (const auto* combined = dynamic_cast<const CombinedObjectTAD*>(object); combined && combined->isUnion()) {
            for (BaseTAD* member : combined->getObjects())
                appendSelectionMesh(index, member);
            return;
        }
    }
    QString reason;
    if (object->canTriangulate(reason)) {
        addShifted(*object);
        return;
    }
    // Other objects that cannot be triangulated end here and get no highlight.
    if (!dynamic_cast<const InfiniteFiberTAD*>(object) || !domain)
        return;
    // An endless fibre is shown as its pieces inside a box a little larger
    // than the structure, each cut into segments of about two radii.
    const double r = object->radius();
    const Vec3<double> lengths = domain->lengths();
    Domain box;
    // Two radii are added on each side: with origin 0, length 100 and radius 5 the box runs from
    // -10 to 110, which puts the cut ends outside the structure.
    box.setByLength(Vec3<double>(origin.x - 2 * r, origin.y - 2 * r, origin.z - 2 * r),
                    Vec3<double>(lengths.x + 4 * r, lengths.y + 4 * r, lengths.z + 4 * r), core.getVoxelLength(), {false, false, false});
    const std::vector<const BaseTAD*> fibre{object};
    TadGeometry geometry(box, std::vector<int>{0}, fibre);
    // Cutting comes first, because the segmentation works on finite fibres and the endless one
    // becomes finite only by the cut.
    geometry.cutFibersToDomain();
    geometry.segmentFiniteFibers();
    // geometry owns the pieces and they go with it at the end; the mesh keeps just their polygons.
    for (const std::unique_ptr<BaseTAD>& piece : geometry.getObjects())
        if (piece->canTriangulate(reason))
            addShifted(*piece);
}

void GLWidget::drawSelection()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    TS& core = TS::instance();
    // Both highlights are flat: the objects' one is drawn unlit too, also
    // when no voxel is selected.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_LIGHTING);
    if (!core.selectedVoxels.empty()) {
        // Saves culling, blending, polygon mode and colour, so the later drawing does not inherit
        // them.
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl->glDisable(GL_CULL_FACE);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl->glColor4fv(selectionColor);
        gl->glBegin(GL_QUADS);
        for (const std::array<std::int32_t, 3>& v : core.selectedVoxels) {
            // The frame stands 0.2 voxels off on each side: voxel 3 is drawn from 2.8 to 4.2, so
            // its lines do not coincide with the voxel's own faces.
            const float a[3] = {v[0] - 0.2f, v[1] - 0.2f, v[2] - 0.2f};
            const float b[3] = {v[0] + 1.2f, v[1] + 1.2f, v[2] + 1.2f};
            const float faces[6][4][3] = {
                {{a[0], a[1], a[2]}, {a[0], b[1], a[2]}, {b[0], b[1], a[2]}, {b[0], a[1], a[2]}},
                {{a[0], a[1], b[2]}, {b[0], a[1], b[2]}, {b[0], b[1], b[2]}, {a[0], b[1], b[2]}},
                {{a[0], a[1], a[2]}, {b[0], a[1], a[2]}, {b[0], a[1], b[2]}, {a[0], a[1], b[2]}},
                {{a[0], b[1], a[2]}, {a[0], b[1], b[2]}, {b[0], b[1], b[2]}, {b[0], b[1], a[2]}},
                {{a[0], a[1], a[2]}, {a[0], a[1], b[2]}, {a[0], b[1], b[2]}, {a[0], b[1], a[2]}},
                {{b[0], a[1], a[2]}, {b[0], b[1], a[2]}, {b[0], b[1], b[2]}, {b[0], a[1], b[2]}},
            };
            for (const auto& face : faces)
                for (const auto& corner : face)
                    gl->glVertex3fv(corner);
        }
        gl->glEnd();
        gl->glPopAttrib();
    }
    if (!core.selectedTadObjects.empty()) {
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl->glPushMatrix();
        gl->glDisable(GL_DEPTH_TEST);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The scene counts in voxels and the meshes in lengths, hence the factor 1 / h: with h =
        // 2e-6 a corner at 7e-6 lands at 3.5.
        const double h = core.getVoxelLength();
        if (h > 0.0)
            gl->glScaled(1.0 / h, 1.0 / h, 1.0 / h);
        gl->glColor4fv(selectionColor);
        // Two passes over the same triangles: the half-transparent faces first, then their edges
        // on top.
        for (const GLenum mode : {GLenum(GL_FILL), GLenum(GL_LINE)}) {
            gl->glPolygonMode(GL_FRONT_AND_BACK, mode);
            gl->glBegin(GL_TRIANGLES);
            for (const std::uint64_t index : core.selectedTadObjects) {
                const auto it = m_selectionMeshes.find(int(index));
                // Looked up without creating an entry; a selected index without a mesh is just not
                // drawn.
                if (it == m_selectionMeshes.end())
                    continue;
                for (const Polygon& polygon : it->second) {
                    // Three corners are read below, so a shorter polygon would be read past its
                    // end.
                    if (polygon.corners.size() < 3)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        gl->glVertex3d(polygon.corners[c].x, polygon.corners[c].y, polygon.corners[c].z);
                }
            }
            gl->glEnd();
        }
        gl->glPopMatrix();
        gl->glPopAttrib();
    }
    // Lighting and depth test were switched off before the attributes were pushed, so the pops do
    // not bring them back and it is done by hand.
    gl->glEnable(GL_LIGHTING);
    gl->glEnable(GL_DEPTH_TEST);
}

}  // namespace tessaro
