/*
 * Provides what the Krylov solvers have in common: the start of a load case or time step, the run
 * of the stopping tests, and the vector operations on fields. startLoadCase and startTimeStep fill
 * a KrylovStart with load, mean, first measures and reference, which loadCaseChecks and
 * timeStepChecks then take in every iteration. The plain updates of KrylovVectors also treat a
 * field's partner. Its fused variants join several updates and sums in one pass over the rows;
 * they return false for fields or layouts they do not take, and the caller must then use the
 * single operations.
 */
#include "tools/fftsolver/schemes/KrylovFrame.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/NodalRowKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/ProductLanes.h"
#include "tools/fftsolver/kernels/SliceBlocks.h"
#include "tools/fftsolver/kernels/StreamingStores.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <vector>

namespace tessaro::fft {

namespace {

// The Simple norm takes precedence when both norms are switched on. With neither, the measure is
// 0, so a run on the divergence test alone starts with zero measures and a zero reference.
double measureOf(ElasticityHyperelasticityImage& field, const SchemeContext& context, const KeyWordsTessaro& keywords,
                 ElasticityHyperelasticityImage* previous = nullptr)
{
    if (keywords.useSimpleConvergenceNorm())
        return field.squaredDistanceFromZeroLoad();
    if (keywords.useStressConvergenceNorm())
        return field.stressConvergenceMeasureFrom(context, previous,
                                                  keywords.getUsingLinearizedMaterialLawForHomogenization());
    return 0.0;
}

}  // namespace

namespace {

// One switch for the whole process, on by default. The KrylovVectors methods do not read it; it
// takes effect where a solver asks deferredDirectionUpdate() and picks between the fused step
// variants.
bool g_deferredDirection = true;

}  // namespace

bool deferredDirectionUpdate()
{
    return g_deferredDirection;
}

void setDeferredDirectionUpdate(bool on)
{
    g_deferredDirection = on;
}

bool turnedMixedLoad(const SchemeContext& context)
{
    if (context.loadMatchesFormulation)
        return false;
    const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The trace of the strain projector counts the strain-controlled tensor
    // components; a rotation keeps it.
    double strainControlled = 0.0;
    for (int i = 0; i < 9; ++i)
        strainControlled += context.control.P(i, i);
    // The trace is 0 under pure stress control and 9 under pure strain control. The bounds lie
    // half a component inside, so rounding in a rotated projector cannot turn a pure load into a
    // mixed one: 8.9999999 still counts as pure strain control, while 1 or 8 is mixed.
    const bool mixed = strainControlled > 0.5 && strainControlled < 8.5;
    return mixed && context.control.coordinateSystem != identity;
}

void refuseRotatedMixedLoad(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords)
{
    // Six-component fields pass, because KrylovVectors switches to the energy product for them
    // under such a load. For other component counts inner() has only the plain product, so the run
    // ends here with an input error.
    if (field.getComponents() != 6 && turnedMixedLoad(context))
        fatalInputError("The " + keywords.getIterativeMethod() +
                        " solves under a mixed load in a rotated coordinate system (input/CoordinateSystem) are not "
                        "available yet");
}

bool rightHandSideBeyondMean(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    // Both conditions are needed: the field must be a StrainStressImage, and at least one colour
    // must be regularised. The cast serves as a type test only.
    return dynamic_cast<const StrainStressImage*>(&field) != nullptr && regularizedColours(context).any();
}

StoppingChain stoppingChainOf(const KeyWordsTessaro& keywords)
{
    return StoppingChain(keywords.useSimpleConvergenceNorm(), keywords.useDivergenceConvergenceNorm(),
                         keywords.useStressConvergenceNorm(), keywords.getCheckIntervallLength());
}

KrylovStart startLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                          const StopEnvironment& env, StoppingChain& chain, bool alwaysFromZeroLoad,
                          const std::function<void()>& firstStep, ElasticityHyperelasticityImage* previous)
{
    // The order below matters: the old measure is taken before the first step changes the field,
    // the new one after it, and the divergence set-up sees the field after that step.
    KrylovStart s;
    s.load = loadCaseLoad(keywords, field.getComponents(), loadCase, step);
    s.mean.resize(s.load.size());
    field.macroscopicMeanValue(context, s.load.data(), s.mean.data());
    double before = 0.0;
    // With baseFlag set the field is never reset here. After a reset, before stays 0, which makes
    // the reference below equal to the new measure.
    if ((alwaysFromZeroLoad || keywords.isMacroscopicLoadZero()) && !baseFlag) {
        resetLoadCaseStart(field, context, keywords);
    } else {
        before = measureOf(field, context, keywords, previous);
    }
    // A step supplied by the caller replaces the linear one and is not counted here, so the caller
    // has to count its own products.
    if (firstStep) {
        firstStep();
    } else {
        field.linearSchemeStep(context, s.load.data());
        ++runCounters().matrixVectorProductCounter;
    }
    s.stores.previous = before;
    s.stores.running = measureOf(field, context, keywords, previous);
    // The measures are squares, so the reference is the squared change of their roots, not the
    // difference of the squares: before = 4 and running = 9 give (3 - 2)^2 = 1. Extended precision
    // limits the cancellation when the two roots are close.
    const long double root = std::sqrt(static_cast<long double>(s.stores.running)) -
                             std::sqrt(static_cast<long double>(before));
    s.reference = double(root * root);
    // Iteration number -1 marks the set-up call, which fills s.divergence before iteration 0 is
    // tested.
    if (chain.needsDivergenceSetup())
        divergenceStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step, -1, s.divergence, env,
                                   loadCase);
    return s;
}

