/*
 * Solves one nonlinear time step or homogenisation load case, either by repeating scheme steps
 * under the load or by Newton-Raphson, whose linearised problem is in turn solved by a fixed point
 * or by conjugate gradients. A step begins with the laws committing the old solution and taking
 * the new step length. The fixed point then alternates scheme steps with state updates; Newton
 * makes one such step as predictor, then repeats linearisation, correction solve, addition of the
 * correction and state update. That order matters because the linearisation and the next scheme
 * step build on the state the laws were last given. The solvers share the run's counters, and the
 * load case solvers also carry the caller's count of finished cases.
 */
#include "tools/fftsolver/schemes/NonlinearSchemes.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro::fft {

namespace {

// The start of the first step: the load itself when it is the mean of the
// unknown, else the zero-load state.
void initializeSolution(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const std::vector<double>& load)
{
    // Only step 0 of the time step solvers comes here; later steps start from the field as the
    // step before left it.
    if (context.loadMatchesFormulation)
        field.assignComponents(load.data());
    else
        field.resetToZeroLoad();
}

// The progress of load case `finished` (0-based, `done` when it converged)
// among the step's cases.
void loadCaseProgress(const KeyWordsTessaro& keywords, int finished, bool done, int step)
{
    const int n = keywords.getNumberOfLoadCasesWithThermal();
    // A converged case counts as complete although the caller has not yet raised its own counter,
    // so callers must report before they increment.
    const int c = finished + (done ? 1 : 0);
    // Integer arithmetic, multiplied before dividing so the fraction survives. Without time
    // stepping, 3 of 6 cases give 3 * 90 / 6 + 5 = 50. With time steps each step has n + 1 slots,
    // one more than its cases: n = 6, c = 3, step 2 of 10 gives 18 * 90 / 70 + 5 = 28. The last
    // case of the last step reaches 95.
    if (keywords.isTimeStepTypeNone())
        ElasticityLaplaceStokesBrinkmanImage::logProgressPercent(n > 0 ? c * 90 / n + 5 : 5);
    else
        ElasticityLaplaceStokesBrinkmanImage::logProgressPercent(
            (c + 1 + (n + 1) * step) * 90 / ((n + 1) * keywords.getNumberOfTimeSteps()) + 5);
}

// The Newton update: the correction added, and with it its second part
// where the field has one (the general polarization scheme; that part
// holds Fourier coefficients, so all its stored values are added).
void addCorrection(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& correction,
                   const SchemeContext& context)
{
    field.addValuesOf(correction);
    // Both fields must have a second part for it to be added; otherwise the update is complete
    // with the values above.
    ElasticityHyperelasticityImage* part = field.partnerField(context);
    ElasticityHyperelasticityImage* correctionPart = correction.partnerField(context);
    if (part != nullptr && correctionPart != nullptr)
        *part += *correctionPart;
}

}  // namespace

void newtonProgress(const KeyWordsTessaro& keywords, int step)
{
    // The result runs from 5 at step 0 and stays below 95, as `step` is less than the number of
    // steps: step 3 of 10 gives 27 + 5 = 32.
    if (keywords.isTimeStepTypeNone())
        ElasticityLaplaceStokesBrinkmanImage::logProgressPercent(5);
    else
        ElasticityLaplaceStokesBrinkmanImage::logProgressPercent(step * 90 / keywords.getNumberOfTimeSteps() + 5);
}

void prepareNonlinearStep(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                          const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep, int step)
{
    // Comes first so that the commit below reads the field with its update applied.
    field.applyPendingUpdate();
    // At the run's first step there is no solution of an earlier step to commit. Without a
    // separate previous field, the field itself takes that role.
    if (step > firstTimeStep && !keywords.getWriteEffectiveMatrix())
        field.updateInternalVariables(previous ? *previous : field, false, context);
    // The new length is set after the commit, so the laws close the old step under the increment
    // they held while solving it.
    const double dt = keywords.getTimeStepWidth(step);
    for (const SmallStrainLaw& entry : context.lawStorage)
        entry.law->setTimeIncrement(dt);
}

void beginNonlinearStep(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                        const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep, int step)
{
    // Must precede the copy: the commit inside needs the older solution in `previous` and the
    // newer one in `field`, and after the copy the two would be equal.
    prepareNonlinearStep(field, previous, context, keywords, firstTimeStep, step);
    // The condition is step > 0, not step > firstTimeStep, so a run that begins at a later step
    // still fills `previous` from the field, although nothing was committed.
    if (previous && previous != &field && step > 0)
        previous->copyValuesFrom(field);
}

