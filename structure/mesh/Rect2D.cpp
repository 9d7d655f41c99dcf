#include "structure/mesh/Rect2D.h"

#include <algorithm>
#include <iterator>

namespace tessaro {

namespace {

// One axis of rectsOverlap, spans [a0, a1] and [b0, b1].
bool spansOverlap(double a0, double a1, double b0, double b1)
{
    return (a0 < b0 && b0 < a1) || (a0 < b1 && b1 < a1) || (b0 < a0 && a0 < b1) || (b0 < a1 && a1 < b1);
}

// b lies within a, its sides on a's included.
bool within(const Rect2D& b, const Rect2D& a)
{
    return a.x <= b.x && b.x + b.width <= a.x + a.width && a.y <= b.y && b.y + b.height <= a.y + a.height;
}

bool insideHalfOpen(double vx, double vy, const Rect2D& r)
{
    return r.x <= vx && vx < r.x + r.width && r.y <= vy && vy < r.y + r.height;
}

}  // namespace

Rect2D loopBounds(const std::vector<Point2>& loop)
{
    if (loop.empty())
        return {};
    double x0 = loop.front().x, x1 = x0, y0 = loop.front().y, y1 = y0;
    for (const Point2& p : loop) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool rectsOverlap(const Rect2D& a, const Rect2D& b)
{
    return spansOverlap(a.x, a.x + a.width, b.x, b.x + b.width) &&
           spansOverlap(a.y, a.y + a.height, b.y, b.y + b.height);
}

Rect2D mergeRects(const Rect2D& a, const Rect2D& b)
{
    double x0 = a.x, y0 = a.y, x1 = a.x + a.width, y1 = a.y + a.height;
    if (insideHalfOpen(x1, y1, b)) {
        x1 = b.x + b.width;
        y1 = b.y + b.height;
    }
    if (insideHalfOpen(a.x, a.y, b)) {
        x0 = b.x;
        y0 = b.y;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<std::vector<std::vector<Point2>>> groupLoops(std::vector<std::vector<Point2>> loops)
{
    // Group rectangles are the unions of their loops' rectangles, so that a
    // loop inside any member's rectangle finds the group. A loop reaching
    // several groups joins them into the first: in two groups it would be
    // triangulated twice. A hole touching its outline reaches the outline's
    // rectangle and need not overlap it strictly (a rhombus touching two
    // sides of a square spans it along one axis), so a rectangle lying
    // within the other, sides included, joins too.
    const auto unite = [](const Rect2D& a, const Rect2D& b) {
        const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
        return Rect2D{x0, y0, x1 - x0, y1 - y0};
    };
    std::vector<std::vector<std::vector<Point2>>> groups;
    std::vector<Rect2D> rects;
    for (std::vector<Point2>& loop : loops) {
        const Rect2D r = loopBounds(loop);
        std::size_t into = groups.size();
        for (std::size_t k = 0; k < groups.size();) {
            if (!rectsOverlap(rects[k], r) && !within(r, rects[k]) && !within(rects[k], r)) {
                ++k;
            } else if (into == groups.size()) {
                into = k++;
            } else {
                std::move(groups[k].begin(), groups[k].end(), std::back_inserter(groups[into]));
                rects[into] = unite(rects[into], rects[k]);
                groups.erase(groups.begin() + std::ptrdiff_t(k));
                rects.erase(rects.begin() + std::ptrdiff_t(k));
            }
        }
        if (into == groups.size()) {
            groups.push_back({std::move(loop)});
            rects.push_back(r);
        } else {
            groups[into].push_back(std::move(loop));
            rects[into] = unite(rects[into], r);
        }
    }
    return groups;
}

}  // namespace tessaro
