// Explicit-jump heat solve on a random fibre structure (fixed seed): time per
// Krylov iteration against its roofline, against the FFT Poisson solves
// inside it, memory per voxel against the estimate, and the speed-up of all
// cores over one.
//
// The roofline of an iteration: the bytes its sweeps must move over the
// triad bandwidth of the same thread count, plus two bare FFT library
// transform pairs (r2c and c2r, measured plan) of the grid, both measured
// in this run. Cores are pinned by the caller (taskset).
//
// Usage: heatschur_benchmark [edge length, default 256] [iterations, default 8]
//        [threads, default all cores]
#include "tools/benchmark/Roofline.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/solvers/FFTVolume.h"

#include <omp.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using benchmark::seconds;

struct Timing
{
    double perIteration = 0.0;
    double loopPerIteration = 0.0; // the Krylov loop alone
    int iterations = 0;
    double perPoisson = 0.0;
    double memoryPerVoxel = 0.0;
    double estimatePerVoxel = 0.0;
    double coefficient = 0.0;
    double bytes = 0.0;
};

// Bytes one BiCGSTAB iteration moves at least, from the arrays it reads and
// writes: per operator application the source spread writes every padded
// element of the field and reads the face values and both slot lists
// (8 P + 24 F; the mean adds a pass over the face values, 8 F), the face
// residual reads x, both slots, the coefficient and two field values and
// writes y (56 F); the Krylov loop's dot products, norms, updates and copies
// pass 31 face vectors (248 F).
double iterationBytes(double paddedElements, double faces)
{
    return 2.0 * (8.0 * paddedElements + 88.0 * faces) + 248.0 * faces;
}

Timing run(const std::vector<std::uint8_t>& voxels, std::uint64_t n, int threads, int iterations)
{
    omp_set_num_threads(threads);
    HeatSchurSetup setup;
    setup.voxels = voxels.data();
    setup.dims = {n, n, n};
    setup.beta = {1.0, 10.0};
    setup.gradientDirection = 2;
    setup.threads = threads;
    setup.tolerance = 1e-12;
    setup.memoryLimitMB = 1;
    Timing timing;
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        heatSchur solver(setup);
        const double start = seconds();
        solver.solve(iterations, 1e9, 0, true, true, false, 10, 1, true, 1e9);
        const double elapsed = seconds() - start;
        timing.perIteration = elapsed / std::max(solver.iterations, 1);
        timing.loopPerIteration = solver.runtime / std::max(solver.iterations, 1);
        timing.iterations = solver.iterations;
        double column[3];
        solver.effectiveCoefficients(column);
        timing.coefficient = column[2];
        const double padded = static_cast<double>(((n & ~std::uint64_t(1)) + 2) * ((n & ~std::uint64_t(1)) + 2) * n);
        timing.bytes = iterationBytes(padded, static_cast<double>(solver.faceCount));
        timing.memoryPerVoxel = static_cast<double>(MemoryTracker::instance().peak() - before)
                                / static_cast<double>(n * n * n);
        timing.estimatePerVoxel = solver.memoryEstimate / static_cast<double>(n * n * n);
    }
    // The Poisson solves of one iteration, timed alone on a volume of the
    // same grid with the operator's plans.
    {
        const double h = 1.0 / static_cast<double>(n);
        FFTVolume volume({n, n, n}, {h, h, h}, true, {0, 0, 0}, static_cast<unsigned>(threads));
        volume.clear();
        for (std::uint64_t z = 0; z < n; ++z)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t x = 0; x < n; ++x)
                    volume.data[x + volume.px * (y + volume.py * z)] =
                        std::sin(0.002 * static_cast<double>(x + n * (y + n * z)));
        const int repeats = 4;
        const double start = seconds();
        for (int r = 0; r < repeats; ++r)
            volume.solveInPlace();
        timing.perPoisson = (seconds() - start) / repeats;
    }
    return timing;
}

} // namespace
} // namespace tessaro::pdesolver

int main(int argc, char** argv)
{
    using namespace tessaro::pdesolver;
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 8;
    const int cores = argc > 3 ? std::atoi(argv[3]) : omp_get_num_procs();
    namespace floors = tessaro::benchmark;
    std::printf("heatSchur benchmark on %lu^3 voxels, %d iterations, load %s\n", static_cast<unsigned long>(n),
                iterations, floors::loadAverage().c_str());
    const std::vector<std::uint8_t> voxels = benchmark::fibreStructure(static_cast<std::int64_t>(n));
    const Timing one = run(voxels, n, 1, iterations);
    const Timing all = run(voxels, n, cores, iterations);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The floors after the solves: their arrays would otherwise set the peak.
    const std::map<int, double> bandwidth = floors::printTriadBandwidths(cores);
    std::map<int, floors::FftPairTiming> fft;
    for (int t : {1, cores}) {
        fft[t] = floors::fftPairSeconds({n, n, n}, t);
        std::printf("%-34s %9.4f s  threads %2d  (planning %.1f s)  load %s\n", "FFT r2c+c2r pair", fft[t].pairSeconds,
                    t, fft[t].planSeconds, floors::loadAverage().c_str());
    }
    std::printf("bytes per iteration %.3g (%.1f per voxel)\n", all.bytes, all.bytes / static_cast<double>(n * n * n));
    for (const auto& [t, timing] : {std::pair{1, one}, std::pair{cores, all}}) {
        const double floor = timing.bytes / bandwidth.at(t) + 2.0 * fft[t].pairSeconds;
        floors::printAgainstFloor("iteration against roofline", timing.perIteration, floor, t);
    }
    for (const auto& [label, t] : {std::pair{"1 thread", one}, std::pair{"all threads", all}}) {
        std::printf("%-12s: %.4f s per Krylov iteration, %.4f s per Poisson solve, ratio %.2f "
                    "(iteration / two Poisson solves)\n",
                    label, t.perIteration, t.perPoisson, t.perIteration / (2.0 * t.perPoisson));
    }
    // The solve's figure carries its once-a-solve work: outside the Krylov
    // loop the system's vectors, the release of the loop's and the field of
    // the answer; inside it the first pages of the loop's vectors.
    for (const auto& [label, t] : {std::pair{"1 thread", one}, std::pair{"all threads", all}}) {
        std::printf("%-12s: %.4f s per iteration inside the Krylov loop, %.4f s a solve outside it\n", label,
                    t.loopPerIteration, (t.perIteration - t.loopPerIteration) * t.iterations);
    }
    std::printf("cores %d: speed-up %.2f\n", cores, one.perIteration / all.perIteration);
    std::printf("tracked memory %.1f B/voxel, estimate %.1f B/voxel (%.1f %%), peak RSS %.1f B/voxel\n",
                all.memoryPerVoxel, all.estimatePerVoxel,
                100.0 * all.memoryPerVoxel / all.estimatePerVoxel,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(n * n * n));
    std::printf("effective coefficient %.6f (1 thread) %.6f (all)\n", one.coefficient,
                all.coefficient);
    // Every digit, to compare the answers of two builds bit for bit.
    std::printf("effective coefficient %.17g (1 thread) %.17g (all)\n", one.coefficient, all.coefficient);
    return 0;
}
