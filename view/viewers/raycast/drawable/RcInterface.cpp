#include "view/viewers/raycast/drawable/RcInterface.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshFactory.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/raycaster/SRMath.h"
#include "view/viewers/raycast/drawable/RcEffects.h"
#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/raycaster/SRRenderer.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/RcVGKernel.h"
#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions_2_1>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessaro {

namespace {

RcInterface* g_instance = nullptr;

}  // namespace

RcInterface* RcInterface::instance()
{
    if (!g_instance) {
        g_instance = new RcInterface;
        // The view draws it after its list, never from it.
        GLWidget* view = GLWidget::instance();
        view->removeDrawable(g_instance);
        view->setVolumeDrawable(g_instance);
        connect(g_instance, &RcInterface::signalRaycasterChanged, view, &GLWidget::slotUpdate);
    }
    return g_instance;
}

RcInterface::RcInterface()
    : vgKernel(Renderer3D::instance().raycast),
      smoothKernel(Renderer3D::instance().smooth),
      scalarKernel(static_cast<RcScalarKernel&>(Renderer3D::instance().isosurface())),
      m_renderer(std::make_unique<SRRenderer>())
{
    ColorOptions::instance();
    m_renderer->setPackets(true);
    m_renderer->setAsynchronous(false);
    m_renderer->setUseSceneBuffers(true);
    m_renderer->setDrawKernels(true);
    m_renderer->setShadows(false);
    m_renderer->setThreadCount(getNumberOfThreads());

    for (VarBase* kernel : std::initializer_list<VarBase*>{&vgKernel, &scalarKernel, &smoothKernel})
        connect(kernel, qOverload<>(&VarBase::changed), this, &RcInterface::slotImage);
    for (RcKernel* kernel : std::initializer_list<RcKernel*>{&scalarKernel, &vgKernel, &smoothKernel})
        connect(kernel, &RcKernel::invalid, this, &RcInterface::slotChanged);
    for (VarBase* var : std::initializer_list<VarBase*>{
             &vgKernel.transparencyMethod, &scalarKernel.transparency, &smoothKernel.transparency,
             &smoothKernel.color, &smoothKernel.transparencyColor, &vgKernel.shown(), &scalarKernel.shown(),
             &smoothKernel.shown()})
        connect(var, qOverload<>(&VarBase::changed), this, &RcInterface::slotChanged);
}

