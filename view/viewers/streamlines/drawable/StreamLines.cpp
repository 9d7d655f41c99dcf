/*
 * Traces lines through the velocity field from its inflow face and draws them as whole lit lines
 * or as moving dashes. A changed setting only marks the trace as stale; the next draw, with a GL
 * context at hand, traces again and compiles the result into a display list. The list holds a
 * colour and tangent per vertex, plus a time if the shader linked, so it serves both ways of
 * drawing. Frame, dash count, dash length and clip range are read at each draw and need no new
 * trace. Tracing uses the fields unchecked, so isActive must hold first.
 */
#include "view/viewers/streamlines/drawable/StreamLines.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/gl/GLCapabilities.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/gl/Shader.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/streamlines/StreamLinesState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Generic attribute 0 aliases the vertex position, so the time takes 1.
constexpr GLuint kVertTimeIndex = 1;

// The tangent arrives in texture coordinate 0, where drawPolyline puts it; w = 0 keeps the
// translation out of it. gl_ClipVertex must be written for the planes of setClipPlanes to cut in
// eye space. A line square to the view axis gets the full 0.75 of its colour plus a 0.5 highlight.
const char* const kStreamletVertexShader = R"(
attribute float vert_time;
varying float frag_time;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_ClipVertex = gl_ModelViewMatrix * gl_Vertex;
    // Illuminated line in eye space, the light along the view axis.
    vec3 view = normalize(vec3(gl_ModelViewMatrix * gl_Vertex));
    vec3 tangent = normalize(vec3(gl_ModelViewMatrix * vec4(gl_MultiTexCoord0.xyz, 0.0)));
    vec3 light = vec3(0.0, 0.0, 1.0);
    float VdotT = abs(dot(view, tangent));
    float LdotT = abs(dot(light, tangent));
    float LdotN = sqrt(max(0.0, 1.0 - LdotT * LdotT));
    float VdotR = sqrt(max(0.0, 1.0 - VdotT * VdotT)) * sqrt(max(0.0, 1.0 - LdotT * LdotT));
    float ka = 0.5;
    float kd = 0.25;
    float ks = 0.5;
    vec3 colour = (ka + kd * LdotN) * gl_Color.rgb + vec3(ks * pow(VdotR, 80.0));
    gl_FrontColor = vec4(colour, gl_Color.a);
    frag_time = vert_time;
}
)";

const char* const kStreamletFragmentShader = R"(#version 120
uniform float start_time;
uniform float length;
uniform float width;
varying float frag_time;
void main()
{
    if (mod( frag_time - start_time, width ) > length)
        discard;
    gl_FragColor = vec4(gl_Color.rgb, 1.0);
}
)";

// Left squared to spare the root, so limits compared with it are squares too: 0.01 means a tenth
// of a voxel.
double squaredDistance(const StreamLines::Point& p, const StreamLines::Point& q)
{
    const double dx = p[0] - q[0];
    const double dy = p[1] - q[1];
    const double dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

double lengthOf(const StreamLines::Point& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The value of the cell or node the point lies in: each coordinate truncated
// toward zero and clamped into the field's own value grid.
float valueAt(const VolumeField& field, const StreamLines::Point& p)
{
    const double n[3] = {double(field.valueNx()), double(field.valueNy()), double(field.valueNz())};
    std::int64_t i[3];
    // Held within one step of the grid before the conversion, so that a far
    // point cannot overflow it; the field clamps the rest.
    for (int k = 0; k < 3; ++k)
        i[k] = std::int64_t(std::clamp(std::trunc(p[std::size_t(k)]), -1.0, n[k]));
    return field.values[std::size_t(field.clampedIndex(i[0], i[1], i[2]))];
}

}  // namespace

StreamLines::StreamLines(StreamLinesState& state) : m_state(state)
{
    // Set once by hand, because the connection below reports later changes only.
    setVisible(m_state.isShown());
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &StreamLines::setVisible);
    // Frame, dash count and dash length are absent because they reach the shader as uniforms at
    // each draw. The velocity scaling flag is here because it alters the times stored in the list.
    for (VarBase* v : std::initializer_list<VarBase*>{&m_state.spacing, &m_state.periodicity, &m_state.colorField,
                                                       &m_state.velocity, &m_state.color,
                                                       &m_state.streamletScaleToVelocity, &m_state.minimalVelocity})
        connect(v, qOverload<>(&VarBase::changed), this, &StreamLines::slotChanged);
    Renderer3D::instance().setStreamLines(this);
}

