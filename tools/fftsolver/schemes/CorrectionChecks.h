#pragma once

#include "tools/fftsolver/schemes/StopTests.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// Whose tests a Newton correction runs: a time step's (no load case), or
// load case K's with the driver's count of finished solves.
struct CorrectionTests
{
    int loadCase = -1;
    bool zeroLoadSuppressed = false;
    int* finishedSolves = nullptr;

    bool timeStep() const { return loadCase < 0; }
};

// The load a correction's steps take: under the Tikhonov regularisation,
// whose term alpha C0 (d + current - E) needs it, or when the field's
// increment step always takes it (`needed`), that of the time step or of
// the load case `tests` names; none otherwise.
std::vector<double> correctionLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint,
                                   const CorrectionTests& tests, int step, bool needed = false);

// One scheme step of the correction d linearised at `current`, in place,
// with the load when it holds one.
void correctionSchemeStep(ElasticityHyperelasticityImage& d, const SchemeContext& context,
                          ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                          const std::vector<double>& load);

// The stop rules of one correction solve of `current`: the chain of the
// run's convergence norm over the correction variants of the tests. The
// Simple and Stress tests of the Krylov corrections measure the changes of
// the correction's squared distance from the zero load (its stress measure)
// against the size of the field being corrected (its stress as the laws
// answer it from the previous step's field); those of the fixed-point
// corrections (referenceZero) the changes of simpleStopMeasure against the
// correction's own previous measure (reference 0).
class CorrectionChecks
{
public:
    CorrectionChecks(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                     const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                     const StopEnvironment& env, const CorrectionTests& tests, bool referenceZero = false);

    // Before the first iteration, with the start iterate x: its measure as
    // the running one when measureStart (else 0), and the Divergence test's
    // set-up call when the chain asks for it.
    void start(ElasticityHyperelasticityImage& x, bool measureStart);
    // Iteration i's tests on the iterate x; true: the solve is done.
    bool iterate(ElasticityHyperelasticityImage& x, int i);
    // A solve that broke down: only without Newton linearisation is the
    // iteration's line ended, for a time step in its last step alone, and
    // a load case counts as finished.
    void breakdown();
    const CorrectionTests& tests() const { return m_tests; }
    // A step applied to x once in every iteration that gets past the Simple
    // test (every one without it), before the tests after it.
    void setStepPastSimple(std::function<void(ElasticityHyperelasticityImage&)> step)
    {
        m_pastSimple = std::move(step);
    }

private:
    double measure(ElasticityHyperelasticityImage& x);
    double simpleMeasure(ElasticityHyperelasticityImage& x);
    bool simple(ElasticityHyperelasticityImage& x, int i);
    bool divergence(ElasticityHyperelasticityImage& x, int i);
    bool stress(ElasticityHyperelasticityImage& x, int i);

    ElasticityHyperelasticityImage* m_previous;
    ElasticityHyperelasticityImage& m_current;
    const SchemeContext& m_context;
    const KeyWordsTessaro& m_keywords;
    int m_step;
    const StopEnvironment& m_env;
    CorrectionTests m_tests;
    bool m_fixedPoint;
    StoppingChain m_chain;
    StopStores m_stores;
    DivergenceStores m_divergence;
    double m_reference = 0.0;
    std::function<void(ElasticityHyperelasticityImage&)> m_pastSimple;
};

}  // namespace tessaro::fft
