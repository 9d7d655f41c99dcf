#pragma once

#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"

namespace tessaro::fft {

// A time step with nonlinear laws under a Krylov method: Newton steps whose
// corrections the method solves on the problem linearised at the field (a
// Krylov recursion needs a linear operator; the laws' secant response of a
// search direction is none). The limits are timeStepNewtonLimits'; the
// bookkeeping before the step (beginNonlinearStep) is the caller's. True
// when the Newton steps converged. (The conjugate gradients' is the field's
// solveTimeStepCGNonlinear.)
bool solveTimeStepBiCGSTABNonlinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                    ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                                    const KeyWordsTessaro& keywords, int firstTimeStep, int step,
                                    const StopEnvironment& env, const BiCGStabFields& work);
bool solveTimeStepSlowCGNonlinear(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& auxiliary,
                                  const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                                  int step, const StopEnvironment& env);

}  // namespace tessaro::fft
