/*
 * Solves one time step with nonlinear laws by Newton steps whose linearised corrections come from
 * conjugate gradients, BiCGSTAB or the accelerated fixed point. The three entry points share one
 * path: they take the Newton limits from the keywords and hand solveNewtonRaphson the fields, the
 * limits and a callback that solves a single correction. They differ in that callback and in the
 * extra storage it captures, and each returns the driver's result unchanged.
 */
#include "tools/fftsolver/schemes/NonlinearTimeSteps.h"

#include "tools/fftsolver/schemes/SlowCG.h"

namespace tessaro::fft {

bool ElasticityHyperelasticityImage::solveTimeStepCGNonlinear(ElasticityHyperelasticityImage* previous,
                                                              ElasticityHyperelasticityImage& correction,
                                                              const SchemeContext& context,
                                                              const KeyWordsTessaro& keywords, int firstTimeStep,
                                                              int step, const StopEnvironment& env,
                                                              const CorrectionCGFields& work)
{
    // Kept as a local because the driver gets its address; it lives until the driver has returned.
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    // The callback works on the fields and the number n the driver passes in, not on the captured
    // previous, correction and step, so the driver decides what each correction is linearised at.
    // The work fields are captured by reference and serve again for every correction of the step.
    return solveNewtonRaphson(
        *this, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* before,
            ElasticityHyperelasticityImage& current, int n,
            const CorrectionTests&) { dE.solveTimeStepCorrectionCG(before, current, context, keywords, n, env, work); },
        &limits);
}

bool ElasticityHyperelasticityImage::solveTimeStepBiCGSTABNonlinear(ElasticityHyperelasticityImage* previous,
                                                                    ElasticityHyperelasticityImage& correction,
                                                                    const SchemeContext& context,
                                                                    const KeyWordsTessaro& keywords,
                                                                    int firstTimeStep, int step,
                                                                    const StopEnvironment& env,
                                                                    const BiCGStabFields& work)
{
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    return solveNewtonRaphson(
        *this, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* before,
            ElasticityHyperelasticityImage& current, int n, const CorrectionTests&) {
            // The CorrectionTests argument is left unnamed, since this solver takes none.
            dE.solveTimeStepCorrectionBiCGSTAB(before, current, context, keywords, n, env, work);
        },
        &limits);
}

// A free function, so the field being solved is passed explicitly where the two members use *this.
bool solveTimeStepSlowCGNonlinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                                  const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                                  int step, const StopEnvironment& env)
{
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    return solveNewtonRaphson(
        field, previous, correction, context, keywords, firstTimeStep, step, env,
        [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* before,
            ElasticityHyperelasticityImage& current, int n, const CorrectionTests&) {
            // auxiliary must be storage separate from dE: the solver swaps the two and subtracts
            // one from the other. Its old content does not matter, as each correction overwrites
            // it before the first iteration.
            solveTimeStepCorrectionSlowCG(dE, auxiliary, before, current, context, keywords, n, env);
        },
        &limits);
}

}  // namespace tessaro::fft
