/*
 * Computes the projection, model view and overlay matrices of a scene view, loads them into
 * OpenGL's fixed-function matrices, paints text over the picture and writes the view as POV text.
 * The picture size and the tile inside it are shared state: projection, overlay and painter window
 * are all derived from them, so a large picture can be drawn tile by tile with matching edges.
 * setImageSize() makes the tile the whole picture again, so setTile() has to follow it. The matrix
 * loaders do nothing when glFunctions() gives null, and the POV writers that read from GL then
 * return false.
 */
#include "view/scene/GLCamera.h"

#include "view/gl/GLFunctions.h"
#include "view/state/ColorOptions.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// One value for all cameras; a change shows when a projection is next computed.
float s_nearClip = 0.01f;

// tan of half the 20 degree field of view, in the float the frustum is built
// from.
const double halfFieldTangent = std::tan(0.1745329201221466);

// Fonts never grow past this, whatever the picture height asks for.
constexpr double largestPointSize = 2000.0;

// Replaces the matrix without pushing the old one, and leaves mode as the current matrix mode.
// Both QMatrix4x4::constData() and glLoadMatrixf use column order, so nothing is transposed.
void loadMatrix(QOpenGLFunctions_2_1* gl, GLenum mode, const QMatrix4x4& m)
{
    gl->glMatrixMode(mode);
    gl->glLoadMatrixf(m.constData());
}

}  // namespace

GLCamera::GLCamera()
    : GLMovable(QStringLiteral("Camera"))
{
}

float GLCamera::nearClippingDistance() { return s_nearClip; }

void GLCamera::setNearClippingDistance(float distance) { s_nearClip = distance; }

// Cuts the tile's window out of the whole picture's frustum on the near plane. For a picture 800
// wide, a tile at x = 400 of width 400 runs from 0 to m * aspect, and its left neighbour ends at
// exactly 0.
QMatrix4x4 GLCamera::projectionMatrix() const
{
    // At least 1, so that a picture without a size does not divide by zero.
    const double W = std::max(1, m_imageWidth), H = std::max(1, m_imageHeight);
    const double nearClip = s_nearClip;
    const double m = nearClip * halfFieldTangent;
    const double aspect = W / H;
    const double left = -m * aspect + 2.0 * m * aspect * m_tileX / W;
    const double right = -m * aspect + 2.0 * m * aspect * (m_tileX + m_viewportWidth) / W;
    const double bottom = -m + 2.0 * m * m_tileY / H;
    const double top = -m + 2.0 * m * (m_tileY + m_viewportHeight) / H;
    QMatrix4x4 p;
    p.frustum(float(left), float(right), float(bottom), float(top), float(nearClip), farClippingDistance);
    return p;
}

// Modes below 1 look from the middle; the others shift the eye by half of eyeSeparation, whose
// sign alone picks the side. Mode 1 looks at the depth of the translation, the rest at focus. The
// eye sits at z = 10, so the point looked at must lie below that to keep the view down -z.
QMatrix4x4 GLCamera::modelViewMatrix(int eyeMode, double eyeSeparation, double focus) const
{
    const std::array<float, 3>& t = getTranslation();
    const double eyeX = eyeMode < 1 ? 0.0 : eyeSeparation / 2.0;
    const double centreZ = eyeMode == 1 ? double(t[2]) : focus;
    QMatrix4x4 m;
    m.lookAt(QVector3D(float(eyeX), 0.0f, 10.0f), QVector3D(0.0f, 0.0f, float(centreZ)), QVector3D(0.0f, 1.0f, 0.0f));
    // Each call multiplies on the right, so a vertex meets them in reverse: local z, y and x
    // turns, then the orientation, the translation and last the eye. Reordering them would change
    // what the turns pivot on.
    m.translate(t[0], t[1], t[2]);
    m *= rotationMatrix(getOrientation());
    const std::array<float, 3>& local = getLocalRotation();
    m.rotate(local[0], 1.0f, 0.0f, 0.0f);
    m.rotate(local[1], 0.0f, 1.0f, 0.0f);
    m.rotate(local[2], 0.0f, 0.0f, 1.0f);
    return m;
}