KrylovStart startTimeStep(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, int step, const StopEnvironment& env, StoppingChain& chain)
{
    KrylovStart s;
    const std::uint64_t components = field.getComponents();
    // The buffer has room for at least nine values while the load is read and is cut to the
    // field's components afterwards: for six components it shrinks from 9 to 6.
    s.load.assign(std::max<std::uint64_t>(components, 9), 0.0);
    // Step numbers start at 0 and a step is solved for the load at its end, so step 0 reads the
    // time with index 1.
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), s.load.data(), false);
    s.load.resize(components);
    s.mean.resize(components);
    field.macroscopicMeanValue(context, s.load.data(), s.mean.data());
    // Later steps go on from the field the previous step left. At step 0 the partner must be
    // cleared with the field, or it would no longer describe the same state.
    if (step == 0) {
        field.resetToZeroLoad();
        if (ElasticityHyperelasticityImage* partner = field.partnerField(context))
            partner->assignScalar(0.0);
    }
    field.linearSchemeStep(context, s.load.data());
    ++runCounters().matrixVectorProductCounter;
    s.stores.running = measureOf(field, context, keywords);
    // Unlike a load case, a time step takes the full measure after the first linear step as its
    // reference, not the change that step made. stores.previous is not set here.
    s.reference = s.stores.running;
    if (chain.needsDivergenceSetup())
        divergenceStopTest(field, context, keywords, step, -1, s.divergence, env);
    return s;
}

bool loadCaseChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                    int i, KrylovStart& s, const StopEnvironment& env, ElasticityHyperelasticityImage* scratch,
                    ElasticityHyperelasticityImage* previous)
{
    // The test runs first, with finishedSolves passed to it, and a pass then takes one off the
    // count. Only a completed chain adds one at the end, so the number follows finished load cases
    // and not the single tests that passed on the way.
    const auto counted = [&](bool passed) {
        if (passed)
            --finishedSolves;
        return passed;
    };
    const bool done = chain.iterate(
        [&] {
            return counted(simpleStopTestLoadCase(field, keywords, finishedSolves, baseFlag, step, i, s.stores,
                                                  s.reference, env));
        },
        [&] {
            // A scratch field selects the variant of the test that works with one; without it the
            // field alone is passed. The pass is counted alike in both cases.
            if (scratch == nullptr)
                return counted(divergenceStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step,
                                                          i, s.divergence, env, loadCase));
            return counted(divergenceStopTestLoadCase(field, *scratch, context, keywords, finishedSolves, baseFlag,
                                                      step, i, s.divergence, env, loadCase));
        },
        [&] {
            return counted(stressStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step, i,
                                                  s.stores, s.reference, env, previous));
        });
    if (done)
        ++finishedSolves;
    return done;
}

bool timeStepChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, int step, int i, KrylovStart& s, const StopEnvironment& env,
                    ElasticityHyperelasticityImage* scratch)
{
    // No count of finished solves is kept here, so the tests' results go to the chain as they are.
    return chain.iterate(
        [&] { return field.simpleStopTest(keywords, step, i, s.stores, s.reference, env); },
        [&] {
            if (scratch == nullptr)
                return divergenceStopTest(field, context, keywords, step, i, s.divergence, env);
            return divergenceStopTest(field, *scratch, context, keywords, step, i, s.divergence, env);
        },
        [&] { return stressStopTest(field, context, keywords, step, i, s.stores, s.reference, env); });
}

// A rotated mixed load forces the energy product, whatever the caller asked for. That choice also
// shuts off the fused conjugate gradient variants, which know the plain product only.
KrylovVectors::KrylovVectors(const SchemeContext& context, bool energyProduct)
    : m_context(context)
    , m_energy(energyProduct || turnedMixedLoad(context))
{
}

ElasticityHyperelasticityImage* KrylovVectors::partner(ElasticityHyperelasticityImage& field) const
{
    return field.partnerField(m_context);
}

