#include "tools/fftsolver/schemes/BiCGSTAB.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/StoppingChain.h"

#include <cmath>
#include <string>
#include <vector>

namespace tessaro::fft {

namespace {

// y <- a y + b x over the whole storage in one pass.
void combine(ElasticityHyperelasticityImage& y, double a, ElasticityHyperelasticityImage& x, double b)
{
    double* yv = y.data();
    const double* xv = x.data();
    runKernel(0, y.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            yv[i] = a * yv[i] + b * xv[i];
    });
}

// x <- x + a p + b s in one pass.
void update(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p, double a,
            ElasticityHyperelasticityImage& s, double b)
{
    double* xv = x.data();
    const double* pv = p.data();
    const double* sv = s.data();
    runKernel(0, x.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            xv[i] += a * pv[i] + b * sv[i];
    });
}

// p <- beta (p - omega Ap) + r in one pass.
void newDirection(ElasticityHyperelasticityImage& p, ElasticityHyperelasticityImage& ap, double omega, double beta,
                  ElasticityHyperelasticityImage& r)
{
    double* pv = p.data();
    const double* av = ap.data();
    const double* rv = r.data();
    runKernel(0, p.size(), [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            pv[i] = beta * (pv[i] - omega * av[i]) + rv[i];
    });
}

[[noreturn]] void diverged(int iteration)
{
    fatalInputError("Solution diverged (non-finite error) in iteration " + std::to_string(iteration));
}

// Whether the product of two fields is too small for their sizes (squared
// norms given) to divide by.
bool vanishes(double product, double squaredA, double squaredB)
{
    return !(std::fabs(product) > 1e-16 * std::sqrt(squaredA * squaredB));
}

// The operator of the linear problem: image <- v - S'(v) (+ e0), one counted
// homogeneous step (no body force) on the image field.
void applyOperator(ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v,
                   const SchemeContext& context, const BiCGStabFields& f, bool linearLaws)
{
    // The step reads v's values itself: no copy first.
    image.applyLinearSchemeStepHomogeneous(context, v);
    ++runCounters().matrixVectorProductCounter;
    combine(image, -1.0, v, 1.0);
    if (!linearLaws)
        image += *f.e0;
}

// The set-up after the first step: e0 = S(0) when the laws are affine, then
// the residual r0 = mean - x0 + S(x0) (the mean of the solve), the
// direction and the shadow residual. Where the load does more than set the
// mean, r0 = T(x0) - x0 by the loaded step T.
void startResidual(ElasticityHyperelasticityImage& x, const SchemeContext& context, const KrylovStart& start,
                   const BiCGStabFields& f, bool linearLaws)
{
    ElasticityHyperelasticityImage& ap = *f.Ap;
    // The offset is the homogeneous step's: with a body force in it the
    // product would not be linear.
    if (!linearLaws) {
        ap.assignScalar(0.0);
        ap.applyLinearSchemeStepHomogeneous(context);
        ++runCounters().matrixVectorProductCounter;
        *f.e0 = ap;
    }
    ap = x;
    ElasticityHyperelasticityImage& r = *f.r;
    if (rightHandSideBeyondMean(x, context)) {
        ap.linearSchemeStep(context, start.load.data());
        ++runCounters().matrixVectorProductCounter;
        r = ap;
        r -= x;
    } else {
        ap.applyLinearSchemeStepUnloaded(context);
        ++runCounters().matrixVectorProductCounter;
        r.assignScalar(0.0);
        r.assignComponents(start.mean.data());
        r -= x;
        r += ap;
    }
    *f.p = r;
    *f.shadow = r;
}

}  // namespace

