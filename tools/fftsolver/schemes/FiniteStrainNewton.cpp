#include "tools/fftsolver/schemes/FiniteStrainNewton.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <vector>

namespace tessaro::fft {

namespace {

std::vector<double> stepLoad(const KeyWordsTessaro& keywords, int step)
{
    std::vector<double> load(9, 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), false);
    return load;
}

}  // namespace

void solveFiniteStrainCorrectionCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base,
                                   const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                   const StopEnvironment& env, const CorrectionCGFields& work)
{
    // Under a fully prescribed F the increment has zero mean; under mixed
    // control the increment step drops the prescribed components itself.
    const std::vector<double> load =
        context.loadMatchesFormulation ? std::vector<double>(9, 0.0) : stepLoad(keywords, step);
    CorrectionChecks checks(nullptr, base, context, keywords, step, env, {});
    solveCorrectionCGWithStep(
        correction,
        [&](ElasticityHyperelasticityImage& w) {
            static_cast<DeformationGradientImage&>(w).linearizedSchemeStep(context, nullptr, base, load.data());
        },
        checks, keywords, env, work);
}

bool solveFiniteStrainNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& correction,
                                    const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                    const StopEnvironment& env, const FiniteStrainCorrectionSolve& solveCorrection)
{
    RunCounters& counters = runCounters();
    const std::vector<double> load = stepLoad(keywords, step);
    if (step == 0) {
        if (context.loadMatchesFormulation)
            field.assignComponents(load.data());
        else
            field.resetToZeroLoad();
    }
    field.linearSchemeStep(context, load.data());
    ++counters.matrixVectorProductCounter;

    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    const int limit = limits.maxSteps;
    const double tolerance = limits.tolerance;
    for (int i = 0; i < limit; ++i) {
        *env.out << "\nNewton-Raphson-Step  " << i << std::endl;
        ++counters.newtonRaphsonStepCounter;
        solveCorrection(correction, field, step);
        field.addValuesOf(correction);
        // A zero correction of F = I is no change.
        if (tolerance > relativeNewtonCorrection(correction, field, i, env))
            return true;
        if (newtonLimitReached(i, limit, keywords, env))
            break;
    }
    return false;
}

}  // namespace tessaro::fft