void solveNonlinearNeumannSeries(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                 const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                 const StopEnvironment& env)
{
    RunCounters& counters = runCounters();
    const std::vector<double> load = stepLoad(keywords, field.getComponents(), step);
    if (step == 0)
        initializeSolution(field, context, load);
    // One unit of work for the first step and the iterations alike. The state update follows the
    // scheme step so that the laws' states belong to the strain just computed, which the next step
    // starts from.
    const auto schemeStep = [&] {
        field.nonlinearSchemeStep(context, previous, load.data());
        ++counters.matrixVectorProductCounter;
        field.updateMaterialStates(previous, context);
    };
    // This step runs before any measure is taken, so the reference below describes the field after
    // one step. With N iterations the operator counter therefore rises by N + 1.
    schemeStep();

    StopStores stores;
    DivergenceStores divergence;
    // Stays zero when neither the simple nor the stress norm is chosen; the divergence test keeps
    // its own values in `divergence`.
    double reference = 0.0;
    if (keywords.useSimpleConvergenceNorm())
        reference = field.squaredDistanceFromZeroLoad();
    else if (keywords.useStressConvergenceNorm())
        reference = field.stressConvergenceMeasureFrom(context, previous,
                                                       keywords.getUsingLinearizedMaterialLawForHomogenization());
    // The running measure starts equal to the reference, so the first iteration compares with the
    // state after the first step.
    stores.running = reference;
    // The chain is built once before the loop and kept through it, so what it remembers between
    // iterations, such as the check interval, covers the whole solve.
    StoppingChain chain(keywords.useSimpleConvergenceNorm(), keywords.useDivergenceConvergenceNorm(),
                        keywords.useStressConvergenceNorm(), keywords.getCheckIntervallLength());
    // Without a permitted iteration the first step stands alone, untested.
    if (chain.needsDivergenceSetup() && keywords.getMaxIter() > 0)
        divergenceStopTest(field, context, keywords, step, -1, divergence, env, true, previous);
    // Running out of iterations ends the loop without a signal to the caller; the field then holds
    // the last iterate.
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        schemeStep();
        // The tests are handed over as callables, so a measure costs something only when the chain
        // calls it. They capture the stores by reference, which lets one iteration's values serve
        // the next.
        const bool done = chain.iterate(
            [&] { return field.simpleStopTest(keywords, step, i, stores, reference, env); },
            [&] { return divergenceStopTest(field, context, keywords, step, i, divergence, env, true, previous); },
            [&] { return stressStopTest(field, context, keywords, step, i, stores, reference, env, previous); });
        if (done)
            break;
    }
}

// Supplies only the scheme step; the start state, the iteration and the stop tests belong to
// iterateLoadCaseNeumannSeries, shared with the linear case.
void solveLoadCaseNeumannSeriesNonlinear(ElasticityHyperelasticityImage& field,
                                         ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                         int& finishedSolves, int step, const StopEnvironment& env)
{
    const std::vector<double> load = loadCaseLoad(keywords, field.getComponents(), loadCase, step);
    // The homogenisation's laws: their own or their first-order form.
    const bool linearised = keywords.getUsingLinearizedMaterialLawForHomogenization();
    // The polarization family's first-order form takes the laws' tangent at
    // their current state: it stays the committed one, about which the
    // form expands, as the strain and stress laws' form does by itself.
    const bool keepStates = linearised && field.linearisedFormReadsCurrentState();
    // The lambda refers to `load`, `linearised` and `keepStates` on this stack frame, so it must
    // not be kept beyond this call.
    iterateLoadCaseNeumannSeries(field, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env,
                                 [&] {
                                     field.nonlinearSchemeStep(context, previous, load.data(), linearised);
                                     if (!keepStates)
                                         field.updateMaterialStates(previous, context);
                                 },
                                 false, previous);
}

