#pragma once

#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/StopTests.h"

#include <functional>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// The bookkeeping before time step `step` with laws that keep a history:
// after the run's first step the laws commit the solution in the field (the
// previous step's; the load cases of a homogenisation run commit it there
// instead) and every present law gets the step's length. The previous
// field is left as it is, for a predictor that still needs it.
void prepareNonlinearStep(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                          const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep, int step);

// prepareNonlinearStep, then the previous field, when it is its own, takes
// the solution.
void beginNonlinearStep(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                        const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep, int step);

// The basic fixed point of a time step with nonlinear laws: the load at
// the step's end time, the start from the load at step 0, then nonlinear
// scheme steps, each followed by the laws' state update, until the stop
// tests pass. `previous` is the previous step's field (null: zeros).
void solveNonlinearNeumannSeries(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                 const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                 const StopEnvironment& env);

// The fixed point of load case K after time step M with nonlinear laws, as
// the linear member (NeumannSeries.h) with nonlinear scheme steps, each
// followed by the laws' state update; the steps are not counted as operator
// applications.
void solveLoadCaseNeumannSeriesNonlinear(ElasticityHyperelasticityImage& field,
                                         ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                         int& finishedSolves, int step, const StopEnvironment& env);

// The Newton correction of one Newton step by the basic fixed point of the
// problem linearised at `current`: the correction starts from zero; the
// tests are the run's convergence norm's, in their correction variants
// (CorrectionChecks), of the time step or of the load case `tests` names.
void solveNewtonIncrementNeumannSeries(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                                  const CorrectionTests& tests = {});

// The work fields of the conjugate-gradient correction: the product (it
// needs FFT plans), the direction, the gradient and the constant part.
struct CorrectionCGFields
{
    ElasticityHyperelasticityImage* product = nullptr;
    ElasticityHyperelasticityImage* direction = nullptr;
    ElasticityHyperelasticityImage* gradient = nullptr;
    ElasticityHyperelasticityImage* constantPart = nullptr;
};

// One application of a correction's scheme step T to the field, in place.
using CorrectionStep = std::function<void(ElasticityHyperelasticityImage& field)>;

// The conjugate-gradient recursion of a Newton correction on (I + K) x = c,
// where the step is T(x) = c - K x: x starts from zero, or with
// `fromFirstStep` from the first step x0 = T(0) = c with the residual
// T(x0) - x0 (one step application more); the checks end it. A vanishing
// curvature ends the solve (with a non-zero gradient also "breakdown in
// iteration i" on standard error).
void solveCorrectionCGWithStep(ElasticityHyperelasticityImage& correction, const CorrectionStep& applyStep,
                               CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                               const StopEnvironment& env, const CorrectionCGFields& work,
                               bool fromFirstStep = false);

// The correction solve a Newton step calls, with the tests it runs; the
// NeumannSeries one unless the run hands another.
using CorrectionSolve =
    std::function<void(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                       ElasticityHyperelasticityImage& current, int step, const CorrectionTests& tests)>;

// The Newton steps allowed and the tolerance of the relative correction.
struct NewtonLimits
{
    int maxSteps = 0;
    double tolerance = 0.0;
};

// With input/Solution/linearizeWithNR the Newton keys' limits, else (a
// Krylov method solving the nonlinear step) the run's iteration limit and
// stopping tolerance.
NewtonLimits timeStepNewtonLimits(const KeyWordsTessaro& keywords);

// The relative correction sqrt(|dX|^2 / |X - zero load|^2) of Newton step i
// after the correction was added (0 for a zero correction of the zero-load
// field), with its progress line; a value that is not a number ends the run.
double relativeNewtonCorrection(ElasticityHyperelasticityImage& correction,
                                ElasticityHyperelasticityImage& field, int i, const StopEnvironment& env);

// The progress line of a Newton solve of time step `step`: 5 without time
// stepping, else step x 90 / steps + 5.
void newtonProgress(const KeyWordsTessaro& keywords, int step);

// True when Newton step i was the last one allowed (with the limit's line on
// the error stream); a run past its maximal run time ends there.
bool newtonLimitReached(int i, int limit, const KeyWordsTessaro& keywords, const StopEnvironment& env);

// The Newton-Raphson solve of a time step: a first nonlinear scheme step,
// then per Newton step the linearisation at the field, the correction solve,
// the correction added and the laws' states updated, until the relative
// correction sqrt(|dE|^2 / |E|^2) is below the Newton tolerance. True when
// it converged; false at the Newton limit or without a Newton step. A
// correction that is not a number ends the run. The buffer state is Derived
// afterwards. Without `limits` the Newton keys give limit and tolerance.
bool solveNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, int firstTimeStep, int step, const StopEnvironment& env,
                        const CorrectionSolve& solveCorrection = {}, const NewtonLimits* limits = nullptr);

// The Newton-Raphson solve of load case K after time step M: a predictor
// (one nonlinear scheme step under the case's load, from the zero-load
// state under a zero load unless zeroLoadSuppressed), then Newton steps as
// for a time step until the relative correction is below the Newton
// tolerance. True when it converged; false at the Newton limit (the caller
// then restores the start state and solves the case by the fixed point).
// A measure that is not a number never converges. The buffer state is
// Derived afterwards, so the start state is reloaded from its file.
bool solveLoadCaseNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                                const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                int& finishedSolves, int firstTimeStep, int step, const StopEnvironment& env,
                                const CorrectionSolve& solveCorrection = {});

}  // namespace tessaro::fft
