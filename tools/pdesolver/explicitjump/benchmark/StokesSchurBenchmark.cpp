// Explicit-jump Stokes solve on a random fibre structure (fixed seed): time
// per Krylov iteration against its roofline and against the FFT Poisson
// solves inside it (a BiCGSTAB iteration applies the operator twice, four
// Poisson solves each), memory per voxel against the estimate, and the
// speed-up of all cores over one.
//
// The roofline of an iteration: the bytes its sweeps must move over the
// triad bandwidth of the same thread count, plus eight bare FFT library
// transform pairs (r2c and c2r, measured plan) of the grid, both measured
// in this run. Cores are pinned by the caller (taskset).
//
// Usage: stokesschur_benchmark [edge length, default 256] [iterations, default 8]
//        [threads, default all cores]
#include "tools/benchmark/Roofline.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"
#include "tools/pdesolver/explicitjump/stokesSchur.h"
#include "tools/pdesolver/s_field.h"

#include <omp.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using benchmark::poissonSeconds;
using benchmark::writeTst;

struct Timing
{
    double perIteration = 0.0;
    double perPoisson = 0.0;
    double perBarePoisson = 0.0;
    double memoryPerVoxel = 0.0;
    double estimatePerVoxel = 0.0;
    double permeability = 0.0;
    int iterations = 0;
    double bytes = 0.0;
};

// Bytes one BiCGSTAB iteration moves at least, from the arrays it reads and
// writes. Per operator application over the N voxels: clearing the three
// force fields (24 N), the divergence (reads three, writes the volume: 32 N),
// the pressure copy (16 N), per axis the pressure gradient less the force
// (24 N) and the velocity copy (16 N): 192 N. Over the n unknowns: the sums,
// the spread (unknown, face, field read and write), clearing y and the rows'
// gather (unknown row read and write, face, field value): 80 n; over the
// wall pairs of the rows (pore, ghost, gap, axis and the ghost value):
// 26 per pair; the identity rows copy (16 per tangential unknown). The
// Krylov loop passes 31 unknown vectors (248 n).
double iterationBytes(const stokesSchur& solver)
{
    double pairs = 0.0, tangentials = 0.0;
    for (int d = 0; d < 3; ++d) {
        pairs += static_cast<double>(solver.nP[static_cast<std::size_t>(d)]);
        tangentials += static_cast<double>(solver.nT[static_cast<std::size_t>(d)]);
    }
    const double voxels = static_cast<double>(solver.N);
    const double unknowns = static_cast<double>(solver.unknownCount());
    return 2.0 * (192.0 * voxels + 80.0 * unknowns + 26.0 * pairs + 16.0 * tangentials) + 248.0 * unknowns;
}

Timing run(const s_field& s, std::uint64_t n, int threads, int iterations)
{
    omp_set_num_threads(threads);
    StokesSchurSetup setup;
    setup.threads = threads;
    setup.solverType = 1;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 1.0;
    StokesRunSettings settings;
    const double u = std::sqrt(1.0 / 0.01 / 1000.0 / static_cast<double>(n));
    settings.nu = 1e-3 / u / 1e-6 / 1000.0;
    settings.force = {0.0, 0.0, 0.01};
    settings.maxIterations = iterations;
    settings.tolerance = 1e-14;
    settings.useMaxIterations = true;
    settings.doNotSaveRestart = true;
    settings.memoryLimitMB = 1000000;
    Timing timing;
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        stokesSchur solver(setup, s);
        solver.solve(s, settings);
        // The Krylov passes alone, without the set-up and the final field.
        timing.iterations = solver.iterations;
        timing.perIteration = solver.runtime / std::max(solver.iterations, 1);
        timing.permeability = solver.permeability();
        timing.bytes = iterationBytes(solver);
        timing.memoryPerVoxel = static_cast<double>(MemoryTracker::instance().peak() - before)
                                / static_cast<double>(n * n * n);
        timing.estimatePerVoxel = solver.memoryEstimateBytes / static_cast<double>(n * n * n);
    }
    timing.perPoisson = poissonSeconds(n, static_cast<unsigned>(threads));
    timing.perBarePoisson = poissonSeconds(n, static_cast<unsigned>(threads), false);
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
    std::printf("stokesSchur benchmark on %lu^3 voxels, load %s\n", static_cast<unsigned long>(n),
                floors::loadAverage().c_str());
    const std::vector<std::uint8_t> voxels = benchmark::fibreStructure(static_cast<std::int64_t>(n));
    const std::string name = (std::filesystem::temp_directory_path() / "stokesschur_benchmark.tst").string();
    writeTst(name, voxels, n);
    s_field s;
    s.read(name, 0);
    std::filesystem::remove(name);
    const Timing one = run(s, n, 1, iterations);
    const Timing all = run(s, n, cores, iterations);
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
        const double floor = timing.bytes / bandwidth.at(t) + 8.0 * fft[t].pairSeconds;
        floors::printAgainstFloor("iteration against roofline", timing.perIteration, floor, t);
    }
    std::printf("stokesSchur benchmark on %lu^3 voxels, %d iterations\n", static_cast<unsigned long>(n),
                all.iterations);
    for (const auto& [label, t] : {std::pair{"1 thread", one}, std::pair{"all threads", all}}) {
        std::printf("%-12s: %.4f s per Krylov iteration, %.4f s per Poisson solve, ratio %.2f "
                    "(iteration / eight Poisson solves)\n",
                    label, t.perIteration, t.perPoisson, t.perIteration / (8.0 * t.perPoisson));
        std::printf("%-12s: %.4f s per Poisson solve without the NaN screens\n", label, t.perBarePoisson);
    }
    std::printf("cores %d: speed-up %.2f\n", cores, one.perIteration / all.perIteration);
    std::printf("tracked memory %.1f B/voxel, estimate %.1f B/voxel (%.1f %%), peak RSS %.1f B/voxel\n",
                all.memoryPerVoxel, all.estimatePerVoxel, 100.0 * all.memoryPerVoxel / all.estimatePerVoxel,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(n * n * n));
    std::printf("permeability after the iterations %.6e (1 thread) %.6e (all)\n", one.permeability,
                all.permeability);
    return 0;
}
