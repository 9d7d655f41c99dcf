// Explicit-jump heat solve on a random fibre structure (fixed seed): time per
// Krylov iteration against its roofline, against the FFT Poisson solves
// inside it, memory per voxel against the estimate, and the speed-up of all
// cores over one.
//
// The roofline of an iteration: the bytes its passes must move over the
// triad bandwidth of the same thread count, plus two bare FFT library
// transform pairs (r2c and c2r, measured plan) of the grid, both measured
// in this run. The iteration's figure is the whole solve's time over its
// iterations (the once-a-solve work included); the Krylov loop's figure
// leaves that work out. The operator keeps estimated plans (a measured
// plan changes the answer's bits); the own-plan floor puts its own two
// Poisson solves, timed alone, in place of the library's measured pair,
// and the lines before it give the library's estimated pair and the solve
// with measured plans, what the plan policy costs. Last, the same solves
// with the measured planner (deck key EstimateForFFTW false, the setting
// for speed) against the same floors: measured planning leaves wisdom that
// estimated plans of the same problem would take up, so it comes after
// every estimated figure. Cores are pinned by the caller (taskset).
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
    double planning = 0.0; // the operator's set-up, its plans included
};

// Bytes one BiCGSTAB iteration must move, from the passes it makes over
// its arrays, F bytes for each array of one double a face (a slot list of
// 64-bit indices is one such array). A write without a read first is a
// streaming store (F); an array read and written in place counts 2 F.
// Each operator application spreads a plane's sources just before its
// forward transforms and takes its faces' residuals just after its
// backward ones, so the field moves only as the transform pair moves it:
// the mean over x (F), the spread reading x and both slot lists (3 F), the
// residual reading x, both slots and the coefficient and writing y (5 F);
// a z face, read again for the plane above its own, comes from the cache.
// The Krylov loop takes five fused passes: the direction update (p read and
// written, r and v read: 4 F), rHat . v (2 F), the half step (x, p, r, v
// read, h and s written: 6 F), t . t with t . s (2 F) and the full step
// (h, s, t, rHat read, x and r written: 6 F). Per iteration two
// applications and the loop: 2 (9 F) + 20 F = 38 F.
double iterationBytes(double faces)
{
    constexpr double face = 8.0;
    const double application = 9.0 * face * faces;
    const double loop = 20.0 * face * faces;
    return 2.0 * application + loop;
}

// One Poisson solve of the grid on a volume with estimated (the operator's)
// or measured plans, the mean of four.
double poissonSeconds(std::uint64_t n, int threads, bool estimate)
{
    const double h = 1.0 / static_cast<double>(n);
    FFTVolume volume({n, n, n}, {h, h, h}, estimate, {0, 0, 0}, static_cast<unsigned>(threads));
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
    return (seconds() - start) / repeats;
}

