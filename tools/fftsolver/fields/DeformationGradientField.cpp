/*
 * Advances a finite-strain field by one scheme step: point values become a polarization, go
 * through a forward transform, are multiplied by a Green operator frequency by frequency, get
 * their means imposed, come back through a backward transform and receive the body force. The
 * linear, nonlinear and linearised steps share this path and differ in the polarization kernel,
 * the load behind the means and the fields they read beside their own. They work in place, so the
 * mean correction has to be computed before the kernel and the force added after the operator. The
 * material-state update stands apart: it reads deformation gradients from the field and passes
 * them to the laws.
 */
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/fields/DeformationGradientSupport.h"

namespace tessaro::fft {

using namespace deformation_gradient;

namespace {

// The reference system of the eight-point element with hourglass control:
// its own point with the medium less the hourglass medium, the vertex sums
// of the secondary rule with the hourglass medium. False where neither
// part has a term.
bool hourglassReferenceSystem(const AxisFactors* factors, const double* xi, const double* h,
                              const QuadratureRule& rule, const QuadratureRule& secondary,
                              const ReferenceMaterial& reference, Eigen::Matrix3cd& K)
{
    // The element's own symbols come first, the secondary rule's follow from g + points. With 8
    // points and 9 entries, g[0] to g[7] belong to the first system below and g[8] to the
    // hourglass one.
    Complex3 g[9];
    const std::uint64_t entries =
        ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(7, factors, xi, h, rule, &secondary, g);
    const std::uint64_t points = rule.pointCount;
    Eigen::Matrix3cd own = Eigen::Matrix3cd::Zero(), hourglass = Eigen::Matrix3cd::Zero();
    // The two media add up to the reference medium: with lambda0 = 10 and lambdaHourglass = 2 this
    // part takes 8 and the hourglass part 2. A change to one share needs the opposite change in
    // the other.
    const bool a = finiteStrainReferenceSystem(g, rule.weights.data(), points, xi,
                                               reference.lambda0 - reference.lambdaHourglass,
                                               reference.mu0 - reference.muHourglass, own);
    // Short-circuiting skips the second system when there are no secondary symbols or both
    // hourglass constants are zero; the matrix then keeps its zero start.
    const bool b = entries > points && (reference.lambdaHourglass != 0.0 || reference.muHourglass != 0.0) &&
                   finiteStrainReferenceSystem(g + points, secondary.weights.data(), entries - points, xi,
                                               reference.lambdaHourglass, reference.muHourglass, hourglass);
    // K stays unwritten here, so a caller may use or invert it only after a true result.
    if (!a && !b)
        return false;
    // A part that reported no term counts as zero, whatever its call left in the matrix.
    K = (a ? own : Eigen::Matrix3cd::Zero()) + (b ? hourglass : Eigen::Matrix3cd::Zero());
    return true;
}

}  // namespace

// Evaluates the means with the same final flag as the linear and nonlinear steps, but imposes
// nothing on the field. The vectors are laid end to end, nine values each, so component 4 of
// vector 2 lands at 9 * 2 + 4 = 22.
std::vector<double> DeformationGradientImage::readMacroscopicLoad(const SchemeContext& context, const double* load)
{
    const std::vector<Vector9> means = stepMeans(*this, pointView(), context, load, true);
    std::vector<double> out(9 * means.size());
    for (std::size_t q = 0; q < means.size(); ++q)
        std::copy(means[q].data(), means[q].data() + 9, out.begin() + std::ptrdiff_t(9 * q));
    return out;
}

// The mean correction is taken while the view still holds the values the step started from,
// because the kernel then works on that same view. After it come the forward transform, the
// operator and the force, in that order.
void DeformationGradientImage::linearSchemeStep(const SchemeContext& context, const double* load)
{
    checkFiniteStrainScheme(*this, context);
    FieldView view = pointView();
    const FiniteStrainOps ops = opsOf(*this, context);
    const kernels::FiniteStrainRegularization regularization = regularizationOf(context, load);
    const std::vector<Vector9> correction = regularizationMeanCorrection(view, context, regularization);
    kernels::DeformationGradientImage::stepEndPolarizationKernel(view, dispatchOf(context), ops, regularization);
    forwardFFT();
    // The means are an argument, so stepMeans runs after the forward transform but before the
    // operator changes a coefficient. The operator ends with the backward transform, which is why
    // the body force can be added to point values afterwards.
    applyFiniteStrainGreenOperator(*this, context,
                                   withCorrection(stepMeans(*this, view, context, load, true), correction));
    addFiniteStrainBodyForce(*this, context);
}

// Expects a field that has been forward transformed and leaves it backward transformed. Without a
// reflection tensor the coefficients x become G x; with one they become x + R (G x). For a
// coefficient there are three routes to G x: the closed form, a composition with an inverse taken
// from the table, or a composition that gets no stored inverse.
void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means, const kernels::Tensor9x9* reflection)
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
    // Without keywords both shortcuts are off. Where both are requested and possible, the closed
    // form wins and no table is fetched.
    const bool precalculated = context.keywords != nullptr && context.keywords->getPrecalculateG0();
    const FieldView* cache = nullptr;
    // The callback delivers the reference system K, or false where it has no term, whereas the
    // loop below reads the inverse. Its three branches must build the same system as the matching
    // branches of the composition, or the table would change the result.
    if (precalculated && !specialized)
        cache = &precomputedGreenOperator(
            field, context, GreenOperatorFormulation::FiniteStrain,
            [&](const double* xi, const AxisFactors* factors, Eigen::Matrix3cd& K) {
                if (kind == 7)
                    return hourglassReferenceSystem(factors, xi, context.lengths.h, rule, *field.secondaryRule(),
                                                    reference, K);
                if (kind != 6)
                    return finiteStrainReferenceSystem(kind, xi, factors, reference.lambda0, reference.mu0, K);
                Complex3 g[8];
                for (std::uint64_t q = 0; q < points; ++q)
                    g[q] = gradientSymbol(6, factors, xi, context.lengths.h, rule.x[q], rule.y[q], rule.z[q]);
                return finiteStrainReferenceSystem(g, rule.weights.data(), points, xi, reference.lambda0,
                                                   reference.mu0, K);
            });
    // At most 8 points: the kept input lives on the stack.
    using KeptValues = Eigen::Matrix<double, 9, Eigen::Dynamic, 0, 9, 8>;
    // The closed forms read the wave vector's products, which the loop
    // leaves out when a table replaces them.
    kernels::FiniteStrainFourierKernels::greenOperator(
        view, GreenConstants::finiteStrain(reference.lambda0, reference.mu0), context.lengths, kind,
        precalculated && !specialized, nullptr,
        [&](const GreenConstants& record, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors& factors, kernels::NinePointMatrix& re, kernels::NinePointMatrix& im) {
            // Room for nine components at up to 8 points, 9 * 8 = 72; g likewise holds one symbol
            // per point, at most 8.
            std::complex<double> z[72];
            Complex3 g[8];
            // The operator has no unpaired Nyquist coefficient: the plain
            // step drops it, the reflected one keeps x there.
            if (kind == 0 && unpairedNyquist(view, i, j, kc)) {
                // Both exits equal the general formula for a zero operator result: 0 without a
                // reflection, x + R * 0 = x with one.
                if (reflection == nullptr) {
                    re.setZero();
                    im.setZero();
                }
                return;
            }
            // The input must be copied before the operator overwrites re and im. Without a
            // reflection the copies stay empty and are not read.
            KeptValues keptRe, keptIm;
            if (reflection != nullptr) {
                keptRe = re;
                keptIm = im;
            }
            // Real and imaginary parts can be treated separately because the tensor is real. Where
            // R acts as a factor 2, a kept value 2 and an operator result -3 give 2 + 2 * (-3) =
            // -4. It has to run once on each route that changed re and im.
            const auto reflect = [&] {
                if (reflection != nullptr) {
                    re = keptRe + *reflection * re;
                    im = keptIm + *reflection * im;
                }
            };
            // This route overwrites re and im directly and returns, so it bypasses the filter, the
            // table and the copy through z.
            if (specialized) {
                if (points == 1)
                    DeformationGradientImage::greenOperatorSpecialized(record, xi, factors.blocks.data(), kind,
                                                                       re.data(), im.data());
                else
                    DeformationGradientImage::greenOperatorSpecializedBlock(record, xi, factors.blocks.data(), kind,
                                                                            re, im);
                reflect();
                return;
            }
            // Points follow one another in z with nine components each: component 5 at point 2 is
            // z[23]. The copy back below uses the same layout.
            for (std::uint64_t q = 0; q < points; ++q)
                for (int m = 0; m < 9; ++m)
                    z[9 * q + m] = std::complex<double>(re(m, Eigen::Index(q)), im(m, Eigen::Index(q)));
            Eigen::Matrix3cd inverse;
            // Without a table the matrix stays uninitialised; the callback below takes its address
            // only when the table exists.
            if (cache)
                inverse = storedInverse(*cache, i, j, kc);
            // A stored inverse belongs to the coefficient's own frequency, not
            // to the aliases of the "NonConsistent" filter.
            FilteredFrequency frequency;
            const std::uint64_t index[3] = {i, j, kc};
            const std::uint64_t extent[3] = {view.slices, view.rows, view.columns};
            for (int d = 0; d < 3; ++d) {
                frequency.index[d] = std::int64_t(index[d]);
                frequency.size[d] = std::int64_t(extent[d]);
            }
            frequency.xi = xi;
            frequency.h = context.lengths.h;
            frequency.factors = factors.axes;
            frequency.kind = kind;
            frequency.filter = context.filterType;
            frequency.primary = &rule;
            // The callback must use the w and f it is handed, not the outer xi and factors, since
            // the filter may ask for an alias. The symbols are therefore rebuilt in each call.
            filteredAtFrequency(frequency, 9 * points, z,
                                [&](const double* w, const AxisFactors* f, bool base, ComplexValue* block) {
                                    const Eigen::Matrix3cd* stored = cache && base ? &inverse : nullptr;
                                    if (kind == 7) {
                                        Complex3 symbols[9];
                                        ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
                                            7, f, w, context.lengths.h, rule, field.secondaryRule().get(), symbols);
                                        Eigen::Matrix3cd own;
                                        // The operator call below receives just the element's own
                                        // points and the full reference constants, so the
                                        // hourglass share can enter only through the inverse. It
                                        // is formed here when the table gives none; if the system
                                        // has no term, the pointer stays null.
                                        if (stored == nullptr &&
                                            hourglassReferenceSystem(f, w, context.lengths.h, rule,
                                                                     *field.secondaryRule(), reference, own)) {
                                            // The eval is required: inverse() is a lazy expression
                                            // that would read entries of own already overwritten
                                            // by the assignment.
                                            own = own.inverse().eval();
                                            stored = &own;
                                        }
                                        finiteStrainGreenOperator(symbols, rule.weights.data(), points, w,
                                                                  reference.lambda0, reference.mu0, block, stored);
                                    } else if (kind == 6) {
                                        for (std::uint64_t q = 0; q < points; ++q)
                                            g[q] = gradientSymbol(6, f, w, context.lengths.h, rule.x[q], rule.y[q],
                                                                  rule.z[q]);
                                        finiteStrainGreenOperator(g, rule.weights.data(), points, w,
                                                                  reference.lambda0, reference.mu0, block, stored);
                                    } else {
                                        finiteStrainGreenOperator(kind, w, f, reference.lambda0, reference.mu0, block,
                                                                  stored);
                                    }
                                });
            for (std::uint64_t q = 0; q < points; ++q)
                for (int m = 0; m < 9; ++m) {
                    re(m, Eigen::Index(q)) = z[9 * q + m].real();
                    im(m, Eigen::Index(q)) = z[9 * q + m].imag();
                }
            reflect();
        });
    // Set after the loop so that the operator and the reflection cannot alter them, and before the
    // backward transform so that they reach the point values. Both bounds hold: an empty list
    // imposes no mean, and surplus vectors are ignored.
    for (std::uint64_t q = 0; q < means.size() && q < points; ++q)
        field.setMeanValue(q, means[q].data());
    field.backwardFFT();
}

