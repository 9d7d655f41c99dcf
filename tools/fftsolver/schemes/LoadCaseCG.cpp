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

// The start of the Krylov solves on y = mean + S(y), S the unloaded scheme
// step acting on W: with affine laws first the constant part S'(0) of the
// homogeneous step, then out = mean - x0 + S(x0), the residual at the start
// x0. W ends holding S(x0); every step counts as an operator application.
// A body force is in S, not in S': the operator v - S'(v) + S'(0) stays
// linear and the force enters the right-hand side once. Where the load
// does more than set the mean (rightHandSideBeyondMean) the residual is
// T(x0) - x0 by the loaded step T instead, W ending holding T(x0).
void startResidual(ElasticityHyperelasticityImage& W, ElasticityHyperelasticityImage& x0,
                   const std::vector<double>& mean, const std::vector<double>& load, bool linearLaws,
                   ElasticityHyperelasticityImage* constantPart, ElasticityHyperelasticityImage& out,
                   const SchemeContext& context, const KrylovVectors& v)
{
    RunCounters& counters = runCounters();
    if (!linearLaws) {
        v.fill(W, 0.0);
        W.applyLinearSchemeStepHomogeneous(context);
        ++counters.matrixVectorProductCounter;
        v.copy(*constantPart, W);
    }
    v.copy(W, x0);
    if (rightHandSideBeyondMean(W, context)) {
        W.linearSchemeStep(context, load.data());
        ++counters.matrixVectorProductCounter;
        v.copy(out, W);
        v.addScaled(out, x0, -1.0);
        return;
    }
    W.applyLinearSchemeStepUnloaded(context);
    ++counters.matrixVectorProductCounter;
    v.uniform(out, mean);
    v.addScaled(out, x0, -1.0);
    v.addScaled(out, W, 1.0);
}

}  // namespace

