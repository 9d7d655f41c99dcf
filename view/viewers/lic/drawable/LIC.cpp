#include "view/viewers/lic/drawable/LIC.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/vars/TVFColorSettings.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

LICVelocity velocityOf(const VarField& field)
{
    LICVelocity v;
    const std::vector<VolumeField*>& c = field.components();
    for (std::size_t i = 0; i < 3 && i < c.size(); ++i)
        v.components[i] = c[i];
    return v;
}

}  // namespace

LIC::LIC(TVFColorSettings* colorSettings)
    : m_ownState(std::make_unique<LICState>(colorSettings ? colorSettings : &rcInterfaceVars().colorSettings())),
      state(*m_ownState)
{
    connectState();
}

LIC::LIC(LICState& viewState)
    : state(viewState)
{
    connectState();
    // The state may have been read before the drawable was made.
    if (state.isShown())
        initData();
}

void LIC::connectState()
{
    connect(&state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    connect(&state.shown(), qOverload<bool>(&VarBase::changed), this, &LIC::initData);
    TS& ts = TS::instance();
    connect(&ts, &TS::GeometryChanged, this, &LIC::initData);
    connect(&ts, qOverload<>(&TS::VolumeFieldChanged), this, &LIC::initData);
    connect(&state.velocity, qOverload<>(&VarBase::changed), this, &LIC::initData);
    connect(&state.direction, qOverload<>(&VarBase::changed), this, &LIC::initNoise);
    connect(&state.resolution, qOverload<>(&VarBase::changed), this, &LIC::initNoise);
    for (VarBase* v : std::initializer_list<VarBase*>{&state.position, &state.length, &state.normalize})
        connect(v, qOverload<>(&VarBase::changed), this, &LIC::initLIC);
    connect(&state.type, qOverload<>(&VarBase::changed), this, &LIC::initFilter);
    connect(&state.colorize, qOverload<>(&VarBase::changed), this, &LIC::initColor);
    connect(&state.clipping[0], qOverload<>(&VarBase::changed), this, &LIC::initColor);
    if (TVFColorSettings* colors = state.colorSettings()) {
        connect(colors, &TVFColorSettings::vfColorsChanged, this, &LIC::initColor);
        connect(colors, &TVFColorSettings::vfClipChanged, this, &LIC::initColor);
    }
    setVisible(state.isShown());
}

LIC::~LIC()
{
    releaseTexture();
}

bool LIC::ready()
{
    // The loaded fields may have changed since the names were chosen.
    state.colorField.refresh();
    state.velocity.refresh();
    return state.isShown() && TS::instance().getVG() && state.colorField.isValid() && state.velocity.isValid();
}

void LIC::notReady()
{
    m_extents = {};
    m_sorted = {};
}

void LIC::initData()
{
    guarded([this] { initDataStep(); });
}

void LIC::initDataStep()
{
    if (!ready()) {
        notReady();
        initColor();
        return;
    }
    const VG* vg = TS::instance().getVG();
    m_extents = {vg->nx(), vg->ny(), vg->nz()};
    m_sorted = m_extents;
    std::sort(m_sorted.begin(), m_sorted.end());
    m_maxSpeed = velocityOf(state.velocity).maxSpeed(m_extents);
    initNoise();
}

void LIC::initNoise()
{
    guarded([this] { initNoiseStep(); });
}

void LIC::initNoiseStep()
{
    if (!ready())
        return;
    m_noise = licNoise(state.position.value(), licNoiseSize(m_extents, state.resolution.value()));
    initLIC();
}

void LIC::initLIC()
{
    guarded([this] { initLICStep(); });
}

void LIC::initLICStep()
{
    if (!ready()) {
        notReady();
        initColor();
        return;
    }
    m_slice = licSlice(m_extents, state.direction.value(), state.position.value(), state.resolution.value());
    // The noise keeps its seed until the direction, the resolution or the
    // fields change; a new position only moves the slice.
    if (m_noise.size() < licNoiseSize(m_extents, state.resolution.value()))
        m_noise = licNoise(state.position.value(), licNoiseSize(m_extents, state.resolution.value()));
    {
        ProgressScope progress(QStringLiteral("Calculating LIC"), m_slice.width);
        m_image = licConvolve(m_slice, velocityOf(state.velocity), m_noise, state.length.value(),
                              state.normalize.value(), m_maxSpeed, state.type.value(), getNumberOfThreads(),
                              [](std::int64_t done) { ProgressData::instance().setValue(done); });
    }
    initFilter();
}

void LIC::initFilter()
{
    guarded([this] { initFilterStep(); });
}

void LIC::initFilterStep()
{
    if (!ready() || m_image.empty()) {
        notReady();
        initColor();
        return;
    }
    m_filtered = licFilter(m_image, m_slice.texelWidth(), m_slice.texelHeight(), state.type.value());
    initColor();
}

void LIC::initColor()
{
    guarded([this] { initColorStep(); });
}

void LIC::initColorStep()
{
    if (!ready() || m_extents[0] == 0 || m_filtered.empty()) {
        notReady();
        m_color.clear();
        return;
    }
    std::function<std::array<float, 4>(float)> colour;
    TVFColorSettings* colors = state.colorSettings();
    if (state.colorize.value() && colors) {
        const std::vector<QRgb> table = colors->rgbTable();
        const std::vector<float>& alphas = colors->alphas();
        colour = [colors, table, alphas](float speed) -> std::array<float, 4> {
            // NaN has no place in the map: the first entry.
            const int i = std::isnan(speed) ? 0 : colors->indexAt(speed);
            const QRgb c = table.empty() ? qRgb(255, 255, 255) : table[std::size_t(i)];
            const float a = std::size_t(i) < alphas.size() ? alphas[std::size_t(i)] : 1.0f;
            return {qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f, a};
        };
    }
    m_color = licColor(m_slice, velocityOf(state.velocity), m_filtered, colour, getNumberOfThreads());
    m_upload = true;
    emit state.changed();
}

void LIC::guarded(const std::function<void()>& step)
{
    // A slot is the boundary: a failed step (an image too large for memory)
    // leaves nothing drawn instead of leaving the event loop.
    try {
        step();
    } catch (const std::exception& error) {
        logMessage("LIC: %s\n", error.what());
        failed();
    } catch (...) {
        logMessage("LIC: unknown failure\n");
        failed();
    }
}

void LIC::failed()
{
    notReady();
    m_image.clear();
    m_filtered.clear();
    m_color.clear();
}

void LIC::releaseTexture()
{
    if (m_texture == 0)
        return;
    if (QOpenGLFunctions_2_1* gl = glFunctions()) {
        const GLuint name = m_texture;
        gl->glDeleteTextures(1, &name);
    }
    m_texture = 0;
}

void LIC::draw()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (m_color.empty() || !gl)
        return;
    const int tw = m_slice.texelWidth();
    const int th = m_slice.texelHeight();
    if (m_texture == 0) {
        GLuint name = 0;
        gl->glGenTextures(1, &name);
        m_texture = name;
        m_upload = true;
    }
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_texture);
    if (m_upload) {
        {
            const GLPixelAlignment tight(gl, GL_UNPACK_ALIGNMENT, 1);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_color.data());
        }
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_upload = false;
    }
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glEnable(GL_ALPHA_TEST);
    gl->glAlphaFunc(GL_GREATER, 0.1f);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_CULL_FACE);
    for (int axis = 0; axis < 3; ++axis) {
        GLdouble lowerPlane[4] = {0, 0, 0, -(state.lower(axis) + 0.001)};
        GLdouble upperPlane[4] = {0, 0, 0, state.upper(axis) + 0.001};
        lowerPlane[axis] = 1.0;
        upperPlane[axis] = -1.0;
        gl->glClipPlane(GLenum(GL_CLIP_PLANE0 + axis), lowerPlane);
        gl->glClipPlane(GLenum(GL_CLIP_PLANE0 + 3 + axis), upperPlane);
        gl->glEnable(GLenum(GL_CLIP_PLANE0 + axis));
        gl->glEnable(GLenum(GL_CLIP_PLANE0 + 3 + axis));
    }
    const float normal = float(m_slice.position) + 0.5f;
    const float W = float(m_slice.width);
    const float H = float(m_slice.height);
    const auto vertex = [&](float s, float t, float a, float b) {
        float p[3];
        p[m_slice.direction] = normal;
        p[m_slice.first] = a;
        p[m_slice.second] = b;
        gl->glTexCoord2f(s, t);
        gl->glVertex3f(p[0], p[1], p[2]);
    };
    gl->glBegin(GL_QUADS);
    vertex(0, 0, 0, 0);
    vertex(1, 0, W, 0);
    vertex(1, 1, W, H);
    vertex(0, 1, 0, H);
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glPopAttrib();
}

}  // namespace tessaro
