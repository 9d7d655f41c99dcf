/*
 * Draws a colour scale with title, ticks and range over the 3D picture. A dirty bar makes
 * drawOverlay() call rebuild(), which turns the colour table into the pixel row m_picture and sets
 * m_textureStale; the same pass then uploads the texture and stretches it over the strip.
 * Positions come from layout() as fractions of the picture measured from the top, so each vertex
 * drawn here uses 1 - y. The texture is created at the first pass that has a picture and freed in
 * the destructor, both of which need a current context.
 */
#include "view/overlays/drawables/ColorBar3D.h"

#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/overlays/drawables/OverlayPanel.h"
#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/colormaps/ColorBar.h"

#include <QOpenGLFunctions_2_1>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Two decimals and an exponent, so 1234.5 reads 1.23e+03. Labels thus have nearly equal lengths,
// and the text of the lower threshold can stand for them when space is planned.
QString scientific(double v)
{
    return QString::number(v, 'e', 2);
}

}  // namespace

ColorBar3D::ColorBar3D(ColorBar& bar) : m_bar(bar)
{
    // A new map or field marks the bar dirty; the picture follows at the
    // next overlay pass.
    connect(&m_bar, qOverload<>(&VarBase::changed), this, [] {
        if (GLWidget* view = GLWidget::existingInstance())
            view->update();
    });
    connect(&m_bar.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(m_bar.isShown());
    // Only the drawable of the renderer's own bar registers itself; one made for another bar
    // leaves that pointer alone.
    if (Renderer3D& renderer = Renderer3D::instance(); &bar == &renderer.colorBar)
        renderer.setColorBar3D(this);
}

ColorBar3D::~ColorBar3D()
{
    Renderer3D& renderer = Renderer3D::instance();
    // Another drawable may have registered since, and its entry must stay.
    if (renderer.colorBar3D() == this)
        renderer.setColorBar3D(nullptr);
    if (m_texture == 0)
        return;
    // An exception that left the destructor would end the program, so it is caught here.
    if (GLWidget* view = GLWidget::existingInstance())
        try {
            view->makeCurrent();
            if (QOpenGLFunctions_2_1* gl = glFunctions())
                gl->glDeleteTextures(1, &m_texture);
        } catch (const std::exception&) {
            // No context left: the texture went with it.
        }
}

// Brings x to 1, 2, 5 or 10 times a power of ten; x must be above 0 for the logarithm. With round
// set it takes a near step, otherwise the next one strictly above the mantissa: 0.23 gives 0.2 or
// 0.5, and exactly 100 gives 100 or 200.
double ColorBar3D::niceNumber(double x, bool round)
{
    const double e = std::floor(std::log10(x));
    const double f = x / std::pow(10.0, e);
    double nice;
    if (round)
        nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    else
        nice = f < 1 ? 1 : f < 2 ? 2 : f < 5 ? 5 : 10;
    return nice * std::pow(10.0, e);
}

std::vector<double> ColorBar3D::tickValues(double lower, double upper, int count)
{
    std::vector<double> ticks;
    // The negated comparison also turns NaN away, and a count below 2 would divide by zero or
    // less.
    if (!(upper > lower) || count < 2 || !std::isfinite(lower) || !std::isfinite(upper))
        return ticks;
    const double d = niceNumber(niceNumber(upper - lower, false) / (count - 1), true);
    if (!(d > 0.0))
        return ticks;
    // A small tolerance keeps the upper end when the steps add up just above it.
    const double tolerance = d * 1e-9;
    // Starts at the multiple of d at or below lower, so values before the range are skipped. For 1
    // to 8 with count 5, the width 7 becomes 10, 10 / 4 = 2.5 becomes d = 2, and the ticks are 2,
    // 4, 6 and 8. The count is a target, not a promise.
    for (double v = std::floor(lower / d) * d; v <= upper + tolerance; v += d)
        if (v >= lower - tolerance)
            ticks.push_back(v);
    return ticks;
}

int ColorBar3D::gradientLength(int viewSize, float stretch)
{
    if (viewSize > 4096)
        return 2;
    // The result is the smallest power of two that is not below the wanted length: 800 pixels at
    // stretch 0.6 need 480 and get 512.
    const float wanted = float(viewSize) * stretch;
    int n = 1;
    while (n < wanted)
        n *= 2;
    return n;
}

std::vector<QRgb> ColorBar3D::gradient(const std::vector<std::array<float, 3>>& table, int length)
{
    std::vector<QRgb> pixels;
    if (table.empty() || length <= 0)
        return pixels;
    const auto channel = [](float v) { return std::clamp(int(std::lround(v * 255.0f)), 0, 255); };
    for (int i = 0; i < length; ++i) {
        // Spreads the table evenly over the length, in 64 bits so that the product cannot overflow
        // an int. With 256 entries and 512 pixels each entry fills two pixels, and pixel 511 takes
        // entry 255.
        const std::size_t entry =
            std::min(table.size() - 1, std::size_t(std::int64_t(i) * std::int64_t(table.size()) / length));
        const auto& c = table[entry];
        pixels.push_back(qRgb(channel(c[0]), channel(c[1]), channel(c[2])));
    }
    return pixels;
}

// Align 0 is left, 1 right, 2 top and 3 bottom. S is the bar's length as a fraction of the
// picture, centred along its side: S = 0.6 spans 0.2 to 0.8. h is the height of a text line; the
// strip is h thick and leaves the first line to the title.
ColorBar3D::Layout ColorBar3D::layout(int align, float h, float S)
{
    Layout l{};
    if (align < 2) {
        l.x1 = align == 0 ? 0.02f : 0.7f;
        l.x2 = align == 0 ? 0.3f : 0.98f;
        l.y1 = 0.5f - S / 2;
        l.y2 = 0.5f + S / 2;
        // The upper end holds the highest value, 1.5 h below the title's top.
        l.sx0 = align == 0 ? l.x1 : l.x2 - h;
        l.sx1 = align == 0 ? l.x1 + h : l.x2;
        l.sy0 = l.y1 + 1.5f * h;
        l.sy1 = l.y2;
    } else {
        l.x1 = 0.5f - S / 2;
        l.x2 = 0.5f + S / 2;
        l.y1 = align == 2 ? 0.02f : 0.85f;
        l.y2 = align == 2 ? 0.1f : 0.94f;
        l.sx0 = l.x1;
        l.sx1 = l.x2;
        l.sy0 = l.y1 + h;
        l.sy1 = l.y1 + 2 * h;
    }
    return l;
}

bool ColorBar3D::ready() const
{
    return m_bar.colorSettings() && m_bar.field() && m_bar.field()->isValid();
}

// Needs ready() to hold, as the colour settings are used unchecked. No OpenGL call is made here;
// the flag hands the upload to drawOverlay(). Until the bar is dirty again, later passes stretch
// this same picture to the current size.
void ColorBar3D::rebuild(int viewWidth, int viewHeight)
{
    const bool vertical = m_bar.align.value() < 2;
    const int length = gradientLength(vertical ? viewHeight : viewWidth, m_bar.stretch.value());
    m_picture = gradient(m_bar.colorSettings()->colors(), length);
    m_textureStale = true;
    m_bar.markRebuilt();
}

void ColorBar3D::drawOverlay()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view || !ready())
        return;
    GLCamera& camera = view->getCamera();
    const int W = std::max(1, camera.imageWidth());
    const int H = std::max(1, camera.imageHeight());
    if (m_bar.isDirty())
        rebuild(W, H);
    if (m_picture.empty())
        return;
    if (m_texture == 0)
        gl->glGenTextures(1, &m_texture);
    if (m_textureStale) {
        // Two rows of the gradient, lowest value first.
        std::vector<QRgb> rows(m_picture);
        rows.insert(rows.end(), m_picture.begin(), m_picture.end());
        std::vector<unsigned char> rgb;
        rgb.reserve(rows.size() * 3);
        for (QRgb p : rows) {
            rgb.push_back(static_cast<unsigned char>(qRed(p)));
            rgb.push_back(static_cast<unsigned char>(qGreen(p)));
            rgb.push_back(static_cast<unsigned char>(qBlue(p)));
        }
        gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        {
            // Rows of three bytes a texel; the texts drawn next need the
            // alignment they found.
            const GLPixelAlignment tight(gl, GL_UNPACK_ALIGNMENT, 1);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, int(m_picture.size()), 2, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             rgb.data());
        }
        // No mipmaps are uploaded, and the default minifying filter would need them for the
        // texture to be usable.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_textureStale = false;
    }

    const int align = std::clamp(m_bar.align.value(), 0, 3);
    const float h = float(m_bar.textSize.value()) * 0.003f;
    const float S = m_bar.stretch.value();
    Layout box = layout(align, h, S);
    const double lower = m_bar.colorSettings()->lowerThreshold();
    const double upper = m_bar.colorSettings()->upperThreshold();
    const auto width = [&camera, h](const QString& text) { return camera.textWidth(text, 0.0f, h); };
    const float L = width(QStringLiteral(" ") + scientific(lower));
    const QString minText = QStringLiteral("min: ") + scientific(lower);
    const QString maxText = QStringLiteral("max: ") + scientific(upper);
    const QColor pen = barColor(m_bar);
    const float maxWidth = width(maxText);
    if (align >= 2) {
        // In a narrow picture (a square video frame) the range texts right of
        // the strip would run past the edge: the bar moves left as far as
        // that needs, never past the left edge.
        const float overflow = box.x2 + 1.1f * maxWidth + 0.005f - 1.0f;
        const float room = box.x1 - L / 2 - 0.005f;
        // Takes the smaller of what sticks out and what is free on the left. With x1 = 0.1, x2 =
        // 0.9, L = 0.1 and maxWidth = 0.2, overflow is 0.125 but room only 0.045, so the bar moves
        // by 0.045.
        const float shift = std::min(overflow, room);
        if (shift > 0.0f) {
            box.x1 -= shift;
            box.x2 -= shift;
            box.sx0 -= shift;
            box.sx1 -= shift;
        }
    }
    const float x1 = box.x1, x2 = box.x2, y1 = box.y1, y2 = box.y2;

    // Saves the state changed below; each path from here on must reach glPopAttrib().
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_CULL_FACE);
    if (align < 2) {
        // The panel is as wide as its widest part: a range text, the title, or the strip with tick
        // and label. It grows inward from the bar's side, and the extra 3 h below y2 hold the
        // range texts.
        const float E = std::max({width(minText), 2 * h + L, maxWidth, width(m_bar.title())});
        const float px0 = align == 0 ? x1 - 0.005f : x2 - E - 0.005f;
        const float px1 = align == 0 ? x1 + E + 0.005f : x2 + 0.005f;
        drawPanel(*gl, px0, y1 - 0.005f, px1, y2 + 3 * h + 0.005f, pen, camera.isOffscreen());
    } else {
        // Labels are centred on their ticks, so one at the left end sticks out by L / 2. The
        // height of 3.5 h is title, strip, half a line of tick and one line of label.
        drawPanel(*gl, x1 - L / 2 - 0.005f, y1 - 0.005f, x2 + 1.1f * maxWidth + 0.005f, y1 + 3.5f * h + 0.005f, pen,
                  camera.isOffscreen());
    }
    camera.drawText(m_bar.title(), x1, y1, x2, y1 + h, align == 1, pen);

    // The strip, lowest value at the bottom or on the left.
    const float sx0 = box.sx0, sx1 = box.sx1, sy0 = box.sy0, sy1 = box.sy1;
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_texture);
    // GL_REPLACE keeps the current colour from tinting the gradient.
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl->glBegin(GL_QUADS);
    // The gradient runs along the texture's first coordinate. A vertical bar maps that coordinate
    // to the height, with 0 at the lower end sy1.
    if (align < 2) {
        gl->glTexCoord2f(0, 0);
        gl->glVertex2f(sx0, 1.0f - sy1);
        gl->glTexCoord2f(0, 1);
        gl->glVertex2f(sx1, 1.0f - sy1);
        gl->glTexCoord2f(1, 1);
        gl->glVertex2f(sx1, 1.0f - sy0);
        gl->glTexCoord2f(1, 0);
        gl->glVertex2f(sx0, 1.0f - sy0);
    } else {
        gl->glTexCoord2f(0, 0);
        gl->glVertex2f(sx0, 1.0f - sy1);
        gl->glTexCoord2f(1, 0);
        gl->glVertex2f(sx1, 1.0f - sy1);
        gl->glTexCoord2f(1, 1);
        gl->glVertex2f(sx1, 1.0f - sy0);
        gl->glTexCoord2f(0, 1);
        gl->glVertex2f(sx0, 1.0f - sy0);
    }
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDisable(GL_TEXTURE_2D);

    // Ticks and their values.
    int wanted;
    // A vertical bar asks for one tick per text height: a strip of 0.555 with h = 0.03 gives 18. A
    // horizontal one asks for as many labels as fit side by side, at least 3: S = 0.8 and L = 0.12
    // give 6.
    if (align < 2)
        wanted = int((sy1 - sy0) / h);
    else {
        const float pixelsL = L * float(W);
        wanted = pixelsL > 0.0f ? int(float(W) * S / pixelsL) : 3;
        wanted = std::max(wanted, 3);
    }
    gl->glColor3f(float(pen.redF()), float(pen.greenF()), float(pen.blueF()));
    for (double v : tickValues(lower, upper, wanted)) {
        // Division by zero cannot occur, because tickValues() returns nothing unless upper is
        // above lower.
        const float N = float((v - lower) / (upper - lower));
        const QString label = scientific(v);
        gl->glBegin(GL_LINES);
        if (align < 2) {
            const float y = N * (y1 + 1.5f * h) + (1 - N) * y2;
            const float t0 = align == 0 ? x1 + h : x2 - h;
            const float t1 = align == 0 ? x1 + 1.5f * h : x2 - 1.5f * h;
            gl->glVertex2f(t0, 1.0f - y);
            gl->glVertex2f(t1, 1.0f - y);
            gl->glEnd();
            if (align == 0)
                camera.drawText(label, x1 + 2 * h, y - h / 2, x2, y + h / 2, false, pen);
            else
                camera.drawText(label, x1, y - h / 2, x2 - 2 * h, y + h / 2, true, pen);
        } else {
            const float x = N * x2 + (1 - N) * x1;
            gl->glVertex2f(x, 1.0f - (y1 + 2 * h));
            gl->glVertex2f(x, 1.0f - (y1 + 2.5f * h));
            gl->glEnd();
            camera.drawText(label, x - L / 2, y1 + 2.5f * h, x + L / 2, y1 + 3.5f * h, false, pen);
        }
        // Set again for the next tick line, so that it does not depend on the colour drawText()
        // leaves behind.
        gl->glColor3f(float(pen.redF()), float(pen.greenF()), float(pen.blueF()));
    }

    // The range.
    if (align < 2) {
        // The texts start a full line below the strip, because a label at the lowest tick reaches
        // h / 2 past y2.
        const bool right = align == 1;
        const float rx0 = right ? x1 : x1 + 0.2f * h;
        const float rx1 = right ? x2 - 0.2f * h : x2;
        camera.drawText(maxText, rx0, y2 + h, rx1, y2 + 2 * h, right, pen);
        camera.drawText(minText, rx0, y2 + 2 * h, rx1, y2 + 3 * h, right, pen);
    } else {
        camera.drawText(minText, x2 + 0.1f * maxWidth, y1, x2 + 1.1f * maxWidth, y1 + h, true, pen);
        camera.drawText(maxText, x2 + 0.1f * maxWidth, y1 + h, x2 + 1.1f * maxWidth, y1 + 2 * h, true, pen);
    }
    gl->glPopAttrib();
}

}  // namespace tessaro