void solveNewtonIncrementNeumannSeries(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                                  const CorrectionTests& tests)
{
    RunCounters& counters = runCounters();
    // The correction field is reused from one Newton step to the next, so the old values have to
    // go: they belong to another linearisation.
    correction.assignScalar(0.0);
    // The general polarization scheme's correction has a second part.
    if (ElasticityHyperelasticityImage* partner = correction.partnerField(context))
        partner->assignScalar(0.0);
    CorrectionChecks checks(previous, current, context, keywords, step, env, tests, true);
    // Measures the zero start; the flag is false because no scheme step has been applied yet,
    // unlike the conjugate-gradient solve that starts from its first step.
    checks.start(correction, false);
    // The regularised correction and the polarization family's take the
    // step's load.
    const std::vector<double> load = correctionLoad(keywords, correction.getComponents(), tests, step,
                                                    correction.incrementStepTakesLoad());
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        // Works in place: the correction goes in as the old iterate and comes out as the new one,
        // with `current` giving the point of linearisation.
        correctionSchemeStep(correction, context, previous, current, load);
        ++counters.matrixVectorProductCounter;
        if (checks.iterate(correction, i))
            break;
    }
}

// Only applications of T are available, so the product with I + K is recovered from them. The
// gradient is g = (I + K) x - c, the negative of the residual T(x) - x. In one dimension with K =
// 0.5 and c = 3, starting from zero: d = 3, g = -3, gamma = 9, w = 4.5, delta = 13.5, alpha = 2/3,
// so x = 2 and g = 0, the exact solution after one iteration.
void solveCorrectionCGWithStep(ElasticityHyperelasticityImage& correction, const CorrectionStep& applyStep,
                               CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                               const StopEnvironment& env, const CorrectionCGFields& work, bool fromFirstStep)
{
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& x = correction;
    ElasticityHyperelasticityImage& w = *work.product;
    ElasticityHyperelasticityImage& d = *work.direction;
    ElasticityHyperelasticityImage& g = *work.gradient;
    ElasticityHyperelasticityImage& c = *work.constantPart;
    x.assignScalar(0.0);
    w.assignScalar(0.0);
    // Applied to a zero field the step returns c itself. It is stored because each later product
    // has to remove this constant from T(d).
    applyStep(w);
    ++counters.matrixVectorProductCounter;
    c.copyValuesFrom(w);
    if (fromFirstStep) {
        // x0 = T(0), measured by the tests before its residual is formed.
        x.copyValuesFrom(c);
        checks.start(x, true);
        // The step overwrites its argument, so it works on a copy and x keeps the start value.
        w.copyValuesFrom(x);
        applyStep(w);
        ++counters.matrixVectorProductCounter;
        // With x0 = c, w - c is T(x0) - x0, the residual, which becomes the first direction.
        w.addScaled(c, -1.0);
        d.copyValuesFrom(w);
    } else {
        // From x = 0 the residual is T(0) - 0 = c, so no further step application is needed.
        d.copyValuesFrom(c);
        checks.start(x, false);
    }
    g.copyValuesFrom(d);
    g *= -1.0;
    // The squared norm of the gradient in the weighted product; alpha and the direction update
    // both rest on it.
    double gamma = g.totalWeightedComponentSum();
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        // w = (I + K) d = d - T(d) + c.
        w.copyValuesFrom(d);
        applyStep(w);
        ++counters.matrixVectorProductCounter;
        // The next three lines turn T(d) = c - K d into d + K d. Negating first matters, as d and
        // c are then added with a positive sign.
        w *= -1.0;
        w += d;
        w += c;
        const double delta = d.totalWeightedInnerProduct(w);
        // The product of the norms of d and w bounds |delta|, which makes the threshold relative
        // and independent of the units of strain. The negated comparison also catches a delta that
        // is not a number.
        const double sizes = std::sqrt(d.totalWeightedComponentSum() * w.totalWeightedComponentSum());
        if (!(std::fabs(delta) > 1e-16 * sizes)) {
            checks.breakdown();
            // An exact solution also lands here: gamma is then zero, the direction has become zero
            // and so has delta. That is a normal end and prints nothing, and leaving here keeps
            // the zero gamma out of the division below.
            if (gamma != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            break;
        }
        // The exact minimiser along d; x and g move by the same alpha, so g stays the gradient at
        // the new x without another step application.
        const double alpha = gamma / delta;
        x.addScaled(d, alpha);
        g.addScaled(w, alpha);
        const double gammaNew = g.totalWeightedComponentSum();
        // Scaling by gammaNew / gamma before subtracting g gives d = beta d - g, the next
        // conjugate direction. The old gamma is needed here, so it is replaced only afterwards.
        d *= gammaNew / gamma;
        d.addScaled(g, -1.0);
        gamma = gammaNew;
        if (checks.iterate(x, i))
            break;
    }
}