RcInterface::~RcInterface()
{
    stopRefineTimer();
    m_renderer->wait();
    m_renderer.reset();
    if (GLWidget* view = GLWidget::existingInstance(); view && view->volumeDrawable() == this)
        view->setVolumeDrawable(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

void RcInterface::setShadows(bool on)
{
    RcInterface* rc = instance();
    rc->shadows = on;
    rc->m_renderer->setShadows(on);
}

void RcInterface::setLodEnabled(bool on)
{
    instance()->lodEnabled = on;
}

void RcInterface::slotChanged()
{
    sceneValid = false;
    emit signalRaycasterChanged();
}

void RcInterface::slotImage()
{
    emit signalRaycasterChanged();
}

void RcInterface::draw()
{
    if (busy)
        return;
    if (scalarKernel.isShown() || vgKernel.isShown() || smoothKernel.isShown())
        renderFrame();
}

void RcInterface::updateVolume()
{
    if (busy)
        return;
    busy = true;
    if (!sceneValid) {
        lightVolume.reset();
        ProgressData& progress = ProgressData::instance();
        progress.push(QStringLiteral("Updating Volume Rendering"), 4);
        // The kernels of the old scene may be gone: the renderer lets go of
        // the list before it reads the bounds of a new overlay.
        m_renderer->setKernels(nullptr, 0);
        m_renderer->setKernel(nullptr);
        std::vector<SRKernel*> list;
        list.reserve(20);
        if (vgKernel.isShown())
            if (SRBitField* field = vgKernel.bitField()) {
                if (vgKernel.transparencyMethod.value() == 0)
                    list.push_back(field);
                else
                    m_renderer->setKernel(field);
            }
        progress.setValue(1);
        if (smoothKernel.isShown()) {
            if (!smoothKernel.isReady())
                smoothKernel.generate();
            for (const auto& [id, grid] : smoothKernel.grids()) {
                const bool overlay = smoothKernel.transparency.value() && id == smoothKernel.color.value();
                grid->setTransparent(overlay);
                if (overlay)
                    m_renderer->setKernel(grid.get());
                else
                    list.push_back(grid.get());
            }
        }
        progress.setValue(2);
        if (scalarKernel.isShown()) {
            if (!scalarKernel.isReady())
                scalarKernel.prepare();
            if (SRRectilinearGrid* grid = scalarKernel.grid()) {
                if (scalarKernel.transparency.value())
                    m_renderer->setKernel(grid);
                else
                    list.push_back(grid);
            }
        }
        progress.setValue(3);
        m_renderer->setKernels(list.empty() ? nullptr : list.data(), unsigned(list.size()));
        sceneValid = true;
        progress.finish();
        progress.pop();
    }
    busy = false;
}

void RcInterface::lodBeforeFrame(bool moved)
{
    if (!lodEnabled)
        lodFactor = 1;
    else if (moved)
        lodFactor = lodStart;
    else if (lodFactor > 1)
        lodFactor /= 2;
}

void RcInterface::lodAfterFrame(int milliseconds)
{
    if (!lodEnabled || lodFactor != lodStart)
        return;
    if (milliseconds < 50)
        lodStart = lodStart < 2 ? 1 : lodStart / 2;
    else if (milliseconds > 200)
        lodStart *= 2;
}

void RcInterface::renderFrame()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view)
        return;
    GLint vp[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, vp);
    const QMatrix4x4 projection = view->getCamera().projectionMatrix();
    float p[16];
    std::memcpy(p, projection.constData(), sizeof p);
    m_renderer->setProjectionMatrix(p);
    float m[16];
    gl->glGetFloatv(GL_MODELVIEW_MATRIX, m);
    m_renderer->setModelViewMatrix(m);
    const bool moved = std::memcmp(p, m_lastProjection, sizeof p) != 0 || std::memcmp(m, m_lastModelView, sizeof m) != 0;
    std::memcpy(m_lastProjection, p, sizeof p);
    std::memcpy(m_lastModelView, m, sizeof m);
    lodBeforeFrame(moved);
    const bool dragging = view->activeMovable() != nullptr;
    const int f = dragging ? lodFactor : 1;
    const int x = vp[0];
    const int y = vp[1];
    const int w = vp[2] / f;
    const int h = vp[3] / f;
    const int frame[4] = {x, y, w, h};
    m_renderer->setViewport(frame);
    updateVolume();
    readColorBuffer(x, y, w, h, f > 1);
    readDepthBuffer(x, y, w, h, f > 1);
    const Quaternion& q = view->getLighting().getOrientation();
    const double lx = 2 * (q.x * q.z + q.w * q.y);
    const double ly = 2 * (q.y * q.z - q.w * q.x);
    const double lz = q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z;
    m_renderer->setLightDistance(float(std::tan(std::min(1.0 - lz, 0.999) * M_PI / 2)));
    m_renderer->setLightOffset(float(lx), float(ly));
    m_renderer->setSpecular(vgKernel.isShown() ? 0.1f : 0.6f);
    m_renderer->setAmbient(0.3f);
    QElapsedTimer clock;
    clock.start();
    m_renderer->render();
    lodAfterFrame(int(clock.elapsed()));
    followRefineTimer(view, moved);
    applyEffects(w, h);
    drawDepthBuffer(x, y, w, h, f);
    drawColorBuffer(x, y, w, h, f);
    if (depthOverlay)
        drawDepthOverlay(w, h, f);
}

