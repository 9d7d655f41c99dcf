#include "tools/fftsolver/schemes/NonlinearTimeSteps.h"

#include "tools/fftsolver/schemes/SlowCG.h"

namespace tessaro::fft {

bool solveTimeStepCGNonlinear(SolutionField& field, SolutionField* previous, SolutionField& correction,
                              const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                              int step, const StopEnvironment& env, const CorrectionCGFields& work)
{
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    return solveNewtonRaphson(
        field, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](SolutionField& dE, SolutionField* before, SolutionField& current, int n) {
            solveCorrectionCG(dE, before, current, context, keywords, n, env, work);
        },
        &limits);
}

bool solveTimeStepBiCGSTABNonlinear(SolutionField& field, SolutionField* previous, SolutionField& correction,
                                    const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                                    int step, const StopEnvironment& env, const BiCGStabFields& work)
{
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    return solveNewtonRaphson(
        field, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](SolutionField& dE, SolutionField* before, SolutionField& current, int n) {
            solveCorrectionBiCGSTAB(dE, before, current, context, keywords, n, env, work);
        },
        &limits);
}

bool solveTimeStepSlowCGNonlinear(SolutionField& field, SolutionField* previous, SolutionField& correction,
                                  SolutionField& auxiliary, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, int firstTimeStep, int step,
                                  const StopEnvironment& env)
{
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    return solveNewtonRaphson(
        field, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](SolutionField& dE, SolutionField* before, SolutionField& current, int n) {
            solveCorrectionSlowCG(dE, auxiliary, before, current, context, keywords, n, env);
        },
        &limits);
}

}  // namespace tessaro::fft
