#pragma once

#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"

namespace tessaro::fft {

// The Newton correction dF of a deformation-gradient field F by conjugate
// gradients on the increment step at the base F (no previous state: the
// hyperelastic laws see F alone). The prescribed part of the mean is
// already in F, so the correction carries only the stress-controlled part.
void solveFiniteStrainCorrectionCG(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base,
                                   const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                   const StopEnvironment& env, const CorrectionCGFields& work);

// The same correction by stabilised bi-conjugate gradients on the same
// operator (x0 = T(0)), and by the accelerated fixed point ("slowCG",
// from zero; auxiliary: its extrapolation field; with
// input/Solution/accelerateWithEyreMilton every iteration past the Simple
// test applies one uncounted increment step more before the later tests).
void solveFiniteStrainCorrectionBiCGSTAB(ElasticityHyperelasticityImage& correction,
                                         ElasticityHyperelasticityImage& base, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                                         const BiCGStabFields& work);
void solveFiniteStrainCorrectionSlowCG(ElasticityHyperelasticityImage& correction,
                                       ElasticityHyperelasticityImage& auxiliary, ElasticityHyperelasticityImage& base,
                                       const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                       const StopEnvironment& env);

// The same correction by basic fixed-point iterations of the increment
// step, with the run's convergence norm in its correction variants. With
// input/Solution/accelerateWithEyreMilton each iteration takes the
// accelerated step instead (with the negated reference medium the route
// sets up), and every iteration from the one whose Simple test completes on
// (every one without the Simple test) one increment step more, after the
// Simple test and before the others; that step and the Newton predictor
// take the medium itself, so that they contract.
void solveNewtonIncrementNeumannSeries(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base,
                                       const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                       const StopEnvironment& env);

// The correction solve a finite-strain Newton step calls.
using FiniteStrainCorrectionSolve =
    std::function<void(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage& base, int step)>;

// The Newton-Raphson solve of a finite-strain time step: the fixed-point
// step as predictor (from F = I, or the load itself when it is all of F, at
// step 0), then per Newton step the correction solve and F += dF until the
// relative correction sqrt(|dF|^2 / |F - I|^2) is below the tolerance. With
// input/Solution/linearizeWithNR the Newton keys give limit and tolerance,
// else the run's own iteration limit and stopping tolerance. True when it
// converged; without a Newton step allowed, false with the field untouched.
// A correction that is not a number ends the run. Under Newton
// linearisation the solve reports its progress line at convergence and after
// an unconverged first step. A pending save of the step solution is written
// first; the buffer state is Derived afterwards, whatever the outcome. The
// laws' linearisation stores are set up in the first step the run computes
// (startStep: 0, or the step a resumed run starts from).
bool solveFiniteStrainNewtonRaphson(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& correction,
                                    const SchemeContext& context, const KeyWordsTessaro& keywords, int startStep,
                                    int step, const StopEnvironment& env,
                                    const FiniteStrainCorrectionSolve& solveCorrection);

}  // namespace tessaro::fft
