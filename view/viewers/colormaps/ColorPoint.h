#pragma once

#include "view/vars/ColorInterpolation.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace tessaro {

// One point of a colour transfer function on the discrete position axis
// 0..Size. The owner keeps the points ordered by position and the
// previous/next links matching that order; a point owns neither neighbour.
struct ColorPoint
{
    QColor color{0, 0, 0};
    std::int32_t position = 0;
    // Pixel column in the editor, refreshed by its paint; 0 until then.
    std::int32_t x = 0;
    ColorPoint* previous = nullptr;
    ColorPoint* next = nullptr;
    std::int32_t interpolationMode = HsvInterpolation;

    // The colour at pixel column x between this point and the next, by this
    // point's mode; this point's colour without a next point or when both
    // share a column.
    QColor colorAt(int column) const;
    // Whether pixel column x lies in the point's zone in the editor: the open
    // interval that reaches a quarter of the way to each neighbour (half of
    // it when their positions are next to each other), nothing past an end.
    bool inZone(int column) const;
    // The half-width of the zone towards a neighbour (0 without one).
    std::int32_t reachTowards(const ColorPoint* neighbour) const;
};

}  // namespace tessaro
