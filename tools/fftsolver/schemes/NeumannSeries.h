#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

#include <cstdint>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class SolutionField;
struct SchemeContext;

// The basic fixed point of a linear time step: the load at the step's end
// time, the start from the load at step 0, a first scheme step, then one
// step per iteration until the stop tests of the convergence norm pass.
void solveLinearNeumannSeries(SolutionField& field, const SchemeContext& context, const KeyWordsTessaro& keywords,
                              int step, const StopEnvironment& env);

// The load of load case K (0..5 raise one Voigt component by the load
// increment, 6 adds nothing) at the end of time step M, componentsPerPoint
// values.
std::vector<double> loadCaseLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint, int loadCase,
                                 int step);

// The fixed point of linear load case K after time step M, started from the
// field as it is (from zero under a zero load unless zeroLoadSuppressed).
void solveLoadCaseNeumannSeriesLinear(SolutionField& field, const SchemeContext& context,
                                      const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                      int& finishedSolves, int step, const StopEnvironment& env);

}  // namespace tessaro::fft
