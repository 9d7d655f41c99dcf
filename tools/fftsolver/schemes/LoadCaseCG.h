#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

namespace tessaro::fft {

class KeyWordsTessaro;
class SolutionField;
struct SchemeContext;

// The work fields of the conjugate-gradient load-case solve, owned by the
// run and reused for every case: the iterate, the direction, the residual
// and (only for affine laws) the constant part of the step.
struct ConjugateGradientFields
{
    SolutionField* iterate = nullptr;
    SolutionField* direction = nullptr;
    SolutionField* residual = nullptr;
    SolutionField* constantPart = nullptr;
};

// Load case K after time step M by conjugate gradients on y = E + S(y),
// S the unloaded scheme step, started from one loaded fixed-point step of
// the field as the caller leaves it (from zero under a zero load unless
// baseFlag). The solution is left in the field. A vanishing p.Ap ends the
// solve as finished.
void solveLoadCaseCG(SolutionField& field, const SchemeContext& context, const KeyWordsTessaro& keywords,
                     bool baseFlag, bool linearLaws, int loadCase, int& finishedSolves, int step,
                     const StopEnvironment& env, const ConjugateGradientFields& work);

// Time step M by conjugate gradients on the same equation with the step's
// load: started from zero at the first step, else from the previous step's
// solution. A vanishing d.Ad (relative to |d| |Ad|) ends the solve; with a
// residual left it also writes "breakdown in iteration i" on standard error.
void solveTimeStepCGLinear(SolutionField& field, const SchemeContext& context, const KeyWordsTessaro& keywords,
                           bool linearLaws, int step, const StopEnvironment& env, const ConjugateGradientFields& work);

}  // namespace tessaro::fft
