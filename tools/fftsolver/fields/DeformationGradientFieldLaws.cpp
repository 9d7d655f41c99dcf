// DeformationGradientImage: the Eyre-Milton loops, the material law over the
// field and the equilibrium measures.
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/fields/DeformationGradientSupport.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

namespace tessaro::fft {

using namespace deformation_gradient;

namespace {

void requireOneLayout(const ElasticityHyperelasticityImage& field, const ElasticityHyperelasticityImage& current,
                      const ElasticityHyperelasticityImage* previous)
{
    if (current.size() != field.size() || (previous != nullptr && previous->size() != field.size()))
        fatalInputError("The increment " + field.name() + " and the field " + current.name() + " need one layout");
}

// What the two point passes of the accelerated step read at a point: the
// voxel's law (null for a colour without one), the two-state reference
// prev (the previous field's value, F itself without a previous field), F
// of the current field, and the increment's own value d, in place.
struct EyreMiltonPoint
{
    SmallStrainLaw* law = nullptr;
    Vector9 previous;
    Vector9 F;
    double* d = nullptr;
};

template <typename Body>
void forEachEyreMiltonPoint(ElasticityHyperelasticityImage& increment, const SchemeContext& context,
                            ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                            Body&& body)
{
    const FieldView f = increment.pointView(), state = current.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        EyreMiltonPoint p;
        p.law = dispatch.lawOf(i, j, k, colour);
        if (p.law != nullptr && p.law->law == nullptr)
            p.law = nullptr;
        p.F = kernels::DeformationGradientImage::read9(state, i, j, k, l);
        // Without a previous field the laws step from the identity, as in
        // the other steps.
        p.previous = previous != nullptr ? kernels::DeformationGradientImage::read9(before, i, j, k, l)
                                         : kernels::identity9();
        p.d = f.point(i, j, k, l);
        body(p, i, j, k, l);
    });
}

}  // namespace

void DeformationGradientImage::eyreMiltonPolarizationLoop(const SchemeContext& context,
                                                          ElasticityHyperelasticityImage* previous,
                                                          ElasticityHyperelasticityImage& current,
                                                          const double* stepLoad)
{
    const FiniteStrainOps ops = opsOf(current, context);
    const kernels::FiniteStrainRegularization reg = regularizationOf(context, stepLoad);
    forEachEyreMiltonPoint(*this, context, previous, current,
                           [&](const EyreMiltonPoint& p, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                               std::uint64_t l) {
                               const Vector9 d = Eigen::Map<const Vector9>(p.d);
                               Vector9 x = ops.reference * d;
                               if (p.law != nullptr) {
                                   Vector9 expanded;
                                   ops.stressWithTangentCorrection(p.law, l, i, j, k, p.previous, p.F, d, expanded);
                                   x += expanded;
                               }
                               // B (F + d - Fbar), B = -C0.
                               if (reg.enabled && reg.colours.test(context.colours.at(i, j, k)))
                                   x -= reg.alpha * (ops.reference * (p.F + d - reg.load));
                               std::copy(x.data(), x.data() + 9, p.d);
                           });
}

void DeformationGradientImage::eyreMiltonLocalSolveLoop(const SchemeContext& context,
                                                        ElasticityHyperelasticityImage* previous,
                                                        ElasticityHyperelasticityImage& current,
                                                        const double* stepLoad)
{
    const FiniteStrainOps ops = opsOf(current, context);
    const kernels::FiniteStrainRegularization reg = regularizationOf(context, stepLoad);
    forEachEyreMiltonPoint(*this, context, previous, current,
                           [&](const EyreMiltonPoint& p, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                               std::uint64_t l) {
                               Vector9 x = Eigen::Map<const Vector9>(p.d);
                               Tensor9x9 M = -ops.reference;
                               if (p.law != nullptr) {
                                   Vector9 stress;
                                   ops.firstPiolaKirchhoffStress(p.law, l, i, j, k, p.previous, p.F, stress);
                                   x -= stress;
                                   Matrix9x9 A;
                                   p.law->law->dPdF(l, i, j, k, ops.start, ops.end, tensorOf(p.previous),
                                                    tensorOf(p.F), A);
                                   M += A;
                               }
                               if (reg.enabled && reg.colours.test(context.colours.at(i, j, k))) {
                                   x += reg.alpha * (ops.reference * (p.F - reg.load));
                                   M -= reg.alpha * ops.reference;
                               }
                               const Vector9 solved = M.partialPivLu().solve(x);
                               std::copy(solved.data(), solved.data() + 9, p.d);
                           });
}