double KrylovVectors::inner(ElasticityHyperelasticityImage& a, ElasticityHyperelasticityImage& b) const
{
    // The energy product is written for six components. Other fields take the plain weighted
    // product even when m_energy is set.
    if (!m_energy || a.getComponents() != 6)
        return a.totalWeightedInnerProduct(b);
    if (b.size() != a.size())
        fatalInputError("The inner product of " + a.name() + " and " + b.name() + " needs fields of one layout");
    const double lambda0 = m_context.reference.lambda0, mu0 = m_context.reference.mu0;
    // The reference compliance by its Young's modulus and Poisson's ratio.
    const double young0 = mu0 * (3.0 * lambda0 + 2.0 * mu0) / (lambda0 + mu0), nu0 = lambda0 / (2.0 * (lambda0 + mu0));
    // Strains are paired through the reference stiffness, stresses through its inverse. With
    // lambda0 = mu0 = 1 the modulus is 2.5 and the ratio 0.25. For u = v = (1, 0, 0, 0, 0, 0) the
    // strain form then gives 1 + 2 = 3, and the stress form gives (1.25 - 0.25) / 2.5 = 0.4, which
    // is one over the modulus.
    const bool strain = m_context.strainBased;
    const FieldView x = a.pointView(), y = b.pointView();
    return summedOverProcesses(kernels::sumOverPoints(x, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                             std::uint64_t l) {
        const double* u = x.point(i, j, k, l);
        const double* v = y.point(i, j, k, l);
        const double trace = v[0] + v[1] + v[2];
        double s = 0.0;
        for (int m = 0; m < 3; ++m)
            s += u[m] * (strain ? lambda0 * trace + 2.0 * mu0 * v[m] : ((1.0 + nu0) * v[m] - nu0 * trace) / young0);
        // Engineering shear strains against tensor shear stresses.
        for (int m = 3; m < 6; ++m)
            s += u[m] * (strain ? mu0 * v[m] : v[m] / mu0);
        return x.weights[l] * s;
    }));
}

double KrylovVectors::squared(ElasticityHyperelasticityImage& a) const
{
    // The plain norm has its own summation order, so its last bits can differ from those of
    // inner(a, a).
    if (!m_energy || a.getComponents() != 6)
        return a.totalWeightedComponentSum();
    return inner(a, a);
}

void KrylovVectors::copy(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& from) const
{
    to = from;
    // If the target has a partner, the source must have one as well, since it is dereferenced
    // without a test. The same holds in addScaled and combine.
    if (ElasticityHyperelasticityImage* p = partner(to))
        *p = *partner(from);
}

void KrylovVectors::fill(ElasticityHyperelasticityImage& field, double value) const
{
    fillValue(field, &value);
    if (ElasticityHyperelasticityImage* p = partner(field))
        fillValue(*p, &value);
}

void KrylovVectors::addScaled(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& from, double a) const
{
    to.addScaled(from, a);
    if (ElasticityHyperelasticityImage* p = partner(to))
        p->addScaled(*partner(from), a);
}

void KrylovVectors::scale(ElasticityHyperelasticityImage& field, double factor) const
{
    field *= factor;
    if (ElasticityHyperelasticityImage* p = partner(field))
        *p *= factor;
}

void KrylovVectors::combine(ElasticityHyperelasticityImage& y, double a, ElasticityHyperelasticityImage& x,
                            double b) const
{
    // Computes target = a * target + b * source over the whole storage, padding included. With a =
    // 0.5, b = -1, target 4 and source 3 the result is -1. Equal sizes are required because both
    // arrays are walked with one index.
    const auto pass = [&](ElasticityHyperelasticityImage& target, ElasticityHyperelasticityImage& source) {
        if (source.size() != target.size())
            fatalInputError("The Krylov update of " + target.name() + " by " + source.name() +
                            " needs fields of one layout");
        double* yv = target.data();
        const double* xv = source.data();
        runKernel(0, target.size(), [&](const Block& block) {
            for (std::uint64_t i = block.begin; i < block.end; ++i)
                yv[i] = a * yv[i] + b * xv[i];
        });
    };
    // The field and its partner get the same linear combination, which keeps the partner the
    // transform of the field without a new transform.
    pass(y, x);
    if (ElasticityHyperelasticityImage* p = partner(y))
        pass(*p, *partner(x));
}

void KrylovVectors::uniform(ElasticityHyperelasticityImage& field, const std::vector<double>& mean) const
{
    // Everything is cleared before the mean is written, so no remainder of the old field survives
    // beside it.
    field.assignScalar(0.0);
    field.assignComponents(mean.data());
    if (ElasticityHyperelasticityImage* p = partner(field)) {
        // The unnormalised transform of a uniform field: N times the value
        // at the zero frequency, nothing elsewhere.
        p->assignScalar(0.0);
        // The zero frequency is set once for every point of the element, each with the same mean.
        for (std::uint64_t q = 0; q < p->pointCount(); ++q)
            p->setMeanValue(q, mean.data());
    }
}

