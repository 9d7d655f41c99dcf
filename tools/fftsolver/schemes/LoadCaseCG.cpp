#include "tools/fftsolver/schemes/LoadCaseCG.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {


void solveLoadCaseCG(SolutionField& w, const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag,
                     bool linearLaws, int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                     const ConjugateGradientFields& work)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The conjugate gradients under a mixed or rotated load (input/ProblemFormulation) are not "
                        "available yet");
    RunCounters& counters = runCounters();
    SolutionField& x = *work.iterate;
    SolutionField& p = *work.direction;
    SolutionField& r = *work.residual;
    const std::vector<double> load = loadCaseLoad(keywords, w.componentsPerPoint(), loadCase, step);
    // The mean of the solve is the load itself when the formulation controls
    // every component.
    const std::vector<double>& mean = load;
    const bool useSimple = keywords.useSimpleConvergenceNorm();

    const bool useStress = keywords.useStressConvergenceNorm();
    const auto measure = [&](SolutionField& f) {
        return useSimple ? f.squaredDistanceFromZeroLoad() : useStress ? f.stressConvergenceMeasure(context) : 0.0;
    };
    double reference = 0.0;
    if (keywords.isMacroscopicLoadZero() && !baseFlag)
        w.resetToZeroLoad();
    else
        reference = measure(w);
    w.linearSchemeStep(context, load.data());
    ++counters.operatorApplications;
    StopStores stores;
    stores.running = measure(w);
    const long double root = std::sqrt(static_cast<long double>(stores.running)) -
                             std::sqrt(static_cast<long double>(reference));
    const double c = double(root * root);
    StoppingChain chain(useSimple, keywords.useDivergenceConvergenceNorm(), useStress,
                        keywords.getCheckIntervallLength());
    DivergenceStores divergence;
    if (chain.needsDivergenceSetup())
        divergenceStopTestLoadCase(w, context, keywords, finishedSolves, baseFlag, step, -1, divergence, env,
                                   loadCase);

    x = w;
    if (!linearLaws) {
        w.assignScalar(0.0);
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.operatorApplications;
        *work.constantPart = w;
        w = x;
    }
    w.applyLinearSchemeStepUnloaded(context);
    ++counters.operatorApplications;
    // p = mean - x0 + S(x0): the residual of y = mean + S(y) at x0.
    p.assignScalar(0.0);
    p.assignComponents(mean.data());
    p -= x;
    p += w;
    r = p;
    r *= -1.0;
    double rho = r.totalWeightedInnerProduct(r);

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterations;
        w = p;
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.operatorApplications;
        w *= -1.0;
        w += p;
        if (!linearLaws)
            w += *work.constantPart;
        const double d = p.totalWeightedInnerProduct(w);
        if (std::fabs(d) < 1e-16) {
            if (!keywords.getLinearizeWithNR()) {
                *env.out << std::endl;
                ++finishedSolves;
            }
            break;
        }
        const double alpha = rho / d;
        x.addScaled(p, alpha);
        r.addScaled(w, alpha);
        const double rhoNew = r.totalWeightedInnerProduct(r);
        const double beta = rhoNew / rho;
        p *= beta;
        p -= r;
        const bool done = chain.iterate(
            [&] {
                const bool passed =
                    simpleStopTestLoadCase(x, keywords, finishedSolves, baseFlag, step, i, stores, c, env);
                if (passed)
                    --finishedSolves;
                return passed;
            },
            [&] {
                w = x;
                const bool passed = divergenceStopTestLoadCase(w, context, keywords, finishedSolves, baseFlag, step,
                                                               i, divergence, env, loadCase);
                if (passed)
                    --finishedSolves;
                return passed;
            },
            [&] {
                const bool passed =
                    stressStopTestLoadCase(x, context, keywords, finishedSolves, baseFlag, step, i, stores, c, env);
                if (passed)
                    --finishedSolves;
                return passed;
            });
        rho = rhoNew;
        if (done) {
            ++finishedSolves;
            break;
        }
    }
    w = x;
}

void solveTimeStepCGLinear(SolutionField& w, const SchemeContext& context, const KeyWordsTessaro& keywords,
                           bool linearLaws, int step, const StopEnvironment& env, const ConjugateGradientFields& work)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The conjugate gradients under a mixed or rotated load (input/ProblemFormulation) are not "
                        "available yet");
    RunCounters& counters = runCounters();
    SolutionField& x = *work.iterate;
    SolutionField& d = *work.direction;
    SolutionField& g = *work.residual;
    std::vector<double> load(std::max<std::uint64_t>(w.componentsPerPoint(), 9), 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), false);
    load.resize(w.componentsPerPoint());
    const std::vector<double>& mean = load;
    if (step == 0)
        w.resetToZeroLoad();
    w.linearSchemeStep(context, load.data());
    ++counters.operatorApplications;

    const bool useSimple = keywords.useSimpleConvergenceNorm();
    const bool useStress = keywords.useStressConvergenceNorm();
    StopStores stores;
    if (useSimple)
        stores.running = w.squaredDistanceFromZeroLoad();
    else if (useStress)
        stores.running = w.stressConvergenceMeasure(context);
    const double reference = stores.running;
    StoppingChain chain(useSimple, keywords.useDivergenceConvergenceNorm(), useStress,
                        keywords.getCheckIntervallLength());
    DivergenceStores divergence;
    if (chain.needsDivergenceSetup())
        divergenceStopTest(w, context, keywords, step, -1, divergence, env);

    x = w;
    if (!linearLaws) {
        w.assignScalar(0.0);
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.operatorApplications;
        *work.constantPart = w;
        w = x;
    }
    w.applyLinearSchemeStepUnloaded(context);
    ++counters.operatorApplications;
    d.assignScalar(0.0);
    d.assignComponents(mean.data());
    d -= x;
    d += w;
    g = d;
    g *= -1.0;
    double gamma = g.totalWeightedComponentSum();

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterations;
        w = d;
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.operatorApplications;
        w *= -1.0;
        w += d;
        if (!linearLaws)
            w += *work.constantPart;
        const double delta = d.totalWeightedInnerProduct(w);
        // Scale-free: the product against the sizes of its two factors.
        const double sizes = std::sqrt(d.totalWeightedComponentSum() * w.totalWeightedComponentSum());
        if (!(std::fabs(delta) > 1e-16 * sizes)) {
            if (!keywords.getLinearizeWithNR())
                *env.out << std::endl;
            if (gamma != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            break;
        }
        const double alpha = gamma / delta;
        x.addScaled(d, alpha);
        g.addScaled(w, alpha);
        const double gammaNew = g.totalWeightedComponentSum();
        d *= gammaNew / gamma;
        d -= g;
        const bool done = chain.iterate(
            [&] { return simpleStopTest(x, keywords, step, i, stores, reference, env); },
            [&] {
                w = x;
                return divergenceStopTest(w, context, keywords, step, i, divergence, env);
            },
            [&] { return stressStopTest(x, context, keywords, step, i, stores, reference, env); });
        gamma = gammaNew;
        if (done)
            break;
    }
    w = x;
}

}  // namespace tessaro::fft