void DeformationGradientImage::linearizedSchemeStepEyreMilton(const SchemeContext& context,
                                                              ElasticityHyperelasticityImage* previous,
                                                              ElasticityHyperelasticityImage& current,
                                                              const double* stepLoad)
{
    requireOneLayout(*this, current, previous);
    checkFiniteStrainScheme(*this, context);
    // The closed-form operators have no body-force term.
    if (context.bodyForceActive() && context.keywords != nullptr &&
        specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(), true,
                                context.greenOperatorType))
        fatalInputError("Psi0OperatorSpecialized is not implemented yet");
    // C0 is the negated medium B of the basic step: x = P + A d - B d is
    // that step's polarization, and its reflection z = x - 2 B Gamma_B x
    // (Gamma0 of -B is -Gamma_B) equals P + (A + B) d at the solution.
    // The zero frequency takes the increment's mean: kept at the
    // polarization's own mean, a homogeneous cell would map d to
    // (A - C0)^-1 (A + C0) d and never meet the load.
    const Tensor9x9 C0 = context.control.K;
    // The regularisation's mean correction of the basic step, from the
    // increment before the polarization replaces it.
    const FieldView state = current.pointView();
    const std::vector<Vector9> correction = regularizationMeanCorrection(
        pointView(), context, regularizationOf(context, stepLoad), &state);
    eyreMiltonPolarizationLoop(context, previous, current, stepLoad);
    forwardFFT();
    // At the zero frequency z = x + 2 B E, E the mean the increment takes:
    // the prescribed one, or under mixed control the one whose stress
    // <x> + B E meets the load's stress components, as in the basic step.
    const Vector9 load = incrementLoad(context, stepLoad);
    const FieldView view = pointView();
    const Tensor9x9 B = -C0;
    std::vector<Vector9> means =
        withCorrection(stepMeans(*this, view, context, load.data(), false, &B), correction);
    const double voxels = double(voxelCount());
    // Only the slab that holds the zero frequency has its mean to read.
    const bool zeroHere = !view.emptySlab() && view.sliceBegin == 0;
    for (std::uint64_t q = 0; zeroHere && q < means.size(); ++q) {
        const double* c = view.coefficient(0, 0, 0, q);
        Vector9 x;
        for (int m = 0; m < 9; ++m)
            x[m] = c[2 * m] / voxels;
        means[q] = x - 2.0 * C0 * means[q];
    }
    const Tensor9x9 reflection = 2.0 * C0;
    applyFiniteStrainGreenOperator(*this, context, means, &reflection);
    // With a body force the step's fluctuation is -Gamma_B x + H_B, H_B the
    // force's gradient in B: its reflection gains 2 B H_B. The gradient is
    // kept in the basic medium, which is B when C0 is negated and -B else.
    if (context.bodyForceActive()) {
        const Tensor9x9 forceStiffness = (context.reference.mu0 < 0.0 ? -2.0 : 2.0) * C0;
        addFiniteStrainBodyForce(*this, context, &forceStiffness);
    }
    eyreMiltonLocalSolveLoop(context, previous, current, stepLoad);
}

double DeformationGradientImage::stressConvergenceMeasure(const SchemeContext& context,
                                                     ElasticityHyperelasticityImage* previous, bool linearise)
{
    ElasticityHyperelasticityImage& field = *this;
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    return summedOverProcesses(kernels::DeformationGradientImage::stressNormKernel(
        field.pointView(), previous != nullptr ? &before : nullptr, dispatchOf(context), opsOf(field, context),
        linearise));
}