StreamLines::~StreamLines()
{
    Renderer3D& renderer = Renderer3D::instance();
    // Another instance may have registered itself since; its entry must stay.
    if (renderer.streamLines() == this)
        renderer.setStreamLines(nullptr);
    try {
        if (m_glMade)
            if (GLWidget* view = GLWidget::existingInstance()) {
                // Deleting GL objects needs their context current, and a destructor can run at a
                // moment when it is not.
                view->makeCurrent();
                releaseGL();
            }
    } catch (...) {
        // No context left at exit: the driver frees the objects with it.
    }
}

// Needs a current context. Names are zeroed after deletion so that a second call does nothing;
// m_glMade is left as it is.
void StreamLines::releaseGL()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (m_displayList && gl->glIsList(m_displayList))
        gl->glDeleteLists(m_displayList, 1);
    m_displayList = 0;
    if (m_lightingTexture)
        gl->glDeleteTextures(1, &m_lightingTexture);
    m_lightingTexture = 0;
    m_streamletShader.reset();
}

// Guards the unchecked accesses of the tracing code: the grid pointer, the single colour component
// and the three velocity components. A new use of these fields must come after this test.
bool StreamLines::isActive() const
{
    return isVisible() && TS::instance().getVG() && m_state.colorField.componentCount() == 1 &&
           m_state.velocity.componentCount() == 3 && m_state.colorField.isValid() && m_state.velocity.isValid();
}

bool StreamLines::hasStreamletProgram() const { return m_streamletShader && m_streamletShader->isLinked(); }

// Makes no GL call itself, as a setting may change while no context is current. The flag is set
// before the signal, so a receiver that draws at once already gets the new lines.
void StreamLines::slotChanged()
{
    m_rebuild = true;
    emit signalStreamLinesChanged();
    if (GLWidget* view = GLWidget::existingInstance())
        view->update();
}

// --- tracing ---

StreamLines::Point StreamLines::velocityAt(const Point& p) const
{
    // Relies on exactly three components, which isActive checks before any trace starts.
    const std::vector<VolumeField*>& c = m_state.velocity.components();
    const float x = float(p[0]);
    const float y = float(p[1]);
    const float z = float(p[2]);
    return {double(c[0]->sample(x, y, z)), double(c[1]->sample(x, y, z)), double(c[2]->sample(x, y, z))};
}

// One Euler step of fixed length, a quarter voxel, whatever the speed. For v = (3, 0, 4) the
// length is 5 and f is 0.05, giving a step of (0.15, 0, 0.2). Where the velocity vanishes the
// point comes back unchanged, which traceStreamline takes as stagnation.
StreamLines::Point StreamLines::advectPoint(const Point& p) const
{
    const Point v = velocityAt(p);
    const double length = lengthOf(v);
    if (length < 1e-15)
        return p;
    const double f = 0.25 / length;
    return {p[0] + f * v[0], p[1] + f * v[1], p[2] + f * v[2]};
}

std::uint32_t StreamLines::colorOfValue(float value) const
{
    const VolumeField* field = m_state.colorField.components().front();
    // Values outside the range, above it as well as below, take the first table entry. The negated
    // test also catches NaN, for which both comparisons are false.
    float u = (value - field->min) / (field->max - field->min);
    if (!(u >= 0.0f && u <= 1.0f))
        u = 0.0f;  // also the 0/0 of an empty range
    const std::vector<std::array<float, 3>>& table = Renderer3D::instance().isosurface().colorSettings().colors();
    const int count = int(table.size());
    if (count == 0)
        return 0xFF000000u;
    // Truncated, not rounded: with 256 entries u = 0.5 gives 127, and the last entry is reached at
    // u = 1 alone.
    const int index = std::clamp(int(float(count - 1) * u), 0, count - 1);
    const std::array<float, 3>& e = table[std::size_t(index)];
    const auto byte = [](float c) { return std::uint32_t(std::clamp(int(double(c) * 255.0), 0, 255)); };
    return 0xFF000000u | byte(e[0]) << 16 | byte(e[1]) << 8 | byte(e[2]);
}

