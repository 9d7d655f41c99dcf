#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FiniteStrainSteps.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"

#include <Eigen/LU>

#include <algorithm>
#include <complex>

namespace tessaro::fft {

namespace {

using kernels::Tensor9x9;
using kernels::Vector9;

Tensor3x3 tensorOf(const Vector9& v)
{
    return Tensor3x3(v);
}

// The per-point law calls of the deformation-gradient kernels: the voxel's
// law at the field's step temperatures, no state of a previous step.
struct FiniteStrainOps
{
    double start = 0.0;
    double end = 0.0;
    Tensor9x9 reference = Tensor9x9::Zero();

    void firstPiolaKirchhoffStressAtTime(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                         std::uint64_t k, const Vector9& F, Vector9& out) const
    {
        Tensor3x3 p;
        law->law->FirstPK(l, i, j, k, end, tensorOf(F), p);
        out = p;
    }
    void firstPiolaKirchhoffStress(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                   std::uint64_t k, const Vector9& previous, const Vector9& F, Vector9& out) const
    {
        Tensor3x3 p;
        law->law->FirstPK(l, i, j, k, start, end, tensorOf(previous), tensorOf(F), p);
        out = p;
    }
    // With `linearise` the stress at the previous value corrected by its
    // tangent in the direction F - previous; else P(previous, F).
    void firstPiolaKirchhoffResponse(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                     std::uint64_t k, const Vector9& previous, const Vector9& F, Vector9& out,
                                     bool linearise) const
    {
        if (linearise)
            stressWithTangentCorrection(law, l, i, j, k, previous, previous, F - previous, out);
        else
            firstPiolaKirchhoffStress(law, l, i, j, k, previous, F, out);
    }
    // P(previous, base) + dP/dF(previous, base) d.
    void stressWithTangentCorrection(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                     std::uint64_t k, const Vector9& previous, const Vector9& base, const Vector9& d,
                                     Vector9& out) const
    {
        Tensor3x3 p;
        law->law->FirstPK(l, i, j, k, start, end, tensorOf(previous), tensorOf(base), tensorOf(d), p);
        out = p;
    }
    Tensor9x9 stiffnessTensor(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const { return reference; }
};

// The previous field's F at a point; the identity without one.
Vector9 previousOrIdentity(ElasticityHyperelasticityImage* previous, std::uint64_t q, std::uint64_t x,
                           std::uint64_t y, std::uint64_t z)
{
    if (previous != nullptr)
        return Eigen::Map<const Vector9>(&previous->valueAt(q, 0, x, y, z));
    Vector9 identity = Vector9::Zero();
    identity[0] = identity[4] = identity[8] = 1.0;
    return identity;
}

FiniteStrainOps opsOf(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    FiniteStrainOps ops;
    field.getStepTimes(ops.start, ops.end);
    ops.reference = context.control.K;
    return ops;
}

kernels::MaterialDispatch<SmallStrainLaw> dispatchOf(const SchemeContext& context)
{
    return {context.colours, context.laws.data()};
}

// With Tikhonov regularisation the colours of laws not linear in F get
// alpha C0 (F - Fbar) on their polarization.
kernels::FiniteStrainRegularization regularizationOf(const SchemeContext& context, const double* load)
{
    kernels::FiniteStrainRegularization r;
    if (context.keywords == nullptr || !context.keywords->getTikhonovRegularization())
        return r;
    r.enabled = true;
    r.alpha = context.keywords->getTikhonovRegularizationAlpha();
    r.load = Eigen::Map<const Vector9>(load);
    for (unsigned char c : context.presentColours) {
        const SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && !entry->law->isLinearDeformationGradient())
            r.colours.set(c);
    }
    return r;
}

// The regularisation's mean correction, one tensor per point: over the
// voxels of its colours the sum of (F - Fbar) in the components the load
// does not prescribe, times alpha / (nx ny nz). It takes the regulariser's
// part out of the mean of those components again. Read before the
// polarization replaces F; one pass in index order.
std::vector<Vector9> regularizationMeanCorrection(const FieldView& view, const SchemeContext& context,
                                                  const kernels::FiniteStrainRegularization& reg)
{
    std::vector<Vector9> out(std::max<std::uint64_t>(view.pointCount, 1), Vector9::Zero());
    if (!reg.enabled)
        return out;
    const std::vector<bool> prescribed = context.keywords->getDeformationGradientControlledComponents();
    for (std::uint64_t i = view.sliceBegin; i < view.sliceEnd; ++i)
        for (std::uint64_t j = 0; j < view.rows; ++j)
            for (std::uint64_t k = 0; k < view.columns; ++k) {
                if (!reg.colours.test(context.colours.at(i, j, k)))
                    continue;
                for (std::uint64_t q = 0; q < view.pointCount; ++q) {
                    const double* v = view.point(i, j, k, q);
                    for (int m = 0; m < 9; ++m)
                        if (!prescribed[static_cast<std::size_t>(m)])
                            out[q][m] += v[m] - reg.load[m];
                }
            }
    const double scale = reg.alpha / (double(view.slices) * double(view.rows) * double(view.columns));
    for (Vector9& v : out)
        v *= scale;
    return out;
}

std::vector<Vector9> withCorrection(std::vector<Vector9> means, const std::vector<Vector9>& correction)
{
    for (std::size_t q = 0; q < means.size() && q < correction.size(); ++q)
        means[q] += correction[q];
    return means;
}

void checkFiniteStrainScheme(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const int kind = context.greenOperatorType;
    const bool closedForm = kind >= 0 && kind <= 5 && field.pointCount() == 1;
    const bool elements = kind == 6 && field.pointCount() <= 8;
    if (!(closedForm || elements) || context.filterType != 0)
        fatalInputError("The Green operator " + context.keywords->getGreenOperatorName() + " with the filter " +
                        context.keywords->getFilterName() +
                        " in the DeformationGradient formulation (input/Scheme) is not available yet");
}

// The per-point means of a step from the transformed polarization: the load
// itself under a fully prescribed F, else the mixed control's (with the
// identity for a field of F, without it for an increment).
std::vector<Vector9> stepMeans(ElasticityHyperelasticityImage& field, const FieldView& view,
                               const SchemeContext& context, const double* load, bool withIdentity)
{
    if (context.loadMatchesFormulation)
        return std::vector<Vector9>(field.pointCount(), Eigen::Map<const Vector9>(load));
    kernels::FiniteStrainMixedControl control;
    std::copy(load, load + 9, control.load.begin());
    control.coordinateSystem = context.control.coordinateSystem;
    control.P = context.control.P;
    control.Q = context.control.Q;
    control.K = context.control.K;
    return withIdentity ? control.mixedControlMeanGradients(view, double(field.voxelCount()))
                        : control.mixedControlMeanValues(view, double(field.voxelCount()));
}

}  // namespace

std::vector<double> DeformationGradientImage::macroscopicMeanValue(const SchemeContext& context, const double* load)
{
    const std::vector<Vector9> means = stepMeans(*this, pointView(), context, load, true);
    std::vector<double> out(9 * means.size());
    for (std::size_t q = 0; q < means.size(); ++q)
        std::copy(means[q].data(), means[q].data() + 9, out.begin() + std::ptrdiff_t(9 * q));
    return out;
}

void DeformationGradientImage::linearSchemeStep(const SchemeContext& context, const double* load)
{
    checkFiniteStrainScheme(*this, context);
    FieldView view = pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const kernels::FiniteStrainRegularization regularization = regularizationOf(context, load);
    const std::vector<Vector9> correction = regularizationMeanCorrection(view, context, regularization);
    kernels::DeformationGradientImage::stepEndPolarizationKernel(view, dispatchOf(context), ops, regularization);
    forwardFFT();
    applyFiniteStrainGreenOperator(*this, context,
                                   withCorrection(stepMeans(*this, view, context, load, true), correction));
}

void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means, const kernels::Tensor9x9* stiffness)
{
    FieldView view = field.pointView();
    const int kind = context.greenOperatorType;
    const ReferenceMaterial reference = context.reference;
    const QuadratureRule& rule = *field.primaryRule();
    const std::uint64_t points = field.pointCount();
    // The closed-form operator replaces the composition where the deck asks
    // for it and the discretisation has one (no filter, types 0 to 5).
    const bool specialized = context.keywords != nullptr &&
                             specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(),
                                                     true, kind);
    const bool precalculated = context.keywords != nullptr && context.keywords->getPrecalculateG0();
    const FieldView* cache = nullptr;
    if (precalculated && !specialized)
        cache = &precomputedGreenOperator(
            field, context, GreenOperatorFormulation::FiniteStrain,
            [&](const double* xi, const AxisFactors* factors, Eigen::Matrix3cd& K) {
                if (kind != 6)
                    return finiteStrainReferenceSystem(kind, xi, factors, reference.lambda0, reference.mu0, K);
                Complex3 g[8];
                for (std::uint64_t q = 0; q < points; ++q)
                    g[q] = gradientSymbol(6, factors, xi, context.lengths.h, rule.x[q], rule.y[q], rule.z[q]);
                return finiteStrainReferenceSystem(g, rule.weights.data(), points, xi, reference.lambda0,
                                                   reference.mu0, K);
            });
    kernels::FiniteStrainFourierKernels::greenOperator(
        view, GreenConstants::finiteStrain(reference.lambda0, reference.mu0), context.lengths, kind, precalculated,
        nullptr,
        [&](const GreenConstants& record, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors& factors, kernels::NinePointMatrix& re, kernels::NinePointMatrix& im) {
            // At most 8 points: no allocation per coefficient.
            std::complex<double> z[72];
            Complex3 g[8];
            if (kind == 0 && unpairedNyquist(view, i, j, kc)) {
                re.setZero();
                im.setZero();
                return;
            }
            const auto scale = [&] {
                if (stiffness != nullptr) {
                    re = *stiffness * re;
                    im = *stiffness * im;
                }
            };
            if (specialized) {
                specializedGreenOperatorMultiPoint(record, xi, factors, kind, points, re.data(), im.data());
                scale();
                return;
            }
            for (std::uint64_t q = 0; q < points; ++q)
                for (int m = 0; m < 9; ++m)
                    z[9 * q + m] = std::complex<double>(re(m, Eigen::Index(q)), im(m, Eigen::Index(q)));
            Eigen::Matrix3cd inverse;
            if (cache)
                inverse = storedInverse(*cache, i, j, kc);
            const Eigen::Matrix3cd* stored = cache ? &inverse : nullptr;
            if (kind == 6) {
                for (std::uint64_t q = 0; q < points; ++q)
                    g[q] = gradientSymbol(6, factors.axes, xi, context.lengths.h, rule.x[q], rule.y[q], rule.z[q]);
                finiteStrainGreenOperator(g, rule.weights.data(), points, xi, reference.lambda0, reference.mu0, z,
                                          stored);
            } else {
                finiteStrainGreenOperator(kind, xi, factors.axes, reference.lambda0, reference.mu0, z, stored);
            }
            for (std::uint64_t q = 0; q < points; ++q)
                for (int m = 0; m < 9; ++m) {
                    re(m, Eigen::Index(q)) = z[9 * q + m].real();
                    im(m, Eigen::Index(q)) = z[9 * q + m].imag();
                }
            scale();
        });
    if (stiffness == nullptr)
        for (std::uint64_t q = 0; q < points; ++q)
            field.setMeanValue(q, means[q].data());
    field.backwardFFT();
}