void ElasticityHyperelasticityImage::solveLoadCaseCG(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                     bool baseFlag, bool linearLaws, int loadCase, int& finishedSolves,
                                                     int step, const StopEnvironment& env,
                                                     const ConjugateGradientFields& work)
{
    ElasticityHyperelasticityImage& w = *this;
    refuseRotatedMixedLoad(w, context, keywords);
    RunCounters& counters = runCounters();
    const KrylovVectors v(context);
    ElasticityHyperelasticityImage& x = *work.iterate;
    ElasticityHyperelasticityImage& p = *work.direction;
    ElasticityHyperelasticityImage& r = *work.residual;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart s = startLoadCase(w, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain);
    StopStores& stores = s.stores;
    DivergenceStores& divergence = s.divergence;
    const double c = s.reference;

    v.copy(x, w);
    // p = mean - x0 + S(x0): the residual of y = mean + S(y) at x0.
    startResidual(w, x, s.mean, s.load, linearLaws, work.constantPart, p, context, v);
    v.copy(r, p);
    v.scale(r, -1.0);
    double rho = v.inner(r, r);
    // The direction's update p = beta p - r waits for the next product,
    // whose first pass reads p anyway, where that pass can take it: one
    // sweep over the fields fewer an iteration. The first product that
    // cannot ends the waiting for the solve.
    bool deferDirection = linearLaws && deferredDirectionUpdate();
    bool pending = false;
    double pendingBeta = 0.0;

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        // w = A p: the one-pass form where the laws are linear, in the
        // step's own last pass where it allows.
        double sums[3];
        bool fused = false;
        if (pending) {
            fused = v.homogeneousStepImage(w, p, sums, pendingBeta, r);
            if (!fused) {
                v.directionUpdate(p, r, pendingBeta);
                deferDirection = false;
            }
            pending = false;
        }
        fused = fused || (linearLaws && v.homogeneousStepImage(w, p, sums));
        if (!fused)
            v.homogeneousStep(w, p);
        ++counters.matrixVectorProductCounter;
        if (!fused && (!linearLaws || !v.directionImage(w, p, sums))) {
            v.combine(w, -1.0, p, 1.0);
            if (!linearLaws)
                v.addScaled(w, *work.constantPart, 1.0);
            sums[0] = v.inner(p, w);
            sums[1] = v.squared(p);
            sums[2] = v.squared(w);
        }
        const double d = sums[0];
        // Scale-free: the product against the sizes of its two factors.
        if (!(std::fabs(d) > 1e-16 * std::sqrt(sums[1] * sums[2]))) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            if (rho != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            break;
        }
        const double alpha = rho / d;
        double rhoNew = 0.0, beta = 0.0;
        // The Simple test's measure of x, taken in the pass that writes x.
        double squares = 0.0;
        const bool measure = !chain.simpleDone() && x.distanceIsComponentSum();
        // No direction is needed after the last iteration.
        const bool deferred = deferDirection && i + 1 < keywords.getMaxIter() &&
                              v.conjugateGradientStepsBeforeDirection(x, p, r, w, alpha, rho, rhoNew, beta,
                                                                      measure ? &squares : nullptr);
        pending = deferred;
        pendingBeta = beta;
        const bool stepped =
            deferred || v.conjugateGradientSteps(x, p, r, w, alpha, rho, rhoNew, beta, measure ? &squares : nullptr);
        const bool measured = measure && stepped;
        if (!stepped) {
            v.addScaled(x, p, alpha);
            v.addScaled(r, w, alpha);
            rhoNew = v.inner(r, r);
            beta = rhoNew / rho;
            v.combine(p, beta, r, -1.0);
        }
        const bool done = chain.iterate(
            [&] {
                const bool passed = measured ? simpleStopTestLoadCase(squares, keywords, finishedSolves, baseFlag,
                                                                      step, i, stores, c, env)
                                             : simpleStopTestLoadCase(x, keywords, finishedSolves, baseFlag, step,
                                                                      i, stores, c, env);
                if (passed)
                    --finishedSolves;
                return passed;
            },
            [&] {
                // w is free until the next product: the test measures x
                // there and needs not park it.
                const bool passed = divergenceStopTestLoadCase(x, w, context, keywords, finishedSolves, baseFlag,
                                                               step, i, divergence, env, loadCase);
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
    v.copy(w, x);
}

void ElasticityHyperelasticityImage::solveLoadCaseLSQR(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                       bool baseFlag, bool linearLaws, int loadCase,
                                                       int& finishedSolves, int step, const StopEnvironment& env,
                                                       const LsqrFields& f)
{
    ElasticityHyperelasticityImage& x = *this;
    refuseRotatedMixedLoad(x, context, keywords);
    RunCounters& counters = runCounters();
    const KrylovVectors vectors(context);
    ElasticityHyperelasticityImage& u = *f.u;
    ElasticityHyperelasticityImage& v = *f.v;
    ElasticityHyperelasticityImage& w = *f.w;
    ElasticityHyperelasticityImage& W = *f.work;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart s = startLoadCase(x, context, keywords, baseFlag, loadCase, finishedSolves, step, env, chain);
    const auto unloaded = [&] {
        W.applyLinearSchemeStepHomogeneous(context);
        ++counters.matrixVectorProductCounter;
    };
    // The operator is A y = y - S(y) + S(0): with affine laws every product
    // adds the constant part back; the start residual already holds it.
    startResidual(W, x, s.mean, s.load, linearLaws, f.constantPart, u, context, vectors);
    double beta = std::sqrt(vectors.squared(u));
    if (beta < 1e-16) {
        loadCaseBreakdown(keywords, finishedSolves, env);
        return;
    }
    vectors.scale(u, 1.0 / beta);
    vectors.copy(W, u);
    unloaded();
    vectors.copy(v, u);
    vectors.addScaled(v, W, -1.0);
    if (!linearLaws)
        vectors.addScaled(v, *f.constantPart, 1.0);
    double alpha = std::sqrt(vectors.squared(v));
    if (alpha < 1e-16) {
        loadCaseBreakdown(keywords, finishedSolves, env);
        return;
    }
    vectors.scale(v, 1.0 / alpha);
    vectors.copy(w, v);
    double phiBar = beta, rhoBar = alpha;
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        vectors.copy(W, v);
        unloaded();
        // u = v - S(v) - alpha u.
        vectors.combine(u, -alpha, v, 1.0);
        vectors.addScaled(u, W, -1.0);
        if (!linearLaws)
            vectors.addScaled(u, *f.constantPart, 1.0);
        beta = std::sqrt(vectors.squared(u));
        // An exhausted direction still carries this iteration's step: the
        // solution gets it before the solve ends.
        const bool uExhausted = beta < 1e-16;
        bool vExhausted = false;
        if (uExhausted) {
            beta = 0.0;
        } else {
            vectors.scale(u, 1.0 / beta);
            vectors.copy(W, u);
            unloaded();
            vectors.combine(v, -beta, u, 1.0);
            vectors.addScaled(v, W, -1.0);
            if (!linearLaws)
                vectors.addScaled(v, *f.constantPart, 1.0);
            alpha = std::sqrt(vectors.squared(v));
            vExhausted = alpha < 1e-16;
            if (vExhausted)
                alpha = 0.0;
            else
                vectors.scale(v, 1.0 / alpha);
        }
        const double rho = std::sqrt(rhoBar * rhoBar + beta * beta);
        const double cs = rhoBar / rho, sn = beta / rho;
        const double theta = sn * alpha;
        rhoBar = -cs * alpha;
        const double phi = cs * phiBar;
        phiBar = sn * phiBar;
        vectors.addScaled(x, w, phi / rho);
        if (uExhausted || vExhausted) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            return;
        }
        vectors.combine(w, -(theta / rho), v, 1.0);
        // W is next written at the next iteration's start.
        if (loadCaseChecks(chain, x, context, keywords, baseFlag, loadCase, finishedSolves, step, i, s, env, &W))
            return;
    }
}