double DeformationGradientImage::stressConvergenceMeasureFrom(const SchemeContext& context,
                                                          ElasticityHyperelasticityImage* previous,
                                                          bool useLinearizedLaw)
{
    // The laws answer from the previous field as the steps evaluate them;
    // without one from the identity, the start the steps take.
    if (previous != nullptr && previous->size() != size())
        fatalInputError("The stress of " + name() + " from " + previous->name() + " needs fields of one layout");
    return stressConvergenceMeasure(context, previous, useLinearizedLaw);
}

double DeformationGradientImage::linearizedStressConvergenceMeasure(const SchemeContext& context,
                                                               ElasticityHyperelasticityImage* previous,
                                                               ElasticityHyperelasticityImage& base)
{
    ElasticityHyperelasticityImage& increment = *this;
    const FieldView before = previous != nullptr ? previous->pointView() : FieldView{};
    const FieldView at = base.pointView();
    return summedOverProcesses(kernels::DeformationGradientImage::tangentStressNormKernel(
        increment.pointView(), previous != nullptr ? &before : nullptr, at, dispatchOf(context),
        opsOf(base, context)));
}

void DeformationGradientImage::resetToZeroLoad()
{
    kernels::DeformationGradientImage::assignIdentityKernel(pointView());
}

double DeformationGradientImage::squaredDistanceFromZeroLoad()
{
    return summedOverProcesses(kernels::DeformationGradientImage::displacementGradientNormKernel(pointView()));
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
    // From the identity, as the steps and the equilibrium check evaluate the
    // laws (the route keeps no previous field): from F itself a law that sees
    // its step (a user routine reading DFGRD0) would report zero stress.
    kernels::DeformationGradientImage::firstPiolaKirchhoffKernel(pointView(), nullptr, false, dispatchOf(context),
                                                                 opsOf(*this, context));
    setBufferState(SolutionBufferState::Derived);
}

void DeformationGradientImage::convertToStrain(const SchemeContext& context)
{
    flushPendingStepSave();
    const FieldView view = pointView();
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        double* p = view.point(i, j, k, l);
        const Tensor3x3 F = tensorOf(kernels::DeformationGradientImage::read9(view, i, j, k, l));
        Tensor3x3 E;
        if (law != nullptr && law->law != nullptr)
            law->law->greenLagrangeStrain(colour, l, i, j, k, F, E);
        else
            E = DiscretizedElasticMaterial::greenLagrangeStrain(F);
        for (int m = 0; m < 9; ++m)
            p[m] = E[m];
    });
    setBufferState(SolutionBufferState::Derived);
}

double DeformationGradientImage::stressConvergenceMeasure(const SchemeContext& context)
{
    // The laws from the identity, as the steps evaluate them.
    return stressConvergenceMeasure(context, nullptr, false);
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
    // A composite voxel hands its points to its members' laws, so their
    // linearisation stores must hold those voxels as well.
    std::vector<unsigned char> hybridColours;
    for (std::size_t c = 0; c < context.laws.size(); ++c) {
        const SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && entry->law != nullptr && entry->law->isHybrid())
            hybridColours.push_back(static_cast<unsigned char>(c));
    }
    for (unsigned char c : context.presentColours) {
        SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && entry->law != nullptr && !entry->law->isLinearDeformationGradient())
            entry->law->initLinearizationDeformationGradient(hybridColours);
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
    opsOf(base, context).stressWithTangentCorrection(law, q, x, y, z, before, at, d, p);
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
    const FiniteStrainOps ops = opsOf(base, context);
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

