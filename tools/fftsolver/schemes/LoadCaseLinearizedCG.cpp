#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <cmath>
#include <vector>

namespace tessaro::fft {

void ElasticityHyperelasticityImage::solveLoadCaseLinearizedCG(ElasticityHyperelasticityImage* previous,
                                                               const SchemeContext& context,
                                                               const KeyWordsTessaro& keywords, bool baseFlag,
                                                               bool linearLaws, int loadCase, int& finishedSolves,
                                                               int step, const StopEnvironment& env,
                                                               const ConjugateGradientFields& work)
{
    ElasticityHyperelasticityImage& w = *this;
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& x = *work.iterate;
    ElasticityHyperelasticityImage& p = *work.direction;
    ElasticityHyperelasticityImage& r = *work.residual;
    const std::vector<double> load = loadCaseLoad(keywords, w.getComponents(), loadCase, step);
    const auto unloaded = [&] { w.applyNonlinearSchemeStepUnloadedForHomogenization(context, previous); };
    // The products and their offset without the body force: the right-hand
    // side carries it once.
    const auto homogeneous = [&] { w.applyNonlinearSchemeStepHomogeneousForHomogenization(context, previous); };
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart start =
        startLoadCase(w, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain, false, [&] {
            w.nonlinearSchemeStep(context, previous, load.data(),
                                  keywords.getUsingLinearizedMaterialLawForHomogenization());
            w.updateMaterialStates(previous, context);
        }, previous);

    x = w;
    if (!linearLaws) {
        w.assignScalar(0.0);
        homogeneous();
        *work.constantPart = w;
    }
    // p = mean - x0 + S(x0): the residual of the fixed-point equation at x0,
    // the mean being the one the load prescribes (T(x0) - x0 by the loaded
    // step where the load does more than set the mean).
    w = x;
    if (rightHandSideBeyondMean(w, context)) {
        w.nonlinearSchemeStep(context, previous, load.data(),
                              keywords.getUsingLinearizedMaterialLawForHomogenization());
        p = w;
        p -= x;
    } else {
        unloaded();
        p.assignScalar(0.0);
        p.assignComponents(start.mean.data());
        p -= x;
        p += w;
    }
    r = p;
    r *= -1.0;
    double rho = r.totalWeightedInnerProduct(r);

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        // W = p - S(p) (+ S(0)): the product with the states of the iterate.
        w = p;
        homogeneous();
        w *= -1.0;
        w += p;
        if (!linearLaws)
            w += *work.constantPart;
        const double d = p.totalWeightedInnerProduct(w);
        // Scale-free: the product against the sizes of its two factors.
        if (!(std::fabs(d) > 1e-16 * std::sqrt(p.totalWeightedComponentSum() * w.totalWeightedComponentSum()))) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            if (rho != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            break;
        }
        const double alpha = rho / d;
        x.addScaled(p, alpha);
        x.updateMaterialStates(previous, context);
        // The residual anew, r = x - T(x) with T the loaded step: the update
        // changed the laws' states, and with them the operator, so the
        // recurrence r += alpha W would drift from the equation's residual
        // and the solve settle beside the fixed point.
        w = x;
        w.nonlinearSchemeStep(context, previous, load.data(),
                              keywords.getUsingLinearizedMaterialLawForHomogenization());
        r = x;
        r -= w;
        const double rhoNew = r.totalWeightedInnerProduct(r);
        p *= rhoNew / rho;
        p.addScaled(r, -1.0);
        rho = rhoNew;
        if (loadCaseChecks(chain, x, context, keywords, baseFlag, loadCase, finishedSolves, step, i, start, env,
                           nullptr, previous))
            break;
    }
    w = x;
}

}  // namespace tessaro::fft