// Follows the linear step's order with a kernel that can also read the previous field; linearise
// is handed to that kernel and changes nothing else here. A null previous reaches the kernel as a
// null pointer, the empty view being a mere placeholder.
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
    addFiniteStrainBodyForce(field, context);
}

void DeformationGradientImage::nonlinearSchemeStep(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage* previous, const double* load)
{
    nonlinearSchemeStep(context, previous, load, false);
}

// The field must hold deformation gradients at its points when this runs, not a polarization or
// Fourier coefficients. It is read and left unchanged; what changes is the state kept by the laws.
void DeformationGradientImage::updateMaterialStates(ElasticityHyperelasticityImage* previous,
                                                    const SchemeContext& context)
{
    const FieldView f = pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* entry = dispatch.lawOf(i, j, k, colour);
        // Points without a law, or whose law keeps no internal variables for this formulation, are
        // skipped before their tensors are read.
        if (entry == nullptr || entry->law == nullptr || !entry->law->hasInternalVariablesDeformationGradient())
            return;
        const Tensor3x3 F = tensorOf(kernels::DeformationGradientImage::read9(f, i, j, k, l));
        // With no previous field the update starts from the undeformed state, F = identity.
        const Tensor3x3 reference = previous != nullptr
                                        ? tensorOf(kernels::DeformationGradientImage::read9(before, i, j, k, l))
                                        : Tensor3x3::identity();
        // The point index l comes first here but last in read9, and the earlier gradient precedes
        // the current one.
        entry->law->updateInternalSolutionDeformationGradient(l, i, j, k, reference, F);
    });
}

