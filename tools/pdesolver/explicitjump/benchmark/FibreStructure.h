#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tessaro::pdesolver::benchmark {

// Straight fibres of radius 2 along random directions through random points,
// periodic, until a fifth of the voxels are solid.
inline std::vector<std::uint8_t> fibreStructure(std::int64_t n)
{
    std::vector<std::uint8_t> voxels(static_cast<std::size_t>(n * n * n), 0);
    std::mt19937_64 generator(20261219);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double radius = 2.0;
    std::int64_t solid = 0;
    const std::int64_t target = n * n * n / 5;
    while (solid < target) {
        const double p[3] = {unit(generator) * n, unit(generator) * n, unit(generator) * n};
        const double theta = std::acos(2.0 * unit(generator) - 1.0);
        const double phi = 2.0 * std::acos(-1.0) * unit(generator);
        const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                             std::cos(theta)};
        // March along the axis over one box length and paint the disc.
        for (double t = -0.5 * n; t < 0.5 * n; t += 0.5) {
            const double c[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
            for (int dz = -2; dz <= 2; ++dz)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const double q[3] = {std::floor(c[0]) + dx, std::floor(c[1]) + dy,
                                             std::floor(c[2]) + dz};
                        const double r[3] = {q[0] + 0.5 - c[0], q[1] + 0.5 - c[1],
                                             q[2] + 0.5 - c[2]};
                        const double along = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
                        const double across2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - along * along;
                        if (across2 > radius * radius)
                            continue;
                        auto wrap = [n](double v) {
                            const auto i = static_cast<std::int64_t>(v);
                            return ((i % n) + n) % n;
                        };
                        const std::int64_t l = wrap(q[0]) + n * (wrap(q[1]) + n * wrap(q[2]));
                        if (voxels[static_cast<std::size_t>(l)] == 0) {
                            voxels[static_cast<std::size_t>(l)] = 1;
                            ++solid;
                        }
                    }
        }
    }
    return voxels;
}

} // namespace tessaro::pdesolver::benchmark