void runBiCGStab(ElasticityHyperelasticityImage& x, const BiCGStabFields& f, int maxIter, const StopEnvironment& env,
                 const BiCGStabOperator& apply, const std::function<bool(int)>& checks,
                 const std::function<void()>& lineEnd, const std::function<void()>& refresh,
                 bool reportBreakdown)
{
    const bool report = reportBreakdown;
    RunCounters& counters = runCounters();
    ElasticityHyperelasticityImage& r = *f.r;
    ElasticityHyperelasticityImage& shadow = *f.shadow;
    ElasticityHyperelasticityImage& p = *f.p;
    ElasticityHyperelasticityImage& s = *f.s;
    ElasticityHyperelasticityImage& ap = *f.Ap;
    ElasticityHyperelasticityImage& as = *f.As;
    // The vector updates and the sums that follow them share passes over the
    // fields where the layout allows, with the bits of the single operations.
    // No context is needed: these fields carry no partners.
    const SchemeContext none;
    const KrylovVectors v(none);
    const double shadowSquared = shadow.totalWeightedComponentSum();
    double rho = r.totalWeightedInnerProduct(shadow);
    for (int i = 0; i < maxIter; ++i) {
        *env.out << "Iteration " << i;
        ++counters.iterationCounter;
        apply(ap, p);
        double sums[3];
        if (!v.reductions({{&ap, &shadow}}, {&r, &ap}, sums)) {
            sums[0] = ap.totalWeightedInnerProduct(shadow);
            sums[1] = r.totalWeightedComponentSum();
            sums[2] = ap.totalWeightedComponentSum();
        }
        const double delta = sums[0];
        const double residualSquared = sums[1];
        if (!std::isfinite(delta) || !std::isfinite(rho) || !std::isfinite(residualSquared))
            diverged(i);
        if (vanishes(delta, sums[2], shadowSquared) || vanishes(rho, residualSquared, shadowSquared)) {
            lineEnd();
            // Left quiet, a breakdown short of a zero residual would pass an unconverged field as the solution.
            if (report && residualSquared != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            return;
        }
        const double alpha = rho / delta;
        if (!v.sumInto(s, r, -alpha, ap)) {
            s = r;
            s.addScaled(ap, -alpha);
        }
        apply(as, s);
        if (!v.reductions({{&as, &s}}, {&as}, sums)) {
            sums[0] = as.totalWeightedInnerProduct(s);
            sums[1] = as.totalWeightedComponentSum();
        }
        const double asSquared = sums[1];
        const double product = sums[0];
        if (!std::isfinite(asSquared) || !std::isfinite(product))
            diverged(i);
        if (asSquared == 0.0) {
            // A s = 0 with s = b - A(x + alpha p): the half step is the solution.
            x.addScaled(p, alpha);
            lineEnd();
            return;
        }
        const double omega = product / asSquared;
        if (omega == 0.0) {
            // No stabilising step: the half step is taken, the next direction
            // cannot be formed.
            x.addScaled(p, alpha);
            lineEnd();
            if (report && s.totalWeightedComponentSum() != 0.0)
                *env.err << "breakdown in iteration " << i << std::endl;
            return;
        }
        double rhoNew = 0.0;
        // A refresh forms r anew from the updated field before its product.
        if (refresh || !v.stabilisedUpdate(x, p, alpha, s, omega, r, as, shadow, rhoNew)) {
            update(x, p, alpha, s, omega);
            r = s;
            r.addScaled(as, -omega);
            if (refresh)
                refresh();
            rhoNew = r.totalWeightedInnerProduct(shadow);
        }
        const double beta = (rhoNew * (alpha / omega)) / rho;
        newDirection(p, ap, omega, beta, r);
        rho = rhoNew;
        if (checks(i))
            return;
    }
}

namespace {

// The scheme operator of the linear problem for the recursion.
BiCGStabOperator schemeOperator(const SchemeContext& context, const BiCGStabFields& f, bool linearLaws)
{
    return [&context, &f, linearLaws](ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v) {
        applyOperator(image, v, context, f, linearLaws);
    };
}

}  // namespace

void ElasticityHyperelasticityImage::solveLoadCaseBiCGSTABLinear(const SchemeContext& context,
                                                                 const KeyWordsTessaro& keywords,
                                                                 bool zeroLoadSuppressed, bool linearLaws,
                                                                 int loadCase, int& finishedSolves, int step,
                                                                 const StopEnvironment& env, const BiCGStabFields& f)
{
    ElasticityHyperelasticityImage& x = *this;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart start =
        startLoadCase(x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env, chain);
    startResidual(x, context, start, f, linearLaws);
    runBiCGStab(
        x, f, keywords.getMaxIter(), env, schemeOperator(context, f, linearLaws),
        [&](int i) {
            // Ap is next written by the next product.
            return loadCaseChecks(chain, x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, i,
                                  start, env, f.Ap);
        },
        [&] { loadCaseBreakdown(keywords, finishedSolves, env); }, {}, false);
}

void ElasticityHyperelasticityImage::solveTimeStepBiCGSTABLinear(const SchemeContext& context,
                                                                 const KeyWordsTessaro& keywords, bool linearLaws,
                                                                 int step, const StopEnvironment& env,
                                                                 const BiCGStabFields& f)
{
    ElasticityHyperelasticityImage& x = *this;
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart start = startTimeStep(x, context, keywords, step, env, chain);
    startResidual(x, context, start, f, linearLaws);
    runBiCGStab(
        x, f, keywords.getMaxIter(), env, schemeOperator(context, f, linearLaws),
        [&](int i) { return timeStepChecks(chain, x, context, keywords, step, i, start, env, f.Ap); },
        [&] {
            if (!keywords.getLinearizeWithNR())
                *env.out << std::endl;
        });
}

void ElasticityHyperelasticityImage::solveLoadCaseBiCGSTABNonlinear(ElasticityHyperelasticityImage* previous,
                                                                    const SchemeContext& context,
                                                                    const KeyWordsTessaro& keywords,
                                                                    bool zeroLoadSuppressed, bool linearLaws,
                                                                    int loadCase, int& finishedSolves, int step,
                                                                    const StopEnvironment& env,
                                                                    const BiCGStabFields& f)
{
    ElasticityHyperelasticityImage& x = *this;
    const std::vector<double> load = loadCaseLoad(keywords, x.getComponents(), loadCase, step);
    // The products read the laws' states of the field; only updates of the
    // field change them.
    const auto unloaded = [&](ElasticityHyperelasticityImage& v) {
        v.applyNonlinearSchemeStepUnloadedForHomogenization(context, previous);
    };
    // The products and their offset without the body force, which only the
    // right-hand side carries.
    const auto homogeneous = [&](ElasticityHyperelasticityImage& v) {
        v.applyNonlinearSchemeStepHomogeneousForHomogenization(context, previous);
    };
    StoppingChain chain = stoppingChainOf(keywords);
    KrylovStart start =
        startLoadCase(x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, env, chain, false, [&] {
            x.nonlinearSchemeStep(context, previous, load.data(),
                                  keywords.getUsingLinearizedMaterialLawForHomogenization());
            x.updateMaterialStates(previous, context);
        }, previous);
    // r = mean - x + S(x) with S at the field's values in `scratch`, or
    // T(x) - x by the loaded step where the load does more than set the mean.
    const bool loadedResidual = rightHandSideBeyondMean(x, context);
    ElasticityHyperelasticityImage& r = *f.r;
    const auto residual = [&](ElasticityHyperelasticityImage& scratch) {
        scratch = x;
        if (loadedResidual) {
            scratch.nonlinearSchemeStep(context, previous, load.data(),
                                        keywords.getUsingLinearizedMaterialLawForHomogenization());
            r = scratch;
            r -= x;
            return;
        }
        unloaded(scratch);
        r.assignScalar(0.0);
        r.assignComponents(start.mean.data());
        r -= x;
        r += scratch;
    };
    ElasticityHyperelasticityImage& ap = *f.Ap;
    if (!linearLaws) {
        ap.assignScalar(0.0);
        homogeneous(ap);
        *f.e0 = ap;
    }
    residual(ap);
    *f.p = r;
    *f.shadow = r;
    runBiCGStab(
        x, f, keywords.getMaxIter(), env,
        [&](ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v) {
            image = v;
            homogeneous(image);
            combine(image, -1.0, v, 1.0);
            if (!linearLaws)
                image += *f.e0;
        },
        [&](int i) {
            // Ap is next written by the next product.
            return loadCaseChecks(chain, x, context, keywords, zeroLoadSuppressed, loadCase, finishedSolves, step, i,
                                  start, env, f.Ap, previous);
        },
        [&] { loadCaseBreakdown(keywords, finishedSolves, env); },
        [&] {
            // The update changed the laws' states and with them the operator:
            // the recurrence's residual would drift from the equation's and
            // the solve settle beside the fixed point, so r is formed anew,
            // r = mean - x + S(x), with e0 of the new states.
            x.updateMaterialStates(previous, context);
            ElasticityHyperelasticityImage& scratch = *f.As;
            if (!linearLaws) {
                scratch.assignScalar(0.0);
                homogeneous(scratch);
                *f.e0 = scratch;
            }
            residual(scratch);
        });
    // The exits without tests (a solved half step) updated the field too.
    x.updateMaterialStates(previous, context);
}

void solveCorrectionBiCGSTABWithStep(ElasticityHyperelasticityImage& x,
                                     const std::function<void(ElasticityHyperelasticityImage&)>& step,
                                     CorrectionChecks& checks, const KeyWordsTessaro& keywords,
                                     const StopEnvironment& env, const BiCGStabFields& f)
{
    RunCounters& counters = runCounters();
    const auto applyStep = [&](ElasticityHyperelasticityImage& v) {
        step(v);
        ++counters.matrixVectorProductCounter;
    };
    x.assignScalar(0.0);
    applyStep(x);
    // x0 = T(0), measured by the tests before its residual is formed.
    checks.start(x, true);
    *f.e0 = x;
    ElasticityHyperelasticityImage& ap = *f.Ap;
    ap = x;
    applyStep(ap);
    ap -= *f.e0;
    *f.r = ap;
    *f.p = *f.r;
    *f.shadow = *f.r;
    runBiCGStab(
        x, f, keywords.getMaxIter(), env,
        [&](ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v) {
            image = v;
            applyStep(image);
            combine(image, -1.0, *f.e0, 1.0);
            image += v;
        },
        [&](int i) {
            const bool done = checks.iterate(x, i);
            // A load case's correction reports the count of finished solves.
            if (done && !checks.tests().timeStep())
                *env.out << *checks.tests().finishedSolves << std::endl;
            return done;
        },
        [&] { checks.breakdown(); });
}

namespace {

void correctionBiCGSTAB(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& current, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                        const BiCGStabFields& f, const CorrectionTests& tests)
{
    CorrectionChecks checks(previous, current, context, keywords, step, env, tests);
    const std::vector<double> load =
        correctionLoad(keywords, x.getComponents(), tests, step, x.incrementStepTakesLoad());
    solveCorrectionBiCGSTABWithStep(
        x, [&](ElasticityHyperelasticityImage& v) { correctionSchemeStep(v, context, previous, current, load); },
        checks, keywords, env, f);
}

}  // namespace

void ElasticityHyperelasticityImage::solveTimeStepCorrectionBiCGSTAB(ElasticityHyperelasticityImage* previous,
                                                                     ElasticityHyperelasticityImage& current,
                                                                     const SchemeContext& context,
                                                                     const KeyWordsTessaro& keywords, int step,
                                                                     const StopEnvironment& env,
                                                                     const BiCGStabFields& work)
{
    correctionBiCGSTAB(*this, previous, current, context, keywords, step, env, work, {});
}

void ElasticityHyperelasticityImage::solveCorrectionBiCGSTAB(ElasticityHyperelasticityImage* previous,
                                                             ElasticityHyperelasticityImage& current,
                                                             const SchemeContext& context,
                                                             const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                                                             int loadCase, int& finishedSolves, int step,
                                                             const StopEnvironment& env, const BiCGStabFields& work)
{
    correctionBiCGSTAB(*this, previous, current, context, keywords, step, env, work,
                       {loadCase, zeroLoadSuppressed, &finishedSolves});
}

}  // namespace tessaro::fft