// Overwrites this field, the increment, with its next iterate, while base supplies the state about
// which the law is linearised. The operators are accordingly taken from base, not from the
// increment.
void DeformationGradientImage::linearizedSchemeStep(const SchemeContext& context,
                                                              ElasticityHyperelasticityImage* previous,
                                                              ElasticityHyperelasticityImage& base,
                                                              const double* stepLoad)
{
    ElasticityHyperelasticityImage& increment = *this;
    checkFiniteStrainScheme(increment, context);
    FieldView view = increment.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const FieldView at = base.pointView();
    // The regularisation is the fixed point's, with the step's load, on the
    // corrected field base + increment: a converged Newton step then solves
    // the regularised equations the fixed point solves.
    const kernels::FiniteStrainRegularization regularization = regularizationOf(context, stepLoad);
    const std::vector<Vector9> correction = regularizationMeanCorrection(view, context, regularization, &at);
    // Two loads are in use: the regularisation keeps the full step load, while the means imposed
    // on the increment come from this one, with the final flag of stepMeans false instead of true.
    // Swapping them would impose the total load on a mere correction.
    const Vector9 load = incrementLoad(context, stepLoad);
    kernels::DeformationGradientImage::linearisedPolarizationKernel(
        view, previous != nullptr ? &before : nullptr, at, false, dispatchOf(context), opsOf(base, context),
        regularization);
    increment.forwardFFT();
    applyFiniteStrainGreenOperator(
        increment, context, withCorrection(stepMeans(increment, view, context, load.data(), false), correction));
    // The increment's equation holds the residual of the base field, and
    // with it the force.
    addFiniteStrainBodyForce(increment, context);
}

}  // namespace tessaro::fft
