/*
 * Runs the accelerated fixed point for load cases, time steps and Newton corrections, all through
 * the one loop in iterate. An entry point prepares the load, the stop tests and the starting field
 * x, copies x into the auxiliary field a, and passes the loop two callables: one applies the
 * scheme to x in place, the other tests x. Inside an iteration a changes its role, from
 * extrapolated point to last iterate to step difference and back, so the order of the loop's
 * statements is fixed. On return x holds the last iterate computed.
 */
#include "tools/fftsolver/schemes/SlowCG.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

namespace tessaro::fft {

namespace {

// x <-> a without a third field. Swapped value by value rather than by the
// scaled additions x += a, a = x - a, x -= a: those round, and x = 1 with
// a = 1e-17 would come back as x = 0.
void exchange(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& a)
{
    double* xv = x.data();
    double* av = a.data();
    // Each index touches its own pair only, so the blocks need no order among themselves. The
    // range comes from x, so a must hold as many values.
    runKernel(0, x.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            std::swap(xv[i], av[i]);
    });
}

// a <- x - w a: with a = last - new and x = new, the next extrapolated
// point new + w (new - last).
void extrapolate(ElasticityHyperelasticityImage& a, ElasticityHyperelasticityImage& x, double w)
{
    double* av = a.data();
    const double* xv = x.data();
    // Works in place because each value of a is read before it is overwritten. With last = 2, new
    // = 3 and w = 0.25, a enters as -1 and leaves as 3 + 0.25 = 3.25.
    runKernel(0, a.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            av[i] = xv[i] - w * av[i];
    });
}

// The loop the solves share; `schemeStep` applies the scheme to x (one
// operator application), `checks` runs the iteration's stop tests.
template <typename Step, typename Checks>
void iterate(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& a, const KeyWordsTessaro& keywords,
             const StopEnvironment& env, Step&& schemeStep, Checks&& checks)
{
    RunCounters& counters = runCounters();
    const int restartMinIter = keywords.getRestartMinIter();
    // Starting from 0 keeps a nonnegative first length from triggering a restart, as there is no
    // earlier step to compare with.
    double previousLength = 0.0;
    int m = 0;
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        ++m;
        ++counters.iterationCounter;
        // x takes the extrapolated point, a keeps the last iterate.
        exchange(x, a);
        // Needs the extrapolated point in x and overwrites it with the new iterate; the last
        // iterate survives only in a.
        schemeStep();
        ++counters.matrixVectorProductCounter;
        // From here a holds last - new, which both the length and the extrapolation below rely on.
        a -= x;
        const double length = a.totalWeightedComponentSum();
        // With restartMinIter 3 and lengths 1.0, 0.8, 0.6 the first two iterations are too early
        // and the third restarts. The next iteration then starts from x itself and, counting m =
        // 1, gets weight 0, so the one after it is not extrapolated either.
        if (m >= restartMinIter && previousLength > length) {
            m = 0;
            a = x;
        } else {
            // Must follow the length, since it replaces the difference in a by the next starting
            // point.
            extrapolate(a, x, slowCGWeight(m));
        }
        *env.out << "Iteration " << i;
        // x is the plain iterate here, not the extrapolated point, so the tests judge the field
        // that is returned. Leaving now discards the point prepared in a.
        if (checks(i))
            return;
        previousLength = length;
    }
}

}  // namespace

double slowCGWeight(int m)
{
    // Gives 0 for m = 1, 1/4 for m = 2 and 1/2 for m = 4, and approaches 1 from below. The loop
    // raises m before asking, so m is at least 1 there.
    return double((static_cast<long double>(m) - 1.0L) / (static_cast<long double>(m) + 2.0L));
}

void solveLoadCaseSlowCGLinear(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& a,
                               const SchemeContext& context, const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                               int loadCase, int& finishedSolves, int step, const StopEnvironment& env)
{
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart start =
        // From the zero load: the accelerated medium barely moves a previous
        // case's fluctuation in its first step, so a case started from it under
        // a mean of the same norm would have no reference change and pass its
        // Simple test at once with the previous case's answer.
        startLoadCase(x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env, chain, true);
    // Must come after the start, which sets x: the loop's first exchange moves a into x, and stale
    // values in a would replace the starting field.
    a = x;
    iterate(
        x, a, keywords, env, [&] { x.linearSchemeStep(context, start.load.data()); },
        [&](int i) {
            return loadCaseChecks(chain, x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, i,
                                  start, env);
        });
}

