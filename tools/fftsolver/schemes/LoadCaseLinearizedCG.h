#pragma once

#include "tools/fftsolver/schemes/LoadCaseCG.h"

namespace tessaro::fft {

// Load case K after time step M with laws that are not linear, by conjugate
// gradients without Newton steps: the fixed-point equation y = E + S(y) with
// S the nonlinear scheme step under a zero load, the laws answering relative
// to `previous` (the previous step's field, null for zeros) from the states
// the iterate last gave them. One loaded nonlinear step of the field as the
// caller leaves it starts the solve; the laws' states follow every update of
// the iterate, and the residual is formed anew from the iterate after each
// (one loaded step more per iteration: the states change the operator);
// with !linearLaws the constant part S(0) joins every product. The field's
// own steps take the products; no step counts as an operator application.
// The solution is left in the field.
void solveLoadCaseLinearizedCG(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                               const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag,
                               bool linearLaws, int loadCase, int& finishedSolves, int step,
                               const StopEnvironment& env, const ConjugateGradientFields& work);

}  // namespace tessaro::fft
