#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// One traced streamline: parallel arrays with one entry per point. Points
// are in voxel units; colours are packed 0xFFRRGGBB; times start at 0 at the
// seed and lie in 0..1 once the whole list is normalised.
struct StreamlinePolyline
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::uint32_t> colors;
    std::vector<float> times;

    void append(const std::array<double, 3>& point, std::uint32_t color, float time)
    {
        points.push_back(point);
        colors.push_back(color);
        times.push_back(time);
    }
    std::size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }
    // The line must hold a point.
    float lastTime() const { return times.back(); }
    void scaleTimes(float factor)
    {
        for (float& t : times)
            t *= factor;
    }
};

}  // namespace tessaro