// Follows the flow from one seed and adds one or more pieces to m_lines. With uniformTime the time
// grows by 0.25 per step, so it measures path length; otherwise it grows by 0.25 / speed, so
// dashes of equal time come out longer where the flow is fast.
void StreamLines::traceStreamline(const Point& seed, bool uniformTime)
{
    const VG* vg = TS::instance().getVG();
    const double n[3] = {double(vg->nx()), double(vg->ny()), double(vg->nz())};
    const int axis = m_state.velocity.components().front()->mainDirection % 3;
    const bool periodic = m_state.periodicity;
    const double minimal = m_state.minimalVelocity;
    const VolumeField& colours = *m_state.colorField.components().front();
    // Bounds lines that circle for ever. Steps are a quarter voxel, so 16 n steps cover four box
    // lengths: 1000 voxels along the flow allow 16000 steps, while 625 or fewer get the floor of
    // 10000.
    const long limit = std::max(10000L, 16L * long(n[axis]));

    StreamlinePolyline line;
    Point p = seed;
    float t = 0.0f;
    for (long step = 0; step < limit; ++step) {
        // Stored before any test, so even a seed that goes nowhere leaves one point. The point
        // that fails a test below is not stored, which keeps points outside the box out of the
        // line.
        line.append(p, colorOfValue(valueAt(colours, p)), t);
        const Point q = advectPoint(p);
        // At zero speed this becomes infinite, but the stagnation test that follows leaves the
        // loop before the value is stored.
        t = uniformTime ? float(double(t) + 0.25) : float(double(t) + 0.25 / lengthOf(velocityAt(p)));
        // A normal step has a squared length of 0.0625, so this catches the unchanged point from
        // advectPoint.
        if (squaredDistance(p, q) < 0.01)
            break;  // stagnation
        // Applies only to velocity-scaled times, where a slow point would add a huge time step and
        // squeeze the other lines when all are normalised. A minimum of 0 ends nothing.
        if (!uniformTime && lengthOf(velocityAt(q)) < minimal)
            break;
        // A line caught in a sink steps back and forth: end it once it
        // returns near where it was 23 steps ago.
        if (line.size() > 25 && squaredDistance(line.points[line.size() - 1 - 23], p) < 1.0)
            break;
        p = q;
        // The box is closed at 0 and open at n. A seed on the far face lies at n itself; it passes
        // because the test comes after the first step, which must lead inward for the line to go
        // on.
        if (!periodic) {
            if (p[0] < 0.0 || p[0] >= n[0] || p[1] < 0.0 || p[1] >= n[1] || p[2] < 0.0 || p[2] >= n[2])
                break;
            continue;
        }
        // Only the two axes across the flow wrap. With n = 100, -0.1 becomes 99.89 and 100.05
        // becomes 0.06.
        bool shifted = false;
        for (int k = 0; k < 3; ++k) {
            if (k == axis)
                continue;
            // Shifted by a hair less than the box, so that a point on the far
            // face comes back inside.
            double& c = p[std::size_t(k)];
            while (c < 0.0) {
                c += n[k] - 0.01;
                shifted = true;
            }
            while (c > n[k]) {
                c -= n[k] - 0.01;
                shifted = true;
            }
        }
        // Leaving along the flow axis ends the line even in a periodic field. Tested before the
        // split below, so that an exit does not open a new piece.
        if (p[std::size_t(axis)] < 0.0 || p[std::size_t(axis)] >= n[axis])
            break;
        // A jump to the opposite face must start a new piece, or the line strip would draw a
        // segment right across the box. The sink test above then starts over too, as it looks back
        // within one piece.
        if (shifted) {
            // The time runs on into the next piece.
            m_lines.push_back(std::move(line));
            // A moved-from line has unspecified contents, so a fresh one takes its place.
            line = StreamlinePolyline();
        }
    }
    // This piece is empty if the step limit falls right after a shift; users of m_lines have to
    // allow for that.
    m_lines.push_back(std::move(line));
}

