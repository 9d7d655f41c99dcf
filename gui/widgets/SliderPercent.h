#pragma once

#include <cmath>

namespace tessaro::sliderpercent {

// The floating-point composites show a value as percent of a range on a
// 0..100 slider. An empty or unbounded range maps every value to position 0
// and position 0 back to its minimum, so that no NaN reaches a field.

inline bool usable(double min, double max)
{
    const double span = max - min;
    return std::isfinite(span) && span > 0;
}

inline int clampedTrunc(double x)
{
    if (!(x > -1e9))
        return x != x ? 0 : -1000000000;
    if (x > 1e9)
        return 1000000000;
    return static_cast<int>(std::trunc(x));
}

inline int toSlider(double x, double min, double max)
{
    return usable(min, max) ? clampedTrunc((x - min) / (max - min) * 100.0) : 0;
}

inline double fromSlider(int p, double min, double max)
{
    if (!usable(min, max))
        return std::isfinite(min) ? min : 0.0;
    return min + (max - min) * (p / 100.0);
}

inline int gapToSlider(double gap, double min, double max)
{
    return usable(min, max) ? clampedTrunc(gap / (max - min) * 100.0) : 0;
}

}  // namespace tessaro::sliderpercent