namespace {

// The relative divergence of the first Piola-Kirchhoff stress the buffer
// holds: the norm of its divergence over that of its mean, or of `means`
// (per point the mean stress to relate to) when given; cached with the
// buffer left Divergence.
double divergenceOfFirstPiolaKirchhoffBuffer(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                             const std::vector<Vector9>* means, const FieldView* force = nullptr)
{
    field.forwardFFT();
    const double n = double(field.voxelCount());
    const std::uint64_t points = field.pointCount();
    const std::vector<double>& w = field.primaryRule()->weights;
    // The zero frequency lies in one slab: that process reads the norm and
    // hands it to the others; given means every process has already.
    const bool read = means != nullptr || (field.getSlabStartX() == 0 && field.getSlabEndX() > 0);
    double meanNorm = 0.0;
    for (std::uint64_t q = 0; read && q < points; ++q) {
        double s = 0.0;
        for (std::uint64_t m = 0; m < 9; ++m) {
            const double v = means != nullptr ? n * (*means)[q][m] : field.realPartAt(q, m, 0, 0, 0);
            s += v * v;
        }
        meanNorm += w[q] * s;
    }
    if (means == nullptr)
        mpiBroadcast(&meanNorm, 1, 0, ownerRankOfSlice(field.getGlobalExtentX(), 0), 0);
    const double r = std::sqrt(meanNorm) / n;
    const FieldView view = field.pointView();
    const std::uint64_t nx = view.slices, ny = view.rows, nz = view.columns;
    const double* h = context.lengths.h;
    runKernel(view.sliceBegin, view.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t kc = 0; kc < nz / 2 + 1; ++kc) {
                    const bool nyquist = (nx % 2 == 0 && i == nx / 2) || (ny % 2 == 0 && j == ny / 2) ||
                                         (nz % 2 == 0 && kc == nz / 2);
                    const double xi[3] = {ElasticityLaplaceStokesBrinkmanImage::waveNumber(i, nx) / h[0],
                                          ElasticityLaplaceStokesBrinkmanImage::waveNumber(j, ny) / h[1],
                                          ElasticityLaplaceStokesBrinkmanImage::waveNumber(kc, nz) / h[2]};
                    for (std::uint64_t q = 0; q < points; ++q) {
                        double* v = view.coefficient(i, j, kc, q);
                        if (nyquist) {
                            std::fill(v, v + 18, 0.0);
                            continue;
                        }
                        // (div P)_r = i xi_c P_rc, P row by row.
                        using C = std::complex<double>;
                        C d[3];
                        for (int row = 0; row < 3; ++row) {
                            C sum = 0.0;
                            for (int col = 0; col < 3; ++col)
                                sum += C(v[2 * (3 * row + col)], v[2 * (3 * row + col) + 1]) * xi[col];
                            d[row] = C(0.0, 1.0) * sum;
                        }
                        // div P + f, at every point of the voxel.
                        if (force != nullptr) {
                            const double* f = force->coefficient(i, j, kc);
                            for (int row = 0; row < 3; ++row)
                                d[row] += C(f[2 * row], f[2 * row + 1]);
                        }
                        for (int row = 0; row < 3; ++row) {
                            v[2 * row] = d[row].real();
                            v[2 * row + 1] = d[row].imag();
                        }
                    }
                }
    });
    field.backwardFFT();
    const double e = summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j,
                                                                          std::uint64_t k, std::uint64_t l) {
        const double* p = view.point(i, j, k, l);
        return view.weights[l] * (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }));
    // A stress-free field has no mean to relate to: zero, not 0/0. Nor has
    // a field the force alone loads (its mean stress is rounding beside the
    // stress the force balances): its residuum is relative to the force,
    // sqrt(sum over the voxels of |f|^2), by Parseval from the spectrum.
    double forceNorm = 0.0;
    if (force != nullptr && e != 0.0) {
        forceNorm = kernels::sumOverHalfSpectrum(
            *force, [&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, std::uint64_t) {
                if ((nx % 2 == 0 && i == nx / 2) || (ny % 2 == 0 && j == ny / 2) || (nz % 2 == 0 && kc == nz / 2))
                    return 0.0;
                const double* f = force->coefficient(i, j, kc);
                double t = 0.0;
                for (int m = 0; m < 6; ++m)
                    t += f[m] * f[m];
                return t;
            });
        forceNorm = std::sqrt(summedOverProcesses(forceNorm) / n);
    }
    const double cell = std::max({double(nx) * h[0], double(ny) * h[1], double(nz) * h[2]});
    double result = e == 0.0 ? 0.0 : std::sqrt(e) / (n * r);
    if (e != 0.0 && forceNorm > 0.0 && !(r > 1e-10 * cell * forceNorm / std::sqrt(n)))
        result = std::sqrt(e) / forceNorm;
    field.setCachedValue(result);
    field.setBufferState(SolutionBufferState::Divergence);
    return result;
}

}  // namespace

