/*
 * Fills a cubic image of n voxels an edge with overlapping spheres, one after another, counting
 * newly coloured voxels until the target share is met.
 */
#pragma once

// The composite of the solver-run benchmarks: periodic spheres of radius n/8
// at random centres (fixed seed, the schemes benchmark's spheres) until the
// target fraction of the cell is colour 1.

#include "tools/fftsolver/images/ColorImage.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace tessaro::fft::benchmark {

// A target above 1 would never be reached and the loop would not end; zero returns the image all
// colour 0.
inline ColorImage<unsigned char> spheres(std::uint64_t n, double target)
{
    ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
    image.fill(0);
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(0.0, double(n));
    const double radius = double(n) / 8.0;
    std::uint64_t filled = 0;
    const std::int64_t m = std::int64_t(n);
    const auto wrap = [m](std::int64_t v) { return std::uint64_t(((v % m) + m) % m); };
    // Tested only between whole spheres, so the last one may overshoot: n = 128 and target 0.30
    // need at least 629146 voxels.
    while (double(filled) < target * double(n * n * n)) {
        const double centre[3] = {position(random), position(random), position(random)};
        // Deliberately unwrapped, so distances stay true across a face; for n = 128 and centre
        // 10.3 the range is -6 to 27.
        const auto lo = [&](double x) { return std::int64_t(std::floor(x - radius)); };
        for (std::int64_t x = lo(centre[0]); x <= lo(centre[0]) + std::int64_t(2 * radius) + 1; ++x)
            for (std::int64_t y = lo(centre[1]); y <= lo(centre[1]) + std::int64_t(2 * radius) + 1; ++y)
                for (std::int64_t z = lo(centre[2]); z <= lo(centre[2]) + std::int64_t(2 * radius) + 1; ++z) {
                    const double d2 = (x + 0.5 - centre[0]) * (x + 0.5 - centre[0]) +
                                      (y + 0.5 - centre[1]) * (y + 0.5 - centre[1]) +
                                      (z + 0.5 - centre[2]) * (z + 0.5 - centre[2]);
                    if (d2 > radius * radius)
                        continue;
                    // Wrapping adds m because % keeps the sign: with m = 8, -1 becomes 7.
                    unsigned char& v = image.at(wrap(x), wrap(y), wrap(z));
                    // Overlaps count once, keeping filled the exact number of colour 1 voxels.
                    if (v == 0) {
                        v = 1;
                        ++filled;
                    }
                }
    }
    return image;
}

}  // namespace tessaro::fft::benchmark