namespace {

void correctionCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                  ElasticityHyperelasticityImage& current, const SchemeContext& context,
                  const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                  const CorrectionCGFields& work, const CorrectionTests& tests)
{
    CorrectionChecks checks(previous, current, context, keywords, step, env, tests);
    const std::vector<double> load =
        correctionLoad(keywords, correction.getComponents(), tests, step, correction.incrementStepTakesLoad());
    // Starts from the first step, so a solve of N full iterations applies the step N + 2 times:
    // once for c, once for the first residual and once per iteration.
    solveCorrectionCGWithStep(
        correction,
        [&](ElasticityHyperelasticityImage& w) { correctionSchemeStep(w, context, previous, current, load); },
        checks, keywords, env, work, true);
}

}  // namespace

void ElasticityHyperelasticityImage::solveTimeStepCorrectionCG(ElasticityHyperelasticityImage* previous,
                                                               ElasticityHyperelasticityImage& current,
                                                               const SchemeContext& context,
                                                               const KeyWordsTessaro& keywords, int step,
                                                               const StopEnvironment& env,
                                                               const CorrectionCGFields& work)
{
    // The empty tests select those of the time step; no load case and no counter of finished
    // solves is involved.
    correctionCG(*this, previous, current, context, keywords, step, env, work, {});
}

void ElasticityHyperelasticityImage::solveCorrectionCG(ElasticityHyperelasticityImage* previous,
                                                       ElasticityHyperelasticityImage& current,
                                                       const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                       bool zeroLoadSuppressed, int loadCase, int& finishedSolves,
                                                       int step, const StopEnvironment& env,
                                                       const CorrectionCGFields& work)
{
    // Passes the address of the caller's counter, so `finishedSolves` must live until the solve
    // returns.
    correctionCG(*this, previous, current, context, keywords, step, env, work,
                 {loadCase, zeroLoadSuppressed, &finishedSolves});
}

NewtonLimits timeStepNewtonLimits(const KeyWordsTessaro& keywords)
{
    if (keywords.getLinearizeWithNR())
        return {keywords.getMaxIterNR(), keywords.getConvergenceCriterionNR()};
    return {keywords.getMaxIter(), keywords.getConvergenceCriterion()};
}

double relativeNewtonCorrection(ElasticityHyperelasticityImage& correction,
                                ElasticityHyperelasticityImage& field, int i, const StopEnvironment& env)
{
    // Both measures are squared norms, hence the root of their quotient: 1e-6 over 4 gives 5e-4.
    const double change = correction.totalWeightedComponentSum();
    const double size = field.squaredDistanceFromZeroLoad();
    // A zero correction of the zero-load field is no change.
    const double relative = change == 0.0 && size == 0.0 ? 0.0 : std::sqrt(change / size);
    *env.out << "\nNewton-Raphson-Step  " << i << " - relative Correction = " << relative << std::endl;
    // A non-zero correction over a field still at zero load divides by zero and gives infinity,
    // which ends the run here just as NaN does.
    if (!std::isfinite(relative))
        fatalInputError(kMeasureNotANumber);
    return relative;
}

bool newtonLimitReached(int i, int limit, const KeyWordsTessaro& keywords, const StopEnvironment& env)
{
    // `i` counts from zero, so a limit of 10 is reached at i = 9. This test comes before the run
    // time, so the last permitted step returns to its caller even when time is up.
    if (i + 1 == limit) {
        *env.err << "Maximal number of Newton-Raphson-Iterations exceeded" << std::endl;
        return true;
    }
    // Widened before the multiplication, so a large limit cannot overflow an int. Without a watch
    // there is no time limit.
    const std::int64_t runTime = std::int64_t(keywords.getMaxRunTime()) * 3600;
    if (env.watch != nullptr && env.watch->elapsed() > double(runTime)) {
        *env.err << "Maximal runtime exceeded" << std::endl;
        fatalInputError("", 1);
    }
    return false;
}

