// The flow commands' path test (checkConnectivityMarkClosed, which also
// relabels closed pores) against the plain path test (checkConnectivity) on
// a random fibre structure, pores passable, flow along z, x and y periodic.
// Usage: flowpath_benchmark [EDGE] [REPEATS]   (default 512, 3)

#include "modules/statistics/components/Connectivity.h"
#include "structure/grid/VG.h"

#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using tessaro::VG;

// Straight fibres of radius 3 in random directions until a sixth of the
// voxels are solid.
void makeFibres(VG& grid, int n)
{
    // The grid is assumed to start out as material 0 after the resize; fibres then only ever turn
    // voxels to 1.
    grid.resize(n, n, n);
    std::mt19937 random(2017);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double radius = 3.0;
    // Casting the first factor makes the whole product 64-bit: an int would overflow from n = 1291
    // on. For n = 512 the target is 134217728 / 6 = 22369621 voxels.
    const std::uint64_t target = std::uint64_t(n) * n * n / 6;
    std::uint64_t solid = 0;
    while (solid < target) {
        const double px = unit(random) * n, py = unit(random) * n, pz = unit(random) * n;
        // Taking the arc cosine of a uniform value in -1 to 1 spreads the directions evenly over
        // the sphere; a uniform theta would crowd them around the z axis.
        const double theta = std::acos(2 * unit(random) - 1), phi = 2 * M_PI * unit(random);
        const double dx = std::sin(theta) * std::cos(phi), dy = std::sin(theta) * std::sin(phi), dz = std::cos(theta);
        // Steps of one voxel along the axis with a ball of radius 3 at each overlap heavily, so a
        // fibre has no gaps.
        for (int s = -n; s <= n; ++s) {
            const double cx = px + s * dx, cy = py + s * dy, cz = pz + s * dz;
            for (int k = -3; k <= 3; ++k)
                for (int j = -3; j <= 3; ++j)
                    for (int i = -3; i <= 3; ++i) {
                        if (i * i + j * j + k * k > radius * radius)
                            continue;
                        const int x = int(std::floor(cx)) + i, y = int(std::floor(cy)) + j, z = int(std::floor(cz)) + k;
                        // Voxels already solid are skipped so that overlapping balls count once in
                        // solid. The target is tested between fibres, so the last one may
                        // overshoot it.
                        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n || grid.get(x, y, z))
                            continue;
                        grid.set(x, y, z, 1);
                        ++solid;
                    }
        }
    }
    grid.gatherStatistics();
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    VG grid;
    makeFibres(grid, n);
    std::array<bool, 16> pores{};
    pores[0] = true;
    const std::array<int, 6> roles{tessaro::PeriodicFace, tessaro::PeriodicFace, tessaro::PeriodicFace,
                                   tessaro::PeriodicFace, tessaro::Inlet, tessaro::Outlet};
    // Same faces in the same order as roles: 0 stands for a periodic face, 2 for the inlet and 3
    // for the outlet.
    const std::array<int, 6> codes{0, 0, 0, 0, 2, 3};
    double plain = 1e300, marking = 1e300;
    bool plainResult = false, markingResult = false;
    int closed = 16;
    for (int r = 0; r < repeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        plainResult = tessaro::checkConnectivity(grid, roles, pores, 0);
        plain = std::min(plain, seconds(start));
        // The marking call changes its grid, so each round needs a fresh copy. The clock restarts
        // after the copy, which keeps the copying out of the measured time.
        VG copy(grid);
        start = std::chrono::steady_clock::now();
        markingResult = tessaro::checkConnectivityMarkClosed(copy, codes, pores, 0, closed);
        marking = std::min(marking, seconds(start));
    }
    std::printf("%d^3 fibres, %d threads, best of %d\n", n, omp_get_max_threads(), repeats);
    std::printf("checkConnectivity            %.3f s  path %d\n", plain, int(plainResult));
    std::printf("checkConnectivityMarkClosed  %.3f s  path %d  closed-pores ID %d\n", marking, int(markingResult), closed);
    std::printf("ratio %.2f (target at most 1.3)\n", marking / plain);
    // The exit status reports whether both tests agree on the path; the ratio is printed and has
    // no influence on it.
    return plainResult == markingResult ? 0 : 1;
}
