#pragma once

#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <Eigen/Core>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>

namespace tessaro::fft {

struct ReferenceMaterial;
class QuadratureRule;
struct SchemeContext;
class ElasticityHyperelasticityImage;
struct FieldView;

// A coefficient on a Nyquist plane of an even extent whose conjugate
// partner is another stored coefficient: the Basic operator gives it no
// fluctuation (see StrainStressImage.cpp).
bool unpairedNyquist(const FieldView& f, std::uint64_t i, std::uint64_t j, std::uint64_t kc);

// Whether the Basic operator without filter runs on the columns of the x
// pass of the field's own transforms where the plans allow (the default),
// or as a pass of its own over the spectrum between them: the same bits
// either way (a test and a benchmark compare the two).
void setBasicOperatorInTransforms(bool on);
bool basicOperatorInTransforms();

// The gradient symbol of discretisation `kind` (0 to 6) at point (x, y, z)
// of the voxel (unit-cube coordinates), from the per-axis factors of the
// kind at wave vector xi and voxel lengths h.
Complex3 gradientSymbol(int kind, const AxisFactors* factors, const double* xi, const double* h, double x, double y,
                        double z);

// K = sum_q w_q K(G_q) with K(G)_ik = lambda conj(G_i) G_k
// + mu (delta_ik conj(G).G + conj(G_k) G_i).
Eigen::Matrix3cd acousticTensor(double lambda, double mu, const Complex3* g, const double* weights,
                                std::uint64_t points);

// The acoustic tensor of the discretisation: the primary points' sum with
// (lambda0, mu0); with hourglass points, the primary sum with the reduced
// constants (lambda0 - lambda_hg, mu0 - mu_hg) plus the hourglass points'
// sum with (lambda_hg, mu_hg). Only the hourglass modes, whose primary
// strain vanishes, feel the difference to the reduced rule.
Eigen::Matrix3cd referenceSystemAtFrequency(const ReferenceMaterial& reference, const Complex3* g,
                                        const double* weights, std::uint64_t points,
                                        const HourglassPoints& hourglass = {});

// u = K^-1 f for a Hermitian 3 x 3 K (the acoustic tensors), through its
// adjugate: the diagonal's real parts and the upper triangle are read.
Eigen::Vector3cd solveHermitian(const Eigen::Matrix3cd& K, const Eigen::Vector3cd& f);
// K^-1 itself through the same adjugate (Hermitian: real diagonal, the
// lower triangle the conjugate of the upper).
Eigen::Matrix3cd hermitianInverse(const Eigen::Matrix3cd& K);


// The strain fluctuation of the polarizations tau_q (tensor shears, six
// per point) of the P points of one coefficient: the displacement u solves
// the acoustic system K u = -sum_q w_q conj(G_q) . tau_q with
// K = sum_q w_q K(G_q), K(G)_ik = lambda0 conj(G_i) G_k + mu0 (delta_ik
// conj(G).G + conj(G_k) G_i); each point gets sym(G_q (x) u) with
// engineering shears. A symbol that vanishes against the wave vector
// (sum w |G|^2 <= 1e-20 |xi|^2) gets no fluctuation. With hourglass points
// K is the one of referenceSystemAtFrequency.
// With `inverse` (K^-1 stored for the frequency) the system is not solved.
// tau and eps may be the same block: every tau is read before eps is written.
void discreteStrainFluctuation(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                               std::uint64_t points, const double* xi, const ComplexValue* tau, ComplexValue* eps,
                               const HourglassPoints& hourglass = {}, const Eigen::Matrix3cd* inverse = nullptr);

// The same through the closed-form operators of the difference schemes
// (types 1 to 5 under input/Solution/SpecializeOperators, no filter): the
// system of the symbol shared by the voxel's points solved as a rank-two
// update, the points' weighted mean driving one displacement. False, the
// field untouched, where the deck or the scheme has none (the continuous
// operator keeps its own kernels). Every coefficient times `scale`, as above.
bool applySpecializedGreenOperator(ElasticityHyperelasticityImage& field, FieldView& view,
                                   const SchemeContext& context, bool strain, double scale = 1.0);

// The operator of the two above one coefficient at a time, for kernels that
// do more at a coefficient than apply it: op(i, j, kc, xi, values) applies
// it (scale 1) in place to any block of the coefficient's 6 P complex values
// (point after point), the closed forms where there are some, else the
// general operator. use(op) runs while the operator's set-up lives; op may
// be called from every thread at once.
using CoefficientGreenOperator =
    std::function<void(std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi, ComplexValue* values)>;
void withCoefficientGreenOperator(ElasticityHyperelasticityImage& field, const FieldView& view,
                                  const SchemeContext& context, bool strain,
                                  const std::function<void(const CoefficientGreenOperator&)>& use);

// Which reference system a stored inverse belongs to.
enum class GreenOperatorFormulation
{
    SmallStrain,
    FiniteStrain
};

// K(xi) of the formulation's reference system at one frequency; false where
// the symbol vanishes and the operator gives no term.
using ReferenceSystemAt = std::function<bool(const double* xi, const AxisFactors* factors, Eigen::Matrix3cd& K)>;

// "G0" (input/Solution/PrecalculateG0): K^-1 of every non-zero frequency of
// the field's grid, nine doubles each (real part M00, M11, M22, M21, M20,
// M10, imaginary part N21, N20, N10; M symmetric, N antisymmetric), one
// cache shared by all fields. Filled by the precomputation kernel when the
// formulation, the grid, the voxel lengths, the discretisation, the reference
// medium or the quadrature rules differ from the last fill; the view stays
// valid until the next call.
const FieldView& precomputedGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                          GreenOperatorFormulation formulation, const ReferenceSystemAt& system);

// The stored K^-1 of coefficient (i, j, kc).
Eigen::Matrix3cd storedInverse(const FieldView& cache, std::uint64_t i, std::uint64_t j, std::uint64_t kc);

// Ends the run when the discretisation of the context has no Green
// operator for the field's integration points.
void checkSchemeSupported(const ElasticityHyperelasticityImage& field, const SchemeContext& context);

}  // namespace tessaro::fft
