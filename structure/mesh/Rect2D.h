#pragma once

#include "core/numerics/Point2.h"

#include <vector>

namespace tessaro {

// The bounding rectangle of a cut loop: lower-left corner, width and height
// (never negative). Used to group the loops of one cut plane into regions
// with holes before each region is triangulated.
struct Rect2D
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const Rect2D&, const Rect2D&) = default;
};

// Smallest and largest x and y over the points; an empty loop gives the
// empty rectangle at the origin.
Rect2D loopBounds(const std::vector<Point2>& loop);

// Both axes overlap: on each, one span's end lies strictly inside the other.
// Touching spans and two identical spans do not overlap.
bool rectsOverlap(const Rect2D& a, const Rect2D& b);

// a with its upper corner replaced by b's when it lies inside b, and its
// lower corner likewise (inside is half-open: b0 <= v < b0 + size). This is
// not the union: a corner of a outside b stays, whatever b covers.
Rect2D mergeRects(const Rect2D& a, const Rect2D& b);

// The loops in groups, by bounding rectangles alone: each loop joins the
// earlier group whose rectangle (the union of its loops' rectangles) it
// overlaps, lies within or holds (sides included), or opens a new group. A loop overlapping several groups joins
// them into the first of them, its loops followed by the others' in order.
// Groups in the order they opened; the loops are taken over.
std::vector<std::vector<std::vector<Point2>>> groupLoops(std::vector<std::vector<Point2>> loops);

}  // namespace tessaro