namespace {

// Whole local slices of one layout, without partners.
bool fusable(const std::initializer_list<FieldView>& views)
{
    // The list must not be empty, as its first view is the yardstick for the others. Comparing
    // strides, rows, columns and points lets one (i, j) address matching rows in all fields, and
    // the size condition rules out storage beyond the local slices.
    const FieldView& first = *views.begin();
    for (const FieldView& v : views)
        if (v.size != first.size || v.sliceStride != first.sliceStride || v.firstSlice != v.sliceBegin ||
            v.sliceBegin != first.sliceBegin || v.sliceEnd != first.sliceEnd ||
            v.size != (v.sliceEnd - v.sliceBegin) * v.sliceStride || v.componentsPerPoint != first.componentsPerPoint ||
            v.pointCount != first.pointCount || v.rows != first.rows || v.columns != first.columns)
            return false;
    return !first.emptySlab();
}

// The terms of totalWeightedInnerProduct of one row, added to the running sums
// of the slice in point order: s[0] += <a, b>, and with `three` also
// s[1] += <a, a>, s[2] += <b, b> (independent chains, one pass).
// ra and rb the two rows in the layout of a's rows.
template <bool three>
void addRowProducts(const FieldView& a, const double* ra, const double* rb, double* s)
{
    const std::uint64_t n = a.componentsPerPoint;
    for (std::uint64_t k = 0; k < a.columns; ++k)
        for (std::uint64_t l = 0; l < a.pointCount; ++l) {
            // Columns are spaced by a.components and points within a column by componentsPerPoint.
            // With 8 points of 6 components, so 48 a column, column 2 and point 1 start at 2 * 48
            // + 6 = 102.
            const std::uint64_t at = k * a.components + l * a.componentsPerPoint;
            const double* x = ra + at;
            const double* y = rb + at;
            double t = 0.0, tx = 0.0, ty = 0.0;
            for (std::uint64_t m = 0; m < n; ++m) {
                t += x[m] * y[m];
                if constexpr (three) {
                    tx += x[m] * x[m];
                    ty += y[m] * y[m];
                }
            }
            // The component sum of a point is formed first and weighted once. Weighting every
            // component instead would round differently from totalWeightedInnerProduct.
            s[0] += a.weights[l] * t;
            if constexpr (three) {
                s[1] += a.weights[l] * tx;
                s[2] += a.weights[l] * ty;
            }
        }
}

template <bool three>
void addRowProducts(const FieldView& a, const FieldView& b, std::uint64_t i, std::uint64_t j, double* s)
{
    addRowProducts<three>(a, a.point(i, j, 0), b.point(i, j, 0), s);
}

// The terms of totalWeightedComponentSum of one row in its order (four
// lanes by point index, the six squares in pairs): s += the row's sum.
void addRowSquares(const FieldView& a, std::uint64_t i, std::uint64_t j, double& s)
{
    // The pointer runs straight through the row, so the values of a column must be exactly
    // pointCount * componentsPerPoint, without gaps. The point counter n goes on across columns:
    // with 8 points a column, point 0 of column 1 is n = 8 and falls in lane 0.
    const double* x = a.point(i, j, 0);
    double lanes[4] = {0.0, 0.0, 0.0, 0.0};
    std::uint64_t n = 0;
    for (std::uint64_t k = 0; k < a.columns; ++k)
        for (std::uint64_t l = 0; l < a.pointCount; ++l, x += a.componentsPerPoint, ++n) {
            double point;
            if (a.componentsPerPoint == 6)
                point = (x[0] * x[0] + x[1] * x[1]) + (x[2] * x[2] + x[3] * x[3]) + (x[4] * x[4] + x[5] * x[5]);
            else {
                point = 0.0;
                for (std::uint64_t m = 0; m < a.componentsPerPoint; ++m)
                    point += x[m] * x[m];
            }
            lanes[n % 4] += a.weights[l] * point;
        }
    // The grouping is part of the result. Floating-point addition is not associative, so a plain
    // running sum could change the last bits.
    s += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// One row of the direction's image: w = p - w over the whole stored row
// (padding included) while it is in cache, its three products added to s.
// `values` holds the step's values of the row's columns: the row itself, or
// a buffer, whose image then goes to the row with streaming stores (the
// image is read again only by the next pass over the field).
void imageRow(const FieldView& wv, const FieldView& pv, std::uint64_t i, std::uint64_t j, double* values,
              double* s)
{
    double* y = wv.point(i, j, 0);
    const double* x = pv.point(i, j, 0);
    const std::uint64_t n = wv.columns * wv.components;
    // The padding is updated in the stored row itself, because a buffer holds only the n values of
    // the columns. This loop therefore does the same work whether values is the row or a buffer.
    for (std::uint64_t e = n; e < wv.rowStride; ++e)
        y[e] = -1.0 * y[e] + 1.0 * x[e];
    // One point of six components a column: the lanes' form, the same bits.
    if (pv.pointCount == 1 && pv.componentsPerPoint == 6 && nodalLanesActive())
        imageRowSumsLanes(x, values, wv.columns, pv.weights[0], s);
    else {
        // The new value has to be written before the products are taken, since they belong to the
        // updated image: w = 2 and p = 5 give 3, which adds 15 to <p, w>, 25 to <p, p> and 9 to
        // <w, w> before weighting.
        for (std::uint64_t e = 0; e < n; ++e)
            values[e] = -1.0 * values[e] + 1.0 * x[e];
        addRowProducts<true>(pv, x, values, s);
    }
    if (values != y)
        streamRow(y, values, n);
}

// The slices' sums in slice order, then over the processes.
void sumSlices(IndexPartials<std::array<double, 3>>& partials, std::uint64_t begin, std::uint64_t end,
               double sums[3])
{
    // Adding the partials by slice index, not in the order the threads finish, keeps the local sum
    // independent of how the slices were split among them.
    sums[0] = sums[1] = sums[2] = 0.0;
    for (std::uint64_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c)
            sums[c] += partials[i][std::size_t(c)];
    mpiAllReduce(nullptr, sums, 3, 0, 0, 0);
}

}  // namespace

// On entry w holds the homogeneous step applied to p, on return p minus that. The sums are <p, w>,
// <p, p> and <w, w> with the new w, over all processes. When it returns false, w and sums are
// untouched.
bool KrylovVectors::directionImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p,
                                   double sums[3]) const
{
    if (m_energy || partner(w) || partner(p))
        return false;
    const FieldView wv = w.pointView(), pv = p.pointView();
    if (!fusable({wv, pv}))
        return false;
    IndexPartials<std::array<double, 3>> partials(wv.sliceBegin, wv.sliceEnd, {0.0, 0.0, 0.0});
    runKernel(wv.sliceBegin, wv.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            std::array<double, 3> s{0.0, 0.0, 0.0};
            for (std::uint64_t j = 0; j < wv.rows; ++j)
                imageRow(wv, pv, i, j, wv.point(i, j, 0), s.data());
            // Each slice writes its own entry once, after its rows are done, so the threads need
            // no lock.
            partials[i] = s;
        }
    });
    sumSlices(partials, wv.sliceBegin, wv.sliceEnd, sums);
    return true;
}