double DeformationGradientImage::relativeDivergence(const SchemeContext& context,
                                                    ElasticityHyperelasticityImage* previous)
{
    if (getStateCode() == SolutionBufferState::Divergence)
        return cachedValue();
    flushPendingStepSave();
    ensureSolutionInBuffer();
    // The laws answer from the previous step's F, from the identity without
    // one; a single step without load cases has no history.
    const bool singleStep = context.keywords != nullptr && context.keywords->getNumberOfTimeSteps() == 1 &&
                            context.keywords->getNumberOfLoadCasesWithThermal() == 0;
    ElasticityHyperelasticityImage* history = singleStep || previous == this ? nullptr : previous;
    if (history != nullptr && history->size() != size())
        fatalInputError("The divergence of " + name() + " about " + history->name() + " needs fields of one layout");
    const FieldView before = history != nullptr ? history->pointView() : FieldView{};
    kernels::DeformationGradientImage::firstPiolaKirchhoffKernel(pointView(), history != nullptr ? &before : nullptr,
                                                                 false, dispatchOf(context), opsOf(*this, context));
    setBufferState(SolutionBufferState::Derived);
    // The equilibrium of the field takes the body force.
    const FieldView force = bodyForceSpectrumView(*this, context);
    return divergenceOfFirstPiolaKirchhoffBuffer(*this, context, nullptr, force.data ? &force : nullptr);
}

double DeformationGradientImage::relativeDivergenceOfCorrection(const SchemeContext& context,
                                                                ElasticityHyperelasticityImage* previous,
                                                                ElasticityHyperelasticityImage& current)
{
    if (getStateCode() == SolutionBufferState::Divergence)
        return cachedValue();
    flushPendingStepSave();
    ensureSolutionInBuffer();
    requireOneLayout(*this, current, previous);
    // The mean P of the field being corrected, per slice and point, added
    // in slice order afterwards.
    const FieldView view = current.pointView();
    const std::uint64_t points = view.pointCount;
    const std::uint64_t slices = view.sliceEnd - view.sliceBegin;
    std::vector<Vector9> partials(slices * points, Vector9::Zero());
    const FiniteStrainOps ops = opsOf(current, context);
    const auto dispatch = dispatchOf(context);
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        unsigned char colour;
        SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
        if (law == nullptr || law->law == nullptr)
            return;
        const Vector9 F = kernels::DeformationGradientImage::read9(view, i, j, k, l);
        Vector9 p;
        ops.firstPiolaKirchhoffStress(law, l, i, j, k, previousOrIdentity(previous, l, i, j, k), F, p);
        partials[(i - view.sliceBegin) * points + l] += p;
    });
    std::vector<Vector9> means(points, Vector9::Zero());
    const double voxels = double(voxelCount());
    for (std::uint64_t slice = 0; slice < slices; ++slice)
        for (std::uint64_t l = 0; l < points; ++l)
            means[l] += partials[slice * points + l] / voxels;
    for (Vector9& mean : means)
        mpiAllReduce(nullptr, mean.data(), 9, 0, 0, 0);
    // The correction's stress increment A dF. The force enters as in the
    // field's own residuum: div(A dF) + f, so that the exact correction of
    // a field whose stress is free of divergence (a homogeneous start) has
    // none; its spectrum is checked before the buffer is overwritten.
    const FieldView force = bodyForceSpectrumView(*this, context);
    applyIncrementalMaterialLaw(context, previous, current);
    return divergenceOfFirstPiolaKirchhoffBuffer(*this, context, &means, force.data ? &force : nullptr);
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
