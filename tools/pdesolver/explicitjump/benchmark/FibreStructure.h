/*
 * Generates a reproducible voxel cube of fibres, writes such a cube to disk, and times Poisson
 * solves for the benchmarks. The voxel arrays hold 1 for solid and 0 for pore with x running
 * fastest, at x + n * (y + n * z); fibreStructure fills that layout and writeTst must be given the
 * same n to read it back. poissonSeconds needs no structure: it fills a volume of its own and
 * takes its times from seconds().
 */
#pragma once

#include "tools/pdesolver/solvers/FFTVolume.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tessaro::pdesolver::benchmark {

// Straight fibres of radius 2 along random directions through random points,
// periodic, until one voxel in solidDivisor is solid (a fifth by default).
inline std::vector<std::uint8_t> fibreStructure(std::int64_t n, std::int64_t solidDivisor = 5)
{
    std::vector<std::uint8_t> voxels(static_cast<std::size_t>(n * n * n), 0);
    // The fixed seed gives repeated runs the same fibres, so their timings and answers can be
    // compared.
    std::mt19937_64 generator(20261219);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double radius = 2.0;
    std::int64_t solid = 0;
    const std::int64_t target = n * n * n / solidDivisor;
    // The target is tested only between fibres, so the last one is painted whole and the solid
    // count may end somewhat above it.
    while (solid < target) {
        const double p[3] = {unit(generator) * n, unit(generator) * n, unit(generator) * n};
        // Drawing the cosine uniformly in [-1, 1), not the angle itself, spreads the directions
        // evenly over the sphere instead of crowding them at the z poles.
        const double theta = std::acos(2.0 * unit(generator) - 1.0);
        const double phi = 2.0 * std::acos(-1.0) * unit(generator);
        const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                             std::cos(theta)};
        // March along the axis over one box length and paint the disc.
        for (double t = -0.5 * n; t < 0.5 * n; t += 0.5) {
            const double c[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
            // Two voxels either way suffice: a centre three cells off lies at least 2.5 from c
            // along that axis, beyond the radius.
            for (int dz = -2; dz <= 2; ++dz)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const double q[3] = {std::floor(c[0]) + dx, std::floor(c[1]) + dy,
                                             std::floor(c[2]) + dz};
                        const double r[3] = {q[0] + 0.5 - c[0], q[1] + 0.5 - c[1],
                                             q[2] + 0.5 - c[2]};
                        const double along = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
                        // Squared distance from the voxel centre to the fibre's axis, by
                        // Pythagoras: the full offset less its part along the unit vector d.
                        const double across2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - along * along;
                        if (across2 > radius * radius)
                            continue;
                        auto wrap = [n](double v) {
                            const auto i = static_cast<std::int64_t>(v);
                            // The remainder of a negative index is negative in C++, hence the
                            // added n: with n = 256, -1 gives (-1 + 256) % 256 = 255.
                            return ((i % n) + n) % n;
                        };
                        const std::int64_t l = wrap(q[0]) + n * (wrap(q[1]) + n * wrap(q[2]));
                        // Fibres cross and successive steps overlap, so a voxel counts towards the
                        // target only when first painted.
                        if (voxels[static_cast<std::size_t>(l)] == 0) {
                            voxels[static_cast<std::size_t>(l)] = 1;
                            ++solid;
                        }
                    }
        }
    }
    return voxels;
}

inline double seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The structure as a structure file, run-length coded per column.
inline void writeTst(const std::string& name, const std::vector<std::uint8_t>& voxels, std::uint64_t n)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    const std::uint32_t head[5] = {0, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n),
                                   static_cast<std::uint32_t>(n), 0};
    std::fwrite("tst1", 1, 4, file);
    std::fwrite(head, 4, 4, file);
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y) {
            std::uint64_t z = 0;
            while (z < n) {
                const std::uint8_t v = voxels[x + n * (y + n * z)];
                std::uint64_t run = 1;
                // A run's length must fit in one byte, so a uniform column of 256 voxels becomes
                // two pairs, of 255 and 1.
                while (z + run < n && run < 255 && voxels[x + n * (y + n * (z + run))] == v)
                    ++run;
                const std::uint8_t pair[2] = {static_cast<std::uint8_t>(run), v};
                std::fwrite(pair, 1, 2, file);
                z += run;
            }
        }
    std::fclose(file);
}

// Seconds of one periodic FFT Poisson solve on an n^3 grid, the best of
// four: screened is the run's entry with its NaN screens, else the bare solve;
// estimate the estimating planner (the deck's default), else the measuring one.
inline double poissonSeconds(std::uint64_t n, unsigned threads, bool screened = true, bool estimate = true)
{
    FFTVolume volume({n, n, n}, {1.0, 1.0, 1.0}, estimate, {0, 0, 0}, threads);
    for (std::uint64_t z = 0; z < n; ++z)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t x = 0; x < n; ++x)
                volume.data[x + volume.px * (y + volume.py * z)] = std::sin(0.01 * static_cast<double>(x + y * z));
    double best = 1e300;
    // The data is not refilled between repeats: each solve works on the result of the one before.
    for (int r = 0; r < 4; ++r) {
        const double start = seconds();
        if (screened)
            volume.applyPoisson(true, true);
        else
            volume.solveInPlace();
        best = std::min(best, seconds() - start);
    }
    return best;
}

} // namespace tessaro::pdesolver::benchmark