void DeformationGradientImage::nonlinearSchemeStep(const SchemeContext& context,
                                                               ElasticityHyperelasticityImage* previous,
                                                               const double* load, bool linearise)
{
    ElasticityHyperelasticityImage& field = *this;
    checkFiniteStrainScheme(field, context);
    FieldView view = field.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const kernels::FiniteStrainRegularization regularization = regularizationOf(context, load);
    const std::vector<Vector9> correction = regularizationMeanCorrection(view, context, regularization);
    kernels::DeformationGradientImage::polarizationKernel(view, previous != nullptr ? &before : nullptr,
                                                          false, dispatchOf(context), opsOf(field, context),
                                                          linearise, regularization);
    field.forwardFFT();
    applyFiniteStrainGreenOperator(field, context,
                                   withCorrection(stepMeans(field, view, context, load, true), correction));
}

void DeformationGradientImage::linearizedSchemeStep(const SchemeContext& context,
                                                              ElasticityHyperelasticityImage* previous,
                                                              ElasticityHyperelasticityImage& base,
                                                              const double* loadIncrement)
{
    ElasticityHyperelasticityImage& increment = *this;
    checkFiniteStrainScheme(increment, context);
    // The increment's regularised mean is not built: the run refuses the
    // regularisation of Newton steps under a stress-controlled load.
    if (context.keywords != nullptr && context.keywords->getTikhonovRegularization() &&
        !context.loadMatchesFormulation)
        fatalInputError("The Tikhonov regularization of the Newton-Raphson steps under a stress-controlled load "
                        "in the DeformationGradient formulation (input/TikhonovRegularization) is not available yet");
    FieldView view = increment.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const FieldView at = base.pointView();
    // The prescribed components of an increment are the load's own.
    Vector9 load = Eigen::Map<const Vector9>(loadIncrement);
    if (context.keywords != nullptr && !context.loadMatchesFormulation) {
        const std::vector<bool> prescribed = context.keywords->getDeformationGradientControlledComponents();
        for (int m = 0; m < 9; ++m)
            if (prescribed[static_cast<std::size_t>(m)])
                load[m] = 0.0;
    }
    kernels::DeformationGradientImage::linearisedPolarizationKernel(
        view, previous != nullptr ? &before : nullptr, at, false, dispatchOf(context),
        opsOf(increment, context), regularizationOf(context, load.data()));
    increment.forwardFFT();
    applyFiniteStrainGreenOperator(increment, context, stepMeans(increment, view, context, load.data(), false));
}

