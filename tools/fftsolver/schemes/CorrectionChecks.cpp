/*
 * Decides when the iterative solve of a Newton correction stops, and supplies the load and the
 * single scheme step such a solve is built on. The constructor fixes the reference size, `start`
 * stores the first measure, and `iterate` then runs the chain's tests on the current iterate, so
 * they are called in that order. The stores carry the tests' state from one iteration to the next.
 * Each test wrapper picks the time-step or the load-case variant by `CorrectionTests::timeStep`.
 */
#include "tools/fftsolver/schemes/CorrectionChecks.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <ostream>

namespace tessaro::fft {

// An empty result means "no load"; `correctionSchemeStep` reads it that way and calls the overload
// without a load pointer.
std::vector<double> correctionLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint,
                                   const CorrectionTests& tests, int step, bool needed)
{
    if (!keywords.getTikhonovRegularization() && !needed)
        return {};
    if (!tests.timeStep())
        return loadCaseLoad(keywords, componentsPerPoint, tests.loadCase, step);
    return stepLoad(keywords, componentsPerPoint, step);
}

void correctionSchemeStep(ElasticityHyperelasticityImage& d, const SchemeContext& context,
                          ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                          const std::vector<double>& load)
{
    if (load.empty())
        d.linearizedSchemeStep(context, previous, current);
    else
        d.linearizedSchemeStep(context, previous, current, load.data());
}

// Everything but `step`, `tests` and `referenceZero` is held by reference or pointer, so those
// objects must outlive the checks. `tests` is copied, but its `finishedSolves` still points at the
// caller's counter.
CorrectionChecks::CorrectionChecks(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                                   const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                   const StopEnvironment& env, const CorrectionTests& tests, bool referenceZero)
    : m_previous(previous)
    , m_current(current)
    , m_context(context)
    , m_keywords(keywords)
    , m_step(step)
    , m_env(env)
    , m_tests(tests)
    , m_fixedPoint(referenceZero)
    , m_chain(keywords.useSimpleConvergenceNorm(), keywords.useDivergenceConvergenceNorm(),
              keywords.useStressConvergenceNorm(), keywords.getCheckIntervallLength())
{
    // Fixed-point corrections keep the member's initial reference of 0.
    if (referenceZero)
        return;
    // Simple is asked before Stress, the same order as in `measure`, so reference and running
    // measure belong to the same norm. With neither chosen the reference stays 0.
    if (keywords.useSimpleConvergenceNorm())
        m_reference = current.squaredDistanceFromZeroLoad();
    else if (keywords.useStressConvergenceNorm())
        // The field a Newton step corrects answers with the laws themselves.
        // Against the correction's own previous measure (reference 0) a
        // correction of rounding size never settles: a solved step's CG
        // correction ran 129 iterations of noise where this stops after one.
        m_reference = current.stressConvergenceMeasureFrom(context, previous, false);
}

double CorrectionChecks::measure(ElasticityHyperelasticityImage& x)
{
    // What the Simple test itself measures.
    if (m_keywords.useSimpleConvergenceNorm())
        return simpleMeasure(x);
    if (m_keywords.useStressConvergenceNorm())
        return x.linearizedStressConvergenceMeasure(m_context, m_previous, m_current);
    return 0.0;
}

void CorrectionChecks::start(ElasticityHyperelasticityImage& x, bool measureStart)
{
    // Must precede the first `iterate`, since the Simple and Stress tests are handed this store.
    m_stores.running = measureStart ? measure(x) : 0.0;
    // The index -1 lies outside the iterations, which `runBiCGStab` counts from 0; the returned
    // verdict is dropped because this call only sets up.
    if (m_chain.needsDivergenceSetup())
        divergence(x, -1);
}

double CorrectionChecks::simpleMeasure(ElasticityHyperelasticityImage& x)
{
    // The Krylov corrections keep the squared distance: measured from zero
    // against the corrected field's size they stop at once on a small
    // correction, and measured from zero against their own previous measure
    // they run to the iteration limit once the correction is rounding.
    return m_fixedPoint ? simpleStopMeasure(x, m_keywords) : x.squaredDistanceFromZeroLoad();
}

bool CorrectionChecks::simple(ElasticityHyperelasticityImage& x, int i)
{
    const double measure = simpleMeasure(x);
    if (m_tests.timeStep())
        return simpleStopTest(measure, m_keywords, m_step, i, m_stores, m_reference, m_env);
    // `finishedSolves` is dereferenced on the load-case path alone; for a time step it may be
    // null, as in a default `CorrectionTests`.
    return simpleStopTestLoadCase(measure, m_keywords, *m_tests.finishedSolves, m_tests.zeroLoadSuppressed, m_step, i,
                                  m_stores, m_reference, m_env);
}

bool CorrectionChecks::divergence(ElasticityHyperelasticityImage& x, int i)
{
    if (m_tests.timeStep())
        return divergenceStopTestCorrection(x, m_previous, m_current, m_context, m_keywords, m_step, i, m_divergence,
                                            m_env);
    return divergenceStopTestLoadCaseCorrection(x, m_previous, m_current, m_context, m_keywords,
                                                *m_tests.finishedSolves, m_tests.zeroLoadSuppressed, m_step, i,
                                                m_divergence, m_env, m_tests.loadCase);
}

bool CorrectionChecks::stress(ElasticityHyperelasticityImage& x, int i)
{
    if (m_tests.timeStep())
        return stressStopTestCorrection(x, m_previous, m_current, m_context, m_keywords, m_step, i, m_stores,
                                        m_reference, m_env);
    return stressStopTestLoadCaseCorrection(x, m_previous, m_current, m_context, m_keywords, *m_tests.finishedSolves,
                                            m_tests.zeroLoadSuppressed, m_step, i, m_stores, m_reference, m_env);
}

bool CorrectionChecks::iterate(ElasticityHyperelasticityImage& x, int i)
{
    // Local to the call, so the step runs at most once per iteration although three places below
    // may trigger it.
    bool stepped = false;
    const auto pastSimple = [&] {
        if (m_pastSimple && !stepped && m_chain.simpleDone()) {
            m_pastSimple(x);
            stepped = true;
        }
    };
    // The later tests come as callables so that the step can change x after the Simple test has
    // passed and before they measure it.
    const bool done = m_chain.iterate([&] { return simple(x, i); },
                                      [&] {
                                          pastSimple();
                                          return divergence(x, i);
                                      },
                                      [&] {
                                          pastSimple();
                                          return stress(x, i);
                                      });
    // Covers an iteration in which neither later callable ran. `done` is already settled here, so
    // x may still change after the test that accepted it.
    pastSimple();
    return done;
}

// With 10 time steps, a breakdown in step 9 ends the line (9 + 1 == 10), while steps 0 to 8 write
// nothing. A load case ends its line and raises the caller's counter in whichever step it breaks
// down.
void CorrectionChecks::breakdown()
{
    if (m_keywords.getLinearizeWithNR())
        return;
    if (m_tests.timeStep()) {
        if (m_step + 1 == m_keywords.getNumberOfTimeSteps())
            *m_env.out << std::endl;
        return;
    }
    *m_env.out << std::endl;
    ++*m_tests.finishedSolves;
}

}  // namespace tessaro::fft