void RcInterface::followRefineTimer(GLWidget* view, bool moved)
{
    // A timer left on an earlier view belongs to that view alone; a coarse
    // picture on this view needs one of its own.
    const bool otherView = m_refineTimer && m_refineView != view;
    // While the picture is coarse a repeating timer repaints it, each
    // repaint of the unchanged view halving the factor; a move starts it
    // afresh.
    if (!lodEnabled || lodFactor == 1) {
        stopRefineTimer();
    } else if (moved || otherView) {
        stopRefineTimer();
        m_refineTimer = view->startTimer(100);
        m_refineView = view;
    }
}

void RcInterface::stopRefineTimer()
{
    // A view that is gone took its timers with it.
    if (m_refineTimer && m_refineView)
        m_refineView->killTimer(m_refineTimer);
    m_refineTimer = 0;
    m_refineView = nullptr;
}

void RcInterface::applyEffects(int w, int h)
{
    const VG* vg = TS::instance().getVG();
    unsigned char* color = m_renderer->colorBuffer();
    const float* depth = m_renderer->depthBuffer();
    if (!vg || !color || !depth)
        return;
    const auto on = [this](const VarBool& vgFlag, const VarBool& smoothFlag) {
        return (vgKernel.isShown() && vgFlag.value()) || (smoothKernel.isShown() && smoothFlag.value());
    };
    const int m = std::min({vg->nx(), vg->ny(), vg->nz()});
    const double t = edgeThreshold(lodFactor, m);
    if (on(vgKernel.globalLight, smoothKernel.globalLight)) {
        if (!lightVolume)
            updateLighting();
        applyLighting();
    }
    if (on(vgKernel.drawOutlines, smoothKernel.drawOutlines))
        outlinePasses(color, depth, w, h, t);
    if (on(vgKernel.drawHalo, smoothKernel.drawHalo))
        haloPass(color, depth, w, h, t, m);
    if (on(vgKernel.depthDarkening, smoothKernel.depthDarkening))
        depthDarkeningPass(color, depth, w, h);
}

namespace {

SRMatrix matrixOf(const float* m)
{
    SRMatrix out;
    std::copy_n(m, out.size(), out.begin());
    return out;
}

// The voxel under a plane pixel, clamped into the grid.
bool pixelVoxel(int i, int j, float z, const SRMatrix& modelView, const SRMatrix& projection, const int vp[4],
                const int n[3], int voxel[3])
{
    SRVec3 p;
    if (!unproject(float(vp[0]) + float(i) + 0.5f, float(vp[1]) + float(j) + 0.5f, z, modelView, projection, vp, p))
        return false;
    for (int a = 0; a < 3; ++a)
        voxel[a] = std::clamp(p[a] < 1.0f ? 0 : int(p[a]), 0, n[a] - 1);
    return true;
}

}  // namespace

