#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
class StopWatch;
struct SchemeContext;

// How the run ends when a watched stress measure, a residuum or a Newton
// correction is not a finite number.
inline constexpr const char* kMeasureNotANumber = "Solution diverged: the convergence measure is not a number.";

// The measure stores one solve hands to its Simple (and Stress) tests.
struct StopStores
{
    double firstError = 0.0;   // the change of iteration 0
    double previous = 0.0;     // the measure of the previous call
    double running = 0.0;      // the measure of this call
};

// What every stop test reads besides its field: the run's stopwatch, the
// stop file and the streams its lines go to.
struct StopEnvironment
{
    const StopWatch* watch = nullptr;
    std::string stopFile;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // The file that holds a solve's solution: the step's for -1, else the
    // load case's; the Divergence test parks the field there. Unset, each
    // measure parks in a file of its own in the current folder and removes
    // it afterwards.
    std::function<std::string(int loadCase)> solutionFile;
};

// The stores of a Divergence test: its reference and its previous residuum;
// under a load that prescribes the dual's mean, also the field's mean at the
// previous check.
struct DivergenceStores
{
    double reference = 0.0;
    double previous = 0.0;
    std::array<double, 6> mean{};
    bool meanTaken = false;
};

// What the Simple tests measure: under input/Solution/linearizeWithNR the
// field's totalWeightedComponentSum (the solves there are Newton
// corrections, whose zero load is zero, not the identity of a deformation
// gradient), else its squared distance from the zero load.
double simpleStopMeasure(ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords);

// The Simple test of a load-case solve (ElasticityHyperelasticityImage::
// simpleStopTest for a time step): `finishedSolves` is the driver's count of
// solves finished in this step, `zeroLoadSuppressed` the flag that a thermal
// or material load drives the base solve although the macroscopic load is
// zero. A denominator of at most 1e-16 passes.
bool simpleStopTestLoadCase(ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords, int& finishedSolves,
                            bool zeroLoadSuppressed, int step, int iteration, StopStores& stores, double reference,
                            const StopEnvironment& env);
// Both on the field's squared distance already taken.
bool simpleStopTest(double squaredDistance, const KeyWordsTessaro& keywords, int step, int iteration,
                    StopStores& stores, double reference, const StopEnvironment& env);
bool simpleStopTestLoadCase(double squaredDistance, const KeyWordsTessaro& keywords, int& finishedSolves,
                            bool zeroLoadSuppressed, int step, int iteration, StopStores& stores, double reference,
                            const StopEnvironment& env);

// The Stress tests: the Simple tests' change on the stress measure of the
// field; they share the Simple test's stores.
// With `previous` the laws answer from the previous step's field, in their
// first-order form about it under
// Postprocessing/UsingLinearizedMaterialLawForHomogenization.
bool stressStopTest(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, int step, int iteration, StopStores& stores, double reference,
                    const StopEnvironment& env, ElasticityHyperelasticityImage* previous = nullptr);
bool stressStopTestLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords, int& finishedSolves, bool zeroLoadSuppressed, int step,
                            int iteration, StopStores& stores, double reference, const StopEnvironment& env,
                            ElasticityHyperelasticityImage* previous = nullptr);

// The Divergence tests: the change of the relative residuum against the
// first one (" - relative Error Divergence = "). The residuum is the
// equilibrium defect of the stress (`relativeDivergence`) for the strain
// field and the incompatibility of the strain (`relativeIncompatibility`)
// for the stress field, whose iterates are in equilibrium by construction.
// A field in equilibrium still has a wrong mean while a load prescribes the
// mean of its dual (stress load on the strain field, strain load on the
// stress field, mixed loads): there the test also waits until the field's
// mean has settled to the tolerance, and prints the larger of the two
// changes. Iteration -1 records the references and prints nothing. The
// field's values survive: the measure takes the buffer, so they are parked
// in the solution file (without one, in a file of the measure's own) and
// read back. A caller that tests a copy it throws
// away (a Krylov solve's work field) passes keepValues false: the copy's
// buffer then ends holding the divergence and no file is touched.
// `previous` is the previous step's field that the laws of a nonlinear
// solve answer relative to (relativeDivergence); null for a zero state.
bool divergenceStopTest(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, int step, int iteration, DivergenceStores& stores,
                        const StopEnvironment& env, bool keepValues = true,
                        ElasticityHyperelasticityImage* previous = nullptr);
bool divergenceStopTestLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                const KeyWordsTessaro& keywords, int& finishedSolves, bool zeroLoadSuppressed, int step,
                                int iteration, DivergenceStores& stores, const StopEnvironment& env, int loadCase,
                                bool keepValues = true, ElasticityHyperelasticityImage* previous = nullptr);
// The same tests of the field, measured in a scratch field of its layout
// whose values are lost (a Krylov solve's work field that is written anew
// before it is next read): the field itself is not touched and no file is;
// the strain field's residuum is taken from the scratch's forward
// coefficients (relativeDivergence of the field in the scratch).
bool divergenceStopTest(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& scratch,
                        const SchemeContext& context, const KeyWordsTessaro& keywords, int step, int iteration,
                        DivergenceStores& stores, const StopEnvironment& env);
bool divergenceStopTestLoadCase(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& scratch,
                                const SchemeContext& context, const KeyWordsTessaro& keywords, int& finishedSolves,
                                bool zeroLoadSuppressed, int step, int iteration, DivergenceStores& stores,
                                const StopEnvironment& env, int loadCase);

// The tests of a Newton correction of the field `current` (`previous` the
// previous step's field, null for zeros), with the stores of the Simple test
// of the same solve: the Stress tests on the stress increment of the laws
// linearised at `current` (linearizedStressConvergenceMeasure), the
// Divergence tests on relativeDivergenceCorrection, whose changes they
// compare with 1 (the scale of the mean stress of `current`) rather than
// with the first residuum; otherwise as above. The
// correction's values survive the Divergence tests (parked in a file of
// their own beside the solution's, removed afterwards).
bool stressStopTestCorrection(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, int step, int iteration, StopStores& stores,
                              double reference, const StopEnvironment& env);
bool stressStopTestLoadCaseCorrection(ElasticityHyperelasticityImage& correction,
                                      ElasticityHyperelasticityImage* previous,
                                      ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                      const KeyWordsTessaro& keywords, int& finishedSolves, bool zeroLoadSuppressed,
                                      int step, int iteration, StopStores& stores, double reference,
                                      const StopEnvironment& env);
bool divergenceStopTestCorrection(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, int step, int iteration, DivergenceStores& stores,
                                  const StopEnvironment& env);
bool divergenceStopTestLoadCaseCorrection(ElasticityHyperelasticityImage& correction,
                                          ElasticityHyperelasticityImage* previous,
                                          ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                          const KeyWordsTessaro& keywords, int& finishedSolves,
                                          bool zeroLoadSuppressed, int step, int iteration, DivergenceStores& stores,
                                          const StopEnvironment& env, int loadCase);

}  // namespace tessaro::fft