namespace {

// The two-state reference of the accelerated step: the previous field's
// value, F itself without a previous field.
Vector9 previousOrState(ElasticityHyperelasticityImage* previous, const FieldView& state, std::uint64_t i,
                        std::uint64_t j, std::uint64_t k, std::uint64_t l)
{
    if (previous != nullptr)
        return Eigen::Map<const Vector9>(&previous->valueAt(l, 0, i, j, k));
    return kernels::DeformationGradientImage::read9(state, i, j, k, l);
}

void requireOneLayout(const ElasticityHyperelasticityImage& field, const ElasticityHyperelasticityImage& current,
                      const ElasticityHyperelasticityImage* previous)
{
    if (current.size() != field.size() || (previous != nullptr && previous->size() != field.size()))
        fatalInputError("The increment " + field.name() + " and the field " + current.name() + " need one layout");
}

}  // namespace

void DeformationGradientImage::eyreMiltonPointLoop(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage* previous,
                                                   ElasticityHyperelasticityImage& current)
{
    const FieldView f = pointView(), state = current.pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        double* d = f.point(i, j, k, l);
        const Vector9 dF = Eigen::Map<const Vector9>(d);
        Vector9 x = ops.reference * dF;
        if (law != nullptr && law->law != nullptr) {
            Vector9 expanded;
            ops.stressWithTangentCorrection(law, l, i, j, k, previousOrState(previous, state, i, j, k, l),
                                            kernels::DeformationGradientImage::read9(state, i, j, k, l), dF,
                                            expanded);
            x += expanded;
        }
        std::copy(x.data(), x.data() + 9, d);
    });
}

