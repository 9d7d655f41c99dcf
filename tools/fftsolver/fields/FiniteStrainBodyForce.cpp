#include "tools/fftsolver/fields/FiniteStrainSteps.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FrequencyFilters.h"
#include "tools/fftsolver/fields/SchemeContext.h"

#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <complex>

namespace tessaro::fft {

namespace {

using C = std::complex<double>;

// The medium the basic steps take: the accelerated route negates lambda0
// and mu0, its basic steps undo that (the hourglass pair is never negated).
ReferenceMaterial basicMedium(const ReferenceMaterial& reference)
{
    ReferenceMaterial basic = reference;
    if (basic.mu0 < 0.0) {
        basic.lambda0 = -basic.lambda0;
        basic.mu0 = -basic.mu0;
    }
    return basic;
}

// The gradient symbols g_ab (H_ab = g_ab u_a) of one frequency at each
// point of the voxel, with the phase of the derivative (the Green operator
// does not feel a common phase, the force does), and the reference system
// K of the step's operator. False where the operator gives no term.
struct ForceSymbols
{
    C g[8][3][3];
    Eigen::Matrix3cd K;
};

bool forceSymbols(int kind, const double* xi, const AxisFactors* factors, const double* h, const QuadratureRule& rule,
                  const QuadratureRule* secondary, const ReferenceMaterial& medium, ForceSymbols& s)
{
    const std::uint64_t points = rule.pointCount;
    const auto fill = [&](std::uint64_t q, const C* k, bool staggered) {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                s.g[q][a][b] = (staggered && a == b) ? -std::conj(k[a]) : k[b];
    };
    if (kind >= 0 && kind <= 5) {
        if (!finiteStrainReferenceSystem(kind, xi, factors, medium.lambda0, medium.mu0, s.K))
            return false;
        C k[3];
        for (int d = 0; d < 3; ++d) {
            if (kind == 0)
                k[d] = C(0.0, xi[d]);
            else if (kind == 5)
                k[d] = 2.0 * factors[0].real * factors[1].real * factors[2].real;
            else
                k[d] = C(factors[d].real, factors[d].imaginary);
        }
        if (kind == 5) {
            // The centre gradient of the element: 2 i e^{iw} sin(x_d/2)/h_d
            // times the other axes' cosines, w = (x_0 + x_1 + x_2)/2.
            const double w = (xi[0] * h[0] + xi[1] * h[1] + xi[2] * h[2]) / 2.0;
            const C phase = C(0.0, 1.0) * std::polar(1.0, w);
            k[0] = 2.0 * phase * factors[0].imaginary * factors[1].real * factors[2].real;
            k[1] = 2.0 * phase * factors[0].real * factors[1].imaginary * factors[2].real;
            k[2] = 2.0 * phase * factors[0].real * factors[1].real * factors[2].imaginary;
        }
        fill(0, k, kind == 4);
        return true;
    }
    Complex3 symbols[16];
    const std::uint64_t entries =
        ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(kind, factors, xi, h, rule, secondary, symbols);
    if (kind == 6) {
        if (!finiteStrainReferenceSystem(symbols, rule.weights.data(), points, xi, medium.lambda0, medium.mu0, s.K))
            return false;
    } else {
        // The element's own points with the medium less the hourglass
        // medium, the vertex sums of the second rule with the hourglass medium.
        Eigen::Matrix3cd own = Eigen::Matrix3cd::Zero(), hourglass = Eigen::Matrix3cd::Zero();
        const bool a = finiteStrainReferenceSystem(symbols, rule.weights.data(), points, xi,
                                                   medium.lambda0 - medium.lambdaHourglass,
                                                   medium.mu0 - medium.muHourglass, own);
        const bool b = entries > points && secondary != nullptr &&
                       (medium.lambdaHourglass != 0.0 || medium.muHourglass != 0.0) &&
                       finiteStrainReferenceSystem(symbols + points, secondary->weights.data(), entries - points, xi,
                                                   medium.lambdaHourglass, medium.muHourglass, hourglass);
        if (!a && !b)
            return false;
        s.K = (a ? own : Eigen::Matrix3cd::Zero()) + (b ? hourglass : Eigen::Matrix3cd::Zero());
    }
    // The vertex symbols of the eight-point elements go with exp(-i phi),
    // against the derivative's i xi: the force takes the other sign, as in
    // the small-strain fields.
    const double orientation = kind == 6 ? -1.0 : 1.0;
    for (std::uint64_t q = 0; q < points; ++q) {
        C k[3];
        for (int d = 0; d < 3; ++d)
            k[d] = orientation * symbols[q][std::size_t(d)];
        fill(q, k, false);
    }
    return true;
}

}  // namespace

void finiteStrainBodyForceGradient(const FieldView& forceSpectrum, const SchemeContext& context,
                                   const QuadratureRule& rule, const QuadratureRule* secondary, FFTImage& out)
{
    if (forceSpectrum.componentsPerPoint < 3)
        fatalInputError("External force file has " + std::to_string(forceSpectrum.componentsPerPoint) +
                        " components.");
    const int kind = context.greenOperatorType;
    const std::uint64_t points = rule.pointCount;
    if (kind < 0 || kind > 7 || points > 8 || (kind == 7 && (secondary == nullptr || secondary->pointCount > 8)))
        fatalInputError("The external force with the " +
                        (context.keywords ? context.keywords->getGreenOperatorName() : std::to_string(kind)) +
                        " discretisation in the DeformationGradient formulation (input/Scheme) is not available yet");
    std::fill(out.data(), out.data() + out.size(), 0.0);
    FieldView view = out.fieldView();
    view.componentsPerPoint = 9;
    view.pointCount = points;
    view.weights = rule.weights.data();
    // The closed-form operators have no force term.
    const bool specialised =
        context.keywords != nullptr &&
        specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(), true, kind);
    const ReferenceMaterial medium = basicMedium(context.reference);
    const double* h = context.lengths.h;
    const int filter = context.filterType;
    const std::int64_t sizes[3] = {std::int64_t(view.slices), std::int64_t(view.rows), std::int64_t(view.columns)};
    kernels::DeformationGradientImage::externalForceKernel(
        view, forceSpectrum, GreenConstants::finiteStrain(medium.lambda0, medium.mu0), context.lengths, kind, false,
        specialised,
        [&](const GreenConstants&, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors& factors, const double* fRe, const double* fIm, kernels::NinePointMatrix& re,
            kernels::NinePointMatrix& im) {
            const std::uint64_t index[3] = {i, j, kc};
            // The continuous gradient of a Nyquist mode is no real field.
            if (kind == 0)
                for (int d = 0; d < 3; ++d)
                    if (sizes[d] % 2 == 0 && std::int64_t(index[d]) == sizes[d] / 2)
                        return;
            ForceSymbols s;
            if (!forceSymbols(kind, xi, factors.axes, h, rule, secondary, medium, s))
                return;
            // div (C0 : grad u) + f = 0 at the frequency: K u = f.
            const Eigen::Vector3cd f(C(fRe[0], fIm[0]), C(fRe[1], fIm[1]), C(fRe[2], fIm[2]));
            const Eigen::Vector3cd u = s.K.partialPivLu().solve(f);
            double scale = 1.0;
            if (filter != 0) {
                double w[3];
                for (int d = 0; d < 3; ++d)
                    ElasticityLaplaceStokesBrinkmanImage::filterWeight(std::int64_t(index[d]), 0, sizes[d], filter, w,
                                                                       d);
                scale = w[0] * w[1] * w[2];
            }
            for (std::uint64_t q = 0; q < points; ++q)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        const C v = scale * s.g[q][a][b] * u(a);
                        re(3 * a + b, Eigen::Index(q)) = v.real();
                        im(3 * a + b, Eigen::Index(q)) = v.imag();
                    }
        });
    out.backwardFFT();
}

void addFiniteStrainBodyForce(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const kernels::Tensor9x9* stiffness)
{
    if (!context.bodyForceActive())
        return;
    const FieldView target = field.pointView();
    const FieldView source = context.bodyForceStrain->fieldView();
    if (source.slices != target.slices || source.rows != target.rows || source.columns != target.columns ||
        source.components != 9 * target.pointCount || target.componentsPerPoint != 9)
        fatalInputError("The displacement gradient of the body force does not fit the field " + field.name());
    // Made in the basic medium; a step in the negated medium takes its negative.
    const double sign = context.reference.mu0 < 0.0 ? -1.0 : 1.0;
    kernels::forEachPoint(target, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* p = target.point(i, j, k, l);
        const Eigen::Map<const kernels::Vector9> b(source.point(i, j, k, 0) + 9 * l);
        if (stiffness != nullptr) {
            const kernels::Vector9 s = *stiffness * b;
            for (int m = 0; m < 9; ++m)
                p[m] += s[m];
        } else {
            for (int m = 0; m < 9; ++m)
                p[m] += sign * b[m];
        }
    });
}

}  // namespace tessaro::fft
