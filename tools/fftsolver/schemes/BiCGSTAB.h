#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

#include <functional>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// The work fields of the stabilised bi-conjugate gradients, owned by the
// run and reused for every solve: the half-step residual s, the residual r,
// the fixed shadow residual, the direction p, the images A p and A s (the
// unloaded steps act on these two, so they need transform plans) and, for
// affine laws, the constant part of the step.
struct BiCGStabFields
{
    ElasticityHyperelasticityImage* s = nullptr;
    ElasticityHyperelasticityImage* r = nullptr;
    ElasticityHyperelasticityImage* shadow = nullptr;
    ElasticityHyperelasticityImage* p = nullptr;
    ElasticityHyperelasticityImage* Ap = nullptr;
    ElasticityHyperelasticityImage* As = nullptr;
    ElasticityHyperelasticityImage* e0 = nullptr;
};

// The BiCGSTAB solves of a time step and of the load cases are members of
// the solution field (the iterate, holding the solution on return).
//
// Every solve ends when the chain of stop tests completes. A product below
// 1e-16 of the sizes of its two factors is a breakdown: the iteration's
// line ends (outside a Newton-Raphson run) and, in the time step's solve
// unless the residual is exactly zero, standard error gets "breakdown in
// iteration i"; the load case's ends quietly. The bound is relative, not
// 1e-16 on the product itself: such a bound scales with the load, and on a
// 16^3 random two-phase grid under a shear increment of 1e-4 (tolerance
// 1e-14) it ended the solve 9e-7 of the field's scale away from the
// conjugate gradients' solution, where the relative bound agrees to 1e-8.
// An image
// A s of norm zero means the half step solved the system: x <- x + alpha p
// ends the solve. A non-finite product ends the run with the divergence
// text (exit 1).
//
// A Newton correction (the field's solveTimeStepCorrectionBiCGSTAB, a load
// case's solveCorrectionBiCGSTAB) runs the same iteration on the problem
// linearised at `current`: A v = v - (T(v) - e0) with T the linearised
// scheme step and e0 = T(0), started from x0 = T(0), with its tests in
// their correction variants (CorrectionChecks); a breakdown ends the solve
// without a line end.

// The correction with the scheme step T given (one application to its
// field, in place) and the tests' chain prepared by the caller.
class CorrectionChecks;
void solveCorrectionBiCGSTABWithStep(ElasticityHyperelasticityImage& correction,
                                     const std::function<void(ElasticityHyperelasticityImage&)>& step,
                                     CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                                     const StopEnvironment& env, const BiCGStabFields& work);

// The recursion of every BiCGSTAB solve on fields: x the iterate, the
// residual r = b - A x already in the work fields' r, p and shadow; `apply`
// writes A v into its first field. Each iteration writes "Iteration i",
// counts itself and ends with `checks` (true: done); `lineEnd` is the
// solve's breakdown exit. Breakdowns, a vanishing A s and non-finite
// products are handled as described above. `refresh`, when given, runs after
// each update of x and may rewrite r (and use As as scratch): solves whose
// operator changes with x put the true residual there.
using BiCGStabOperator = std::function<void(ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v)>;
// With reportBreakdown false the breakdown exits write no standard-error
// line.
void runBiCGStab(ElasticityHyperelasticityImage& x, const BiCGStabFields& work, int maxIter, const StopEnvironment& env,
                 const BiCGStabOperator& apply, const std::function<bool(int)>& checks,
                 const std::function<void()>& lineEnd, const std::function<void()>& refresh = {},
                 bool reportBreakdown = true);

}  // namespace tessaro::fft