void DeformationGradientImage::eyreMiltonUpdateLoop(const SchemeContext& context,
                                                    ElasticityHyperelasticityImage* previous,
                                                    ElasticityHyperelasticityImage& current)
{
    const FieldView f = pointView(), state = current.pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        if (law == nullptr || law->law == nullptr)
            return;
        Vector9 p;
        ops.firstPiolaKirchhoffStress(law, l, i, j, k, previousOrState(previous, state, i, j, k, l),
                                      kernels::DeformationGradientImage::read9(state, i, j, k, l), p);
        double* x = f.point(i, j, k, l);
        for (int m = 0; m < 9; ++m)
            x[m] -= p[m];
    });
}

void DeformationGradientImage::eyreMiltonLocalSolveLoop(const SchemeContext& context,
                                                        ElasticityHyperelasticityImage* previous,
                                                        ElasticityHyperelasticityImage& current)
{
    const FieldView f = pointView(), state = current.pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        Tensor9x9 M = -ops.reference;
        if (law != nullptr && law->law != nullptr) {
            Matrix9x9 A;
            law->law->dPdF(l, i, j, k, ops.start, ops.end,
                           tensorOf(previousOrState(previous, state, i, j, k, l)),
                           tensorOf(kernels::DeformationGradientImage::read9(state, i, j, k, l)), A);
            M += A;
        }
        double* x = f.point(i, j, k, l);
        const Vector9 solved = M.partialPivLu().inverse() * Eigen::Map<const Vector9>(x);
        std::copy(solved.data(), solved.data() + 9, x);
    });
}