void StreamLines::computeStreamlines()
{
    m_lines.clear();
    // Directions 0 to 2 seed at coordinate 0 of axis x, y or z, and 3 to 5 at the far end: 4 gives
    // axis y with seeds at y = ny.
    const int d = m_state.velocity.components().front()->mainDirection;
    // A field without a flow direction has no inflow face: no lines.
    if (d >= 0 && d <= 5) {
        const VG* vg = TS::instance().getVG();
        const long n[3] = {long(vg->nx()), long(vg->ny()), long(vg->nz())};
        const int axis = d % 3;
        // The two axes spanning the inflow face, in ascending order: for axis 1 they are 0 and 2.
        const int a = axis == 0 ? 1 : 0;
        const int b = axis == 2 ? 1 : 2;
        const std::vector<int>& spacing = m_state.spacing.value();
        // An entry below 1 (never offered by the page) counts as 1.
        const auto spacingOf = [&](int k) {
            return std::size_t(k) < spacing.size() ? std::max(1L, long(spacing[std::size_t(k)])) : 1L;
        };
        // Whole seeds per side, then spread evenly so that no strip at the edge stays bare: 100
        // voxels at spacing 8 give 12 seeds, at 4.17, 12.5 and so on to 95.83. A spacing wider
        // than the face gives 0, and the loops then run no pass, so the division by the count is
        // not reached.
        const long ca = n[a] / spacingOf(a);
        const long cb = n[b] / spacingOf(b);
        const bool uniform = !m_state.streamletScaleToVelocity;
        for (long i = 0; i < ca; ++i)
            for (long j = 0; j < cb; ++j) {
                Point seed{};
                seed[std::size_t(axis)] = d < 3 ? 0.0 : double(n[axis]);
                seed[std::size_t(a)] = (double(i) + 0.5) * double(n[a]) / double(ca);
                seed[std::size_t(b)] = (double(j) + 0.5) * double(n[b]) / double(cb);
                traceStreamline(seed, uniform);
            }
    }

    // One maximum for all lines keeps their times comparable: a line lasting half as long as the
    // longest ends at 0.5 and shows about half the dashes. The last time of a line is its largest,
    // since time does not run backwards. With no points at all the maximum stays negative and the
    // scaling is skipped.
    float maxTime = std::numeric_limits<float>::lowest();
    for (const StreamlinePolyline& line : m_lines)
        if (!line.empty())
            maxTime = std::max(maxTime, line.lastTime());
    logDebug("normalizing %d streamline time, maxTime : %f\n", int(m_lines.size()), double(maxTime));
    // Lines that all stop at their seed keep time 0.
    if (maxTime > 0.0f) {
        const float factor = float(1.0 / double(maxTime));
        for (StreamlinePolyline& line : m_lines)
            line.scaleTimes(factor);
    }
}

// Returns copies of the points from the latest trace, without starting a new one. Pieces split at
// a periodic face appear as separate entries, and a piece may hold a single point or none.
std::vector<std::vector<StreamLines::Point>> StreamLines::polylines() const
{
    std::vector<std::vector<Point>> out;
    out.reserve(m_lines.size());
    for (const StreamlinePolyline& line : m_lines)
        out.push_back(line.points);
    return out;
}

// --- drawing ---

std::vector<std::uint8_t> StreamLines::lightingTable()
{
    // Columns stand for L.T and rows for -E.T, each from -1 up to 127/128, matching the texture
    // matrix of setupLineLighting. At the centre, row and column 128, both are 0 and the
    // brightness is 0.1 + 0.5 + 0.4 = 1.
    std::vector<std::uint8_t> table(256 * 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const float x = float(c - 128) / 128.0f;
            const float y = float(r - 128) / 128.0f;
            const float sx = std::sqrt(1.0f - x * x);
            const float sy = std::sqrt(1.0f - y * y);
            // (x y - sx sy)^40 = s^32 s^8
            const float s = x * y - sx * sy;
            const float s2 = s * s;
            const float s4 = s2 * s2;
            const float s8 = s4 * s4;
            const float s32 = s8 * s8 * s8 * s8;
            // s is the cosine of a sum of two angles, so its power stays within 0 to 1 and the sum
            // within 0.5 to 1, which fits a byte.
            const float v = 0.1f * sx + 0.5f + 0.4f * (s32 * s8);
            table[std::size_t(r * 256 + c)] = std::uint8_t(int(255.0 * double(v)));
        }
    return table;
}

