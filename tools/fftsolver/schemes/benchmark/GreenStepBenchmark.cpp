// One linear scheme step (polarization, Green operator with its transforms,
// means) of a strain field on an n^3 two-phase cell (edge 128 or the first
// argument), per difference and element discretisation, through the
// transformed road (6 P components each way) and the nodal road (3 each
// way): the best of five steps, with the FFT milliseconds per step the run
// report counts (the nodal scratch's included) and the largest difference of the two
// roads' fields relative to the field's size. Planner "Measure" (the deck's
// default; plan time excluded) or the second argument; the third keeps the
// schemes whose name contains it. Threads: OMP_NUM_THREADS. Every line
// carries the load average: pin the run with taskset.

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/NodalGreenOperator.h"
#include "tools/fftsolver/fields/benchmark/BenchmarkSetup.h"
#include "tools/fftsolver/kernels/FftPlans.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tessaro::fft;
using tessaro::fft::benchmark::seconds;

namespace {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::unique_ptr<KeyWordsTessaro> keywordsFor(const std::string& keys, const std::string& planner)
{
    return tessaro::fft::benchmark::quietKeywords(
        keys + "input:Solution:PlannerFlag " + planner +
        "\ninput:GeometryDescriptionFile s.tst\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
        "input:IterativeMethod NeumannSeries\n"
        "input:MaxIterationNumber 5\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-6\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile r.zuz\noutput:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName m.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
        "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
        "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n"
        "input:MacroscopicLoad 0.01,0,0,0,0,0\n");
}

std::shared_ptr<QuadratureRule> ruleOf(std::uint64_t points)
{
    return points == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(points);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string planner = argc > 2 ? argv[2] : "Measure";
    const std::string only = argc > 3 ? argv[3] : "";
    const int threads = omp_get_max_threads();
    if (n < 2 || !initFftThreads())
        return 1;
    setFftThreadCount(threads);
    std::printf("grid %llu^3, %d threads, planner %s, load %s\n", (unsigned long long)n, threads, planner.c_str(),
                loadAverage().c_str());
    std::vector<unsigned char> colours(n * n * n);
    for (std::uint64_t m = 0; m < colours.size(); ++m)
        colours[m] = (m * 2654435761u) % 7 == 0 ? 1 : 0;
    IsotropicLinearElasticMaterial matrix, fibre;
    tessaro::fft::benchmark::setYoung(matrix, 1.0, 0.3);
    tessaro::fft::benchmark::setYoung(fibre, 10.0, 0.2);
    struct Scheme
    {
        const char* word;
        const char* keys;
        std::uint64_t primaryPoints, secondaryPoints;
    };
    const Scheme schemes[] = {
        {"ForwardDifference", "input:Scheme ForwardDifference\n", 1, 1},
        {"StaggeredGrid", "input:Scheme StaggeredGrid\n", 1, 1},
        {"TrilinearFE", "input:Scheme TrilinearFE\n", 1, 1},
        {"Q1FE", "input:Scheme Q1FE\n", 2, 2},
        {"Hex8RHourGlassControl", "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 1, 2},
    };
    const std::vector<double> load{0.01, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (const Scheme& s : schemes) {
        if (std::string(s.word).find(only) == std::string::npos)
            continue;
        const auto keywords = keywordsFor(s.keys, planner);
        SchemeContext context;
        context.strainBased = true;
        tessaro::fft::benchmark::twoPhaseContext(context, colours.data(), n, matrix, fibre, *keywords);
        std::vector<double> result[2];
        for (int nodal = 0; nodal < 2; ++nodal) {
            NodalGreenOperator::setRoad(nodal == 1 ? NodalRoad::Always : NodalRoad::Never);
            auto field = std::make_unique<StrainImage>(n, n, n, ruleOf(s.primaryPoints), ruleOf(s.secondaryPoints),
                                                       "E");
            field->createPlans(planner);
            std::mt19937 random(11);
            std::uniform_real_distribution<double> value(-0.01, 0.01);
            double* data = field->data();
            std::vector<double> start(field->size());
            for (double& v : start)
                v = value(random);
            // The first step plans the nodal scratch: not timed.
            std::copy(start.begin(), start.end(), data);
            field->linearSchemeStep(context, load.data());
            const int fieldMs0 = field->getFftMilliseconds();
            double best = 1e300;
            for (int r = 0; r < 5; ++r) {
                std::copy(start.begin(), start.end(), data);
                best = std::min(best, seconds([&] { field->linearSchemeStep(context, load.data()); }));
            }
            const double fieldMs = double(field->getFftMilliseconds() - fieldMs0) / 5.0;
            const FieldView view = field->pointView();
            for (std::uint64_t i = 0; i < n; ++i)
                for (std::uint64_t j = 0; j < n; ++j)
                    result[nodal].insert(result[nodal].end(), view.point(i, j, 0), view.point(i, j, n));
            std::printf("  %-22s %-11s %2llu points: %.4f s per step  (transforms %.0f ms per step)  "
                        "load %s\n",
                        s.word, nodal ? "nodal" : "transformed", (unsigned long long)field->pointCount(), best,
                        fieldMs, loadAverage().c_str());
        }
        NodalGreenOperator::setRoad(NodalRoad::Automatic);
        double largest = 0.0, scale = 0.0;
        for (std::size_t m = 0; m < result[0].size(); ++m) {
            largest = std::max(largest, std::abs(result[0][m] - result[1][m]));
            scale = std::max(scale, std::abs(result[0][m]));
        }
        std::printf("  %-22s roads differ by %.3g of the field's size\n", s.word, largest / scale);
    }
    return 0;
}