void DeformationGradientImage::linearizedSchemeStepEyreMilton(const SchemeContext& context,
                                                              ElasticityHyperelasticityImage* previous,
                                                              ElasticityHyperelasticityImage& current)
{
    requireOneLayout(*this, current, previous);
    checkFiniteStrainScheme(*this, context);
    eyreMiltonPointLoop(context, previous, current);
    forwardFFT();
    // The body force's term has no closed form on the specialised path.
    if (context.keywords != nullptr && context.keywords->getExternalForce() &&
        specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(), true,
                                context.greenOperatorType))
        fatalInputError("Psi0OperatorSpecialized is not implemented yet");
    const Tensor9x9 C0 = context.control.K;
    applyFiniteStrainGreenOperator(*this, context, {}, &C0);
    eyreMiltonUpdateLoop(context, previous, current);
    eyreMiltonLocalSolveLoop(context, previous, current);
}

double DeformationGradientImage::stressConvergenceMeasure(const SchemeContext& context,
                                                     ElasticityHyperelasticityImage* previous, bool linearise)
{
    ElasticityHyperelasticityImage& field = *this;
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    return kernels::DeformationGradientImage::stressNormKernel(field.pointView(),
                                                               previous != nullptr ? &before : nullptr,
                                                               dispatchOf(context), opsOf(field, context), linearise);
}

double DeformationGradientImage::linearizedStressConvergenceMeasure(const SchemeContext& context,
                                                               ElasticityHyperelasticityImage* previous,
                                                               ElasticityHyperelasticityImage& base)
{
    ElasticityHyperelasticityImage& increment = *this;
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const FieldView at = base.pointView();
    return kernels::DeformationGradientImage::tangentStressNormKernel(
        increment.pointView(), previous != nullptr ? &before : nullptr, at,
        dispatchOf(context), opsOf(increment, context));
}

void DeformationGradientImage::resetToZeroLoad()
{
    kernels::DeformationGradientImage::assignIdentityKernel(pointView());
}

double DeformationGradientImage::squaredDistanceFromZeroLoad()
{
    return kernels::DeformationGradientImage::displacementGradientNormKernel(pointView());
}

double DeformationGradientImage::squaredNormOfValue(const double* F) const
{
    double s = 0.0;
    for (int m = 0; m < 9; ++m) {
        const double d = F[m] - (m % 4 == 0 ? 1.0 : 0.0);
        s += d * d;
    }
    return s;
}

void DeformationGradientImage::applyMaterialLaw(const SchemeContext& context)
{
    flushPendingStepSave();
    kernels::DeformationGradientImage::firstPiolaKirchhoffKernel(pointView(), nullptr, true, dispatchOf(context),
                                                                 opsOf(*this, context));
    setBufferState(SolutionBufferState::Derived);
}

double DeformationGradientImage::stressConvergenceMeasure(const SchemeContext& context)
{
    const FieldView view = pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const auto dispatch = dispatchOf(context);
    return kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        const Vector9 F = kernels::DeformationGradientImage::read9(view, i, j, k, l);
        Vector9 p;
        ops.firstPiolaKirchhoffStress(law, l, i, j, k, F, F, p);
        return view.weights[l] * p.squaredNorm();
    });
}

Voigt6x6 DeformationGradientImage::getCVoigtAverage(ElasticityHyperelasticityImage& reference,
                                                    const SchemeContext& context)
{
    Voigt6x6 out = Voigt6x6::Zero();
    for (const SmallStrainLaw& entry : context.lawStorage)
        if (entry.law->isRigid() && !entry.law->isHybrid())
            return out;
    const FieldView a = reference.pointView(), b = pointView();
    for (std::size_t i = 0; i < context.presentColours.size(); ++i) {
        const SmallStrainLaw* entry = context.laws[context.presentColours[i]];
        if (entry == nullptr || entry->law == nullptr)
            continue;
        const double n = i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0;
        out += n * entry->law->getCVoigtAverageDeformationGradient(a, b).entries();
    }
    return out / double(voxelCount());
}

void DeformationGradientImage::updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                                       const SchemeContext& context)
{
    const FieldView f = pointView(), o = other.pointView();
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* entry = dispatch.lawOf(i, j, k, colour);
        if (!entry->law->hasInternalVariablesDeformationGradient())
            return;
        const Tensor3x3 F = tensorOf(kernels::DeformationGradientImage::read9(f, i, j, k, l));
        const Tensor3x3 previous =
            zeroOther ? Tensor3x3::identity() : tensorOf(kernels::DeformationGradientImage::read9(o, i, j, k, l));
        entry->law->updateInternalVariablesDeformationGradient(l, i, j, k, previous, F);
    });
}