void StreamLines::createLightingTexture()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    const std::vector<std::uint8_t> table = lightingTable();
    gl->glGenTextures(1, &m_lightingTexture);
    gl->glBindTexture(GL_TEXTURE_2D, m_lightingTexture);
    {
        const GLPixelAlignment tight(gl, GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 256, 256, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, table.data());
    }
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not be applied.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void StreamLines::createStreamletShader()
{
    if (!shadersSupported())
        return;
    m_streamletShader = std::make_unique<Shader>();
    Shader& shader = *m_streamletShader;
    shader.addVertexShader(kStreamletVertexShader);
    shader.addFragmentShader(kStreamletFragmentShader);
    // A bound attribute location takes effect at the next link, so this has to come before link().
    shader.bindAttributeLocation(kVertTimeIndex, "vert_time");
    const bool linked = shader.link();
    logDebug("compiling GLSL : streamlines: %s\n", linked ? "success" : "failed");
    shader.bind();
    m_vertTimeLocation = shader.attributeLocation("vert_time");
    m_startTimeLocation = shader.uniformLocation("start_time");
    m_lengthLocation = shader.uniformLocation("length");
    m_widthLocation = shader.uniformLocation("width");
    shader.release();
}

// The old list goes first, even when nothing can be traced, so draw does not show lines from
// outdated settings.
void StreamLines::rebuildDisplayList()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (m_displayList && gl->glIsList(m_displayList))
        gl->glDeleteLists(m_displayList, 1);
    m_displayList = 0;
    if (!isActive())
        return;  // the flag stays set: every draw tries again
    // These two calls act at once instead of being recorded, since the list is not open yet. They
    // also precede the glPushAttrib in draw, so they outlast the drawing.
    gl->glEnable(GL_COLOR_MATERIAL);
    gl->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    m_displayList = gl->glGenLists(1);
    gl->glNewList(m_displayList, GL_COMPILE);
    computeStreamlines();
    // From here the state calls are recorded and replayed with each glCallList; the glPopAttrib in
    // draw undoes them.
    gl->glShadeModel(GL_SMOOTH);
    gl->glDisable(GL_LIGHTING);
    gl->glLineWidth(2.0f);
    // A program that failed to link has no attribute: the times are left out.
    const int timeLocation = hasStreamletProgram() ? m_vertTimeLocation : -1;
    for (const StreamlinePolyline& line : m_lines)
        drawPolyline(line, timeLocation);
    gl->glEndList();
    m_rebuild = false;
}

void StreamLines::drawPolyline(const StreamlinePolyline& line, int timeLocation)
{
    const std::size_t n = line.size();
    // A single point has no direction, and the tangent below reads a neighbour.
    if (n < 2)
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    gl->glBegin(GL_LINE_STRIP);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = line.colors[i];
        gl->glColor3ub(GLubyte(c >> 16 & 0xFF), GLubyte(c >> 8 & 0xFF), GLubyte(c & 0xFF));
        if (timeLocation >= 0)
            gl->glVertexAttrib1f(GLuint(timeLocation), line.times[i]);
        // The tangent points to the next point; the last point reuses the segment before it. With
        // three points, i = 2 takes points 1 to 2.
        const Point& from = i + 1 < n ? line.points[i] : line.points[i - 1];
        const Point& to = i + 1 < n ? line.points[i + 1] : line.points[i];
        const float dx = float(to[0] - from[0]);
        const float dy = float(to[1] - from[1]);
        const float dz = float(to[2] - from[2]);
        // Not a division by zero: neighbours within a piece are one step, about 0.25, apart, so f
        // is about 4.
        const float f = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
        // Read by the vertex shader as the tangent and by the texture matrix as T. It has to be
        // set before glVertex3f, which sends the vertex with the current attributes.
        gl->glTexCoord3f(dx * f, dy * f, dz * f);
        const Point& p = line.points[i];
        gl->glVertex3f(float(p[0]), float(p[1]), float(p[2]));
    }
    gl->glEnd();
}