void solveLoadCaseSlowCGNonlinear(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& a,
                                  ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                  int& finishedSolves, int step, const StopEnvironment& env)
{
    StoppingChain chain = stoppingChainOf(keywords);
    const std::vector<double> load = loadCaseLoad(keywords, x.getComponents(), loadCase, step);
    // One callable serves both the start and the loop, so the two apply the same step and state
    // update. It refers to load, which therefore has to be formed first and outlive the loop.
    const std::function<void()> schemeStep = [&] {
        x.nonlinearSchemeStep(context, previous, load.data(),
                              keywords.getUsingLinearizedMaterialLawForHomogenization());
        // Comes after the scheme step so that the states belong to the new x, which the stop tests
        // then see.
        x.updateMaterialStates(previous, context);
    };
    KrylovStart start = startLoadCase(x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env,
                                      chain, true, schemeStep, previous);
    a = x;
    iterate(x, a, keywords, env, schemeStep, [&](int i) {
        return loadCaseChecks(chain, x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, i,
                              start, env, nullptr, previous);
    });
}

namespace {

void correctionSlowCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& a,
                      ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                      const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                      const StopEnvironment& env, const CorrectionTests& tests)
{
    CorrectionChecks checks(previous, current, context, keywords, step, env, tests);
    // Formed once per correction, since it stays the same through the iterations; tests tells
    // whether it is for a load case or the time step.
    const std::vector<double> load =
        correctionLoad(keywords, correction.getComponents(), tests, step, correction.incrementStepTakesLoad());
    solveCorrectionSlowCGWithStep(
        correction, a,
        [&](ElasticityHyperelasticityImage& x) { correctionSchemeStep(x, context, previous, current, load); },
        checks, keywords, env);
}

}  // namespace

void solveCorrectionSlowCGWithStep(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& a,
                                   const std::function<void(ElasticityHyperelasticityImage&)>& step,
                                   CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                                   const StopEnvironment& env)
{
    // Both fields are zeroed, so the first exchange changes nothing and the first step acts on a
    // zero correction. Values left from an earlier Newton step have no influence.
    correction.assignScalar(0.0);
    a = correction;
    // The tests are started on the zero correction, before the first step changes it.
    checks.start(correction, false);
    iterate(
        correction, a, keywords, env, [&] { step(correction); }, [&](int i) { return checks.iterate(correction, i); });
}

void solveTimeStepCorrectionSlowCG(ElasticityHyperelasticityImage& correction,
                                   ElasticityHyperelasticityImage& auxiliary, ElasticityHyperelasticityImage* previous,
                                   ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                   const KeyWordsTessaro& keywords, int step, const StopEnvironment& env)
{
    // The empty tests stand for the time step: no load case and no counter of finished solves are
    // given.
    correctionSlowCG(correction, auxiliary, previous, current, context, keywords, step, env, {});
}

void solveCorrectionSlowCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                           ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                           const SchemeContext& context, const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                           int loadCase, int& finishedSolves, int step, const StopEnvironment& env)
{
    // The counter goes in by address, so counting carries on in the caller's variable across load
    // cases.
    correctionSlowCG(correction, auxiliary, previous, current, context, keywords, step, env,
                     {loadCase, zeroLoadSuppressed, &finishedSolves});
}

void solveTimeStepSlowCGLinear(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& a,
                               const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                               const StopEnvironment& env)
{
    StoppingChain chain = stoppingChainOf(keywords);
    // start keeps the load the scheme step reads through a raw pointer, so it has to stay alive
    // until the loop ends.
    KrylovStart start = startTimeStep(x, context, keywords, step, env, chain);
    a = x;
    iterate(
        x, a, keywords, env, [&] { x.linearSchemeStep(context, start.load.data()); },
        [&](int i) { return timeStepChecks(chain, x, context, keywords, step, i, start, env); });
}

}  // namespace tessaro::fft