bool KrylovVectors::homogeneousStepImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p,
                                         double sums[3]) const
{
    if (m_energy || partner(w) || partner(p))
        return false;
    const FieldView wv = w.pointView(), pv = p.pointView();
    if (!fusable({wv, pv}))
        return false;
    // directionImage's rows, each taken as the step writes it.
    IndexPartials<std::array<double, 3>> partials(wv.sliceBegin, wv.sliceEnd, {0.0, 0.0, 0.0});
    // Rows of one slice add to the same partial. The step must therefore hand over the rows of a
    // slice one after the other; different slices may run at the same time.
    const auto row = [&](std::uint64_t i, std::uint64_t j, double* values) {
        imageRow(wv, pv, i, j, values, partials[i].data());
    };
    // The step itself can decline as well. The sums are formed only after it has accepted, so a
    // false return leaves them unset.
    if (!w.applyLinearSchemeStepHomogeneous(m_context, p, row))
        return false;
    sumSlices(partials, wv.sliceBegin, wv.sliceEnd, sums);
    return true;
}

bool KrylovVectors::homogeneousStepImage(ElasticityHyperelasticityImage& w, ElasticityHyperelasticityImage& p,
                                         double sums[3], double beta, ElasticityHyperelasticityImage& r) const
{
    if (m_energy || partner(w) || partner(p) || partner(r))
        return false;
    const FieldView wv = w.pointView(), pv = p.pointView(), rv = r.pointView();
    if (!fusable({wv, pv, rv}))
        return false;
    IndexPartials<std::array<double, 3>> partials(wv.sliceBegin, wv.sliceEnd, {0.0, 0.0, 0.0});
    // Fuses the direction update into the step: a row of p becomes beta * p - r before the step
    // uses it. The caller must not call directionUpdate for the same iteration as well, or the
    // update would be applied twice.
    const auto prepare = [&](std::uint64_t i, std::uint64_t j, double* row) {
        directionUpdateLanes(row, rv.point(i, j, 0), beta, pv.rowStride);
    };
    const auto row = [&](std::uint64_t i, std::uint64_t j, double* values) {
        imageRow(wv, pv, i, j, values, partials[i].data());
    };
    if (!w.applyLinearSchemeStepHomogeneous(m_context, p, prepare, row))
        return false;
    sumSlices(partials, wv.sliceBegin, wv.sliceEnd, sums);
    return true;
}