void ElasticityHyperelasticityImage::solveLoadCaseMINRES(const SchemeContext& context,
                                                         const KeyWordsTessaro& keywords, bool baseFlag,
                                                         bool linearLaws, int loadCase, int& finishedSolves, int step,
                                                         const StopEnvironment& env, const MinresFields& f)
{
    ElasticityHyperelasticityImage& x = *this;
    refuseRotatedMixedLoad(x, context, keywords);
    RunCounters& counters = runCounters();
    // The three-term recurrence keeps the operator images orthogonal only
    // where the step is symmetric: in the plain sums of the Voigt values it
    // is not (engineering shears, and the Green operator projects
    // orthogonally in the reference medium's energy), so MINRES would stall
    // short of the solution while its iterate stops moving. Measured on an
    // 8 x 6 x 4 two-phase grid (contrast 100, tolerance 1e-12): the plain
    // sums without the scaling below end 3% of the stress scale away from
    // the fixed point's solution, the energy product without it 1%, the
    // plain sums with it diverge; both together agree to 1e-6.
    const KrylovVectors v(context, true);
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
        W.applyLinearSchemeStepHomogeneous(context);
        ++counters.matrixVectorProductCounter;
    };
    startResidual(W, x, s.mean, s.load, linearLaws, f.constantPart, r, context, v);
    v.copy(p0, r);
    v.copy(p1, r);
    v.copy(W, p0);
    unloaded();
    v.copy(s1, p0);
    v.addScaled(s1, W, -1.0);
    if (!linearLaws)
        v.addScaled(s1, *f.constantPart, 1.0);
    v.copy(W, s1);
    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        v.copy(s2, s1);
        v.copy(s1, W);
        v.copy(p2, p1);
        v.copy(p1, p0);
        const double n = v.inner(r, s1);
        const double d = v.squared(s1);
        if (std::fabs(d) < 1e-16) {
            loadCaseBreakdown(keywords, finishedSolves, env);
            return;
        }
        const double alpha = n / d;
        v.addScaled(x, p1, alpha);
        v.addScaled(r, s1, -alpha);
        v.copy(p0, s1);
        unloaded();
        // W = s1 - S(s1) + c0, the operator image of s1: with affine laws
        // S holds its constant part in every application, not only in the
        // start's (without it here the images drift from A p by c0 and the
        // recurrence runs away).
        v.combine(W, -1.0, s1, 1.0);
        if (!linearLaws)
            v.addScaled(W, *f.constantPart, 1.0);
        const double image = v.squared(W);
        const double beta1 = v.inner(W, s1) / d;
        v.addScaled(p0, p1, -beta1);
        v.addScaled(W, s1, -beta1);
        if (i > 0) {
            const double beta2 = v.inner(W, s2) / v.squared(s2);
            v.addScaled(p0, p2, -beta2);
            v.addScaled(W, s2, -beta2);
        }
        // Each new image is the operator's image of the last one, so the
        // pairs shrink (or grow) geometrically with the iteration count
        // however far the residual is from zero: without a common scale
        // <s1, s1> would fall below the breakdown bound mid-solve. Scaling
        // the direction with its image leaves the iterates as they are. Not
        // where the new image is mostly cancellation (the Krylov space is
        // spent): scaled, its rounding would become a direction, while
        // unscaled it ends the solve by the breakdown bound.
        const double ww = v.squared(W);
        if (ww > 1e-16 * image && std::isfinite(ww)) {
            v.scale(p0, 1.0 / std::sqrt(ww));
            v.scale(W, 1.0 / std::sqrt(ww));
        }
        if (loadCaseChecks(chain, x, context, keywords, baseFlag, loadCase, finishedSolves, step, i, s, env))
            return;
    }
}

