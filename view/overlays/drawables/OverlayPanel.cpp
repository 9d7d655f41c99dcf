/*
 * Gives the colour bar and the legend their shared pen colour and background panel. The caller has
 * to set up a projection in which the view spans 0..1, and drawPanel turns y over because GL
 * counts it from the bottom.
 */
#include "view/overlays/drawables/OverlayPanel.h"

#include "view/state/ColorOptions.h"
#include "view/viewers/colormaps/ColorBarState.h"

#include <QOpenGLFunctions_2_1>

#include <algorithm>

namespace tessaro {

QColor barColor(const ColorBarState& bar)
{
    const std::vector<int> c = bar.color.value();
    if (c.size() < 3)
        return Qt::black;
    return QColor(std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255));
}

void drawPanel(QOpenGLFunctions_2_1& gl, float x0, float y0, float x1, float y1, const QColor& pen, bool opaque)
{
    const TSColors& colors = ColorOptions::instance().colors;
    // The background is 0..255 and the pen 0..1, so the first is scaled down. White on black gives
    // 0.05, a faint grey.
    const auto mix = [](int background, double text) { return float(0.95 * background / 255.0 + 0.05 * text); };
    const float r = mix(colors.getBackgroundRed(), pen.redF());
    const float g = mix(colors.getBackgroundGreen(), pen.greenF());
    const float b = mix(colors.getBackgroundBlue(), pen.blueF());
    if (!opaque) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    gl.glColor4f(r, g, b, opaque ? 1.0f : 0.5f);
    gl.glBegin(GL_QUADS);
    gl.glVertex2f(x0, 1.0f - y0);
    gl.glVertex2f(x1, 1.0f - y0);
    gl.glVertex2f(x1, 1.0f - y1);
    gl.glVertex2f(x0, 1.0f - y1);
    gl.glEnd();
    // Blending is off from here on in both cases, so the outline is solid and later drawing starts
    // without it.
    gl.glDisable(GL_BLEND);
    gl.glLineWidth(1.0f);
    gl.glColor3f(float(pen.redF()), float(pen.greenF()), float(pen.blueF()));
    gl.glBegin(GL_LINE_LOOP);
    gl.glVertex2f(x0, 1.0f - y0);
    gl.glVertex2f(x1, 1.0f - y0);
    gl.glVertex2f(x1, 1.0f - y1);
    gl.glVertex2f(x0, 1.0f - y1);
    gl.glEnd();
}

}  // namespace tessaro