void KrylovVectors::directionUpdate(ElasticityHyperelasticityImage& p, ElasticityHyperelasticityImage& r,
                                    double beta) const
{
    const FieldView pv = p.pointView(), rv = r.pointView();
    // The fallback computes the same p = beta * p - r through combine, which also updates the
    // partners. Unlike the variants that return false, this method always completes the update.
    if (partner(p) || partner(r) || !fusable({pv, rv})) {
        combine(p, beta, r, -1.0);
        return;
    }
    runKernel(pv.sliceBegin, pv.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < pv.rows; ++j)
                directionUpdateLanes(pv.point(i, j, 0), rv.point(i, j, 0), beta, pv.rowStride);
    });
}

bool KrylovVectors::conjugateGradientStepsBeforeDirection(ElasticityHyperelasticityImage& x,
                                                          ElasticityHyperelasticityImage& p,
                                                          ElasticityHyperelasticityImage& r,
                                                          ElasticityHyperelasticityImage& w, double alpha, double rho,
                                                          double& rr, double& beta, double* squares) const
{
    // All conditions are tested before anything is written, so after a false return the caller can
    // do the whole iteration with the single operations.
    if (m_energy || partner(x) || partner(p) || partner(r) || partner(w))
        return false;
    const FieldView xv = x.pointView(), pv = p.pointView(), rv = r.pointView(), wv = w.pointView();
    if (!fusable({xv, pv, rv, wv}))
        return false;
    // Each slice's two sums as conjugateGradientSteps's two passes take them.
    // In thread blocks (runSliceBlocks; slices handed out one at a time took
    // a third longer here), each from its end: the backward slice pass has
    // just left those slices in cache, and the next forward one starts where
    // this one ends.
    IndexPartials<double> partials(xv.sliceBegin, xv.sliceEnd, 0.0), norms(xv.sliceBegin, xv.sliceEnd, 0.0);
    // The lane kernels for the sums need one point of six values per column with no further
    // components; other layouts take the scalar row sums below.
    const bool lanes = xv.componentsPerPoint == 6 && xv.pointCount == 1 && xv.components == 6;
    runSliceBlocks(xv.sliceBegin, xv.sliceEnd, true, [&](std::uint64_t i) {
        double s = 0.0, sx = 0.0;
        for (std::uint64_t j = 0; j < xv.rows; ++j) {
            double* rs = rv.point(i, j, 0);
            double* xs = xv.point(i, j, 0);
            // Here r gains alpha * w and x gains alpha * p, with the old direction in both. p
            // itself is left alone: the caller has to apply beta afterwards, through
            // directionUpdate or the step variant that takes beta and r.
            residualUpdateLanes(rs, wv.point(i, j, 0), alpha, xv.rowStride);
            solutionUpdateLanes(xs, pv.point(i, j, 0), alpha, xv.rowStride);
            if (lanes) {
                addRowNormLanes(rs, rv.columns, rv.weights[0], s);
                if (squares != nullptr)
                    addRowSquaresLanes(xs, xv.columns, xv.weights[0], sx);
                continue;
            }
            addRowProducts<false>(rv, rv, i, j, &s);
            if (squares != nullptr)
                addRowSquares(xv, i, j, sx);
        }
        partials[i] = s;
        norms[i] = sx;
    });
    rr = summedOverProcesses(partials.sum());
    // rho is the previous squared residual and must not be zero. With rho = 4 and rr = 1 beta is
    // 0.25.
    beta = rr / rho;
    if (squares != nullptr)
        *squares = summedOverProcesses(norms.sum());
    return true;
}

