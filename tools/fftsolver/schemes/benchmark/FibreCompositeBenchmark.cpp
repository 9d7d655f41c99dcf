// The iterative methods on a random fibre composite (fixed seed, 15 % of
// straight fibres along z, radius n/32, in a matrix of E 1, nu 0.3; fibres
// nu 0.2 and E 10 or 100; edge 128 or the first argument): for CG,
// BiCGSTAB, slowCG and NeumannSeries with the Basic and StaggeredGrid
// discretisations, the iterations and operator applications to a 1e-6
// equilibrium (divergence) residual of load case xx, the time per
// iteration split into transforms (without the 1/N sweep), law sweep with
// Green operator (and the 1/N sweep where the operator pass does not take
// it), the divergence stop test's measure and field operations, against the
// same number of plain FFTW r2c transforms (12 per scheme step) on the same
// grid and threads; once per grid, what the 1/N sweep of a normalised
// backward transform costs. A second argument, a comma-separated list of methods, runs
// only those (the Neumann series takes hours at 256^3).

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/benchmark/BenchmarkSetup.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/SlowCG.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaro::fft;
using tessaro::fft::benchmark::seconds;

namespace {

// Periodic straight fibres along z at random centres until the fraction is
// reached; overlaps allowed.
std::vector<unsigned char> fibres(std::uint64_t n, double target)
{
    std::vector<unsigned char> c(n * n * n, 0);
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> position(0.0, double(n));
    const double radius = double(n) / 32.0;
    std::uint64_t filled = 0;
    while (double(filled) < target * double(n * n)) {
        const double cx = position(random), cy = position(random);
        for (std::int64_t x = std::int64_t(std::floor(cx - radius)); x <= std::int64_t(cx + radius) + 1; ++x)
            for (std::int64_t y = std::int64_t(std::floor(cy - radius)); y <= std::int64_t(cy + radius) + 1; ++y) {
                const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                if (d2 > radius * radius)
                    continue;
                const auto wrap = [&](std::int64_t v) {
                    return std::uint64_t(((v % std::int64_t(n)) + std::int64_t(n)) % std::int64_t(n));
                };
                const std::uint64_t i = wrap(x), j = wrap(y);
                if (c[(i * n + j) * n] != 0)
                    continue;
                for (std::uint64_t k = 0; k < n; ++k)
                    c[(i * n + j) * n + k] = 1;
                ++filled;
            }
    }
    return c;
}

std::unique_ptr<KeyWordsTessaro> keywordsFor(const std::string& method, const std::string& scheme)
{
    return tessaro::fft::benchmark::quietKeywords(
        "input:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\ninput:IterativeMethod " +
        method + "\ninput:Scheme " + scheme +
        "\ninput:MaxIterationNumber 5000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-6\n"
        "input:Solution:ConvergenceNorm Divergence\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
        "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
        "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\ninput:MacroscopicLoadType Zero\n"
        "input:MacroscopicLoad 0,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n");
}

struct Result
{
    std::uint64_t iterations = 0, applications = 0;
    double seconds = 0.0, c11 = 0.0;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string selected = argc > 2 ? "," + std::string(argv[2]) + "," : ",NeumannSeries,CG,BiCGSTAB,slowCG,";
    const int cores = omp_get_max_threads();
    if (!initFftThreads())
        return 1;
    setFftThreadCount(cores);
    std::vector<unsigned char> colours = fibres(n, 0.15);
    double fraction = 0.0;
    for (unsigned char c : colours)
        fraction += c;
    fraction /= double(colours.size());
    std::printf("grid %llu^3, fibre fraction %.4f, %d threads\n", (unsigned long long)n, fraction, cores);

    // Plain r2c transforms of one component on the same grid and threads.
    const double plain = tessaro::fft::benchmark::plainTransformSeconds(n, cores);
    std::printf("plain FFTW r2c transform: %.4f s; 12 of them %.4f s\n", plain, 12 * plain);

    const auto rule = std::make_shared<QuadratureRule>();
    const auto make = [&] {
        auto f = std::make_unique<StrainImage>(n, n, n, rule, rule, "E");
        f->createPlans("Estimate");
        return f;
    };
    {
        auto f = make();
        double normalised = 1e300, unscaled = 1e300;
        for (int r = 0; r < 5; ++r) {
            f->forwardFFT();
            normalised = std::min(normalised, seconds([&] { f->backwardFFT(); }));
            f->forwardFFT();
            unscaled = std::min(unscaled, seconds([&] { f->backwardFFTUnscaled(); }));
        }
        std::printf("six-component backward transform %.4f s, without its 1/N sweep %.4f s: the sweep %.4f s\n",
                    normalised, unscaled, normalised - unscaled);
    }
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
    std::ostringstream lines, errors;
    StopWatch watch;
    watch.start();
    StopEnvironment env;
    env.watch = &watch;
    env.stopFile = "stop-not-present";
    env.out = &lines;
    env.err = &errors;