// Spans the whole picture from 0 to 1 with the origin at the bottom left, and shows the tile's
// share: x = 400 and width 400 of 800 give 0.5 to 1.
QMatrix4x4 GLCamera::overlayMatrix() const
{
    const float W = float(std::max(1, m_imageWidth)), H = float(std::max(1, m_imageHeight));
    QMatrix4x4 o;
    o.ortho(m_tileX / W, (m_tileX + m_viewportWidth) / W, m_tileY / H, (m_tileY + m_viewportHeight) / H, -1.0f, 1.0f);
    return o;
}

void GLCamera::apply(int eyeMode, double eyeSeparation, double focus)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    // The viewport starts at 0, 0 for any tile, because the tile's offset is already in the
    // projection.
    gl->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    loadMatrix(gl, GL_PROJECTION, projectionMatrix());
    loadMatrix(gl, GL_MODELVIEW, modelViewMatrix(eyeMode, eyeSeparation, focus));
}

void GLCamera::applyProjection()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    loadMatrix(gl, GL_PROJECTION, projectionMatrix());
    // Later matrix calls expect to change the model view, not the projection.
    gl->glMatrixMode(GL_MODELVIEW);
}

// Overwrites both matrices, so scene drawing needs apply() again afterwards.
void GLCamera::applyOverlay()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    loadMatrix(gl, GL_PROJECTION, overlayMatrix());
    loadMatrix(gl, GL_MODELVIEW, QMatrix4x4());
}

void GLCamera::setImageSize(int w, int h)
{
    m_imageWidth = m_viewportWidth = w;
    m_imageHeight = m_viewportHeight = h;
    m_tileX = m_tileY = 0;
}

void GLCamera::setTile(int x, int y, int w, int h)
{
    m_tileX = x;
    m_tileY = y;
    m_viewportWidth = w;
    m_viewportHeight = h;
}

// The caller owns the painter and must end and delete it; without a device the result is null.
QPainter* GLCamera::beginPainter()
{
    if (!m_device)
        return nullptr;
    auto* painter = new QPainter(m_device);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Lets callers paint in whole-picture coordinates, with y downwards, while tiles count from
    // the bottom. QRect takes inclusive corners, hence the - 1: height 600 with a tile at y = 0,
    // 300 high, gives rows 300 to 599.
    painter->setWindow(QRect(QPoint(m_tileX, m_imageHeight - m_tileY - m_viewportHeight),
                             QPoint(m_tileX + m_viewportWidth - 1, m_imageHeight - m_tileY - 1)));
    return painter;
}

// Tries sizes in quarter points from 1 until the ascent reaches the wanted pixels; 0.25 of a
// height of 600 asks for 150. A target of zero or less stops at size 1, and the cap ends the
// search if the ascent never gets there.
float GLCamera::fontSizeFor(float relHeight)
{
    const int target = static_cast<int>(relHeight * m_imageHeight);
    double size = 1.0;
    QFont font(QStringLiteral("Verdana"));
    for (;;) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font, m_device).ascent() >= target || size >= largestPointSize)
            break;
        size += 0.25;
    }
    return static_cast<float>(size);
}

float GLCamera::textWidth(const QString& text, float y0, float y1)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(fontSizeFor(y1 - y0));
    return static_cast<float>(QFontMetricsF(font, m_device).horizontalAdvance(text) / std::max(1, m_imageWidth));
}

