// Surface quads of a 256^3 fibre structure, merged, on one thread and on all
// cores (target: all cores at least 4x faster).
#include "modules/skeletons/Quadifier.h"

#include "structure/grid/VG.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int kSize = 256;

// Straight fibres of radius 3 in random directions, material 1 to 3.
void fibres(tessaro::VG& vg)
{
    vg.resize(kSize, kSize, kSize);
    // The fixed seed makes every run of one build time the same fibres.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int fibre = 0; fibre < 300; ++fibre) {
        const double p[3] = {unit(random) * kSize, unit(random) * kSize, unit(random) * kSize};
        // A uniform cosTheta together with a uniform phi spreads the directions evenly over the
        // sphere; a uniform polar angle would crowd them at the z axis.
        const double phi = unit(random) * 2.0 * M_PI, cosTheta = 2.0 * unit(random) - 1.0;
        const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
        const double d[3] = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        for (int t = -kSize; t <= kSize; ++t)
            for (int a = -3; a <= 3; ++a)
                for (int b = -3; b <= 3; ++b) {
                    // The offsets a and b run along x and y whatever the fibre's direction, so a
                    // fibre is a stack of discs parallel to the xy plane.
                    const int x = static_cast<int>(p[0] + t * d[0] + a);
                    const int y = static_cast<int>(p[1] + t * d[1] + b);
                    const int z = static_cast<int>(p[2] + t * d[2]);
                    // Where fibres cross, the later one overwrites the material; fibre 0 writes 1,
                    // fibre 2 writes 3 and fibre 3 writes 1 again.
                    if (x >= 0 && y >= 0 && z >= 0 && x < kSize && y < kSize && z < kSize && a * a + b * b <= 9)
                        vg.set(x, y, z, static_cast<unsigned char>(1 + fibre % 3));
                }
    }
}

// Returns the shortest of three runs, which is least disturbed by other load. Every run fills a
// new table, and both the counting and the table's release fall outside the timed span.
double seconds(const tessaro::VG& vg, int threads, std::uint64_t& quads)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        tessaro::QuadTable table;
        const auto start = std::chrono::steady_clock::now();
        tessaro::Quadifier(vg, true, threads).quadify(table);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        quads = tessaro::countQuads(table);
    }
    return best;
}

}  // namespace

int main()
{
    tessaro::VG vg;
    fibres(vg);
    const int cores = std::max(1, QThread::idealThreadCount());
    std::uint64_t q1 = 0;
    std::uint64_t qn = 0;
    const double one = seconds(vg, 1, q1);
    const double all = seconds(vg, cores, qn);
    std::printf("quads %llu (%llu), 1 thread %.3f s, %d threads %.3f s, speed-up %.2f (target >= 4)\n",
                static_cast<unsigned long long>(q1), static_cast<unsigned long long>(qn), one, cores, all, one / all);
    // The exit status depends on equal quad counts alone; the speed-up is just printed.
    return q1 == qn ? 0 : 1;
}