void RcInterface::updateLighting()
{
    const VG* vg = TS::instance().getVG();
    unsigned char* color = m_renderer->colorBuffer();
    float* depth = m_renderer->depthBuffer();
    if (!vg || !color || !depth)
        return;
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    const int w = m_renderer->width();
    const int h = m_renderer->height();
    const std::int64_t count = std::int64_t(n[0]) * n[1] * n[2];
    lightVolume = std::make_unique<float[]>(std::size_t(count));
    std::fill(lightVolume.get(), lightVolume.get() + count, 0.0f);
    // The frame's planes are traced over from other directions: keep them.
    const std::vector<unsigned char> savedColor(color, color + 4 * std::int64_t(w) * h);
    const std::vector<float> savedDepth(depth, depth + std::int64_t(w) * h);
    // Copies: the loop below overwrites the model-view the getter points at.
    const SRMatrix projection = matrixOf(m_renderer->projectionMatrix());
    const SRMatrix frameModelView = matrixOf(m_renderer->modelViewMatrix());
    const int vp[4] = {m_renderer->viewportX(), m_renderer->viewportY(), w, h};
    auto sphere = createSphereMesh<float>(0.0f, 0.0f, 0.0f, 1.0f, 2);
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Update Lighting"), std::int64_t(sphere->pointCount()));
    const float s = 2.0f / float(std::max({n[0], n[1], n[2]}));
    for (std::size_t v = 0; v < sphere->pointCount(); ++v) {
        progress.setValue(std::int64_t(v));
        const auto& q = sphere->point(v)->pos;
        const SRVec3 p{float(q[0]) + 0.0001f, float(q[1]) + 0.0001f, float(q[2]) + 0.0001f};
        const SRMatrix mv = multiply(multiply(lookAt(p * 8.0f, {0, 0, 0}, {0, 1, 0}), scaling(s, s, s)),
                                     translation(-float(n[0]) / 2, -float(n[1]) / 2, -float(n[2]) / 2));
        m_renderer->setModelViewMatrix(mv.data());
        std::fill(depth, depth + std::int64_t(w) * h, 1.0f);
        std::fill(color, color + 4 * std::int64_t(w) * h, 0);
        m_renderer->render();
        float* light = lightVolume.get();
#pragma omp parallel for schedule(static)
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const float z = depth[std::int64_t(j) * w + i];
                int voxel[3];
                if (z < 0.99995f && pixelVoxel(i, j, z, mv, projection, vp, n, voxel))
                    splatLight(light, n[0], n[1], n[2], voxel[0], voxel[1], voxel[2]);
            }
    }
    m_renderer->setModelViewMatrix(frameModelView.data());
    std::copy(savedColor.begin(), savedColor.end(), color);
    std::copy(savedDepth.begin(), savedDepth.end(), depth);
    finishLightVolume(lightVolume.get(), n[0], n[1], n[2]);
    progress.finish();
    progress.pop();
}

void RcInterface::applyLighting()
{
    const VG* vg = TS::instance().getVG();
    unsigned char* color = m_renderer->colorBuffer();
    const float* depth = m_renderer->depthBuffer();
    if (!vg || !color || !depth || !lightVolume)
        return;
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    const int w = m_renderer->width();
    const int h = m_renderer->height();
    const SRMatrix projection = matrixOf(m_renderer->projectionMatrix());
    const SRMatrix modelView = matrixOf(m_renderer->modelViewMatrix());
    const int vp[4] = {m_renderer->viewportX(), m_renderer->viewportY(), w, h};
    m_renderer->render();
    const float* light = lightVolume.get();
#pragma omp parallel for schedule(static)
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const std::int64_t p = std::int64_t(j) * w + i;
            int voxel[3];
            if (depth[p] >= 0.99995f || !pixelVoxel(i, j, depth[p], modelView, projection, vp, n, voxel))
                continue;
            const float f = lightFactor(light[(std::int64_t(voxel[2]) * n[1] + voxel[1]) * n[0] + voxel[0]]);
            for (int c = 0; c < 3; ++c)
                color[4 * p + c] = static_cast<unsigned char>(float(color[4 * p + c]) * f);
        }
}

namespace {

struct IdentityMatrices
{
    explicit IdentityMatrices(QOpenGLFunctions_2_1* gl) : gl(gl)
    {
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPushMatrix();
        gl->glLoadIdentity();
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPushMatrix();
        gl->glLoadIdentity();
    }
    ~IdentityMatrices()
    {
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPopMatrix();
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPopMatrix();
    }
    QOpenGLFunctions_2_1* gl;
};

// Reads the frame's plane: directly, or every f-th pixel of the whole
// viewport while a coarse frame is traced.
template <typename T>
void readPlane(QOpenGLFunctions_2_1* gl, T* plane, int x, int y, int w, int h, int f, GLenum format, GLenum type,
               int channels)
{
    if (!plane || w <= 0 || h <= 0)
        return;
    const IdentityMatrices identity(gl);
    gl->glDisable(GL_DEPTH_TEST);
    const GLPixelAlignment tight(gl, GL_PACK_ALIGNMENT, 1);
    if (f > 1) {
        GLint vp[4];
        gl->glGetIntegerv(GL_VIEWPORT, vp);
        const int W = vp[2];
        const int H = vp[3];
        std::vector<T> full(std::size_t(W) * std::size_t(H) * std::size_t(channels));
        gl->glReadPixels(0, 0, W, H, format, type, full.data());
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                for (int c = 0; c < channels; ++c)
                    plane[(std::size_t(j) * std::size_t(w) + std::size_t(i)) * std::size_t(channels) +
                          std::size_t(c)] =
                        full[(std::size_t(W) * std::size_t(j * f) + std::size_t(i * f)) * std::size_t(channels) +
                             std::size_t(c)];
    } else {
        gl->glReadPixels(x, y, w, h, format, type, plane);
    }
    gl->glEnable(GL_DEPTH_TEST);
}

}  // namespace

