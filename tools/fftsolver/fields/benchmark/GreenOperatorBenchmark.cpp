// One application of the reference Green operator on a strain and a stress
// field in Fourier space (edge 128 or the first argument), per
// discretisation and filter, against one plain FFTW r2c 3-D transform of
// one component on the same grid and threads. The scheme's Fourier step
// runs one operator application beside 12 such transforms.

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaro::fft;

namespace {

double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<KeyWordsTessaro> keywordsFor(const std::string& scheme, const std::string& filter,
                                             const std::string& formulation, bool specialize)
{
    const std::string deck =
        "input:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
        "input:IterativeMethod NeumannSeries\ninput:Scheme " +
        scheme + "\ninput:Filter " + filter + "\ninput:Solution:SpecializeOperators " + (specialize ? "1" : "0") +
        "\ninput:MaxIterationNumber 5\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-6\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
        "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
        "input:PrimaryUnknown Strain\ninput:ProblemFormulation " +
        formulation + "\ninput:MacroscopicLoadType Zero\ninput:MacroscopicLoad 0,0,0,0,0,0\n";
    std::ostringstream quiet;
    auto* saved = std::cout.rdbuf(quiet.rdbuf());
    auto keywords = std::make_unique<KeyWordsTessaro>(parseKeyValueDeck(deck));
    std::cout.rdbuf(saved);
    return keywords;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string only = argc > 2 ? argv[2] : "";
    const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
    const int cores = omp_get_max_threads();
    if (!initFftThreads())
        return 1;
    setFftThreadCount(cores);
    std::printf("grid %llu^3, %d threads\n", (unsigned long long)n, cores);

    double plain = 1e300;
    {
        double* in = fftw_alloc_real(n * n * 2 * (n / 2 + 1));
        std::fill(in, in + n * n * 2 * (n / 2 + 1), 0.5);
        fftw_complex* out = reinterpret_cast<fftw_complex*>(in);
        fftw_plan_with_nthreads(cores);
        fftw_plan plan = fftw_plan_dft_r2c_3d(int(n), int(n), int(n), in, out, FFTW_ESTIMATE);
        fftw_execute(plan);
        for (int r = 0; r < 5; ++r)
            plain = std::min(plain, seconds([&] { fftw_execute(plan); }));
        fftw_destroy_plan(plan);
        fftw_free(in);
    }
    std::printf("plain FFTW r2c transform: %.4f s\n", plain);

    // Two phases, so that the reference medium is the one of a composite.
    std::vector<unsigned char> colours(n * n * n);
    for (std::uint64_t m = 0; m < colours.size(); ++m)
        colours[m] = (m * 2654435761u) % 7 == 0 ? 1 : 0;
    IsotropicLinearElasticMaterial matrix, fibre;
    matrix.setLameParameters(0.3 / (1.3 * 0.4), 1.0 / 2.6);
    fibre.setLameParameters(10.0 * 0.2 / (1.2 * 0.6), 10.0 / 2.4);

    struct Case
    {
        const char* scheme;
        const char* filter;
        bool specialize;
    };
    const Case cases[] = {{"Basic", "None", false},          {"StaggeredGrid", "None", false},
                          {"StaggeredGrid", "None", true},   {"ForwardDifference", "None", false},
                          {"CentralDifference", "None", false}, {"TrilinearFE", "None", false},
                          {"Basic", "Periodize", false},     {"StaggeredGrid", "Periodize", false}};
    const auto rule = std::make_shared<QuadratureRule>();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const char* formulation : {"Strain", "Stress"}) {
        std::unique_ptr<StrainStressImage> field;
        if (std::string(formulation) == "Strain")
            field = std::make_unique<StrainImage>(n, n, n, rule, rule, "E");
        else
            field = std::make_unique<StressImage>(n, n, n, rule, rule, "E");
        field->createPlans("Estimate");
        for (const Case& c : cases) {
            const std::string line = std::string(formulation) + " " + c.scheme + " " + c.filter +
                                     (c.specialize ? " closed forms" : " general");
            if (line.find(only) == std::string::npos)
                continue;
            const auto keywords = keywordsFor(c.scheme, c.filter, formulation, c.specialize);
            SchemeContext context;
            context.strainBased = std::string(formulation) == "Strain";
            context.colours.data = colours.data();
            context.colours.sliceStride = n * n;
            context.colours.rowStride = n;
            context.colours.sliceEnd = n;
            context.colours.rows = n;
            context.colours.columns = n;
            context.presentColours = {0, 1};
            context.lawStorage.resize(2);
            context.lawStorage[0] = {&matrix, matrix.getCVoigt().entries(), matrix.getCVoigtInverse().entries()};
            context.lawStorage[1] = {&fibre, fibre.getCVoigt().entries(), fibre.getCVoigtInverse().entries()};
            context.laws[0] = &context.lawStorage[0];
            context.laws[1] = &context.lawStorage[1];
            setSchemeControl(context, *keywords);
            std::ostringstream quiet;
            setupReferenceMaterial(context, *keywords, quiet);
            double best = 1e300, processor = 1e300;
            for (int r = 0; r < 3; ++r) {
                double* data = field->data();
                for (std::uint64_t m = 0; m < field->size(); ++m)
                    data[m] = value(random);
                field->forwardFFT();
                FieldView view = field->pointView();
                const std::clock_t c0 = std::clock();
                best = std::min(best, seconds([&] {
                                    for (int a = 0; a < repeat; ++a)
                                        field->specializedOperatorPath(context, view);
                                }));
                processor = std::min(processor, double(std::clock() - c0) / CLOCKS_PER_SEC);
                field->backwardFFT();
            }
            std::printf("  %-6s %-18s %-9s %s: %.4f s = %.2fx a plain transform; processor time %.4f s\n",
                        formulation, c.scheme, c.filter, c.specialize ? "closed forms" : "general     ", best,
                        best / plain, processor);
        }
    }
    return 0;
}
