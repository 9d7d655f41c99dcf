#pragma once

// Shared by the two halves of DeformationGradientImage's implementation:
// the per-point law calls and the means of a finite-strain step.

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FiniteStrainSteps.h"
#include "tools/fftsolver/fields/FrequencyFilters.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <complex>

namespace tessaro::fft::deformation_gradient {


using kernels::Tensor9x9;
using kernels::Vector9;

inline Tensor3x3 tensorOf(const Vector9& v)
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
inline Vector9 previousOrIdentity(ElasticityHyperelasticityImage* previous, std::uint64_t q, std::uint64_t x,
                           std::uint64_t y, std::uint64_t z)
{
    if (previous != nullptr)
        return Eigen::Map<const Vector9>(&previous->valueAt(q, 0, x, y, z));
    Vector9 identity = Vector9::Zero();
    identity[0] = identity[4] = identity[8] = 1.0;
    return identity;
}

// The laws at the field's pair of temperature changes. The linearised forms
// take the pair of the field they linearise at: the work fields a Krylov
// correction hands in need not carry it.
inline FiniteStrainOps opsOf(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    FiniteStrainOps ops;
    field.getStepTimes(ops.start, ops.end);
    ops.reference = context.control.K;
    return ops;
}

inline kernels::MaterialDispatch<SmallStrainLaw> dispatchOf(const SchemeContext& context)
{
    return {context.colours, context.laws.data()};
}

// With Tikhonov regularisation the soft and rigid phases get
// alpha C0 (F - Fbar) on their polarization, as under small strain; a solid
// law keeps its own equation, however nonlinear in F.
inline kernels::FiniteStrainRegularization regularizationOf(const SchemeContext& context, const double* load)
{
    kernels::FiniteStrainRegularization r;
    if (context.keywords == nullptr || !context.keywords->getTikhonovRegularization())
        return r;
    r.enabled = true;
    r.alpha = context.keywords->getTikhonovRegularizationAlpha();
    r.load = Eigen::Map<const Vector9>(load);
    r.colours = regularizedColours(context);
    return r;
}

// The regularisation's mean correction, one tensor per point: over the
// voxels of its colours the sum of (F - Fbar) in the components the load
// does not prescribe, times alpha / (nx ny nz). It takes the regulariser's
// part out of the mean of those components again. For a Newton increment
// dF at the base F (`base`) the field regularised is F + dF. Read before
// the polarization replaces the field; one pass in index order.
inline std::vector<Vector9> regularizationMeanCorrection(const FieldView& view, const SchemeContext& context,
                                                  const kernels::FiniteStrainRegularization& reg,
                                                  const FieldView* base = nullptr)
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
                    const double* b = base != nullptr ? base->point(i, j, k, q) : nullptr;
                    for (int m = 0; m < 9; ++m)
                        if (!prescribed[static_cast<std::size_t>(m)])
                            out[q][m] += v[m] + (b != nullptr ? b[m] : 0.0) - reg.load[m];
                }
            }
    for (Vector9& v : out)
        mpiAllReduce(nullptr, v.data(), 9, 0, 0, 0);
    const double scale = reg.alpha / (double(view.slices) * double(view.rows) * double(view.columns));
    for (Vector9& v : out)
        v *= scale;
    return out;
}

inline std::vector<Vector9> withCorrection(std::vector<Vector9> means, const std::vector<Vector9>& correction)
{
    for (std::size_t q = 0; q < means.size() && q < correction.size(); ++q)
        means[q] += correction[q];
    return means;
}

inline void checkFiniteStrainScheme(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const int kind = context.greenOperatorType;
    const bool closedForm = kind >= 0 && kind <= 5 && field.pointCount() == 1;
    const bool elements = (kind == 6 && field.pointCount() <= 8) ||
                          (kind == 7 && field.pointCount() == 1 && field.secondaryRule() != nullptr &&
                           field.secondaryRule()->pointCount <= 8);
    if (!(closedForm || elements) || context.filterType < 0 || context.filterType > 2)
        fatalInputError("The Green operator " + context.keywords->getGreenOperatorName() + " with the filter " +
                        context.keywords->getFilterName() +
                        " in the DeformationGradient formulation (input/Scheme) is not available yet");
}

// The load an increment's means are formed from, given the step's load:
// the field being corrected already meets the prescribed components of F,
// so they take none (all of them under a fully prescribed F).
inline Vector9 incrementLoad(const SchemeContext& context, const double* stepLoad)
{
    if (context.loadMatchesFormulation)
        return Vector9::Zero();
    Vector9 load = Eigen::Map<const Vector9>(stepLoad);
    if (context.keywords != nullptr) {
        const std::vector<bool> prescribed = context.keywords->getDeformationGradientControlledComponents();
        for (int m = 0; m < 9; ++m)
            if (prescribed[static_cast<std::size_t>(m)])
                load[m] = 0.0;
    }
    return load;
}

// The per-point means of a step from the transformed polarization: the load
// itself under a fully prescribed F, else the mixed control's (with the
// identity for a field of F, without it for an increment), with the
// reference stiffness or the one given.
inline std::vector<Vector9> stepMeans(ElasticityHyperelasticityImage& field, const FieldView& view,
                               const SchemeContext& context, const double* load, bool withIdentity,
                               const Tensor9x9* stiffness = nullptr)
{
    if (context.loadMatchesFormulation)
        return std::vector<Vector9>(field.pointCount(), Eigen::Map<const Vector9>(load));
    // Read at the zero frequency and written back there: a slab without it
    // has no means to take.
    if (view.emptySlab() || view.sliceBegin != 0)
        return std::vector<Vector9>(field.pointCount(), Vector9::Zero());
    kernels::FiniteStrainMixedControl control;
    std::copy(load, load + 9, control.load.begin());
    control.coordinateSystem = context.control.coordinateSystem;
    control.P = context.control.P;
    control.Q = context.control.Q;
    control.K = context.control.K;
    if (stiffness != nullptr)
        control.K = *stiffness;
    return withIdentity ? control.mixedControlMeanGradients(view, double(field.voxelCount()))
                        : control.mixedControlMeanValues(view, double(field.voxelCount()));
}

}  // namespace tessaro::fft::deformation_gradient
