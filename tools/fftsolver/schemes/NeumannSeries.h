#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

#include "tools/fftsolver/kernels/ImageViews.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro::fft {

class FFTImage;
class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// The strain a body force f causes in the reference medium, with the
// continuous operator: at every non-zero frequency u = K0(xi)^-1 f and the
// strain sym(i xi (x) u) with engineering shears, K0 the acoustic tensor
// of lambda0, mu0. The mean is zero and so are the Nyquist planes of even
// extents (their response is not a real field). forceSpectrum holds the
// three components in Fourier space; out (six components, the grid of the
// force, plans made) receives the strain in real space. Being linear in f
// and independent of the iterate, it is the fixed point's constant term
// of the force.
void bodyForceStrain(const FieldView& forceSpectrum, const SchemeContext& context, FFTImage& out);

// The basic fixed point of a linear time step: the load at the step's end
// time, the start from the load at step 0, a first scheme step, then one
// step per iteration until the stop tests of the convergence norm pass.
// A body force of the context enters through the scheme steps.
void solveLinearNeumannSeries(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, int step, const StopEnvironment& env);

// The macroscopic load at the end of time step M, componentsPerPoint values.
std::vector<double> stepLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint, int step);

// The load of load case K (0..5 raise one Voigt component by the load
// increment, 6 adds nothing) at the end of time step M, componentsPerPoint
// values.
std::vector<double> loadCaseLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint, int loadCase,
                                 int step);

// The fixed point of load case K after time step M by repeated scheme
// steps, started from the field as it is (from zero under a zero load
// unless zeroLoadSuppressed), stopped by the chosen convergence tests.
// Each step counts as an operator application when countSteps is set (the
// nonlinear laws' member counts none). The stress measure takes the laws'
// response from `previous` (the step's field the case starts from, null for
// zero).
void iterateLoadCaseNeumannSeries(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                  int& finishedSolves, int step, const StopEnvironment& env,
                                  const std::function<void()>& schemeStep, bool countSteps = true,
                                  ElasticityHyperelasticityImage* previous = nullptr);

// The start of a load case from the zero load: the small-strain fields'
// resetForLoadCase (with the general polarization scheme's auxiliary field),
// the zero-load state of the others (F = I).
void resetLoadCaseStart(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const KeyWordsTessaro& keywords);

// The fixed point of linear load case K after time step M, started from the
// field as it is (from zero under a zero load unless zeroLoadSuppressed).
void solveLoadCaseNeumannSeriesLinear(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                      const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                      int& finishedSolves, int step, const StopEnvironment& env);

}  // namespace tessaro::fft
