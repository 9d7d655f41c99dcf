/*
 * Finds the colour between a point and its next neighbour, and the columns around a point that
 * count as its zone; a missing neighbour leaves the colour flat or the zone without reach on that
 * side.
 */
#include "view/viewers/colormaps/ColorPoint.h"

#include "view/vars/LabColor.h"

#include <cstdlib>

namespace tessaro {

QColor ColorPoint::colorAt(int column) const
{
    if (!next)
        return color;
    const int s = next->x - x;
    // Two points in one column have no segment to blend along.
    if (s == 0)
        return color;
    // t = 1 at this point, 0 at the next one.
    const float t = static_cast<float>(next->x - column) / static_cast<float>(s);
    // With x = 10, the next point at 18 and column 12, t is 0.75, so a red of 100 blending to 200
    // gives 125. The column is not clamped: outside the segment the blend runs on past the end
    // colours.
    const auto blend = [t](float a, float b) { return (1.0f - t) * b + t * a; };
    const QColor& q = next->color;
    switch (interpolationMode) {
    case RgbInterpolation:
        return QColor(static_cast<int>(blend(static_cast<float>(color.red()), static_cast<float>(q.red()))),
                      static_cast<int>(blend(static_cast<float>(color.green()), static_cast<float>(q.green()))),
                      static_cast<int>(blend(static_cast<float>(color.blue()), static_cast<float>(q.blue()))));
    case LabInterpolation: {
        const auto a = colorToLab(color);
        const auto b = colorToLab(q);
        const double w = static_cast<double>(t);
        return labToColor((1.0 - w) * b[0] + w * a[0], (1.0 - w) * b[1] + w * a[1], (1.0 - w) * b[2] + w * a[2]);
    }
    default: {
        // Hue, saturation and value as three independent numbers: no hue wrap.
        const int h = static_cast<int>(blend(static_cast<float>(color.hue()), static_cast<float>(q.hue())));
        const int sat =
            static_cast<int>(blend(static_cast<float>(color.saturation()), static_cast<float>(q.saturation())));
        const int v = static_cast<int>(blend(static_cast<float>(color.value()), static_cast<float>(q.value())));
        return QColor::fromHsv(h, sat, v);
    }
    }
}

std::int32_t ColorPoint::reachTowards(const ColorPoint* neighbour) const
{
    if (!neighbour)
        return 0;
    const std::int32_t d = neighbour->x - x;
    const std::int32_t apart = neighbour->position - position;
    // Half the gap when the positions differ by at most one, else a quarter: a neighbour 40
    // columns away gives 20 or 10. abs is needed because d is negative for a neighbour on the
    // left.
    return apart > 1 || apart < -1 ? std::abs(d) / 4 : std::abs(d) / 2;
}

bool ColorPoint::inZone(int column) const
{
    // Both bounds are exclusive, so zones that meet halfway between two points share no column.
    return column > x - reachTowards(previous) && column < x + reachTowards(next);
}

}  // namespace tessaro