bool KrylovVectors::conjugateGradientSteps(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p,
                                           ElasticityHyperelasticityImage& r, ElasticityHyperelasticityImage& w,
                                           double alpha, double rho, double& rr, double& beta, double* squares) const
{
    if (m_energy || partner(x) || partner(p) || partner(r) || partner(w))
        return false;
    const FieldView xv = x.pointView(), pv = p.pointView(), rv = r.pointView(), wv = w.pointView();
    if (!fusable({xv, pv, rv, wv}))
        return false;
    IndexPartials<double> partials(xv.sliceBegin, xv.sliceEnd, 0.0);
    // One point of six values a voxel: rows and sums in AVX2 lanes.
    const bool lanes = xv.componentsPerPoint == 6 && xv.pointCount == 1 && xv.components == 6;
    // In thread blocks (the sums are kept per slice), each from its end: the
    // product's last pass has just left those slices in cache, and the
    // iterate's pass below starts where this one ends.
    runSliceBlocks(xv.sliceBegin, xv.sliceEnd, true, [&](std::uint64_t i) {
        double s = 0.0;
        for (std::uint64_t j = 0; j < xv.rows; ++j) {
            double* rs = rv.point(i, j, 0);
            const double* ws = wv.point(i, j, 0);
            if (lanes) {
                residualUpdateLanes(rs, ws, alpha, xv.rowStride);
                addRowNormLanes(rs, rv.columns, rv.weights[0], s);
                continue;
            }
            for (std::uint64_t e = 0; e < xv.rowStride; ++e)
                rs[e] = alpha * ws[e] + rs[e];
            addRowProducts<false>(rv, rv, i, j, &s);
        }
        // The residual sum has to be complete over all slices and processes before beta is known,
        // which is why the direction cannot be updated in this first pass.
        partials[i] = s;
    });
    rr = summedOverProcesses(partials.sum());
    beta = rr / rho;
    // The iterate and the next direction both read the old direction: one
    // pass, which also takes the iterate's squares while its row is in cache.
    IndexPartials<double> norms(xv.sliceBegin, xv.sliceEnd, 0.0);
    runSliceBlocks(xv.sliceBegin, xv.sliceEnd, false, [&](std::uint64_t i) {
        double s = 0.0;
        for (std::uint64_t j = 0; j < xv.rows; ++j) {
            double* xs = xv.point(i, j, 0);
            double* ps = pv.point(i, j, 0);
            const double* rs = rv.point(i, j, 0);
            if (lanes) {
                iterateUpdateLanes(xs, ps, rs, alpha, beta, xv.rowStride);
                if (squares != nullptr)
                    addRowSquaresLanes(xs, xv.columns, xv.weights[0], s);
                continue;
            }
            for (std::uint64_t e = 0; e < xv.rowStride; ++e) {
                // x must be updated first, because the next line overwrites the direction it
                // needs. With alpha = 0.5, beta = 0.25, x = 1, p = 4 and r = 2, x becomes 3 and p
                // becomes 0.25 * 4 - 2 = -1; in the other order x would end at 0.5.
                xs[e] = alpha * ps[e] + xs[e];
                ps[e] = beta * ps[e] + -1.0 * rs[e];
            }
            if (squares != nullptr)
                addRowSquares(xv, i, j, s);
        }
        norms[i] = s;
    });
    // The squares of the iterate are optional: a null pointer saves both the row sums and the
    // reduction over the processes.
    if (squares != nullptr)
        *squares = summedOverProcesses(norms.sum());
    return true;
}

void KrylovVectors::homogeneousStep(ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& from) const
{
    // With a partner the source is copied, partner included, and the step works in place on the
    // copy. Without one the step reads from directly and writes image, which saves the copy.
    if (partner(image) || partner(from)) {
        copy(image, from);
        image.applyLinearSchemeStepHomogeneous(m_context);
        return;
    }
    image.applyLinearSchemeStepHomogeneous(m_context, from);
}

bool KrylovVectors::withoutPartners(std::initializer_list<ElasticityHyperelasticityImage*> fields) const
{
    for (ElasticityHyperelasticityImage* f : fields)
        if (partner(*f))
            return false;
    return true;
}

namespace {

// Sets the size of the per-slice array of sums and thus the most reductions one call can take. A
// request for five returns false.
constexpr std::size_t kMaxReductions = 4;

}  // namespace

bool KrylovVectors::reductions(
    std::initializer_list<std::pair<ElasticityHyperelasticityImage*, ElasticityHyperelasticityImage*>> products,
    std::initializer_list<ElasticityHyperelasticityImage*> squares, double* out) const
{
    std::vector<std::pair<FieldView, FieldView>> pairs;
    std::vector<FieldView> singles;
    for (const auto& [a, b] : products) {
        if (!withoutPartners({a, b}))
            return false;
        pairs.emplace_back(a->pointView(), b->pointView());
    }
    for (ElasticityHyperelasticityImage* f : squares) {
        if (!withoutPartners({f}))
            return false;
        singles.push_back(f->pointView());
    }
    // Products and squares share the limit, and an empty request is declined too. All checks come
    // before out is written.
    const std::size_t count = pairs.size() + singles.size();
    if (count == 0 || count > kMaxReductions)
        return false;
    const FieldView first = pairs.empty() ? singles.front() : pairs.front().first;
    for (const auto& [a, b] : pairs)
        if (!fusable({first, a, b}))
            return false;
    for (const FieldView& f : singles)
        if (!fusable({first, f}))
            return false;
    using Sums = std::array<double, kMaxReductions>;
    IndexPartials<Sums> partials(first.sliceBegin, first.sliceEnd, Sums{});
    runKernel(first.sliceBegin, first.sliceEnd, [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i) {
            Sums s{};
            for (std::uint64_t j = 0; j < first.rows; ++j) {
                // The slot counter restarts in every row, so a quantity always adds to the same
                // slot: products first, then squares, each in the caller's order. Two products and
                // one square fill out[0], out[1] and out[2].
                std::size_t c = 0;
                for (const auto& [a, b] : pairs)
                    addRowProducts<false>(a, b, i, j, &s[c++]);
                for (const FieldView& f : singles)
                    addRowSquares(f, i, j, s[c++]);
            }
            partials[i] = s;
        }
    });
    std::fill(out, out + count, 0.0);
    for (std::uint64_t i = first.sliceBegin; i < first.sliceEnd; ++i)
        for (std::size_t c = 0; c < count; ++c)
            out[c] += partials[i][c];
    // One reduction carries all the sums together, in place of one per quantity. out must have
    // room for count values.
    mpiAllReduce(nullptr, out, int(count), 0, 0, 0);
    return true;
}

