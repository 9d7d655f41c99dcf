#pragma once

#include <QColor>

#include <array>

namespace tessaro {

// sRGB (D65 white) and CIE L*a*b* conversions used to blend colour-map
// colours perceptually. XYZ is scaled so that the white has Y = 100.
std::array<double, 3> rgbToXyz(int r, int g, int b);
std::array<double, 3> xyzToLab(double x, double y, double z);
std::array<double, 3> labToXyz(double l, double a, double b);
// Truncated channels, not clamped: a colour outside the gamut may leave 0..255.
std::array<int, 3> xyzToRgb(double x, double y, double z);
std::array<double, 3> colorToLab(const QColor& color);
// Opaque, each channel clamped to 0..255.
QColor labToColor(double l, double a, double b);

}  // namespace tessaro