    for (double contrast : {10.0, 100.0}) {
        IsotropicLinearElasticMaterial matrix, fibre;
        tessaro::fft::benchmark::setYoung(matrix, 1.0, 0.3);
        tessaro::fft::benchmark::setYoung(fibre, contrast, 0.2);
        for (const char* scheme : {"Basic", "StaggeredGrid"}) {
            std::printf("\ncontrast %g, %s\n", contrast, scheme);
            Result neumann;
            for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
                if (selected.find("," + std::string(method) + ",") == std::string::npos)
                    continue;
                const auto keywords = keywordsFor(method, scheme);
                SchemeContext context;
                tessaro::fft::benchmark::twoPhaseContext(context, colours.data(), n, matrix, fibre, *keywords);

                auto field = make();
                std::vector<std::unique_ptr<StrainImage>> work;
                const std::string m = method;
                const int fields = m == "CG" ? 3 : m == "BiCGSTAB" ? 6 : m == "slowCG" ? 1 : 0;
                for (int i = 0; i < fields; ++i)
                    work.push_back(make());
                // The parts of one scheme step on this field, and one
                // divergence measure (the stop test's work besides it).
                const double zero[6] = {};
                double transforms = 1e300, step = 1e300, measure = 1e300;
                for (int r = 0; r < 3; ++r) {
                    field->assignComponents(zero);
                    transforms = std::min(transforms, seconds([&] {
                                              field->forwardFFT();
                                              field->backwardFFTUnscaled();
                                          }));
                    step = std::min(step, seconds([&] { field->applyLinearSchemeStepUnloaded(context); }));
                    field->setBufferState(SolutionBufferState::Solution);
                    // The Krylov solves measure in a work field from the
                    // forward coefficients; the others in the field itself.
                    if (work.empty() || m == "slowCG")
                        measure = std::min(measure, seconds([&] { relativeDivergence(*field, context); }));
                    else
                        measure = std::min(measure, seconds([&] { relativeDivergence(*field, *work[0], context); }));
                    field->setBufferState(SolutionBufferState::Solution);
                }
                if (m == "NeumannSeries" && contrast == 10.0 && std::string(scheme) == "Basic") {
                    // What a stop test that parks the field in its file and
                    // reads it back adds (the Krylov solves no longer do).
                    double parking = 1e300;
                    for (int r = 0; r < 3; ++r)
                        parking = std::min(parking, seconds([&] {
                                               field->writeToFile("parked.zuz");
                                               field->readFromFile("parked.zuz");
                                           }));
                    std::remove("parked.zuz");
                    std::printf("  the field parked in a file and read back: %.4f s = %.2fx 12 plain transforms\n",
                                parking, parking / (12.0 * plain));
                }
                field->assignScalar(0.0);
                runCounters() = RunCounters{};
                int finished = 0;
                Result result;
                result.seconds = seconds([&] {
                    if (m == "CG")
                        field->solveLoadCaseCG(context, *keywords, false, true, 0, finished, 0, env,
                                               {work[0].get(), work[1].get(), work[2].get(), nullptr});
                    else if (m == "BiCGSTAB")
                        field->solveLoadCaseBiCGSTABLinear(context, *keywords, false, true, 0, finished, 0, env,
                                                           {work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                                            work[4].get(), work[5].get(), nullptr});
                    else if (m == "slowCG")
                        solveLoadCaseSlowCGLinear(*field, *work[0], context, *keywords, false, 0, finished, 0, env);
                    else
                        solveLoadCaseNeumannSeriesLinear(*field, context, *keywords, false, 0, finished, 0, env);
                });
                result.iterations = runCounters().iterationCounter;
                result.applications = runCounters().matrixVectorProductCounter;
                field->applyMaterialLaw(context);
                double mean = 0.0;
                for (std::uint64_t i = 0; i < n; ++i)
                    for (std::uint64_t j = 0; j < n; ++j)
                        for (std::uint64_t k = 0; k < n; ++k)
                            mean += field->weightedComponentSum(0, i, j, k);
                result.c11 = mean / (double(n * n * n) * 0.01);
                if (m == "NeumannSeries")
                    neumann = result;
                const double iterations = double(std::max<std::uint64_t>(result.iterations, 1));
                const double perIteration = result.seconds / iterations;
                const double stepsPerIteration = double(result.applications) / iterations;
                const double transformPart = stepsPerIteration * transforms;
                const double sweepPart = stepsPerIteration * (step - transforms);
                const double fieldPart = perIteration - stepsPerIteration * step - measure;
                const double plainTransforms = 12.0 * stepsPerIteration * plain;
                std::printf("  %-13s %5llu iterations, %5llu applications, C11 %.12f, %.4f s per iteration = %.2fx "
                            "its %.0f plain transforms; transforms %.4f s, law sweep and Green %.4f s, divergence "
                            "test %.4f s, field operations %.4f s\n",
                            method, (unsigned long long)result.iterations, (unsigned long long)result.applications,
                            result.c11, perIteration, perIteration / plainTransforms, 12.0 * stepsPerIteration,
                            transformPart, sweepPart, measure, fieldPart);
                if (!errors.str().empty()) {
                    std::printf("  errors: %s\n", errors.str().c_str());
                    errors.str("");
                }
                if (m != "NeumannSeries" && neumann.applications > 0)
                    std::printf("  %-13s %.3f of the NeumannSeries operator applications\n", "",
                                double(result.applications) / double(neumann.applications));
            }
        }
    }
    return 0;
}
