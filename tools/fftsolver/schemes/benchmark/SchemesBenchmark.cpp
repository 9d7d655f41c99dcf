// Times the schemes on a random sphere composite (fixed seed, about 30 % of
// E 10, nu 0.2 spheres in E 1, nu 0.3; edge 128 or the first argument):
// one forward plus backward transform of the six-component field, one
// NeumannSeries step, one conjugate-gradient and one BiCGSTAB load-case
// iteration, on all cores and on one, and the peak working set against the
// fields' tracked bytes.

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/benchmark/BenchmarkSetup.h"
#include "tools/fftsolver/images/TrackingAllocator.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/ProcessMemory.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"

#include <omp.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

using namespace tessaro::fft;
using tessaro::fft::benchmark::seconds;

namespace {

// Drops spheres at random centres until the count of marked voxels reaches target times n^3. The
// last sphere is completed, so the fraction can end slightly above the target. With n 128 the
// radius is 16, a sphere covers about 17,000 voxels and 0.30 asks for 629,146 of them: roughly 37
// spheres if none overlapped, more because some do.
std::vector<unsigned char> spheres(std::uint64_t n, double target)
{
    std::vector<unsigned char> c(n * n * n, 0);
    // The fixed seed repeats the same centres in each run with the same standard library, so
    // timings of different builds refer to one geometry.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(0.0, double(n));
    const double radius = double(n) / 8.0;
    std::uint64_t filled = 0;
    while (double(filled) < target * double(c.size())) {
        const double centre[3] = {position(random), position(random), position(random)};
        const auto lo = [&](double x) { return std::int64_t(std::floor(x - radius)); };
        // The box may start below 0 or end beyond n; indices are wrapped later, so the distance
        // test works on unwrapped coordinates. For n 128 and a centre at 5.3, lo is floor(-10.7) =
        // -11 and the loop runs to -11 + 32 + 1 = 22, past the last voxel centre within reach,
        // 20.5.
        for (std::int64_t x = lo(centre[0]); x <= lo(centre[0]) + std::int64_t(2 * radius) + 1; ++x)
            for (std::int64_t y = lo(centre[1]); y <= lo(centre[1]) + std::int64_t(2 * radius) + 1; ++y)
                for (std::int64_t z = lo(centre[2]); z <= lo(centre[2]) + std::int64_t(2 * radius) + 1; ++z) {
                    // Distances are taken from voxel centres, hence the 0.5.
                    const double d2 = (x + 0.5 - centre[0]) * (x + 0.5 - centre[0]) +
                                      (y + 0.5 - centre[1]) * (y + 0.5 - centre[1]) +
                                      (z + 0.5 - centre[2]) * (z + 0.5 - centre[2]);
                    if (d2 > radius * radius)
                        continue;
                    // The remainder must be taken with a signed n, because v can be negative.
                    // Adding n then brings it into range: for n 128, -11 becomes 117 and 130
                    // becomes 2.
                    const auto wrap = [&](std::int64_t v) { return std::uint64_t(((v % std::int64_t(n)) + n) % n); };
                    unsigned char& v = c[(wrap(x) * n + wrap(y)) * n + wrap(z)];
                    // A voxel already covered by an earlier sphere is not counted again, so filled
                    // stays equal to the number of ones in c.
                    if (v == 0) {
                        v = 1;
                        ++filled;
                    }
                }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const int cores = omp_get_max_threads();
    if (!initFftThreads())
        return 1;
    setFftThreadCount(cores);

    // The same keywords serve both solves below; the solver is chosen by the member function
    // called, although IterativeMethod names CG.
    const auto parsed = tessaro::fft::benchmark::quietKeywords(
        "input:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\ninput:IterativeMethod CG\n"
        "input:Scheme Basic\ninput:MaxIterationNumber 1000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-6\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 1\n"
        "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 1\noutput:ComputeLoadCaseList none\n"
        "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
        "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\ninput:MacroscopicLoadType Zero\n"
        "input:MacroscopicLoad 0,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n");
    const KeyWordsTessaro& keywords = *parsed;

    std::vector<unsigned char> colours = spheres(n, 0.30);
    double fraction = 0.0;
    // Colours are 0 or 1, so their sum is the stiff voxel count; this reports the fraction reached
    // instead of the one asked for.
    for (unsigned char c : colours)
        fraction += c;
    fraction /= double(colours.size());
    IsotropicLinearElasticMaterial soft, stiff;
    tessaro::fft::benchmark::setYoung(soft, 1.0, 0.3);
    tessaro::fft::benchmark::setYoung(stiff, 10.0, 0.2);
    SchemeContext context;
    tessaro::fft::benchmark::twoPhaseContext(context, colours.data(), n, soft, stiff, keywords);

    // Read before the images exist, so that the difference leaves out what was tracked earlier.
    const std::uint64_t trackedBefore = trackedMemoryBytes;
    auto rule = std::make_shared<QuadratureRule>();
    StrainImage field(n, n, n, rule, rule, "E");
    std::vector<std::unique_ptr<StrainImage>> work;
    for (int i = 0; i < 3; ++i)
        work.push_back(std::make_unique<StrainImage>(n, n, n, rule, rule, "work"));
    const std::uint64_t tracked = trackedMemoryBytes - trackedBefore;
    field.createPlans("Estimate");

    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
    std::ostringstream lines, errors;
    StopWatch watch;
    watch.start();
    // The environment holds plain pointers to watch, lines and errors, which therefore have to
    // outlive both solves.
    StopEnvironment env;
    env.watch = &watch;
    env.stopFile = "stop-not-present";
    env.out = &lines;
    env.err = &errors;

    const double load[6] = {0.01, 0, 0, 0, 0, 0};
    // Returns the best of three timings for the transform pair and the scheme step. The thread
    // count it sets stays in force after it returns.
    const auto timeAll = [&](int threads) {
        setFftThreadCount(threads);
        field.assignComponents(load);
        double fft = 1e300, step = 1e300;
        for (int r = 0; r < 3; ++r) {
            fft = std::min(fft, seconds([&] {
                field.forwardFFT();
                field.backwardFFT();
            }));
            step = std::min(step, seconds([&] { field.linearSchemeStep(context, load); }));
        }
        return std::pair{fft, step};
    };
    const auto [fftAll, stepAll] = timeAll(cores);
    const auto [fftOne, stepOne] = timeAll(1);
    // The one-thread measurement left the count at 1; without this the solves would be timed with
    // that setting and compared with all-core figures.
    setFftThreadCount(cores);

    // Zeroed so that the iteration count read after the solve belongs to this solve alone.
    runCounters() = RunCounters{};
    int finished = 0;
    field.assignScalar(0.0);
    const ConjugateGradientFields cg{work[0].get(), work[1].get(), work[2].get(), nullptr};
    const double cgSeconds =
        seconds([&] { field.solveLoadCaseCG(context, keywords, false, true, 0, finished, 0, env, cg); });
    const std::uint64_t cgIterations = runCounters().iterationCounter;
    // The set-up of the solve costs about three steps; the rest are iterations.
    const double perCg = (cgSeconds - 3 * stepAll) / double(std::max<std::uint64_t>(cgIterations, 1));

    // BiCGSTAB: two unloaded steps per iteration on its two images.
    std::vector<std::unique_ptr<StrainImage>> bicgWork;
    for (int i = 0; i < 3; ++i)
        bicgWork.push_back(std::make_unique<StrainImage>(n, n, n, rule, rule, "work"));
    // These two images are transformed during BiCGSTAB, so they need plans of their own, made here
    // to keep planning out of the timed solve.
    work[1]->createPlans("Estimate");
    work[2]->createPlans("Estimate");
    const BiCGStabFields bicg{work[0].get(),     bicgWork[0].get(), bicgWork[1].get(), bicgWork[2].get(),
                              work[1].get(),     work[2].get(),     nullptr};
    // Counters, flag and field return to the values the CG solve started from, so both methods
    // solve the same case from a zero field.
    runCounters() = RunCounters{};
    finished = 0;
    field.assignScalar(0.0);
    const double bicgSeconds = seconds(
        [&] { field.solveLoadCaseBiCGSTABLinear(context, keywords, false, true, 0, finished, 0, env, bicg); });
    const std::uint64_t bicgIterations = runCounters().iterationCounter;
    // Two steps are taken off as set-up: 2.2 s in total with 0.1 s steps and 20 iterations gives
    // 0.1 s each. The lower bound of 1 avoids a division by zero when no iteration was counted.
    const double perBicg = (bicgSeconds - 2 * stepAll) / double(std::max<std::uint64_t>(bicgIterations, 1));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes. It is the high-water mark of the whole
    // process, so it is read after both solves.
    const double peak = double(usage.ru_maxrss) * 1024.0;
    std::printf("grid %llu^3, stiff fraction %.3f, %d cores\n", (unsigned long long)n, fraction, cores);
    std::printf("FFT pair (6 components): %.4f s all cores, %.4f s one core\n", fftAll, fftOne);
    std::printf("NeumannSeries step: %.4f s = %.2fx the FFT pair (target 2); one core %.4f s, all cores %.2fx faster "
                "(target 4)\n",
                stepAll, stepAll / fftAll, stepOne, stepOne / stepAll);
    std::printf("CG load case: %llu iterations in %.3f s, %.4f s per iteration = %.2fx the FFT pair (target 2.5)\n",
                (unsigned long long)cgIterations, cgSeconds, perCg, perCg / fftAll);
    // An iteration holds two steps with a transform pair each, hence the second ratio: 0.5 s
    // against a 0.1 s pair prints 5.00x and 2.50x.
    std::printf("BiCGSTAB load case: %llu iterations in %.3f s, %.4f s per iteration = %.2fx the FFT pair, %.2fx "
                "its two pairs (target 2.5)\n",
                (unsigned long long)bicgIterations, bicgSeconds, perBicg, perBicg / fftAll, perBicg / (2 * fftAll));
    std::printf("memory: fields %.1f MB tracked, peak working set %.1f MB (%.2fx; the rest is the program and the "
                "grid)\n",
                double(tracked) / 1048576.0, peak / 1048576.0, peak / double(tracked));
    std::printf("working set now %.1f MB\n", double(workingSetBytes()) / 1048576.0);
    return 0;
}
