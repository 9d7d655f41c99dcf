/*
 * Averages a vector field over blocks of visible voxels and draws each mean as an arrow made of
 * plain lines. A change of the state only sets m_pending; the next draw() of a shown state then
 * compiles, while build() compiles at once if the view has a valid context. Compiling turns the
 * current structure into segments and records them in the display list m_list, which draw()
 * replays until the next change. Creating, deleting and calling the list all need the view's
 * OpenGL context to be current.
 */
#include "view/overlays/drawables/ArrowRenderer.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "view/gl/GLFunctions.h"
#include "view/view3d/GLWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

// Mutes the progress signals for one scope. The earlier value is put back instead of false, so a
// scope nested in a muted one does not unmute it.
struct ProgressSilence
{
    ProgressSilence() : m_was(ProgressData::signalsSuppressed()) { ProgressData::setSignalsSuppressed(true); }
    ~ProgressSilence() { ProgressData::setSignalsSuppressed(m_was); }
    bool m_was;
};

// Divisor that scales field values to 0..1. A constant field gives 1, so its values scale to 0
// instead of causing a division by zero.
double rangeWidth(const VolumeField& f)
{
    const double w = static_cast<double>(f.max) - static_cast<double>(f.min);
    return w == 0.0 ? 1.0 : w;
}

}  // namespace

ArrowRenderer::ArrowRenderer(ArrowRendererState& state)
    : m_state(state)
{
    connect(&m_state, qOverload<>(&VarBase::changed), this, &ArrowRenderer::clear);
    connect(&m_state, &ArrowRendererState::signalBuild, this, &ArrowRenderer::build);
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(m_state.isShown());
}

ArrowRenderer::~ArrowRenderer()
{
    if (m_list == 0)
        return;
    if (GLWidget* view = GLWidget::existingInstance(); view && view->context() && view->context()->isValid()) {
        view->makeCurrent();
        if (QOpenGLFunctions_2_1* gl = glFunctions())
            gl->glDeleteLists(m_list, 1);
    }
}

void ArrowRenderer::clear()
{
    // The list itself goes at the next compile, where a context is current.
    m_pending = true;
}

// m_pending is set first, so without a usable view the work is left to a later draw(). The signal
// goes out in either case, also after a failed compile.
void ArrowRenderer::build()
{
    m_pending = true;
    if (GLWidget* view = GLWidget::existingInstance(); view && view->context() && view->context()->isValid()) {
        view->makeCurrent();
        compile();
        view->slotUpdate();
    }
    emit signalArrowRendererChanged();
}

