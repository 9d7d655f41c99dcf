#include "tools/fftsolver/schemes/LoadCaseCG.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {

namespace {

// y <- a y + b x over the whole storage, one pass instead of a scaling and
// an update.
void combine(ElasticityHyperelasticityImage& y, double a, ElasticityHyperelasticityImage& x, double b)
{
    double* yv = y.data();
    const double* xv = x.data();
    runKernel(0, y.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            yv[i] = a * yv[i] + b * xv[i];
    });
}

// The start of the Krylov solves on y = load + S(y), S the unloaded scheme
// step acting on W: with affine laws first the constant part S(0), then
// out = load - x0 + S(x0), the residual at the start x0. W ends holding
// S(x0); every step counts as an operator application.
void startResidual(ElasticityHyperelasticityImage& W, const ElasticityHyperelasticityImage& x0,
                   const std::vector<double>& load, bool linearLaws, ElasticityHyperelasticityImage* constantPart,
                   ElasticityHyperelasticityImage& out, const SchemeContext& context)
{
    RunCounters& counters = runCounters();
    if (!linearLaws) {
        W.assignScalar(0.0);
        W.applyLinearSchemeStepUnloaded(context);
        ++counters.matrixVectorProductCounter;
        *constantPart = W;
    }
    W = x0;
    W.applyLinearSchemeStepUnloaded(context);
    ++counters.matrixVectorProductCounter;
    out.assignScalar(0.0);
    out.assignComponents(load.data());
    out -= x0;
    out += W;
}

}  // namespace

void solveLoadCaseCG(ElasticityHyperelasticityImage& w, const SchemeContext& context, const KeyWordsTessaro& keywords,
                     bool baseFlag, bool linearLaws, int loadCase, int& finishedSolves, int step,
                     const StopEnvironment& env, const ConjugateGradientFields& work)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The conjugate gradients under a mixed or rotated load (input/ProblemFormulation) are not "
                        "available yet");
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& x = *work.iterate;
    ElasticityHyperelasticityImage& p = *work.direction;
    ElasticityHyperelasticityImage& r = *work.residual;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart s = startLoadCase(w, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain);
    // The mean of the solve is the load itself when the formulation controls
    // every component.
    const std::vector<double>& mean = s.load;
    StopStores& stores = s.stores;
    DivergenceStores& divergence = s.divergence;
    const double c = s.reference;

    x = w;
    // p = mean - x0 + S(x0): the residual of y = mean + S(y) at x0.
    startResidual(w, x, mean, linearLaws, work.constantPart, p, context);
    r = p;
    r *= -1.0;
    double rho = r.totalWeightedInnerProduct(r);

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        w = p;
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.matrixVectorProductCounter;
        combine(w, -1.0, p, 1.0);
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
        r.addScaled(w, alpha);
        const double rhoNew = r.totalWeightedInnerProduct(r);
        const double beta = rhoNew / rho;
        combine(p, beta, r, -1.0);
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

void solveLoadCaseLSQR(ElasticityHyperelasticityImage& x, const SchemeContext& context, const KeyWordsTessaro& keywords,
                       bool baseFlag, bool linearLaws, int loadCase, int& finishedSolves, int step,
                       const StopEnvironment& env, const LsqrFields& f)
{
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& u = *f.u;
    ElasticityHyperelasticityImage& v = *f.v;
    ElasticityHyperelasticityImage& w = *f.w;
    ElasticityHyperelasticityImage& W = *f.work;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart s = startLoadCase(x, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain);
    const auto unloaded = [&] {
        W.applyLinearSchemeStepUnloaded(context);
        ++counters.matrixVectorProductCounter;
    };
    // The operator is A y = y - S(y) + S(0): with affine laws every product
    // adds the constant part back; the start residual already holds it.
    startResidual(W, x, s.load, linearLaws, f.constantPart, u, context);
    double beta = std::sqrt(u.totalWeightedComponentSum());
    if (beta < 1e-16) {
        loadCaseBreakdown(keywords, finishedSolves, env);
        return;
    }
    u /= beta;
    W = u;
    unloaded();
    v = u;
    v -= W;
    if (!linearLaws)
        v += *f.constantPart;
    double alpha = std::sqrt(v.totalWeightedComponentSum());
    if (alpha < 1e-16) {
        loadCaseBreakdown(keywords, finishedSolves, env);
        return;
    }
    v /= alpha;
    w = v;
    double phiBar = beta, rhoBar = alpha;
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        W = v;
        unloaded();
        u *= -alpha;
        u += v;
        u -= W;
        if (!linearLaws)
            u += *f.constantPart;
        beta = std::sqrt(u.totalWeightedComponentSum());
        // An exhausted direction still carries this iteration's step: the
        // solution gets it before the solve ends.
        const bool uExhausted = beta < 1e-16;
        bool vExhausted = false;
        if (uExhausted) {
            beta = 0.0;
        } else {
            u /= beta;
            W = u;
            unloaded();
            v *= -beta;
            v += u;
            v -= W;
            if (!linearLaws)
                v += *f.constantPart;
            alpha = std::sqrt(v.totalWeightedComponentSum());
            vExhausted = alpha < 1e-16;
            if (vExhausted)
                alpha = 0.0;
            else
                v /= alpha;
        }
        const double rho = std::sqrt(rhoBar * rhoBar + beta * beta);
        const double cs = rhoBar / rho, sn = beta / rho;
        const double theta = sn * alpha;
        rhoBar = -cs * alpha;
        const double phi = cs * phiBar;
        phiBar = sn * phiBar;
        x.addScaled(w, phi / rho);
        if (uExhausted || vExhausted) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            return;
        }
        w *= -(theta / rho);
        w += v;
        if (loadCaseChecks(chain, x, context, keywords, baseFlag, loadCase, finishedSolves, step, i, s, env))
            return;
    }
}

