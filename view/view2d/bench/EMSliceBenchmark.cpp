// The depth-shaded slice view on a 512^3 fibre structure: the run encoding of
// slices normal to y on one thread and on all cores (target: at least 4x
// faster), and a move to the next slice with its fill (target: under 50 ms).
#include "view/view2d/EMSliceRenderer.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QCoreApplication>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Edge of the cube and of the square pixel buffer. The slices used, kSize / 2 and the one after
// it, must stay within 1..kSize.
constexpr int kSize = 512;

// Straight fibres of radius 3 in random directions, material 1 to 3.
std::unique_ptr<tessaro::VG> fibreStructure()
{
    auto vg = std::make_unique<tessaro::VG>();
    vg->resize(kSize, kSize, kSize);
    // The fixed seed repeats the same fibres at each start, which keeps timings comparable between
    // runs.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int radius = 3;
    for (int fibre = 0; fibre < 600; ++fibre) {
        const double p[3] = {unit(random) * kSize, unit(random) * kSize, unit(random) * kSize};
        // A uniform cosine, not a uniform angle, spreads the directions evenly over the sphere; a
        // uniform angle would crowd them around the z axis.
        const double phi = unit(random) * 2.0 * M_PI, cosTheta = 2.0 * unit(random) - 1.0;
        const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
        const double d[3] = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        const auto material = static_cast<unsigned char>(1 + fibre % 3);
        // Steps of one voxel are shorter than the radius, so the balls set at each step overlap
        // into an unbroken rod.
        for (double t = -kSize; t <= kSize; t += 1.0) {
            const int c[3] = {static_cast<int>(p[0] + t * d[0]), static_cast<int>(p[1] + t * d[1]),
                              static_cast<int>(p[2] + t * d[2])};
            for (int dz = -radius; dz <= radius; ++dz)
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx) {
                        // Keeps a ball: offset (2, 2, 1) has 9 and stays, (2, 2, 2) has 12 and is
                        // left out.
                        if (dx * dx + dy * dy + dz * dz > radius * radius)
                            continue;
                        const int x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
                        // Fibres may leave the cube, so voxels outside are skipped. Where fibres
                        // cross, the later one's material stays.
                        if (vg->contains(x, y, z))
                            vg->set(x, y, z, material);
                    }
        }
    }
    return vg;
}

double milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Best of three builds and fills of slice 256 normal to y.
double encode(int threads, std::vector<QRgb>& pixels)
{
    // The setting outlasts this call, so the last call decides the thread count for what follows.
    tessaro::setNumberOfThreads(threads);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        // A new renderer for each run makes the fill build its encoding again instead of reusing
        // that of the run before.
        tessaro::EMSliceRenderer renderer;
        renderer.depth.set(64);
        const auto start = std::chrono::steady_clock::now();
        renderer.fillEMImage(pixels.data(), 1, kSize / 2);
        // The minimum drops runs slowed by other load on the machine.
        best = std::min(best, milliseconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tessaro::TS::instance().setVG(fibreStructure(), 1e-6);
    // Hides material 0, which no fibre carries, so the view can look past it to fibres in deeper
    // layers.
    tessaro::ColorOptions::instance().visibility.setVisible(0, false);
    std::vector<QRgb> pixels(static_cast<std::size_t>(kSize) * kSize);

    const int cores = omp_get_num_procs();
    const double one = encode(1, pixels);
    // Runs second, so the slice moves below are also timed with all cores.
    const double all = encode(cores, pixels);
    std::printf("EM encoding, slices normal to y: 1 thread %.1f ms, %d threads %.1f ms, speed-up %.2f (target >= 4)\n",
                one, cores, all, one / all);

    tessaro::EMSliceRenderer renderer;
    renderer.depth.set(64);
    // An untimed first fill, so the loop measures moves from a slice already drawn and not the
    // first build.
    renderer.fillEMImage(pixels.data(), 1, kSize / 2);
    double worstMove = 0.0;
    for (int step = 1; step <= 20; ++step) {
        const auto start = std::chrono::steady_clock::now();
        // Odd steps show slice 257 and even steps 256, so each call moves by exactly one slice.
        renderer.fillEMImage(pixels.data(), 1, kSize / 2 + (step % 2 == 1 ? 1 : 0));
        worstMove = std::max(worstMove, milliseconds(start));
    }
    std::printf("slice move with its fill: worst of 20 %.2f ms (target < 50 ms)\n", worstMove);
    // The exit code is 0 when both targets are met, else 1, so a script can test the result.
    return one / all >= 4.0 && worstMove < 50.0 ? 0 : 1;
}
