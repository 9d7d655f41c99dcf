/*
 * Builds the prescribed mean load of a time step or load case, then repeats a scheme step on one
 * field until a stopping chain ends the loop or the permitted iterations run out. Both solvers
 * take one step ahead of the loop, because the reference value and the divergence setup are taken
 * from the field that step leaves. The field is the shared state: steps overwrite it, tests read
 * it, and the result stays in it. The load-case solver receives its step as a callback, so the
 * same loop can serve different kinds of step. A separate routine turns a body-force spectrum into
 * a strain field in real space.
 */
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <cmath>
#include <complex>
#include <functional>

namespace tessaro::fft {

// The buffer has at least nine entries while the load is read, even for a field with six
// components, and is cut to the component count only afterwards. Steps count from zero, so step 0
// takes the load at getTime(1).
std::vector<double> stepLoad(const KeyWordsTessaro& keywords, std::uint64_t components, int step)
{
    std::vector<double> load(std::max<std::uint64_t>(components, 9), 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), false);
    load.resize(components);
    return load;
}

void bodyForceStrain(const FieldView& forceSpectrum, const SchemeContext& context, FFTImage& out)
{
    // The strain is computed from a force vector, so three components are the minimum; a larger
    // count passes this check.
    if (forceSpectrum.componentsPerPoint < 3)
        fatalInputError("External force file has " + std::to_string(forceSpectrum.componentsPerPoint) +
                        " components.");
    std::fill(out.data(), out.data() + out.size(), 0.0);
    const FieldView view = out.fieldView();
    const std::uint64_t n[3] = {view.slices, view.rows, view.columns};
    kernels::StrainImage::externalForceSpecializedKernel(
        view, forceSpectrum, context.reference.record(), context.lengths, 0, false,
        [&](const GreenConstants& r, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors&, const double* fRe, const double* fIm, std::complex<double>* v) {
            // On an even grid the index n/2 is its own mirror frequency, where a coefficient odd
            // in the frequency cannot keep the symmetry a real field needs, so all six strain
            // components are zeroed there. With n = 8 this hits index 4; with n = 7 no index
            // qualifies. One matching axis is enough.
            const std::uint64_t index[3] = {i, j, kc};
            for (int d = 0; d < 3; ++d)
                if (n[d] % 2 == 0 && index[d] == n[d] / 2) {
                    std::fill(v, v + 6, std::complex<double>());
                    return;
                }
            specializedForceStrain(r, xi, fRe, fIm, v);
        });
    // Until this call the output holds the strain's spectrum, written in place through the view;
    // callers receive real-space values.
    out.backwardFFT();
}

void solveLinearNeumannSeries(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, int step, const StopEnvironment& env)
{
    RunCounters& counters = runCounters();
    const std::vector<double> load = stepLoad(keywords, field.getComponents(), step);
    // Only the first time step sets a start value. Later steps begin from whatever the field holds
    // on entry, so the caller must leave the previous solution in it.
    if (step == 0) {
        if (context.loadMatchesFormulation)
            field.assignComponents(load.data());
        else
            field.resetToZeroLoad();
    }
    // Counting inside the lambda includes the step ahead of the loop: a solve that stops after 5
    // iterations adds 6 products but 5 iterations.
    const auto schemeStep = [&] {
        field.linearSchemeStep(context, load.data());
        ++counters.matrixVectorProductCounter;
    };
    schemeStep();

    StopStores stores;
    DivergenceStores divergence;
    // The simple and stress tests share this one reference and the same stores. If both norms are
    // on, the simple measure supplies it; with the divergence norm alone it stays zero.
    double reference = 0.0;
    if (keywords.useSimpleConvergenceNorm())
        reference = field.squaredDistanceFromZeroLoad();
    else if (keywords.useStressConvergenceNorm())
        // Measured with the laws the Stress checks take.
        reference = field.stressConvergenceMeasureFrom(context, nullptr,
                                                       keywords.getUsingLinearizedMaterialLawForHomogenization());
    stores.running = reference;
    StoppingChain chain(keywords.useSimpleConvergenceNorm(), keywords.useDivergenceConvergenceNorm(),
                        keywords.useStressConvergenceNorm(), keywords.getCheckIntervallLength());
    // Without a permitted iteration the first step stands alone, untested.
    if (chain.needsDivergenceSetup() && keywords.getMaxIter() > 0)
        divergenceStopTest(field, context, keywords, step, -1, divergence, env);
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        schemeStep();
        const bool done = chain.iterate(
            [&] { return field.simpleStopTest(keywords, step, i, stores, reference, env); },
            [&] { return divergenceStopTest(field, context, keywords, step, i, divergence, env); },
            [&] { return stressStopTest(field, context, keywords, step, i, stores, reference, env); });
        if (done)
            break;
    }
}

