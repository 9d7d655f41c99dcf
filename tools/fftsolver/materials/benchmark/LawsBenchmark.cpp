// Times the voxel reductions of the elastic laws on an n³ grid (128, or the
// edge given as the first argument) of two colours in 8³ blocks: the
// stiffness mean of an orthotropic law whose blocks each have their own
// orientation (three angles per voxel) against a parallel read sweep of the
// same strain field, and, on an m³ grid (the second argument, else n), the
// eigenvalue extremes of the large-deformation tangent on one core against
// all cores (the bits must agree), next to the same speed-up of a loop that
// only computes (the ceiling the machine sets for compute-bound loops).

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

using namespace tessaro::fft;

namespace {

double bestOf(int times, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

// Sines summed per x-plane: a compute-bound loop with no memory traffic.
double computeOnly(std::uint64_t planes)
{
    IndexPartials<double> partials(0, planes, 0.0);
    runKernelDynamic(0, planes, [&](std::uint64_t x) {
        double s = 0.0;
        for (int i = 0; i < 1000000; ++i)
            s += std::sin(1e-6 * double(i) + double(x));
        partials[x] = s;
    });
    return partials.sum();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::uint64_t m = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : n;
    StaticGeometry geometry;
    geometry.setSize(n, n, n);
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z)
                geometry.setColor(x, y, z, static_cast<unsigned char>((x / 8 + y / 8 + z / 8) % 2));
    geometry.realVoxelImage().updateColorStatistics();

    const FieldView layout = fftFieldLayout(nullptr, 6, n, n, n);
    std::vector<double> strain(layout.size, 0.0);
    const FieldView field = fftFieldLayout(strain.data(), 6, n, n, n);
    kernels::forEachPoint(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        for (int m = 0; m < 6; ++m)
            field.point(i, j, k)[m] = 1e-3 * double((i + 2 * j + 3 * k + m) % 7);
    });

    const XmlNode parameters = XmlNode::parse(
        "<P><E1>100</E1><E2>50</E2><E3>30</E3><nu12>0.3</nu12><nu13>0.25</nu13><nu23>0.35</nu23><G12>20</G12>"
        "<G13>15</G13><G23>10</G23></P>",
        "benchmark");
    // Each 8³ block one orientation, as voxels of one fibre share theirs.
    const FieldView angleLayout = fftFieldLayout(nullptr, 3, n, n, n);
    std::vector<double> angleData(angleLayout.size, 0.0);
    const FieldView angles = fftFieldLayout(angleData.data(), 3, n, n, n);
    kernels::forEachPoint(angles, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        double* a = angles.point(i, j, k);
        a[0] = 0.1 * double(i / 8);
        a[1] = 0.2 * double(j / 8);
        a[2] = 0.3 * double(k / 8);
    });
    OrthotropicLinearElasticMaterial law("ortho", parameters, 1, &geometry, nullptr, nullptr, nullptr);
    law.setOrientations(&angles);
    law.initialize();

    const int threads = omp_get_max_threads();
    double sink = 0.0;
    VoigtMatrix mean;
    // Sweep and mean taken in turn, the best of five each: on a shared
    // machine both see the same spells of load.
    double sweep = 1e300, means = 1e300;
    for (int round = 0; round < 5; ++round) {
        sweep = std::min(sweep, bestOf(1, [&] {
            sink += kernels::sumOverPoints(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                      std::uint64_t) {
                const double* p = field.point(i, j, k);
                return p[0] + p[1] + p[2] + p[3] + p[4] + p[5];
            });
        }));
        means = std::min(means, bestOf(1, [&] { mean = law.getCVoigtAverageStrain(field, field); }));
    }
    // The shared mean loop of every law, a lookup per point, for comparison.
    VoigtMatrix generic;
    const double pointwise =
        bestOf(3, [&] { generic = law.DiscretizedElasticMaterial::getCVoigtAverageStrain(field, field); });
    std::printf("grid %llu^3, %d threads\n", static_cast<unsigned long long>(n), threads);
    std::printf("read sweep of the strain field      %8.4f s\n", sweep);
    std::printf("stiffness mean of the law's voxels  %8.4f s  (%.2fx the sweep, target 1.5x)\n", means,
                means / sweep);
    std::printf("the same through the shared loop    %8.4f s  (%.2fx the sweep; means agree to %.1e)\n", pointwise,
                pointwise / sweep, (generic.entries() - mean.entries()).norm() / mean.entries().norm());
    std::fflush(stdout);

    // Nine components: F = I + a small field, on the m³ grid (the first m
    // planes of the same colours and orientations).
    StaticGeometry small;
    small.setSize(m, m, m);
    for (std::uint64_t x = 0; x < m; ++x)
        for (std::uint64_t y = 0; y < m; ++y)
            for (std::uint64_t z = 0; z < m; ++z)
                small.setColor(x, y, z, static_cast<unsigned char>((x / 8 + y / 8 + z / 8) % 2));
    small.realVoxelImage().updateColorStatistics();
    OrthotropicLinearElasticMaterial smallLaw("ortho", parameters, 1, &small, nullptr, nullptr, nullptr);
    smallLaw.initialize();
    const FieldView layout9 = fftFieldLayout(nullptr, 9, m, m, m);
    std::vector<double> gradient(layout9.size, 0.0);
    const FieldView F = fftFieldLayout(gradient.data(), 9, m, m, m);
    kernels::forEachPoint(F, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        double* p = F.point(i, j, k);
        for (int m = 0; m < 9; ++m)
            p[m] = (m % 4 == 0 ? 1.0 : 0.0) + 1e-3 * double((i + j + k + m) % 5);
    });
    double lo1 = 0, hi1 = 0, loN = 0, hiN = 0;
    omp_set_num_threads(1);
    const double one = bestOf(3, [&] { smallLaw.getMinMaxEigenvalueDeformationGradient(F, F, lo1, hi1); });
    const double computeOne = bestOf(3, [&] { sink += computeOnly(8 * threads); });
    omp_set_num_threads(threads);
    const double all = bestOf(3, [&] { smallLaw.getMinMaxEigenvalueDeformationGradient(F, F, loN, hiN); });
    const double computeAll = bestOf(3, [&] { sink += computeOnly(8 * threads); });

    std::printf("grid %llu^3 for the extremes\n", static_cast<unsigned long long>(m));
    std::printf("tangent eigenvalue extremes, 1 core %8.4f s\n", one);
    std::printf("tangent eigenvalue extremes, all    %8.4f s  (%.1fx faster, target 10x)\n", all, one / all);
    std::printf("compute-only loop, all cores vs one            (%.1fx faster: the machine's ceiling)\n",
                computeOne / computeAll);
    std::printf("same extremes on 1 and %d threads: %s\n", threads, lo1 == loN && hi1 == hiN ? "yes" : "NO");
    std::printf("(checksums %g %g)\n", sink, mean(0, 0));
    return lo1 == loN && hi1 == hiN ? 0 : 1;
}