// Positions are fractions of the picture, measured from the top left. y1 is the lower edge and y1
// - y0 sets the font size; x0 counts only for left alignment, x1 only for right.
void GLCamera::drawText(const QString& text, float x0, float y0, float x1, float y1, bool alignRight,
                        const QColor& color)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (gl)
        gl->glDisable(GL_CULL_FACE);
    // Both ways out below switch face culling on again, whatever its state was before the call.
    QPainter* painter = beginPainter();
    if (!painter) {
        if (gl)
            gl->glEnable(GL_CULL_FACE);
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 0));
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(fontSizeFor(y1 - y0));
    painter->setFont(font);
    const QFontMetricsF metrics(font, m_device);
    const double W = m_imageWidth, H = m_imageHeight;
    const double baseline = H * y1 - metrics.descent() - 1.0;
    const double x = alignRight ? W * x1 - metrics.horizontalAdvance(text) : W * x0;
    const QPointF anchor(std::trunc(x), std::trunc(baseline));

    if (!m_offscreen) {
        const TSColors& colors = ColorOptions::instance().colors;
        // Mostly background with a trace of the text colour: text 255 on background 0 gives 12, as
        // 12.75 is cut off.
        const auto mix = [](int text, int background) { return int(0.05 * text + 0.95 * background); };
        const QColor outline(mix(color.red(), colors.getBackgroundRed()), mix(color.green(), colors.getBackgroundGreen()),
                             mix(color.blue(), colors.getBackgroundBlue()), 255);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addText(QPointF(x, baseline), font, text);
        painter->setOpacity(0.3);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->strokePath(path, QPen(outline, 3));
        // Without this the text itself would also be painted at 0.3.
        painter->setOpacity(1.0);
    }
    painter->setPen(QPen(color, 1));
    painter->setBrush(QColor(0, 0, 0, 0));
    painter->drawText(anchor, text);
    // Painting ends before culling is switched back on.
    painter->end();
    delete painter;
    if (gl)
        gl->glEnable(GL_CULL_FACE);
}

void GLCamera::writePovCamera(FILE* file, const QMatrix4x4& projection)
{
    const float* p = projection.constData();
    // For a frustum with near n and far f this is n * (f + n) / (f - n): 101/99 for 1 and 100. It
    // scales direction, right and up alike, so the field of view depends only on p[0] and p[5].
    const double a = double(p[14]) * p[10] / (1.0 - p[10]);
    std::fprintf(file, "camera {\n");
    std::fprintf(file, "location <0,0,0>\n");
    std::fprintf(file, "direction <0,0,%f>\n", -0.5 * a);
    std::fprintf(file, "right <%f,0,0>\n", a / p[0]);
    std::fprintf(file, "up <0,%f,0>\n", a / p[5]);
    std::fprintf(file, "}\n");
}

namespace {

// Needs a current context; on failure the matrix is left as it was.
bool currentMatrix(GLenum which, QMatrix4x4& matrix)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return false;
    float values[16];
    gl->glGetFloatv(which, values);
    // GL hands the matrix column by column; the array constructor reads rows.
    matrix = QMatrix4x4(values).transposed();
    return true;
}

}  // namespace

// Writes whatever projection GL holds at the moment, so the scene's own must be loaded first, not
// the overlay's.
bool GLCamera::writePovCamera(FILE* file)
{
    QMatrix4x4 projection;
    if (!currentMatrix(GL_PROJECTION_MATRIX, projection))
        return false;
    writePovCamera(file, projection);
    return true;
}

bool GLCamera::writePovMatrix(FILE* file)
{
    QMatrix4x4 modelView;
    if (!currentMatrix(GL_MODELVIEW_MATRIX, modelView))
        return false;
    writePovMatrix(file, modelView);
    return true;
}

// Writes the first three numbers of each GL column as a row and drops the constant fourth. The
// translation, m[12] to m[14], becomes the last row.
void GLCamera::writePovMatrix(FILE* file, const QMatrix4x4& modelView)
{
    const float* m = modelView.constData();
    std::fprintf(file, "matrix <\n");
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            std::fprintf(file, "%f", double(m[4 * i + k]));
            if (!(i == 3 && k == 2))
                std::fprintf(file, ", ");
        }
        std::fprintf(file, "\n");
    }
    std::fprintf(file, "\n>\n");
}

}  // namespace tessaro
