// Explicit-jump Stokes solve on a random fibre structure (fixed seed): time
// per Krylov iteration against the FFT Poisson solves inside it (a BiCGSTAB
// iteration applies the operator twice, four Poisson solves each), memory per
// voxel against the estimate, and the speed-up of all cores over one.
//
// Usage: stokesschur_benchmark [edge length, default 256] [iterations, default 8]
//        [threads, default all cores]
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
    double memoryPerVoxel = 0.0;
    double estimatePerVoxel = 0.0;
    double permeability = 0.0;
    int iterations = 0;
};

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
        timing.memoryPerVoxel = static_cast<double>(MemoryTracker::instance().peak() - before)
                                / static_cast<double>(n * n * n);
        timing.estimatePerVoxel = solver.memoryEstimateBytes / static_cast<double>(n * n * n);
    }
    timing.perPoisson = poissonSeconds(n, static_cast<unsigned>(threads));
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
    std::printf("stokesSchur benchmark on %lu^3 voxels, %d iterations\n", static_cast<unsigned long>(n),
                all.iterations);
    for (const auto& [label, t] : {std::pair{"1 thread", one}, std::pair{"all threads", all}}) {
        std::printf("%-12s: %.4f s per Krylov iteration, %.4f s per Poisson solve, ratio %.2f "
                    "(iteration / eight Poisson solves)\n",
                    label, t.perIteration, t.perPoisson, t.perIteration / (8.0 * t.perPoisson));
    }
    std::printf("cores %d: speed-up %.2f\n", cores, one.perIteration / all.perIteration);
    std::printf("tracked memory %.1f B/voxel, estimate %.1f B/voxel (%.1f %%), peak RSS %.1f B/voxel\n",
                all.memoryPerVoxel, all.estimatePerVoxel, 100.0 * all.memoryPerVoxel / all.estimatePerVoxel,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(n * n * n));
    std::printf("permeability after the iterations %.6e (1 thread) %.6e (all)\n", one.permeability,
                all.permeability);
    return 0;
}
