/*
 * Converts colours between 8-bit sRGB and Lab by way of XYZ. colorToLab and labToColor each chain
 * two of the other conversions, one through an RGB matrix and one through the white point. The way
 * back truncates the channels, so a round trip can lose a step.
 */
#include "view/vars/LabColor.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double whiteX = 95.047;
constexpr double whiteY = 100.0;
constexpr double whiteZ = 108.883;
constexpr double epsilon = 0.008856;

double toLinear(int value)
{
    const double c = value / 255.0;
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

// The straight piece replaces the cube root near zero, where the root's slope grows without bound;
// both give about 0.2069 at epsilon, so there is no jump.
double labF(double t)
{
    return t > epsilon ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

// Epsilon bounds the value before the root, so the cube is tested, not f: f = 0.5 gives 0.125,
// while f = 16/116 has a cube of 0.0026 and takes the straight piece to 0.
double labInverse(double f)
{
    const double cube = f * f * f;
    return cube > epsilon ? cube : (f - 16.0 / 116.0) / 7.787;
}

// A negative input takes the linear branch, so pow never gets a negative base.
int compand(double c)
{
    const double v = c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
    return static_cast<int>(255.0 * v);
}

}  // namespace

std::array<double, 3> rgbToXyz(int r, int g, int b)
{
    const double lr = toLinear(r);
    const double lg = toLinear(g);
    const double lb = toLinear(b);
    return {100.0 * (0.4124 * lr + 0.3576 * lg + 0.1805 * lb), 100.0 * (0.2126 * lr + 0.7152 * lg + 0.0722 * lb),
            100.0 * (0.0193 * lr + 0.1192 * lg + 0.9505 * lb)};
}

std::array<double, 3> xyzToLab(double x, double y, double z)
{
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

std::array<double, 3> labToXyz(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return {whiteX * labInverse(fx), whiteY * labInverse(fy), whiteZ * labInverse(fz)};
}

std::array<int, 3> xyzToRgb(double x, double y, double z)
{
    // The limits keep the inverse matrix away from the white point; Z is
    // capped at 100 rather than its white value, which tints white slightly.
    x = x <= 0.0 ? 1e-4 : (x >= 95.047 ? 95.046 : x);
    y = y <= 0.0 ? 1e-4 : (y >= 100.0 ? 99.9999 : y);
    z = z <= 0.0 ? 1e-4 : (z >= 100.0 ? 99.9999 : z);
    x /= 100.0;
    y /= 100.0;
    z /= 100.0;
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.204 * y + 1.057 * z;
    return {compand(r), compand(g), compand(b)};
}

std::array<double, 3> colorToLab(const QColor& color)
{
    const auto xyz = rgbToXyz(color.red(), color.green(), color.blue());
    return xyzToLab(xyz[0], xyz[1], xyz[2]);
}

QColor labToColor(double l, double a, double b)
{
    const auto xyz = labToXyz(l, a, b);
    const auto rgb = xyzToRgb(xyz[0], xyz[1], xyz[2]);
    // QColor treats channels outside 0..255 as an invalid colour, hence the clamps.
    return QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255), 255);
}

}  // namespace tessaro