void solveLoadCaseMINRES(ElasticityHyperelasticityImage& x, const SchemeContext& context,
                         const KeyWordsTessaro& keywords, bool baseFlag, bool linearLaws, int loadCase,
                         int& finishedSolves, int step, const StopEnvironment& env, const MinresFields& f)
{
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& W = *f.work;
    ElasticityHyperelasticityImage& r = *f.residual;
    ElasticityHyperelasticityImage& p0 = *f.p0;
    ElasticityHyperelasticityImage& p1 = *f.p1;
    ElasticityHyperelasticityImage& s1 = *f.s1;
    ElasticityHyperelasticityImage& p2 = *f.p2;
    ElasticityHyperelasticityImage& s2 = *f.s2;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart s = startLoadCase(x, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain);
    const auto unloaded = [&] {
        W.applyLinearSchemeStepUnloaded(context);
        ++counters.matrixVectorProductCounter;
    };
    startResidual(W, x, s.load, linearLaws, f.constantPart, r, context);
    p0 = r;
    p1 = r;
    W = p0;
    unloaded();
    s1 = p0;
    s1 -= W;
    if (!linearLaws)
        s1 += *f.constantPart;
    W = s1;
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        s2 = s1;
        s1 = W;
        p2 = p1;
        p1 = p0;
        const double n = r.totalWeightedInnerProduct(s1);
        const double d = s1.totalWeightedComponentSum();
        if (std::fabs(d) < 1e-16) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            return;
        }
        const double alpha = n / d;
        x.addScaled(p1, alpha);
        r.addScaled(s1, -alpha);
        p0 = s1;
        unloaded();
        W -= s1;
        W *= -1.0;
        const double beta1 = W.totalWeightedInnerProduct(s1) / d;
        p0.addScaled(p1, -beta1);
        W.addScaled(s1, -beta1);
        if (i > 0) {
            const double beta2 = W.totalWeightedInnerProduct(s2) / s2.totalWeightedComponentSum();
            p0.addScaled(p2, -beta2);
            W.addScaled(s2, -beta2);
        }
        if (loadCaseChecks(chain, x, context, keywords, baseFlag, loadCase, finishedSolves, step, i, s, env))
            return;
    }
}

void solveTimeStepCGLinear(ElasticityHyperelasticityImage& w, const SchemeContext& context,
                           const KeyWordsTessaro& keywords, bool linearLaws, int step, const StopEnvironment& env,
                           const ConjugateGradientFields& work)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The conjugate gradients under a mixed or rotated load (input/ProblemFormulation) are not "
                        "available yet");
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& x = *work.iterate;
    ElasticityHyperelasticityImage& d = *work.direction;
    ElasticityHyperelasticityImage& g = *work.residual;
    std::vector<double> load(std::max<std::uint64_t>(w.componentsPerPoint(), 9), 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), false);
    load.resize(w.componentsPerPoint());
    const std::vector<double>& mean = load;
    if (step == 0)
        w.resetToZeroLoad();
    w.linearSchemeStep(context, load.data());
    ++counters.matrixVectorProductCounter;
    if (work.bodyForce)
        addBodyForceStrain(w, *work.bodyForce);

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
    startResidual(w, x, mean, linearLaws, work.constantPart, d, context);
    // The body force's strain is part of the right-hand side.
    if (work.bodyForce)
        addBodyForceStrain(d, *work.bodyForce);
    g = d;
    g *= -1.0;
    double gamma = g.totalWeightedComponentSum();

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        w = d;
        w.applyLinearSchemeStepUnloaded(context);
        ++counters.matrixVectorProductCounter;
        combine(w, -1.0, d, 1.0);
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
        combine(d, gammaNew / gamma, g, -1.0);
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
