// Every discretisation of the strain unknown and the two filters of the
// continuous one on a centred sphere (E 10, nu 0.3, radius 0.3 of the cell)
// in a matrix (E 1, nu 0.3), at the edges given as arguments (16 32 64 by
// default): the effective C11 of load case xx, the iterations of each
// solve (CG; the fixed point for the aliased filter, whose operator is not
// symmetric) and the relative spread of the C11 values per grid.

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/benchmark/BenchmarkSetup.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaro::fft;

// For each grid edge the sphere is rasterised once, then every scheme solves the same load case on
// it with its own keywords, context and fields. The C11 values gathered on a grid feed the spread
// printed after its last scheme. The exit code is 1 only when the FFT threads cannot be set up.
int main(int argc, char** argv)
{
    std::vector<std::uint64_t> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.push_back(std::strtoull(argv[a], nullptr, 10));
    if (sizes.empty())
        sizes = {16, 32, 64};
    // Threading has to be initialised before the thread count is set and before make creates any
    // plan.
    if (!initFftThreads())
        return 1;
    setFftThreadCount(omp_get_max_threads());
    struct Scheme
    {
        const char* word;
        // Joined directly in front of the common settings, so the text must end with a newline or
        // its last key runs into the next one.
        const char* keys;
        std::uint64_t primaryPoints, secondaryPoints;
        bool fixedPoint;
    };
    // The point counts must fit the scheme named in keys, because the quadrature rules of the
    // fields are built from them and not from the keywords.
    const Scheme schemes[] = {
        {"Basic", "input:Scheme Basic\n", 1, 1, false},
        {"ForwardDifference", "input:Scheme ForwardDifference\n", 1, 1, false},
        {"CentralDifference", "input:Scheme CentralDifference\n", 1, 1, false},
        {"BackwardDifference", "input:Scheme BackwardDifference\n", 1, 1, false},
        {"StaggeredGrid", "input:Scheme StaggeredGrid\n", 1, 1, false},
        {"TrilinearFE", "input:Scheme TrilinearFE\n", 1, 1, false},
        {"Q1FE", "input:Scheme Q1FE\n", 2, 2, false},
        {"Hex8RHourGlassControl", "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 1, 2,
         false},
        {"Basic Periodize", "input:Scheme Basic\ninput:Filter Periodize\n", 1, 1, false},
        {"Basic NonConsistent", "input:Scheme Basic\ninput:Filter NonConsistent\n", 1, 1, true},
    };
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
    // The solvers' regular lines are collected here and never shown, which keeps the table
    // readable; error text is printed after each grid.
    std::ostringstream lines, errors;
    StopWatch watch;
    watch.start();
    StopEnvironment env;
    env.watch = &watch;
    env.stopFile = "stop-not-present";
    env.out = &lines;
    env.err = &errors;
    IsotropicLinearElasticMaterial matrix, sphere;
    tessaro::fft::benchmark::setYoung(matrix, 1.0, 0.3);
    tessaro::fft::benchmark::setYoung(sphere, 10.0, 0.3);
    for (std::uint64_t n : sizes) {
        std::vector<unsigned char> colours(n * n * n, 0);
        // Lengths are in voxels: for n = 16 the radius is 4.8 and the centre 8.
        const double radius = 0.3 * double(n), centre = 0.5 * double(n);
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = 0; j < n; ++j)
                for (std::uint64_t k = 0; k < n; ++k) {
                    // The added 0.5 measures from the voxel's centre, which keeps the rasterised
                    // sphere symmetric about the cell's centre.
                    const double x = double(i) + 0.5 - centre, y = double(j) + 0.5 - centre,
                                 z = double(k) + 0.5 - centre;
                    // k runs fastest. For n = 16 and j = k = 8, voxel i = 12 gives 20.25 + 0.25 +
                    // 0.25 = 20.75, within 23.04, and becomes sphere (1); i = 13 gives 30.75 and
                    // stays matrix (0).
                    colours[(i * n + j) * n + k] = x * x + y * y + z * z <= radius * radius ? 1 : 0;
                }
        std::vector<double> c11;
        std::printf("%llu^3\n", (unsigned long long)n);
        for (const Scheme& scheme : schemes) {
            // Only the scheme's keys and the iterative method differ between rows, so differences
            // in C11 come from the discretisation or filter. The strain increment of 0.01 is also
            // the divisor of C11 below; change both together.
            const auto parsed = tessaro::fft::benchmark::quietKeywords(
                std::string(scheme.keys) +
                "input:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\n"
                "input:BoxelLengthZ 1\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
                "input:IterativeMethod " +
                (scheme.fixedPoint ? "NeumannSeries" : "CG") +
                "\ninput:MaxIterationNumber 5000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-8\n"
                "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 0\n"
                "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
                "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
                "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
                "input:MethodList VOX\ninput:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n"
                "input:MacroscopicLoadType Zero\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
                "input:MacroscopicStrainIncrement 0.01\n");
            const KeyWordsTessaro& keywords = *parsed;
            SchemeContext context;
            tessaro::fft::benchmark::twoPhaseContext(context, colours.data(), n, matrix, sphere, keywords);
            const auto rule = [](std::uint64_t points) {
                return points == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(points);
            };
            const auto primary = rule(scheme.primaryPoints), secondary = rule(scheme.secondaryPoints);
            // The solution and the work fields come from the same lambda, so they agree in grid,
            // quadrature rules and plans.
            const auto make = [&] {
                auto f = std::make_unique<StrainImage>(n, n, n, primary, secondary, "E");
                f->createPlans("Estimate");
                return f;
            };
            auto field = make();
            std::vector<std::unique_ptr<StrainImage>> work;
            // Only CG needs the three work fields. For the fixed point the vector stays empty, and
            // its entries are read only in the CG branch.
            if (!scheme.fixedPoint)
                for (int i = 0; i < 3; ++i)
                    work.push_back(make());
            // The counters are global to the run; without this reset a row would also count the
            // iterations of the schemes before it.
            runCounters() = RunCounters{};
            int finished = 0;
            // Times the solve alone: allocation, planning and the stress evaluation afterwards
            // stay outside.
            const double seconds = tessaro::fft::benchmark::seconds([&] {
                if (scheme.fixedPoint)
                    solveLoadCaseNeumannSeriesLinear(*field, context, keywords, false, 0, finished, 0, env);
                else
                    field->solveLoadCaseCG(context, keywords, false, true, 0, finished, 0, env,
                                           {work[0].get(), work[1].get(), work[2].get(), nullptr});
            });
            // Replaces the solved strain by its stress in the same field, so the sum below adds up
            // stress component 0 (xx).
            field->applyMaterialLaw(context);
            double mean = 0.0;
            for (std::uint64_t i = 0; i < n; ++i)
                for (std::uint64_t j = 0; j < n; ++j)
                    for (std::uint64_t k = 0; k < n; ++k)
                        mean += field->weightedComponentSum(0, i, j, k);
            // Mean xx stress over the applied xx strain. A mean of 0.0135 would give C11 = 1.35.
            // The divisor counts voxels, not quadrature points, so it relies on
            // weightedComponentSum weighting the points within a voxel.
            c11.push_back(mean / (double(n * n * n) * 0.01));
            std::printf("  %-22s C11 %.6f, %4llu iterations, %.2f s\n", scheme.word, c11.back(),
                        (unsigned long long)runCounters().iterationCounter, seconds);
            // Shows each row as soon as its solve ends, even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
        // The list holds one value per scheme and is never empty here, so both iterators can be
        // dereferenced. Values from 1.30 to 1.313 would print a spread of 1 %.
        const auto [low, high] = std::minmax_element(c11.begin(), c11.end());
        std::printf("  spread %.4f %%\n", 100.0 * (*high - *low) / *low);
        if (!errors.str().empty())
            std::printf("  errors: %s\n", errors.str().c_str());
    }
    return 0;
}
