#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tessaro::testing {

// Of the pixels at radius rMin..rMax from (cx, cy) (pixel centres at + 0.5),
// how many show streaks within 15 degrees of the circle's tangent: the
// streaks run across the dominant gradient of the structure tensor of Sobel
// gradients over a 15 x 15 window. L(r, c) is the value at row r, column c
// of a width x height picture.
struct StreakCount
{
    int checked = 0;
    int aligned = 0;
};

inline StreakCount tangentialStreaks(const std::function<double(int, int)>& L, int width, int height, double cx,
                                     double cy, double rMin, double rMax)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int half = 7;
    std::vector<double> gx(std::size_t(width) * height, 0.0), gy(std::size_t(width) * height, 0.0);
    for (int r = 1; r + 1 < height; ++r)
        for (int c = 1; c + 1 < width; ++c) {
            const std::size_t at = std::size_t(r) * width + c;
            gx[at] = (L(r - 1, c + 1) + 2.0 * L(r, c + 1) + L(r + 1, c + 1))
                     - (L(r - 1, c - 1) + 2.0 * L(r, c - 1) + L(r + 1, c - 1));
            gy[at] = (L(r + 1, c - 1) + 2.0 * L(r + 1, c) + L(r + 1, c + 1))
                     - (L(r - 1, c - 1) + 2.0 * L(r - 1, c) + L(r - 1, c + 1));
        }
    StreakCount count;
    for (int r = half + 1; r + half + 1 < height; ++r)
        for (int c = half + 1; c + half + 1 < width; ++c) {
            const double dx = c + 0.5 - cx, dy = r + 0.5 - cy;
            const double radius = std::hypot(dx, dy);
            if (radius < rMin || radius > rMax)
                continue;
            double jxx = 0.0, jxy = 0.0, jyy = 0.0;
            for (int a = -half; a <= half; ++a)
                for (int b = -half; b <= half; ++b) {
                    const std::size_t at = std::size_t(r + a) * width + c + b;
                    jxx += gx[at] * gx[at];
                    jxy += gx[at] * gy[at];
                    jyy += gy[at] * gy[at];
                }
            const double streak = 0.5 * std::atan2(2.0 * jxy, jxx - jyy) + 0.5 * pi;
            const double tangent = std::atan2(dx, -dy);
            double off = std::fmod(std::abs(streak - tangent), pi);
            off = std::min(off, pi - off);
            ++count.checked;
            if (off < 15.0 * pi / 180.0)
                ++count.aligned;
        }
    return count;
}

}  // namespace tessaro::testing
