// Back-to-front ordering of one million transparent triangles; the target is
// under 100 ms on all cores.
#include "view/gl/DepthSort.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    constexpr std::size_t triangles = 1000000;
    // The fixed seed gives the same centres on each start, so timings can be compared.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> coordinate(0.0f, 512.0f);
    std::vector<float> centres(3 * triangles);
    for (float& c : centres)
        c = coordinate(random);
    std::vector<std::pair<float, std::uint32_t>> order;
    double best = 1e9;
    // The fastest of five runs is the one least disturbed by other work on the machine.
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The eye sits over the middle of the 0..512 cube in x and y, and outside it in z.
        tessaro::sortTrianglesBackToFront(centres.data(), triangles, {256.0, 256.0, 2000.0}, order);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
    }
    std::printf("depth sort of %zu triangles on %d threads: %.1f ms (best of 5; target < 100 ms)\n", triangles,
                omp_get_max_threads(), best);
    // The exit code carries the verdict to a calling script.
    return best < 100.0 ? 0 : 1;
}