bool solveNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, int firstTimeStep, int step, const StopEnvironment& env,
                        const CorrectionSolve& solveCorrection, const NewtonLimits* limits)
{
    RunCounters& counters = runCounters();
    // Later time steps keep the states the laws have built up; initialising again would lose the
    // history.
    if (firstTimeStep == step)
        field.initMaterialStates(context);
    field.flushPendingStepSave();
    const std::vector<double> load = stepLoad(keywords, field.getComponents(), step);
    const int limit = limits ? limits->maxSteps : keywords.getMaxIterNR();
    const double tolerance = limits ? limits->tolerance : keywords.getConvergenceCriterionNR();
    // With a limit of zero the body never runs: the field keeps its values and the result is
    // false.
    for (int i = 0; i < limit; ++i) {
        *env.out << "\nNewton-Raphson-Step  " << i << std::endl;
        ++counters.newtonRaphsonStepCounter;
        // The full load enters through this one predictor step; later Newton steps change the
        // field only by corrections.
        if (i == 0) {
            if (step == 0)
                initializeSolution(field, context, load);
            field.nonlinearSchemeStep(context, previous, load.data());
            ++counters.matrixVectorProductCounter;
            field.updateMaterialStates(previous, context);
        }
        // Needs the states just updated, by the predictor or at the end of the previous Newton
        // step, since the tangent is taken at the present solution.
        field.updateLinearizations(previous ? *previous : field, context);
        if (solveCorrection)
            solveCorrection(correction, previous, field, step, CorrectionTests{});
        else
            solveNewtonIncrementNeumannSeries(correction, previous, field, context, keywords, step, env);
        addCorrection(field, correction, context);
        // Brings the laws to the corrected field before the convergence test, so the states fit
        // the solution on return as well as for the next linearisation.
        field.updateMaterialStates(previous, context);

        const double relative = relativeNewtonCorrection(correction, field, i, env);
        // Tested before the limit, so a solve that converges in its last permitted step still
        // returns true.
        if (tolerance > relative) {
            newtonProgress(keywords, step);
            field.setBufferState(SolutionBufferState::Derived);
            return true;
        }
        if (i == 0)
            newtonProgress(keywords, step);
        if (newtonLimitReached(i, limit, keywords, env))
            break;
    }
    field.setBufferState(SolutionBufferState::Derived);
    return false;
}

bool solveLoadCaseNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                                const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                int& finishedSolves, int firstTimeStep, int step, const StopEnvironment& env,
                                const CorrectionSolve& solveCorrection)
{
    RunCounters& counters = runCounters();
    // A case starts afresh only under a zero load that is not suppressed; otherwise it continues
    // from the field and the states it is given.
    const bool zeroStart = keywords.isMacroscopicLoadZero() && !zeroLoadSuppressed;
    if (firstTimeStep == step && zeroStart)
        field.initMaterialStates(context);
    // The fallback reloads the start state from the step file.
    field.flushPendingStepSave();
    const int limit = keywords.getMaxIterNR();
    for (int i = 0; i < limit; ++i) {
        *env.out << "\nNewton-Raphson-Step  " << i << std::endl;
        ++counters.newtonRaphsonStepCounter;
        if (i == 0) {
            if (zeroStart)
                resetLoadCaseStart(field, context, keywords);
            const std::vector<double> load = loadCaseLoad(keywords, field.getComponents(), loadCase, step);
            // Unlike the predictor of a time step, this one is not added to the operator counter.
            field.nonlinearSchemeStep(context, previous, load.data());
            field.updateMaterialStates(previous, context);
        }
        field.updateLinearizations(previous ? *previous : field, context);
        // Names the load case for the correction's stop tests and lends them the caller's counter.
        const CorrectionTests tests{loadCase, zeroLoadSuppressed, &finishedSolves};
        if (solveCorrection)
            solveCorrection(correction, previous, field, step, tests);
        else
            solveNewtonIncrementNeumannSeries(correction, previous, field, context, keywords, step, env, tests);
        addCorrection(field, correction, context);
        field.updateMaterialStates(previous, context);

        // A zero correction of a zero-load field gives 0 / 0 here, which is not a number; the
        // comparison below is then false and the steps go on to the limit instead of ending the
        // run.
        const double relative = double(
            std::sqrt((long double)correction.totalWeightedComponentSum() / field.squaredDistanceFromZeroLoad()));
        *env.out << "\nNewton-Raphson-Step  " << i << " - relative Correction = " << relative << std::endl;
        if (keywords.getConvergenceCriterionNR() > relative) {
            // Reported before the counter rises, because the progress function itself adds the
            // converged case: with two finished before, it counts three.
            loadCaseProgress(keywords, finishedSolves, true, step);
            ++finishedSolves;
            field.setBufferState(SolutionBufferState::Derived);
            return true;
        }
        if (i == 0)
            loadCaseProgress(keywords, finishedSolves, false, step);
        if (newtonLimitReached(i, limit, keywords, env)) {
            ++finishedSolves;
            break;
        }
    }
    field.setBufferState(SolutionBufferState::Derived);
    return false;
}

}  // namespace tessaro::fft