void RcInterface::readColorBuffer(int x, int y, int w, int h, bool zoomed)
{
    if (QOpenGLFunctions_2_1* gl = glFunctions())
        readPlane(gl, m_renderer->colorBuffer(), x, y, w, h, zoomed ? lodFactor : 1, GL_RGBA, GL_UNSIGNED_BYTE, 4);
}

void RcInterface::readDepthBuffer(int x, int y, int w, int h, bool zoomed)
{
    if (QOpenGLFunctions_2_1* gl = glFunctions())
        readPlane(gl, m_renderer->depthBuffer(), x, y, w, h, zoomed ? lodFactor : 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                  1);
}

void RcInterface::drawDepthBuffer(int x, int y, int w, int h, int f)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    float* plane = m_renderer->depthBuffer();
    if (!gl || !plane || w <= 0 || h <= 0)
        return;
    const IdentityMatrices identity(gl);
    gl->glRasterPos2f(2.0f * float(x) / float(w) - 1.0f, 2.0f * float(y) / float(h) - 1.0f);
    gl->glPixelZoom(float(f), float(f));
    // Depth only, tested as the scene left the test; the colour plane is
    // drawn next.
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl->glDrawPixels(w, h, GL_DEPTH_COMPONENT, GL_FLOAT, plane);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glPixelZoom(1.0f, 1.0f);
}

void RcInterface::drawColorBuffer(int x, int y, int w, int h, int f)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    unsigned char* plane = m_renderer->colorBuffer();
    if (!gl || !plane || w <= 0 || h <= 0)
        return;
    const IdentityMatrices identity(gl);
    gl->glRasterPos2f(2.0f * float(x) / float(w) - 1.0f, 2.0f * float(y) / float(h) - 1.0f);
    gl->glPixelZoom(float(f), float(f));
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, plane);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glPixelZoom(1.0f, 1.0f);
}

void RcInterface::drawDepthOverlay(int w, int h, int)
{
    // The depth as a grey picture in the lower left third of the view.
    QOpenGLFunctions_2_1* gl = glFunctions();
    const float* depth = m_renderer->depthBuffer();
    if (!gl || !depth || w <= 0 || h <= 0)
        return;
    const std::vector<unsigned char> image = depthOverlayImage(depth, w, h);
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    {
        const GLPixelAlignment tight(gl, GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    }
    {
        const IdentityMatrices identity(gl);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glEnable(GL_TEXTURE_2D);
        gl->glDisable(GL_DEPTH_TEST);
        const float a = 0.01f;
        const float b = 0.01f + 1.0f / 3.0f;
        gl->glBegin(GL_QUADS);
        gl->glTexCoord2f(0, 0);
        gl->glVertex2f(a, a);
        gl->glTexCoord2f(1, 0);
        gl->glVertex2f(b, a);
        gl->glTexCoord2f(1, 1);
        gl->glVertex2f(b, b);
        gl->glTexCoord2f(0, 1);
        gl->glVertex2f(a, b);
        gl->glEnd();
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDisable(GL_TEXTURE_2D);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDeleteTextures(1, &texture);
}

RcScalarKernel& rcInterfaceVars()
{
    return RcInterface::instance()->scalarKernel;
}

RcVGKernel& rcInterfaceVGVars()
{
    return RcInterface::instance()->vgKernel;
}

RcVGMultiSmoothKernel& rcInterfaceSmoothVars()
{
    return RcInterface::instance()->smoothKernel;
}

}  // namespace tessaro