void ElasticityHyperelasticityImage::solveTimeStepCGLinear(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords, bool linearLaws, int step,
                                                           const StopEnvironment& env,
                                                           const ConjugateGradientFields& work)
{
    ElasticityHyperelasticityImage& w = *this;
    refuseRotatedMixedLoad(w, context, keywords);
    RunCounters& counters = runCounters();
    const KrylovVectors v(context);
    ElasticityHyperelasticityImage& x = *work.iterate;
    ElasticityHyperelasticityImage& d = *work.direction;
    ElasticityHyperelasticityImage& g = *work.residual;
    std::vector<double> load(std::max<std::uint64_t>(w.getComponents(), 9), 0.0);
    // On the deformed geometry the strain load is the increment over the
    // previous step.
    const bool incremental = keywords.getCalculateOnDeformedGeometry() && keywords.getDeformGeometry() &&
                             keywords.getWriteDeformedSolutionFields();
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), load.data(), incremental);
    load.resize(w.getComponents());
    std::vector<double> mean(load.size());
    w.macroscopicMeanValue(context, load.data(), mean.data());
    if (step == 0) {
        w.resetToZeroLoad();
        if (ElasticityHyperelasticityImage* partner = w.partnerField(context))
            partner->assignScalar(0.0);
    }
    w.linearSchemeStep(context, load.data());
    ++counters.matrixVectorProductCounter;

    const bool useSimple = keywords.useSimpleConvergenceNorm();
    const bool useStress = keywords.useStressConvergenceNorm();
    StopStores stores;
    if (useSimple)
        stores.running = w.squaredDistanceFromZeroLoad();
    else if (useStress)
        // The form the Stress checks below measure with.
        stores.running = w.stressConvergenceMeasureFrom(context, nullptr,
                                                        keywords.getUsingLinearizedMaterialLawForHomogenization());
    const double reference = stores.running;
    StoppingChain chain(useSimple, keywords.useDivergenceConvergenceNorm(), useStress,
                        keywords.getCheckIntervallLength());
    DivergenceStores divergence;
    if (chain.needsDivergenceSetup())
        divergenceStopTest(w, context, keywords, step, -1, divergence, env);

    v.copy(x, w);
    startResidual(w, x, mean, load, linearLaws, work.constantPart, d, context, v);
    v.copy(g, d);
    v.scale(g, -1.0);
    double gamma = v.squared(g);

    for (int i = 0; i < keywords.getMaxIter(); ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        // w = A d: the one-pass form where the laws are linear, in the
        // step's own last pass where it allows.
        double sums[3];
        const bool fused = linearLaws && v.homogeneousStepImage(w, d, sums);
        if (!fused)
            v.homogeneousStep(w, d);
        ++counters.matrixVectorProductCounter;
        if (!fused && (!linearLaws || !v.directionImage(w, d, sums))) {
            v.combine(w, -1.0, d, 1.0);
            if (!linearLaws)
                v.addScaled(w, *work.constantPart, 1.0);
            sums[0] = v.inner(d, w);
            sums[1] = v.squared(d);
            sums[2] = v.squared(w);
        }
        const double delta = sums[0];
        // Scale-free: the product against the sizes of its two factors.
        const double sizes = std::sqrt(sums[1] * sums[2]);
        if (!(std::fabs(delta) > 1e-16 * sizes)) {
            if (!keywords.getLinearizeWithNR())
                *env.out << std::endl;
            // Left quiet, a breakdown short of a zero residual would pass an unconverged field as the step's solution.
            if (gamma != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            break;
        }
        const double alpha = gamma / delta;
        double gammaNew = 0.0, beta = 0.0;
        // The Simple test's measure of x, taken in the pass that writes x.
        double squares = 0.0;
        const bool measure = !chain.simpleDone() && x.distanceIsComponentSum();
        const bool stepped =
            v.conjugateGradientSteps(x, d, g, w, alpha, gamma, gammaNew, beta, measure ? &squares : nullptr);
        const bool measured = measure && stepped;
        if (!stepped) {
            v.addScaled(x, d, alpha);
            v.addScaled(g, w, alpha);
            gammaNew = v.squared(g);
            beta = gammaNew / gamma;
            v.combine(d, beta, g, -1.0);
        }
        const bool done = chain.iterate(
            [&] {
                return measured ? fft::simpleStopTest(squares, keywords, step, i, stores, reference, env)
                                : x.simpleStopTest(keywords, step, i, stores, reference, env);
            },
            [&] {
                return divergenceStopTest(x, w, context, keywords, step, i, divergence, env);
            },
            [&] { return stressStopTest(x, context, keywords, step, i, stores, reference, env); });
        gamma = gammaNew;
        if (done)
            break;
    }
    v.copy(w, x);
}

}  // namespace tessaro::fft