bool KrylovVectors::sumInto(ElasticityHyperelasticityImage& to, ElasticityHyperelasticityImage& x, double a,
                            ElasticityHyperelasticityImage& y) const
{
    if (!withoutPartners({&to, &x, &y}))
        return false;
    const FieldView tv = to.pointView(), xv = x.pointView(), yv = y.pointView();
    if (!fusable({tv, xv, yv}))
        return false;
    double* t = to.data();
    const double* xs = x.data();
    const double* ys = y.data();
    runKernel(0, to.size(), [&](const Block& block) {
        // Computes to = x + a * y in one pass: x = 1, a = -0.5 and y = 4 give -1. The old content
        // of to is not read.
        for (std::uint64_t e = block.begin; e < block.end; ++e)
            t[e] = a * ys[e] + xs[e];
    });
    // The loop writes through the raw data pointer, so the step times are carried over from x to
    // the result separately.
    double start = 0.0, end = 0.0;
    x.getStepTimes(start, end);
    to.updateElasticity(start, end);
    return true;
}

bool KrylovVectors::stabilisedUpdate(ElasticityHyperelasticityImage& x, ElasticityHyperelasticityImage& p, double a,
                                     ElasticityHyperelasticityImage& s, double b, ElasticityHyperelasticityImage& r,
                                     ElasticityHyperelasticityImage& as, ElasticityHyperelasticityImage& shadow,
                                     double& rr) const
{
    if (!withoutPartners({&x, &p, &s, &r, &as, &shadow}))
        return false;
    const FieldView xv = x.pointView(), pv = p.pointView(), sv = s.pointView(), rv = r.pointView(),
                    av = as.pointView(), hv = shadow.pointView();
    if (!fusable({xv, pv, sv, rv, av, hv}))
        return false;
    // The negated factor lets the residual be formed as a product plus s, the update r = s - b *
    // as.
    const double minusB = -b;
    IndexPartials<double> partials(xv.sliceBegin, xv.sliceEnd, 0.0);
    runKernel(xv.sliceBegin, xv.sliceEnd, [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i) {
            double sum = 0.0;
            for (std::uint64_t j = 0; j < xv.rows; ++j) {
                double* xs = xv.point(i, j, 0);
                double* rs = rv.point(i, j, 0);
                const double* ps = pv.point(i, j, 0);
                const double* ss = sv.point(i, j, 0);
                const double* ast = av.point(i, j, 0);
                for (std::uint64_t e = 0; e < xv.rowStride; ++e) {
                    // x takes both half steps at once, along p and along s. With a = 0.5, b =
                    // 0.25, p = 2, s = 4 and as = 8, x gains 2 and r becomes 4 - 2 = 2. The old r
                    // is not needed.
                    xs[e] += a * ps[e] + b * ss[e];
                    rs[e] = minusB * ast[e] + ss[e];
                }
                // Despite its name, rr is the product of the new residual with the shadow field,
                // not the squared norm of the residual.
                addRowProducts<false>(rv, hv, i, j, &sum);
            }
            partials[i] = sum;
        }
    });
    rr = summedOverProcesses(partials.sum());
    // r is built from s, so it takes over the step times of s.
    double start = 0.0, end = 0.0;
    s.getStepTimes(start, end);
    r.updateElasticity(start, end);
    return true;
}

void loadCaseBreakdown(const KeyWordsTessaro& keywords, int& finishedSolves, const StopEnvironment& env)
{
    // A load case that breaks down still counts as finished, and its open output line is closed.
    // Under Newton linearisation neither happens here.
    if (!keywords.getLinearizeWithNR()) {
        *env.out << std::endl;
        ++finishedSolves;
    }
}

}  // namespace tessaro::fft