// Lets the texture matrix turn each tangent into a lookup in the lighting table. With an identity
// model-view, E is (0, 0, 1) and L is (0, 0, -1): a tangent along x gives s = t = 0.5, the bright
// centre, and one along z gives s = t = 0. The camera matrix must already be loaded, and
// restoreTextureMatrix must follow.
void StreamLines::setupLineLighting()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLdouble m[16];
    gl->glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Row 2 of the column-major model-view: the eye-space z of a direction.
    const double e[3] = {m[2], m[6], m[10]};
    const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const double l[3] = {-e[0] / length, -e[1] / length, -e[2] / length};
    // s = 0.5 + 0.5 L.T, t = 0.5 - 0.5 E.T, column-major.
    const GLdouble texture[16] = {0.5 * l[0], -0.5 * e[0], 0.0, 0.0, 0.5 * l[1], -0.5 * e[1], 0.0, 0.0,
                                  0.5 * l[2], -0.5 * e[2], 0.0, 0.0, 0.5,        0.5,         0.0, 1.0};
    gl->glMatrixMode(GL_TEXTURE);
    gl->glPushMatrix();
    gl->glLoadMatrixd(texture);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_lightingTexture);
    // The environment mode belongs to the texture unit, not to the texture, so other drawing may
    // have changed it since creation.
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// glPopAttrib brings back the matrix mode but not the matrices, so the push in setupLineLighting
// needs this pop.
void StreamLines::restoreTextureMatrix()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    gl->glMatrixMode(GL_TEXTURE);
    gl->glPopMatrix();
    gl->glMatrixMode(GL_MODELVIEW);
}

// Call only when hasStreamletProgram() is true, because the program pointer is used unchecked.
void StreamLines::setupStreamletShader()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Bound before the uniforms are set, as glUniform1f writes to the program in use.
    m_streamletShader->bind();
    // Counts below 1 (never offered by the page) count as 1.
    const float width = 1.0f / float(std::max(1, m_state.streamletsPerLine.value()));
    gl->glUniform1f(m_widthLocation, width);
    // A share of the spacing, so dashes keep their proportion when the count changes. From 1
    // upward nothing is discarded and the line is solid.
    gl->glUniform1f(m_lengthLocation, float(double(width) * m_state.streamletLength.value()));
    // Frame 25 of 100 starts the dashes at 0.25. A full cycle shifts them by 1, a whole number of
    // widths, so the animation repeats without a jump.
    gl->glUniform1f(m_startTimeLocation,
                    float(m_state.currentFrame.value()) / float(std::max(1, m_state.streamletFrames.value())));
}

void StreamLines::releaseStreamletShader() { m_streamletShader->release(); }

// A plane keeps the points where its equation is not negative, hence the opposite signs for the
// lower and upper side. GL takes the planes through the current model-view matrix, so the limits
// are in the same voxel units as the points. Set outside the list, they can move without a new
// trace.
void StreamLines::setClipPlanes()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = double(float(m_state.lower(axis)));
        const double hi = double(float(m_state.upper(axis)));
        GLdouble low[4] = {0.0, 0.0, 0.0, -lo - 0.001};
        GLdouble high[4] = {0.0, 0.0, 0.0, hi + 0.001};
        low[axis] = 1.0;
        high[axis] = -1.0;
        gl->glClipPlane(GLenum(GL_CLIP_PLANE0 + axis), low);
        gl->glClipPlane(GLenum(GL_CLIP_PLANE3 + axis), high);
        gl->glEnable(GLenum(GL_CLIP_PLANE0 + axis));
        gl->glEnable(GLenum(GL_CLIP_PLANE3 + axis));
    }
}

// Expects the context to be current. GL objects are made on the first call that finds one, as the
// constructor may run without any.
void StreamLines::draw()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (!m_glMade) {
        createLightingTexture();
        createStreamletShader();
        m_glMade = true;
    }
    // glIsList also catches a list that no longer exists in the current context.
    if (m_rebuild || !m_displayList || !gl->glIsList(m_displayList))
        rebuildDisplayList();
    // Nothing could be traced, so this leaves before any state is pushed.
    if (!m_displayList)
        return;
    // Covers the enable, line, transform and texture groups, so blending, clip planes and
    // texturing set below do not leak into other drawing.
    gl->glPushAttrib(0xFFFFF);
    // Only a linked program draws streamlets; otherwise whole lit lines.
    const bool streamlets = m_state.useStreamlets && hasStreamletProgram();
    if (streamlets)
        setupStreamletShader();
    else
        setupLineLighting();
    setClipPlanes();
    gl->glCallList(m_displayList);
    // Must mirror the choice made above: the flag is held in a local so that setup and release
    // stay paired.
    if (streamlets)
        releaseStreamletShader();
    else
        restoreTextureMatrix();
    gl->glPopAttrib();
}

}  // namespace tessaro
