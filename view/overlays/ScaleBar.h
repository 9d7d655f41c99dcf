#pragma once

#include <QImage>
#include <QString>

namespace tessaro {

// The text of a bar of physical length L metres: nm, µm, mm with one
// decimal, m with two, km with one; no blank before the unit.
QString scaleBarLabel(double length);

// Paints the grey scale-bar picture into the top-left 60k x 30k pixels of
// image: a plain line with end ticks (simple) or a bar of five alternating
// fields, a frame, and the bar's length 50 k p as its label, for p metres per
// pixel. k is 1 for the 2D slice and 4 for the 3D texture.
void paintScaleBar(QImage& image, double lengthPerPixel, int scale, bool simple);

}  // namespace tessaro