// The load of the time step plus a small increment in one of six directions. A loadCase outside 0
// to 5 adds nothing and yields the plain load.
std::vector<double> loadCaseLoad(const KeyWordsTessaro& keywords, std::uint64_t componentsPerPoint, int loadCase,
                                 int step)
{
    std::vector<double> load(std::max<std::uint64_t>(componentsPerPoint, 9), 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), false);
    const bool nine = keywords.getProblemFormulation() == "DeformationGradient";
    const double a = keywords.getMacroscopicLoadIncrement();
    double increment[9] = {};
    if (!nine) {
        if (loadCase >= 0 && loadCase <= 5)
            increment[loadCase] = a;
    } else {
        // Positions in a row-major 3x3 matrix, with the shear cases in the order 23, 13, 12. Each
        // shear increment is halved over the two mirrored entries to keep the increment symmetric:
        // with a = 0.02, case 3 adds 0.01 to entries 5 and 7, whereas the six-component form adds
        // the whole 0.02 to entry 3.
        constexpr int at[6] = {0, 4, 8, 5, 2, 1};
        constexpr int mirror[6] = {0, 4, 8, 7, 6, 3};
        if (loadCase >= 0 && loadCase < 3)
            increment[at[loadCase]] = a;
        else if (loadCase >= 3 && loadCase <= 5)
            increment[at[loadCase]] = increment[mirror[loadCase]] = a * 0.5;
    }
    // Up to nine entries are touched here, so the cut to componentsPerPoint has to come after the
    // loop.
    const int m = nine ? 9 : 6;
    for (int j = 0; j < m; ++j)
        load[std::size_t(j)] = double(static_cast<long double>(load[std::size_t(j)]) + increment[j]);
    load.resize(componentsPerPoint);
    return load;
}

void resetLoadCaseStart(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const KeyWordsTessaro& keywords)
{
    if (auto* elasticity = dynamic_cast<ElasticityImage*>(&field))
        elasticity->resetForLoadCase(field.partnerField(context), keywords);
    else
        field.resetToZeroLoad();
}

// schemeStep must advance this same field, since the measures and tests read it directly.
// `previous` is handed on to the stress measure and to the divergence and stress tests.
void iterateLoadCaseNeumannSeries(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                  int& finishedSolves, int step, const StopEnvironment& env,
                                  const std::function<void()>& schemeStep, bool countSteps,
                                  ElasticityHyperelasticityImage* previous)
{
    RunCounters& counters = runCounters();
    const bool useSimple = keywords.useSimpleConvergenceNorm();
    const bool useStress = keywords.useStressConvergenceNorm();
    const bool linearised = keywords.getUsingLinearizedMaterialLawForHomogenization();
    const auto measure = [&] {
        return useSimple   ? field.squaredDistanceFromZeroLoad()
               : useStress ? field.stressConvergenceMeasureFrom(context, previous, linearised)
                           : 0.0;
    };
    // mu0 has to be measured before the first step overwrites the field. It stays zero after a
    // reset, which happens only when the macroscopic load is zero and zeroLoadSuppressed is false;
    // otherwise the solve continues from the field as it stands.
    double mu0 = 0.0;
    if (keywords.isMacroscopicLoadZero() && !zeroLoadSuppressed)
        resetLoadCaseStart(field, context, keywords);
    else
        mu0 = measure();
    schemeStep();
    if (countSteps)
        ++counters.matrixVectorProductCounter;
    const double mu1 = measure();
    // The reference is the squared change of the norm over the first step, not the squared norm
    // itself: mu0 = 4 and mu1 = 9 give (3 - 2)^2 = 1. After a reset it is mu1 up to rounding.
    const long double root = std::sqrt(static_cast<long double>(mu1)) - std::sqrt(static_cast<long double>(mu0));
    const double reference = double(root * root);
    StopStores stores;
    stores.previous = mu0;
    stores.running = mu1;

    StoppingChain chain(useSimple, keywords.useDivergenceConvergenceNorm(), keywords.useStressConvergenceNorm(),
                        keywords.getCheckIntervallLength());
    DivergenceStores divergence;
    if (chain.needsDivergenceSetup())
        divergenceStopTestLoadCase(field, context, keywords, finishedSolves, zeroLoadSuppressed, step, -1, divergence,
                                   env, loadCase, true, previous);
    // Each passed test is taken back from the count and the completed chain
    // counts once, so a solve adds one whatever its tests added.
    const auto counted = [&](bool passed) {
        if (passed)
            --finishedSolves;
        return passed;
    };
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        schemeStep();
        if (countSteps)
            ++counters.matrixVectorProductCounter;
        const bool done = chain.iterate(
            [&] {
                return counted(simpleStopTestLoadCase(field, keywords, finishedSolves, zeroLoadSuppressed, step, i,
                                                      stores, reference, env));
            },
            [&] {
                return counted(divergenceStopTestLoadCase(field, context, keywords, finishedSolves, zeroLoadSuppressed,
                                                          step, i, divergence, env, loadCase, true, previous));
            },
            [&] {
                return counted(stressStopTestLoadCase(field, context, keywords, finishedSolves, zeroLoadSuppressed,
                                                      step, i, stores, reference, env, previous));
            });
        if (done) {
            // Reached only when the chain reports completion; a solve that uses up its iterations
            // leaves the loop without this increment.
            ++finishedSolves;
            break;
        }
    }
}

void solveLoadCaseNeumannSeriesLinear(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                      const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, int loadCase,
                                      int& finishedSolves, int step, const StopEnvironment& env)
{
    // The load is built once and must outlive the whole iteration, because the lambda holds it by
    // reference and passes its data to each step.
    const std::vector<double> load = loadCaseLoad(keywords, field.getComponents(), loadCase, step);
    iterateLoadCaseNeumannSeries(field, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env,
                                 [&] { field.linearSchemeStep(context, load.data()); });
}

}  // namespace tessaro::fft
