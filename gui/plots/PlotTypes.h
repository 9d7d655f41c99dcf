#pragma once

#include <QMetaType>

namespace tessaro {

// A point or a (minimum, span) pair of the plot views.
struct Vector2d
{
    double x = 0.0;
    double y = 0.0;
};

// A window of the plane: left x, bottom y, width, height.
struct BoundingBox2d
{
    double x0 = 0.0;
    double y0 = 0.0;
    double width = 0.0;
    double height = 0.0;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::Vector2d)
Q_DECLARE_METATYPE(tessaro::BoundingBox2d)
