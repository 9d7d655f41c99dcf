#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

#include <functional>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// The accelerated fixed point ("slowCG"): the scheme step is applied to an
// extrapolated point x + (m - 1)/(m + 2) (x - x_previous), m counting the
// iterations since the last restart; the extrapolation restarts when the
// step length shrinks, but not before restartMinIter iterations. The one
// auxiliary field holds the extrapolated point between iterations. The
// field is the iterate.

// Load case K after time step M, started from one loaded step of the field
// as the caller leaves it (from zero under a zero load unless
// zeroLoadSuppressed).
void solveLoadCaseSlowCGLinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& auxiliary,
                               const SchemeContext& context, const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                               int loadCase, int& finishedSolves, int step, const StopEnvironment& env);

// The same with nonlinear laws: each scheme step is followed by the laws'
// state update (previous: the previous step's field, null: zeros).
void solveLoadCaseSlowCGNonlinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& auxiliary,
                                  ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                  int& finishedSolves, int step, const StopEnvironment& env);

// The Newton correction of one Newton step, accelerated, on the problem
// linearised at `current`: from a zero correction, with the time step's
// tests (solveTimeStepCorrectionSlowCG) or those of load case K
// (solveCorrectionSlowCG), in their correction variants (CorrectionChecks).
void solveTimeStepCorrectionSlowCG(ElasticityHyperelasticityImage& correction,
                                   ElasticityHyperelasticityImage& auxiliary, ElasticityHyperelasticityImage* previous,
                                   ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                   const KeyWordsTessaro& keywords, int step, const StopEnvironment& env);
void solveCorrectionSlowCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                           ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                           const SchemeContext& context, const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                           int loadCase, int& finishedSolves, int step, const StopEnvironment& env);

// The same correction with the scheme step T given (one application to its
// field, in place) and the tests' chain prepared by the caller.
class CorrectionChecks;
void solveCorrectionSlowCGWithStep(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                                   const std::function<void(ElasticityHyperelasticityImage&)>& step,
                                   CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                                   const StopEnvironment& env);

// Time step M under the step's load, from the zero load at the first step.
void solveTimeStepSlowCGLinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& auxiliary,
                               const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                               const StopEnvironment& env);

// The momentum weight (m - 1)/(m + 2) after the m-th iteration since a
// restart, formed in extended precision.
double slowCGWeight(int m);

}  // namespace tessaro::fft