bool ArrowRenderer::buildSegments(ArrowRendererState& state, const VG& vg, std::vector<ArrowSegment>& segments)
{
    segments.clear();
    // The references in the state are refreshed before the component pointers are taken, since
    // those pointers are used until the return.
    state.direction.refresh();
    state.colorField.refresh();
    state.lengthField.refresh();
    if (vg.size() == 0 || !state.direction.isValid())
        return false;
    const VolumeField* dir[3] = {componentAlong(state.direction, 0), componentAlong(state.direction, 1),
                                 componentAlong(state.direction, 2)};
    if (!dir[0] || !dir[1] || !dir[2])
        return false;
    // Colour and length each need a valid field with exactly one component; otherwise the pointer
    // is null and the fixed colour or the maximum length is used.
    const VolumeField* colour =
        state.colorField.componentCount() == 1 && state.colorField.isValid() ? state.colorField.components()[0] : nullptr;
    const VolumeField* length = state.lengthField.componentCount() == 1 && state.lengthField.isValid()
                                    ? state.lengthField.components()[0]
                                    : nullptr;

    std::unique_ptr<NewDistanceMap<unsigned char>> distances;
    if (state.useDistance.value()) {
        ProgressSilence silence;
        distances = std::make_unique<NewDistanceMap<unsigned char>>(getNumberOfThreads());
        distances->compute(&vg, {false, false, false}, NonZero<unsigned char>());
    }
    // The map's values are compared with squared limits: distances 2 and 5 let values from 4 to 25
    // pass.
    const double minSq = static_cast<double>(state.minDist.value()) * state.minDist.value();
    const double maxSq = static_cast<double>(state.maxDist.value()) * state.maxDist.value();

    // Indexed by the low four bits of a voxel, hence 16 entries; an ID outside 0..15 would write
    // past the array.
    std::array<bool, 16> visible{};
    for (int id : state.materialIDs.value())
        if (id >= 0 && id < 16)
            visible[static_cast<std::size_t>(id)] = true;

    const int n[3] = {vg.nx(), vg.ny(), vg.nz()};
    const int s[3] = {arrowSpacing(state, 0), arrowSpacing(state, 1), arrowSpacing(state, 2)};
    const double maxLength = state.maxLength.value();
    const std::vector<int>& fixed = state.color.value();
    const auto channel = [&](std::size_t i) {
        return i < fixed.size() ? static_cast<float>(fixed[i]) / 255.0f : 0.0f;
    };

    // Integer division leaves out an incomplete block at the upper end: 10 voxels with spacing 4
    // give blocks 0..3 and 4..7, and voxels 8 and 9 get no arrow. The spacing must be at least 1.
    for (int gz = 0; gz < n[2] / s[2]; ++gz)
        for (int gy = 0; gy < n[1] / s[1]; ++gy)
            for (int gx = 0; gx < n[0] / s[0]; ++gx) {
                const int g[3] = {gx, gy, gz};
                // The value at the block's lowest corner voxel decides for the whole block, before
                // any averaging.
                if (distances) {
                    const double d = distances->get(gx * s[0], gy * s[1], gz * s[2]);
                    if (d < minSq || d > maxSq)
                        continue;
                }
                double sum[3] = {0.0, 0.0, 0.0};
                double sumColour = 0.0, sumLength = 0.0;
                int count = 0;
                for (int k = gz * s[2]; k < (gz + 1) * s[2]; ++k)
                    for (int j = gy * s[1]; j < (gy + 1) * s[1]; ++j)
                        for (int i = gx * s[0]; i < (gx + 1) * s[0]; ++i) {
                            if (!visible[vg.get(i, j, k) & 15u])
                                continue;
                            const std::array<float, 3> p = {i + 0.5f, j + 0.5f, k + 0.5f};
                            for (int a = 0; a < 3; ++a)
                                sum[a] += sampleComponent(*dir[a], p);
                            sumColour += colour ? fieldValueAt(*colour, i, j, k) : 0.0;
                            sumLength += length ? fieldValueAt(*length, i, j, k) : maxLength;
                            ++count;
                        }
                if (count == 0)
                    continue;
                const double d[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
                const double m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // Opposite directions can cancel out to a zero mean. Written as a negation, the
                // test also skips NaN, which "m < 1e-8" would let through.
                if (!(m >= 1e-8))
                    continue;
                std::array<float, 3> rgb;
                if (colour) {
                    // High values are red, low ones green: in a range of 10 to 30 a mean of 15
                    // gives t = 0.25, so red 0.25 and green 0.75.
                    const double t = (sumColour / count - colour->min) / rangeWidth(*colour);
                    rgb = {static_cast<float>(t), static_cast<float>(1.0 - t), 0.0f};
                } else {
                    rgb = {channel(0), channel(1), channel(2)};
                }
                const double arrowLength =
                    length ? (sumLength / count - length->min) / rangeWidth(*length) * maxLength : maxLength;

                // h is half the arrow and c the block's centre: spacing 4 and block 2 give 4 * 2 +
                // 2 = 10.
                double h[3], c[3];
                bool clipped = false;
                for (int a = 0; a < 3; ++a) {
                    h[a] = d[a] / m * arrowLength * 0.5;
                    c[a] = s[a] * g[a] + s[a] * 0.5;
                    if (state.lower(a) > c[a] + h[a] || c[a] > state.upper(a))
                        clipped = true;
                }
                if (clipped)
                    continue;
                // Head direction: z x h, in the plane normal to z.
                double nh[3] = {-h[1], h[0], 0.0};
                // An arrow parallel to z leaves nh at zero, and both head strokes then lie on the
                // shaft.
                const double nl = std::hypot(nh[0], nh[1]);
                for (double& e : nh)
                    e = nl > 0.0 ? e / nl : 0.0;
                // Goes fh half-lengths along the arrow and fn voxels sideways, then clamps to the
                // limits, which must satisfy lower <= upper. With c[0] = 10 and h = (4, 0, 0) the
                // tip is at x = 14 and the head strokes end at x = 12, half a voxel to either side
                // in y.
                const auto point = [&](double fh, double fn) {
                    std::array<float, 3> out;
                    for (int a = 0; a < 3; ++a)
                        out[static_cast<std::size_t>(a)] = static_cast<float>(
                            std::clamp(c[a] + fh * h[a] + fn * nh[a], static_cast<double>(state.lower(a)),
                                       static_cast<double>(state.upper(a))));
                    return out;
                };
                const std::array<float, 3> tip = point(1.0, 0.0);
                segments.push_back({point(-1.0, 0.0), tip, rgb});
                segments.push_back({tip, point(0.5, 0.5), rgb});
                segments.push_back({tip, point(0.5, -0.5), rgb});
            }
    return true;
}

// Needs a current context. Once the old list is deleted, each early return leaves m_list at 0 and
// the rebuild pending, so draw() calls nothing and tries again next time. No segments at all still
// counts as success and gives an empty list.
bool ArrowRenderer::compile()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return false;
    m_pending = true;
    if (m_list != 0) {
        gl->glDeleteLists(m_list, 1);
        m_list = 0;
    }
    const VG* vg = TS::instance().getVG();
    std::vector<ArrowSegment> segments;
    if (!vg || !buildSegments(m_state, *vg, segments))
        return false;
    m_list = gl->glGenLists(1);
    if (m_list == 0)
        return false;
    gl->glNewList(m_list, GL_COMPILE);
    gl->glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    gl->glBegin(GL_LINES);
    for (const ArrowSegment& segment : segments) {
        gl->glColor3f(segment.colour[0], segment.colour[1], segment.colour[2]);
        gl->glVertex3f(segment.from[0], segment.from[1], segment.from[2]);
        gl->glVertex3f(segment.to[0], segment.to[1], segment.to[2]);
    }
    gl->glEnd();
    gl->glEndList();
    m_pending = false;
    return true;
}

void ArrowRenderer::draw()
{
    if (!m_state.isShown())
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glDisable(GL_LIGHTING);
    if (m_pending)
        compile();
    if (!m_pending && m_list != 0)
        gl->glCallList(m_list);
    gl->glEnable(GL_LIGHTING);
}

}  // namespace tessaro
