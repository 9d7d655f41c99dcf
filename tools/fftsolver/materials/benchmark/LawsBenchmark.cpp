// Times the voxel reductions of the elastic laws on an n³ grid (128, or the
// edge given as the first argument) of two colours: the stiffness mean of an
// orthotropic law (a cache lookup per point) against a parallel read sweep of
// the same strain field, and the eigenvalue extremes of the large-deformation
// tangent on one core against all cores (the bits must agree).

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

using namespace tessaro::fft;

namespace {

double bestOfThree(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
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
    OrthotropicLinearElasticMaterial law("ortho", parameters, 1, &geometry, nullptr, nullptr, nullptr);
    law.initialize();

    const int threads = omp_get_max_threads();
    double sink = 0.0;
    const double sweep = bestOfThree([&] {
        sink += kernels::sumOverPoints(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
            const double* p = field.point(i, j, k);
            return p[0] + p[1] + p[2] + p[3] + p[4] + p[5];
        });
    });
    VoigtMatrix mean;
    const double means = bestOfThree([&] { mean = law.getCVoigtAverageStrain(field, field); });
    std::printf("grid %llu^3, %d threads\n", static_cast<unsigned long long>(n), threads);
    std::printf("read sweep of the strain field      %8.4f s\n", sweep);
    std::printf("stiffness mean of the law's voxels  %8.4f s  (%.2fx the sweep, target 1.5x)\n", means,
                means / sweep);
    std::fflush(stdout);

    // Nine components: F = I + a small field.
    const FieldView layout9 = fftFieldLayout(nullptr, 9, n, n, n);
    std::vector<double> gradient(layout9.size, 0.0);
    const FieldView F = fftFieldLayout(gradient.data(), 9, n, n, n);
    kernels::forEachPoint(F, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        double* p = F.point(i, j, k);
        for (int m = 0; m < 9; ++m)
            p[m] = (m % 4 == 0 ? 1.0 : 0.0) + 1e-3 * double((i + j + k + m) % 5);
    });
    double lo1 = 0, hi1 = 0, loN = 0, hiN = 0;
    omp_set_num_threads(1);
    const double one = bestOfThree([&] { law.getMinMaxEigenvalueDeformationGradient(F, F, lo1, hi1); });
    omp_set_num_threads(threads);
    const double all = bestOfThree([&] { law.getMinMaxEigenvalueDeformationGradient(F, F, loN, hiN); });

    std::printf("tangent eigenvalue extremes, 1 core %8.4f s\n", one);
    std::printf("tangent eigenvalue extremes, all    %8.4f s  (%.1fx faster, target 10x)\n", all, one / all);
    std::printf("same extremes on 1 and %d threads: %s\n", threads, lo1 == loN && hi1 == hiN ? "yes" : "NO");
    std::printf("(checksums %g %g)\n", sink, mean(0, 0));
    return lo1 == loN && hi1 == hiN ? 0 : 1;
}