void DeformationGradientImage::initMaterialStates(const SchemeContext& context)
{
    for (unsigned char c : context.presentColours) {
        SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && entry->law != nullptr && !entry->law->isLinearDeformationGradient())
            entry->law->initLinearizationDeformationGradient();
    }
}

void DeformationGradientImage::updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context)
{
    const FieldView f = pointView(), o = other.pointView();
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* entry = dispatch.lawOf(i, j, k, colour);
        if (entry->law->isLinearDeformationGradient())
            return;
        entry->law->updateLinearizationDeformationGradient(
            l, i, j, k, tensorOf(kernels::DeformationGradientImage::read9(o, i, j, k, l)),
            tensorOf(kernels::DeformationGradientImage::read9(f, i, j, k, l)));
    });
}

void DeformationGradientImage::evaluateMaterialAtPoint(const SchemeContext& context,
                                                       ElasticityHyperelasticityImage* previous, std::uint64_t q,
                                                       std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                       double* out)
{
    SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::fill(out, out + 9, 0.0);
        return;
    }
    const Vector9 F = Eigen::Map<const Vector9>(&valueAt(q, 0, x, y, z));
    const Vector9 before = previousOrIdentity(previous, q, x, y, z);
    Vector9 p;
    opsOf(*this, context).firstPiolaKirchhoffStress(law, q, x, y, z, before, F, p);
    std::copy(p.data(), p.data() + 9, out);
}

void DeformationGradientImage::evaluateLinearizedMaterialAtPoint(const SchemeContext& context,
                                                                 ElasticityHyperelasticityImage* previous,
                                                                 ElasticityHyperelasticityImage& base,
                                                                 std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                                                 std::uint64_t z, double* out)
{
    SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::fill(out, out + 9, 0.0);
        return;
    }
    const Vector9 d = Eigen::Map<const Vector9>(&valueAt(q, 0, x, y, z));
    const Vector9 at = Eigen::Map<const Vector9>(&base.valueAt(q, 0, x, y, z));
    const Vector9 before = previousOrIdentity(previous, q, x, y, z);
    Vector9 p;
    opsOf(*this, context).stressWithTangentCorrection(law, q, x, y, z, before, at, d, p);
    std::copy(p.data(), p.data() + 9, out);
}

void DeformationGradientImage::applyIncrementalMaterialLaw(const SchemeContext& context,
                                                           ElasticityHyperelasticityImage* previous,
                                                           ElasticityHyperelasticityImage& base)
{
    if (base.size() != size() || (previous != nullptr && previous->size() != size()))
        fatalInputError("The increment " + name() + " and the field " + base.name() + " need one layout");
    flushPendingStepSave();
    const FieldView f = pointView(), b = base.pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        double* d = f.point(i, j, k, l);
        if (law == nullptr || law->law == nullptr) {
            std::fill(d, d + 9, 0.0);
            return;
        }
        const Vector9 before = previousOrIdentity(previous, l, i, j, k);
        const Vector9 at = kernels::DeformationGradientImage::read9(b, i, j, k, l);
        Vector9 expanded, atBase;
        ops.stressWithTangentCorrection(law, l, i, j, k, before, at, Eigen::Map<const Vector9>(d), expanded);
        ops.firstPiolaKirchhoffStress(law, l, i, j, k, before, at, atBase);
        std::copy(expanded.data(), expanded.data() + 9, d);
        for (int m = 0; m < 9; ++m)
            d[m] -= atBase[m];
    });
    setBufferState(SolutionBufferState::Derived);
}

void DeformationGradientImage::delta0AtFrequency(const ReferenceMaterial&, const Complex3*, const double*,
                                                 std::uint64_t, const double*, const HourglassPoints&,
                                                 ComplexValue*, const Eigen::Matrix3cd*) const
{
    fatalInputError("Delta0 operator should not be called for DeformationGradientImage");
}

void DeformationGradientImage::omega0AtFrequency(const ReferenceMaterial&, const Complex3*, const double*,
                                                 std::uint64_t, const double*, const HourglassPoints&,
                                                 const Complex3&, ComplexValue*) const
{
    fatalInputError("Omega0 operator should not be called for DeformationGradientImage");
}

void DeformationGradientImage::scaleComponents(const double* f)
{
    kernels::DeformationGradientImage::scaleDisplacementGradientKernel(pointView(), f);
}

}  // namespace tessaro::fft