Timing run(const std::vector<std::uint8_t>& voxels, std::uint64_t n, int threads, int iterations, bool estimate)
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
    setup.fftEstimate = estimate;
    Timing timing;
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        const double built = seconds();
        heatSchur solver(setup);
        const double start = seconds();
        timing.planning = start - built;
        solver.solve(iterations, 1e9, 0, true, true, false, 10, 1, true, 1e9);
        const double elapsed = seconds() - start;
        timing.perIteration = elapsed / std::max(solver.iterations, 1);
        timing.loopPerIteration = solver.runtime / std::max(solver.iterations, 1);
        timing.iterations = solver.iterations;
        double column[3];
        solver.effectiveCoefficients(column);
        timing.coefficient = column[2];
        timing.bytes = iterationBytes(static_cast<double>(solver.faceCount));
        timing.memoryPerVoxel = static_cast<double>(MemoryTracker::instance().peak() - before)
                                / static_cast<double>(n * n * n);
        timing.estimatePerVoxel = solver.memoryEstimate / static_cast<double>(n * n * n);
    }
    // The Poisson solves of one iteration, timed alone on a volume of the
    // same grid with the operator's plans.
    timing.perPoisson = poissonSeconds(n, threads, estimate);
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
    const Timing one = run(voxels, n, 1, iterations, true);
    const Timing all = run(voxels, n, cores, iterations, true);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The floors after the solves: their arrays would otherwise set the peak.
    const std::map<int, double> bandwidth = floors::printTriadBandwidths(cores);
    // What the plan policy costs: the library's pair from its estimating
    // planner, then (below) the solve's own plane and row transforms with
    // measured plans. Measured planning leaves wisdom that later estimated
    // plans of the same problem would take up, so the estimated figures
    // come first and every measured one after the solves.
    std::map<int, double> estimatedPair;
    for (int t : {1, cores})
        estimatedPair[t] = floors::fftPairSeconds({n, n, n}, t, 1, 0.0, true).pairSeconds;
    std::map<int, floors::FftPairTiming> fft;
    for (int t : {1, cores}) {
        fft[t] = floors::fftPairSeconds({n, n, n}, t);
        std::printf("%-34s %9.4f s  threads %2d  (planning %.1f s)  load %s\n", "FFT r2c+c2r pair", fft[t].pairSeconds,
                    t, fft[t].planSeconds, floors::loadAverage().c_str());
    }
    for (const auto& [t, timing] : {std::pair{1, one}, std::pair{cores, all}}) {
        std::printf("%-34s %9.4f s  threads %2d  load %s\n", "FFT r2c+c2r pair, estimated plans", estimatedPair[t],
                    t, floors::loadAverage().c_str());
        const double measured = poissonSeconds(n, t, false);
        std::printf("%-34s %9.4f s  threads %2d  (measured plans %.4f s, %.2fx)\n", "Poisson solve, operator's plans",
                    timing.perPoisson, t, measured, timing.perPoisson / measured);
    }
    std::printf("bytes per iteration %.3g (%.1f per voxel)\n", all.bytes, all.bytes / static_cast<double>(n * n * n));
    for (const auto& [t, timing] : {std::pair{1, one}, std::pair{cores, all}}) {
        const double floor = timing.bytes / bandwidth.at(t) + 2.0 * fft[t].pairSeconds;
        floors::printAgainstFloor("iteration against roofline", timing.perIteration, floor, t);
        floors::printAgainstFloor("Krylov loop against roofline", timing.loopPerIteration, floor, t);
        // The limit the estimated plans set: the same bytes with the
        // operator's own two Poisson solves in place of the library's pair.
        const double planFloor = timing.bytes / bandwidth.at(t) + 2.0 * timing.perPoisson;
        floors::printAgainstFloor("iteration against own-plan floor", timing.perIteration, planFloor, t);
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

    // The measured planner: plans picked by timing, so the last bits of the
    // answer may differ from one run to the next. The wisdom of
    // the floors' plans is dropped first, so that the one-thread set-up
    // shows what measuring the plans costs; the all-threads one finds them
    // in the wisdom.
    fftw_forget_wisdom();
    std::printf("with measured plans (EstimateForFFTW false), load %s\n", floors::loadAverage().c_str());
    const Timing oneMeasured = run(voxels, n, 1, iterations, false);
    const Timing allMeasured = run(voxels, n, cores, iterations, false);
    for (const auto& [t, timing] : {std::pair{1, oneMeasured}, std::pair{cores, allMeasured}}) {
        const double floor = timing.bytes / bandwidth.at(t) + 2.0 * fft[t].pairSeconds;
        std::printf("%-34s %9.4f s  threads %2d  (set-up with its plans %.2f s, Poisson solve %.4f s)\n",
                    "measured plans: iteration", timing.perIteration, t, timing.planning, timing.perPoisson);
        floors::printAgainstFloor("measured plans: against roofline", timing.perIteration, floor, t);
        floors::printAgainstFloor("measured plans: loop, roofline", timing.loopPerIteration, floor, t);
    }
    std::printf("measured plans: effective coefficient %.17g (1 thread) %.17g (all)\n", oneMeasured.coefficient,
                allMeasured.coefficient);
    return 0;
}
