#pragma once

#include <QColor>

class QOpenGLFunctions_2_1;

namespace tessaro {

class ColorBarState;

// The text colour of a colour bar; black without three entries.
QColor barColor(const ColorBarState& bar);

// The panel behind a colour bar or legend in the overlay pass: filled with
// 0.95 of the view's background and 0.05 of the pen colour, half transparent
// on screen and opaque in exported pictures, outlined with the pen. Places
// are fractions of the view with y from the top edge.
void drawPanel(QOpenGLFunctions_2_1& gl, float x0, float y0, float x1, float y1, const QColor& pen, bool opaque);

}  // namespace tessaro
