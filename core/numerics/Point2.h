#pragma once

namespace tessaro {

// A point or direction in the plane.
struct Point2
{
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }
};

}  // namespace tessaro
