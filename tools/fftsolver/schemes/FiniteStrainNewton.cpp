/*
 * Solves one finite-strain time step by Newton's method and supplies four interchangeable solvers
 * for its linear corrections. solveFiniteStrainNewtonRaphson applies a fixed-point predictor, then
 * alternates between the caller's solveCorrection and adding the result to the field, until the
 * relative correction falls below the tolerance or the limit is reached. The correction solvers
 * all iterate on linearizedSchemeStep about the base field: three hand that step and a
 * CorrectionChecks object to a generic solver loop, the fourth runs its own loop with a
 * StoppingChain. The Newton loop adds to the base only after a correction solve has returned.
 */
#include "tools/fftsolver/schemes/FiniteStrainNewton.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/StopTests.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <vector>

namespace tessaro::fft {

namespace {

// The accelerated route sets up the negated reference medium; its basic
// steps (the predictor, the increment steps between accelerated ones) take
// the medium itself, with which they contract.
SchemeContext basicStepContext(const SchemeContext& context)
{
    SchemeContext basic = context;
    // A negative mu0 marks the negated medium. lambda0, mu0 and K then change sign together:
    // lambda0 = -2 and mu0 = -1 become 2 and 1, and K becomes -K. With mu0 of zero or more the
    // copy goes back unchanged, so callers need not ask which route is set up.
    if (basic.reference.mu0 < 0.0) {
        basic.reference.lambda0 = -basic.reference.lambda0;
        basic.reference.mu0 = -basic.reference.mu0;
        basic.control.K = -1.0 * context.control.K;
    }
    return basic;
}

}  // namespace

void solveFiniteStrainCorrectionCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base,
                                   const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                   const StopEnvironment& env, const CorrectionCGFields& work)
{
    // The increment step drops the prescribed components of the mean itself
    // and regularises with the step's load.
    const std::vector<double> load = stepLoad(keywords, 9, step);
    CorrectionChecks checks(nullptr, base, context, keywords, step, env, {});
    // The step lambda holds load, context and base by reference, so these must live until the
    // solve returns. The base stays the point of linearisation throughout; only w changes.
    solveCorrectionCGWithStep(
        correction,
        [&](ElasticityHyperelasticityImage& w) {
            // The cast is not checked at run time: the correction and the solver's work fields
            // that reach this step must be DeformationGradientImage objects.
            static_cast<DeformationGradientImage&>(w).linearizedSchemeStep(context, nullptr, base, load.data());
        },
        checks, keywords, env, work);
}

void solveFiniteStrainCorrectionBiCGSTAB(ElasticityHyperelasticityImage& correction,
                                         ElasticityHyperelasticityImage& base, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                                         const BiCGStabFields& work)
{
    const std::vector<double> load = stepLoad(keywords, 9, step);
    CorrectionChecks checks(nullptr, base, context, keywords, step, env, {});
    // Operator and checks are built as for conjugate gradients; only the loop and its work fields
    // differ.
    solveCorrectionBiCGSTABWithStep(
        correction,
        [&](ElasticityHyperelasticityImage& w) {
            static_cast<DeformationGradientImage&>(w).linearizedSchemeStep(context, nullptr, base, load.data());
        },
        checks, keywords, env, work);
}

void solveFiniteStrainCorrectionSlowCG(ElasticityHyperelasticityImage& correction,
                                       ElasticityHyperelasticityImage& auxiliary, ElasticityHyperelasticityImage& base,
                                       const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                       const StopEnvironment& env)
{
    const std::vector<double> load = stepLoad(keywords, 9, step);
    // Named because it can serve twice: as the operator of the solve and, with acceleration on, as
    // the extra step past the Simple test. Both uses take the context as given, not
    // basicStepContext.
    const auto incrementStep = [&](ElasticityHyperelasticityImage& w) {
        static_cast<DeformationGradientImage&>(w).linearizedSchemeStep(context, nullptr, base, load.data());
    };
    CorrectionChecks checks(nullptr, base, context, keywords, step, env, {});
    // With the acceleration switch one uncounted step more past the Simple test.
    if (keywords.getAccelerateWithEyreMilton())
        checks.setStepPastSimple(incrementStep);
    solveCorrectionSlowCGWithStep(correction, auxiliary, incrementStep, checks, keywords, env);
}

