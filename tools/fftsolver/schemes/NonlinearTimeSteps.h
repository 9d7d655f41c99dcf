#pragma once

#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"

namespace tessaro::fft {

// A time step with nonlinear laws under the accelerated fixed point: Newton
// steps whose corrections it solves on the problem linearised at the field
// (the laws' secant response of a search direction is no linear operator).
// The limits are timeStepNewtonLimits'; the bookkeeping before the step
// (beginNonlinearStep) is the caller's. True when the Newton steps
// converged. (The conjugate gradients' and BiCGSTAB's are the field's
// solveTimeStepCGNonlinear and solveTimeStepBiCGSTABNonlinear.)
bool solveTimeStepSlowCGNonlinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                                  const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                                  int step, const StopEnvironment& env);

}  // namespace tessaro::fft
