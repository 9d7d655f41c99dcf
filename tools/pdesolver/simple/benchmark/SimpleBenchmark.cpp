// SIMPLE-FFT and SIMPLEC Stokes runs on a random fibre structure (fixed
// seed): iterations to the stopping tolerance (or the iteration cap), time per
// outer iteration against one FFT Poisson solve of the same grid, and the
// speed-up of all cores over one.
//
// Usage: simple_benchmark [edge length, default 256] [iteration cap, default 200]
//        [tolerance, default 1e-4] [threads, default all cores]
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include <omp.h>

#include <thread>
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

// Result of one solver run, kept apart from the solver so that runs with different thread counts
// can be compared after their solvers are gone.
struct Timing
{
    // Seconds per outer iteration, averaged over the run.
    double perIteration = 0.0;
    double permeability = 0.0;
    unsigned iterations = 0;
    int flag = 0;
};

// Builds grid and solver afresh for a single measurement, so no fields carry over from an earlier
// run and one-core and all-core runs start alike.
Timing run(const std::string& structureFile, int variant, unsigned threads, int cap, double tolerance)
{
    // The element-wise vector passes follow the process-wide team.
    omp_set_num_threads(static_cast<int>(threads));
    // Declared before the solver, whose setup points to it, so it is destroyed after the solver.
    s_field s;
    s.read(structureFile, 0);
    EFVsimpleSetup setup;
    setup.solverName = "SFTStokes";
    setup.structure = &s;
    setup.variant = variant;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    // Matches the body force below: divided by the density and by the number of cells along z it
    // gives back 0.01. Changing one without the other changes the units of the permeability.
    setup.pressureDifference = 0.01 * 1000.0 * static_cast<double>(s.nz());
    setup.force = {0.0, 0.0, 0.01};
    setup.numThreads = threads;
    EFVsimple solver(setup);
    solver.flowDir = 2;
    DurozoZUVParams params;
    params.numericalViscosity = 1.0;
    // Variant 1 applies the pressure correction in full and damps the velocity less; variant 0
    // uses 0.5 for both.
    params.relaxationVelocity = variant == 1 ? 0.8 : 0.5;
    params.relaxationPressure = variant == 1 ? 1.0 : 0.5;
    params.stoppingToleranceType = 2;
    params.stoppingTolerance = tolerance;
    params.permeabilityCheckInterval = 10;
    params.numberOfCheckPoints = 3;
    params.useMaxIterations = true;
    params.maxIterations = cap;
    runDurozoZUV(solver, s, params);
    Timing timing;
    timing.iterations = solver.iterations;
    // The maximum avoids a division by zero when the solver returns without iterating, as
    // runDurozoZUV does for a structure without solid.
    timing.perIteration = solver.runtime / std::max(1U, solver.iterations);
    timing.permeability = solver.evaluateCheckQuantity();
    timing.flag = solver.flag;
    return timing;
}

} // namespace
} // namespace tessaro::pdesolver

int main(int argc, char** argv)
{
    using namespace tessaro::pdesolver;
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int cap = argc > 2 ? std::atoi(argv[2]) : 200;
    const double tolerance = argc > 3 ? std::atof(argv[3]) : 1e-4;
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const unsigned cores = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4]))
                                    : std::max(1U, std::thread::hardware_concurrency());
    const std::vector<std::uint8_t> voxels = benchmark::fibreStructure(static_cast<std::int64_t>(n));
    const std::string name = (std::filesystem::temp_directory_path() / "simple_benchmark.tst").string();
    writeTst(name, voxels, n);
    // Both thread counts are timed, so that a solver run is set against a Poisson solve on as many
    // cores. An iteration of 0.6 s with a Poisson solve of 0.2 s is reported as 3.00 solves.
    const double poisson = poissonSeconds(n, 1U);
    const double poissonAll = poissonSeconds(n, cores);
    std::printf("SIMPLE Stokes benchmark on %lu^3 voxels, one FFT Poisson solve %.4f s (1 core), %.4f s (%u cores)\n",
                static_cast<unsigned long>(n), poisson, poissonAll, cores);
    for (int variant : {0, 1}) {
        // The one-core run is the reference, for the speed-up and for the result. Permeabilities
        // are compared with ==, so a difference in the last bit, or in the iteration count, prints
        // DIFFERENT.
        const Timing one = run(name, variant, 1, cap, tolerance);
        const Timing all = run(name, variant, cores, cap, tolerance);
        const char* label = variant == 1 ? "SIMPLEC-FFT" : "SIMPLE-FFT";
        std::printf("%-11s: %u iterations (flag %d), 1 core: %.4f s per iteration (%.2f Poisson solves); "
                    "%u cores: %.4f s (%.2f Poisson solves), speed-up %.2f; permeability %.9e, %s on %u cores\n",
                    label, one.iterations, one.flag, one.perIteration, one.perIteration / poisson, cores,
                    all.perIteration, all.perIteration / poissonAll, one.perIteration / all.perIteration,
                    one.permeability,
                    one.permeability == all.permeability && one.iterations == all.iterations ? "the same"
                                                                                                : "DIFFERENT",
                    cores);
    }
    std::filesystem::remove(name);
    return 0;
}