void solveNewtonIncrementNeumannSeries(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base,
                                       const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                       const StopEnvironment& env)
{
    RunCounters& counters = runCounters();
    auto& increment = static_cast<DeformationGradientImage&>(correction);
    const std::vector<double> load = stepLoad(keywords, 9, step);
    const bool accelerate = keywords.getAccelerateWithEyreMilton();
    const bool useSimple = keywords.useSimpleConvergenceNorm();
    StoppingChain chain(useSimple, keywords.useDivergenceConvergenceNorm(), keywords.useStressConvergenceNorm(),
                        keywords.getCheckIntervallLength());
    // Reference 0: each test measures the correction's change against its
    // previous measure.
    const double reference = 0.0;
    // The Simple and the stress test share these stores, while the divergence test keeps its own.
    StopStores stores;
    DivergenceStores divergence;
    correction.assignScalar(0.0);
    // The set-up call has iteration number -1 and must follow the zeroing, since it measures the
    // correction as it stands before the first step.
    if (chain.needsDivergenceSetup())
        divergenceStopTestCorrection(correction, nullptr, base, context, keywords, step, -1, divergence, env);
    const SchemeContext basic = basicStepContext(context);
    const auto incrementStep = [&] { increment.linearizedSchemeStep(basic, nullptr, base, load.data()); };
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        if (accelerate)
            increment.linearizedSchemeStepEyreMilton(context, nullptr, base, load.data());
        else
            incrementStep();
        // One product is counted per iteration on either route. The extra step of correctOnce is
        // left out of the count.
        ++counters.matrixVectorProductCounter;
        // The accelerated iterate is brought back onto the increment step's
        // fields once the Simple test holds: the tests after it see that.
        bool corrected = false;
        const auto correctOnce = [&] {
            // The flag is new in each iteration, so at most one extra step is taken. With
            // acceleration and the Simple test in use, nothing happens here until that test is
            // done.
            if (accelerate && !corrected && (!useSimple || chain.simpleDone())) {
                incrementStep();
                corrected = true;
            }
        };
        const bool done = chain.iterate(
            [&] { return correction.simpleStopTest(keywords, step, i, stores, reference, env); },
            [&] {
                correctOnce();
                return divergenceStopTestCorrection(correction, nullptr, base, context, keywords, step, i, divergence,
                                                    env);
            },
            [&] {
                correctOnce();
                return stressStopTestCorrection(correction, nullptr, base, context, keywords, step, i, stores,
                                                reference, env);
            });
        // Catches the iterations in which no later test called correctOnce, for instance when
        // Simple is the only norm. It stands before the break so that the final correction has had
        // its extra step too.
        correctOnce();
        if (done)
            break;
    }
}

bool solveFiniteStrainNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& correction,
                                    const SchemeContext& context, const KeyWordsTessaro& keywords, int startStep,
                                    int step, const StopEnvironment& env,
                                    const FiniteStrainCorrectionSolve& solveCorrection)
{
    RunCounters& counters = runCounters();
    // A run resumed at step 5 has startStep 5: the states are set up at step 5 and kept at step 6.
    if (startStep == step)
        field.initMaterialStates(context);
    // Must come before the predictor and the corrections, which overwrite the solution still
    // waiting to be saved.
    field.flushPendingStepSave();
    const std::vector<double> load = stepLoad(keywords, 9, step);
    const NewtonLimits limits = timeStepNewtonLimits(keywords);
    const int limit = limits.maxSteps;
    const double tolerance = limits.tolerance;
    // Under Newton linearisation the corrections' tests report no progress:
    // the Newton steps do. A Krylov solve of the step reports its own.
    const bool progress = keywords.getLinearizeWithNR();
    for (int i = 0; i < limit; ++i) {
        *env.out << "\nNewton-Raphson-Step  " << i << std::endl;
        ++counters.newtonRaphsonStepCounter;
        // The start and the predictor belong to the first Newton step: a
        // solve that allows none leaves the field as it stands.
        if (i == 0) {
            // Only step 0 sets a start of its own. Later steps apply the predictor to the field
            // the previous step left.
            if (step == 0) {
                if (context.loadMatchesFormulation)
                    field.assignComponents(load.data());
                else
                    field.resetToZeroLoad();
            }
            field.linearSchemeStep(basicStepContext(context), load.data());
            ++counters.matrixVectorProductCounter;
        }
        // The field is the base here and changes only in the addition after it. The relative
        // correction is therefore measured against the updated F: |dF| = 0.001 and |F - I| = 2
        // give 0.0005, which passes a tolerance of 0.001 but not one of 0.0005, as the comparison
        // is strict.
        solveCorrection(correction, field, step);
        field.addValuesOf(correction);
        // A zero correction of F = I is no change.
        if (tolerance > relativeNewtonCorrection(correction, field, i, env)) {
            if (progress)
                newtonProgress(keywords, step);
            field.setBufferState(SolutionBufferState::Derived);
            return true;
        }
        // A first step that converges has already returned above, so it reports once and not
        // twice.
        if (i == 0 && progress)
            newtonProgress(keywords, step);
        if (newtonLimitReached(i, limit, keywords, env))
            break;
    }
    // Reached through the limit or with no Newton step allowed. Corrections added so far stay in
    // the field.
    field.setBufferState(SolutionBufferState::Derived);
    return false;
}

}  // namespace tessaro::fft
