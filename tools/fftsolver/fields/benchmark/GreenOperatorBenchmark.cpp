// One application of the reference Green operator on a strain and a stress
// field in Fourier space (edge 128 or the first argument), per
// discretisation, filter and operator road (general, closed forms under
// SpecializeOperators, stored inverses under PrecalculateG0), against one
// plain FFTW r2c 3-D transform of one component on the same grid and
// threads. The scheme's Fourier step runs one operator application beside
// 12 such transforms. The second argument keeps the lines that contain it,
// the third repeats each application.

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/benchmark/BenchmarkSetup.h"
#include "tools/fftsolver/kernels/FftPlans.h"

#include <omp.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tessaro::fft;
using tessaro::fft::benchmark::seconds;

namespace {

// The caller's extra key lines go in front of the fixed deck with nothing between them, so a
// non-empty `keys` must end in a newline, or its last key would run into the geometry line.
// Scheme, filter and formulation are spliced in as plain deck words, and quietKeywords parses the
// result.
std::unique_ptr<KeyWordsTessaro> keywordsFor(const std::string& scheme, const std::string& filter,
                                             const std::string& formulation, const std::string& keys)
{
    return tessaro::fft::benchmark::quietKeywords(
        keys +
        "input:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
        "input:IterativeMethod NeumannSeries\ninput:Scheme " +
        scheme + "\ninput:Filter " + filter +
        "\ninput:MaxIterationNumber 5\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-6\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
        "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
        "input:PrimaryUnknown Strain\ninput:ProblemFormulation " +
        formulation + "\ninput:MacroscopicLoadType Zero\ninput:MacroscopicLoad 0,0,0,0,0,0\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string only = argc > 2 ? argv[2] : "";
    const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
    const int cores = omp_get_max_threads();
    // FFTW needs its threads initialised before a threaded plan is made, so this comes ahead of
    // the plain transform and of createPlans; on failure the run ends with exit code 1.
    if (!initFftThreads())
        return 1;
    setFftThreadCount(cores);
    std::printf("grid %llu^3, %d threads\n", (unsigned long long)n, cores);

    // Measured once, on the same thread count as the fields; every ratio printed below divides by
    // it.
    const double plain = tessaro::fft::benchmark::plainTransformSeconds(n, cores);
    std::printf("plain FFTW r2c transform: %.4f s\n", plain);

    // Two phases, so that the reference medium is the one of a composite.
    std::vector<unsigned char> colours(n * n * n);
    // The multiplier leaves remainder 5 modulo 7, so the product is divisible by 7 just when m is:
    // voxels 0, 7, 14 and so on get colour 1. At edge 128 that is 299594 of 2097152 voxels, about
    // one in seven.
    for (std::uint64_t m = 0; m < colours.size(); ++m)
        colours[m] = (m * 2654435761u) % 7 == 0 ? 1 : 0;
    IsotropicLinearElasticMaterial matrix, fibre;
    // As Lame constants, lambda and mu are about 0.577 and 0.385 for the matrix, 2.778 and 4.167
    // for the fibre.
    tessaro::fft::benchmark::setYoung(matrix, 1.0, 0.3);
    tessaro::fft::benchmark::setYoung(fibre, 10.0, 0.2);

    struct Case
    {
        const char* scheme;
        const char* filter;
        const char* road;
    };
    // The roads' keys: none for the general operator.
    const auto keysOf = [](const std::string& road) {
        // The words must match the `road` entries of the table below exactly; any other word
        // yields no key and so times the general operator under that label.
        return road == "closed forms" ? std::string("input:Solution:SpecializeOperators 1\n")
               : road == "stored"     ? std::string("input:Solution:PrecalculateG0 1\n")
                                      : std::string();
    };
    // Closed forms are listed without a filter only, since a filtered case falls through to the
    // general operator and would time the same work twice.
    const Case cases[] = {{"Basic", "None", "general"},
                          {"StaggeredGrid", "None", "general"},
                          {"StaggeredGrid", "None", "closed forms"},
                          {"StaggeredGrid", "None", "stored"},
                          {"ForwardDifference", "None", "general"},
                          {"ForwardDifference", "None", "closed forms"},
                          {"CentralDifference", "None", "general"},
                          {"TrilinearFE", "None", "general"},
                          {"TrilinearFE", "None", "closed forms"},
                          {"Basic", "Periodize", "general"},
                          {"StaggeredGrid", "Periodize", "general"},
                          {"Basic", "NonConsistent", "general"},
                          {"StaggeredGrid", "NonConsistent", "general"}};
    const auto rule = std::make_shared<QuadratureRule>();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const char* formulation : {"Strain", "Stress"}) {
        // One field serves all cases of a formulation, as grid and quadrature rule stay the same;
        // its plans are therefore made once, ahead of the loop.
        std::unique_ptr<StrainStressImage> field;
        if (std::string(formulation) == "Strain")
            field = std::make_unique<StrainImage>(n, n, n, rule, rule, "E");
        else
            field = std::make_unique<StressImage>(n, n, n, rule, rule, "E");
        field->createPlans("Estimate");
        for (const Case& c : cases) {
            // The second argument is matched as a substring of this line, for example "Strain
            // StaggeredGrid None closed forms"; an argument with spaces needs quoting in the
            // shell.
            const std::string line = std::string(formulation) + " " + c.scheme + " " + c.filter + " " + c.road;
            if (line.find(only) == std::string::npos)
                continue;
            const auto keywords = keywordsFor(c.scheme, c.filter, formulation, keysOf(c.road));
            SchemeContext context;
            context.strainBased = std::string(formulation) == "Strain";
            tessaro::fft::benchmark::twoPhaseContext(context, colours.data(), n, matrix, fibre, *keywords);
            // The two minima are kept separately and may come from different rounds.
            double best = 1e300, processor = 1e300;
            for (int r = 0; r < 3; ++r) {
                double* data = field->data();
                // The operator works in place, so each round starts from fresh random values.
                for (std::uint64_t m = 0; m < field->size(); ++m)
                    data[m] = value(random);
                field->forwardFFT();
                FieldView view = field->pointView();
                // On POSIX systems clock() sums the processor time of all threads: 8 threads busy
                // for 0.01 s read as about 0.08 s.
                const std::clock_t c0 = std::clock();
                // Only the operator is timed, with both transforms left outside. The figure covers
                // all `repeat` applications together, and so does the printed ratio; each
                // application after the first acts on the previous one's result.
                best = std::min(best, seconds([&] {
                                    for (int a = 0; a < repeat; ++a)
                                        field->specializedOperatorPath(context, view);
                                }));
                processor = std::min(processor, double(std::clock() - c0) / CLOCKS_PER_SEC);
                field->backwardFFT();
            }
            std::printf("  %-6s %-18s %-13s %-12s: %.4f s = %.2fx a plain transform; processor time %.4f s\n",
                        formulation, c.scheme, c.filter, c.road, best, best / plain, processor);
        }
    }
    return 0;
}
