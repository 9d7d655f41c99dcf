/*
 * Applies the small-strain Green operator at one frequency. A stress is turned into a force by the
 * weighted divergence, the force into a displacement by the inverse acoustic tensor N, and the
 * displacement into a strain at each point by the symmetric gradient. The variants that start from
 * a force leave out the first step, and those that return a stress multiply by C at the end. Block
 * variants treat several quadrature points that share one displacement. Gradient, divergence and N
 * must use the same symbols and discretisation, or N no longer inverts the operator between them.
 */
#include "tools/fftsolver/fields/FrequencyOperators.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"

#include <Eigen/Dense>

#include <string>
#include <vector>

namespace tessaro::fft {

using frequency::Real3x3;
using frequency::SmallVector3;
using frequency::Vector3;
using frequency::Voigt;
using frequency::WaveProducts;
using frequency::productsOf;

namespace {

constexpr int kStaggeredGrid = 4;
constexpr int kHourglass = 7;
// A named object because its address is passed as the weight array of a single point.
constexpr double kUnitWeight = 1.0;

// The closed-form kernels exist for Basic to TrilinearFE only: Q1FE's eight
// points go through the fields' general Green application, the hourglass
// kind's point list mixes two rules, and 8 and 9 belong to other equations.
void requireKernel(int discretisation)
{
    if (discretisation < 0 || discretisation > 5)
        fatalInputError("Operator not specialized. ");
}

// Tensor index pairs of the Voigt positions.
constexpr int kRow[6] = {0, 1, 2, 1, 0, 0};
// Read together with kRow: position 3 is the entry (1, 2), position 5 the entry (0, 1).
constexpr int kColumn[6] = {0, 1, 2, 2, 2, 1};
// Voigt position of the tensor entry (i, j).
constexpr int kVoigt[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};

double trace(const Real3x3& m)
{
    return m[0] + m[4] + m[8];
}

using Matrix3c = Eigen::Matrix<std::complex<double>, 3, 3>;

// K = sum_p w_p (mu0|k_p|^2 I + lambda0 conj(k) (x) k + mu0 k (x) conj(k)),
// the operator u -> -D(C0 G(u)) of this gradient and divergence; with the
// two outer products swapped K would be its transpose, whose inverse makes
// G N D no projection for complex symbols.
Matrix3c assembledAcousticTensor(double lambda0, double mu0, const WaveProducts* products, const double* weights,
                                 std::size_t points)
{
    Matrix3c K = Matrix3c::Zero();
    for (std::size_t p = 0; p < points; ++p) {
        const WaveProducts& q = products[p];
        // The two traces add up to |k_p|^2.
        const double s = trace(q.A) + trace(q.C);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double re = (lambda0 + mu0) * (q.A[3 * i + j] + q.C[3 * i + j]) + (i == j ? mu0 * s : 0.0);
                // conj(k_i) k_j has the real part A_ij + C_ij and the imaginary part B_ij - B_ji;
                // k_i conj(k_j) is its conjugate, hence lambda0 - mu0 here and the sum above. For
                // k = (1, i, 0), K(0, 1) is i (lambda0 - mu0). K is Hermitian.
                const double im = (lambda0 - mu0) * (q.B[3 * i + j] - q.B[3 * j + i]);
                K(i, j) += weights[p] * std::complex<double>(re, im);
            }
    }
    return K;
}

// C v, real and imaginary parts alike.
Voigt times(const VoigtMatrix& C, const Voigt& v)
{
    Voigt out{};
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            out[std::size_t(a)] += C(a, b) * v[std::size_t(b)];
    return out;
}

// u replaced by N u through the field's solve at the frequency.
void solveInPlace(const ElasticityHyperelasticityImage& field, const GreenConstants& r, const WaveProducts* products,
                  const double* weights, std::size_t points, int discretisation, Vector3& u)
{
    // The solve works on separate real and imaginary parts, so u is split here and joined again
    // below.
    SmallVector3 x, y;
    for (std::size_t i = 0; i < 3; ++i) {
        x.values[i] = u[i].real();
        y.values[i] = u[i].imag();
    }
    x.count = y.count = 3;
    // Null for the stored inverse: N is computed from the products on each call.
    field.solveAtFrequency(r, products, weights, points, discretisation, nullptr, x, y);
    for (std::size_t i = 0; i < 3; ++i)
        u[i] = std::complex<double>(x.values[i], y.values[i]);
}

}  // namespace

// B is not symmetric, and its order of indices matters: B_ij - B_ji gives the imaginary parts of
// the acoustic tensor and of its inverse. For a real k, B and C are zero.
WaveProducts frequency::productsOf(const Vector3& k)
{
    WaveProducts out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out.A[3 * i + j] = k[i].real() * k[j].real();
            out.B[3 * i + j] = k[i].real() * k[j].imag();
            out.C[3 * i + j] = k[i].imag() * k[j].imag();
        }
    return out;
}

void ElasticityImage::symmetricGradientAtFrequency(const Vector3* k, std::size_t points, int discretisation,
                                                   const Vector3& u, Voigt* eps) const
{
    // On the staggered grid k is a forward difference symbol and -conj(k) the backward one. With
    // unit spacing and a phase of pi/2, k = i - 1 and -conj(k) = 1 + i, which is 1 - e^(-i pi/2).
    const bool staggered = discretisation == kStaggeredGrid;
    for (std::size_t p = 0; p < points; ++p) {
        const Vector3& kp = k[p];
        Voigt& e = eps[p];
        // The staggered normal entries use the backward symbol.
        for (int i = 0; i < 3; ++i)
            e[i] = (staggered ? -std::conj(kp[i]) : kp[i]) * u[i];
        // The shear entries are sums without the factor 1/2, so they are twice the tensor entries:
        // k = (0, 0, 1) and u = (0, 1, 0) give e[3] = 1 for a tensor entry of 0.5. The divergence
        // relies on this pairing, as it takes each shear stress once per row.
        e[3] = kp[2] * u[1] + kp[1] * u[2];
        e[4] = kp[2] * u[0] + kp[0] * u[2];
        e[5] = kp[1] * u[0] + kp[0] * u[1];
    }
}

// The negative adjoint of symmetricGradientAtFrequency under the weights. The weights enter here
// and not in the gradient; changing one of the two methods alone would break the pairing that
// makes K Hermitian.
Vector3 ElasticityImage::divergenceAtFrequency(const Vector3* k, const double* weights, std::size_t points,
                                               int discretisation, const Voigt* tau) const
{
    const bool staggered = discretisation == kStaggeredGrid;
    Vector3 f{};
    for (std::size_t p = 0; p < points; ++p) {
        const Vector3& kp = k[p];
        for (int i = 0; i < 3; ++i) {
            std::complex<double> sum = 0.0;
            for (int j = 0; j < 3; ++j) {
                const std::complex<double> t = tau[p][std::size_t(kVoigt[i][j])];
                // The normal strain used -conj(k_i), whose negative conjugate is k_i, hence the
                // plus sign and the missing conjugation.
                if (staggered && i == j)
                    sum += kp[i] * t;
                else
                    sum -= std::conj(kp[j]) * t;
            }
            f[std::size_t(i)] += weights[p] * sum;
        }
    }
    return f;
}

// Gives N as a real and an imaginary 3 x 3 matrix, from the stored values, a closed form or a
// numerical inversion. The closed forms read products[0] alone and ignore the weights, so they
// hold for one point of unit weight. The wave vector must not be zero, since they divide by s.
void ElasticityHyperelasticityImage::inverseAcousticTensor(const GreenConstants& r, const WaveProducts* products,
                                            const double* weights, std::size_t points, int discretisation,
                                            Real3x3& nRe, Real3x3& nIm, const double* stored) const
{
    // Nine stored numbers are enough because N is Hermitian: six real entries in Voigt order, then
    // the imaginary parts of the entries (2, 1), (2, 0) and (1, 0), mirrored with the opposite
    // sign. The products and weights are not read on this path.
    if (stored) {
        for (int m = 0; m < 6; ++m) {
            nRe[std::size_t(3 * kRow[m] + kColumn[m])] = stored[m];
            nRe[std::size_t(3 * kColumn[m] + kRow[m])] = stored[m];
        }
        const double s6 = stored[6], s7 = stored[7], s8 = stored[8];
        nIm = {0.0, -s8, -s7, s8, 0.0, -s6, s7, s6, 0.0};
        return;
    }
    const double lambda0 = r.lambda0(), mu0 = r.mu0();
    const WaveProducts& q = products[0];
    const Real3x3 &A = q.A, &B = q.B, &C = q.C;
    const double s = trace(A) + trace(C);
    switch (discretisation) {
    case kStaggeredGrid: {
        // The part subtracted below is c k_i conj(k_j), whose imaginary part is B_ji - B_ij.
        const double c = r.basicCoupling() / (s * s);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                nRe[std::size_t(3 * i + j)] = (i == j ? 1.0 / (mu0 * s) : 0.0) - c * (A[3 * i + j] + C[3 * i + j]);
                nIm[std::size_t(3 * i + j)] = -c * (B[3 * j + i] - B[3 * i + j]);
            }
        return;
    }
    case 1:
    case 2:
    case 3:
    case 5: {
        // d and t are the real and imaginary parts of k.k, without conjugation. For a complex k
        // its modulus can be smaller than s = |k|^2; the terms with d and t account for that.
        const double d = trace(A) - trace(C), t = 2.0 * trace(B);
        const double D = 2.0 * mu0 * (lambda0 + mu0) * s * s - lambda0 * mu0 * (d * d + t * t);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const std::size_t ij = std::size_t(3 * i + j), ji = std::size_t(3 * j + i);
                // With lambda0 = mu0 = 1 and k = (1, 0, 0): s = d = 1, t = 0 and D = 4 - 1 = 3, so
                // the first entry is 1 + (-4 + 2) / 3 = 1/3, which is 1 / (lambda0 + 2 mu0). The
                // other two diagonal entries are 1 / mu0 = 1.
                nRe[ij] = (i == j ? 1.0 / (mu0 * s) : 0.0)
                          + (-(mu0 + 3.0 * lambda0) * (A[ij] + C[ij])
                             + (2.0 * lambda0 / s) * (d * (A[ij] - C[ij]) + t * (B[ij] + B[ji])))
                                / D;
                // The sign is opposite to that in K: for k = (1, i, 0), K(0, 1) is i (lambda0 -
                // mu0) and N(0, 1) is -i (lambda0 - mu0) / D.
                nIm[ij] = (lambda0 - mu0) * (B[ji] - B[ij]) / D;
            }
        return;
    }
    case 0:
    case 6:
    case 8:
    case 9: {
        // With several points K is a weighted sum, so it is assembled over all of them and
        // inverted numerically. Of the kinds listed here, requireKernel lets only 0 through from
        // the Green methods below.
        const Matrix3c N = assembledAcousticTensor(lambda0, mu0, products, weights, points).inverse();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                nRe[std::size_t(3 * i + j)] = N(i, j).real();
                nIm[std::size_t(3 * i + j)] = N(i, j).imag();
            }
        return;
    }
    case kHourglass: {
        // The element's own point with the medium less the hourglass
        // medium (the single-point system of the difference kinds, unweighted),
        // and the hourglass points that follow it with theirs.
        const double lambdaHg = r.lambdaHourglass(), muHg = r.muHourglass();
        // weights[0] is not read, as the first point counts with weight 1. Nine points leave eight
        // for the second sum; a single point leaves it empty.
        const Matrix3c K = assembledAcousticTensor(lambda0 - lambdaHg, mu0 - muHg, products, &kUnitWeight, 1) +
                           assembledAcousticTensor(lambdaHg, muHg, products + 1, weights + 1, points > 1 ? points - 1 : 0);
        const Matrix3c N = K.inverse();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                nRe[std::size_t(3 * i + j)] = N(i, j).real();
                nIm[std::size_t(3 * i + j)] = N(i, j).imag();
            }
        return;
    }
    default:
        fatalInputError("The Green operator discretisation " + std::to_string(discretisation)
                        + " is not available yet");
    }
}

// Replaces x + i y by N (x + i y). A non-null stored takes the place of the products and weights.
void ElasticityHyperelasticityImage::solveAtFrequency(const GreenConstants& reference, const WaveProducts* products,
                                                      const double* weights, std::size_t points, int discretisation,
                                                      const double* stored, SmallVector3& x, SmallVector3& y) const
{
    Real3x3 a{}, b{};
    inverseAcousticTensor(reference, products, weights, points, discretisation, a, b, stored);
    // x and y are input and output at once; without the copies the second row would already read
    // the first row's result.
    const std::array<double, 3> re = x.values, im = y.values;
    for (std::size_t i = 0; i < 3; ++i) {
        double sumRe = 0.0, sumIm = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
            sumRe += a[3 * i + j] * re[j] - b[3 * i + j] * im[j];
            sumIm += a[3 * i + j] * im[j] + b[3 * i + j] * re[j];
        }
        x.values[i] = sumRe;
        y.values[i] = sumIm;
    }
    // All three values are read whatever count the caller had set, and the result always has
    // three.
    x.count = y.count = 3;
}

// Forms G N D tau for a single point of unit weight. The displacement is complete before eps is
// written, so tau and eps may be the same object.
void ElasticityImage::greenOperator(const GreenConstants& r, const Vector3& k, int discretisation, const Voigt& tau,
                                    Voigt& eps) const
{
    requireKernel(discretisation);
    const WaveProducts products = productsOf(k);
    Vector3 u = divergenceAtFrequency(&k, &kUnitWeight, 1, discretisation, &tau);
    solveInPlace(*this, r, &products, &kUnitWeight, 1, discretisation, u);
    symmetricGradientAtFrequency(&k, 1, discretisation, u, &eps);
}

void ElasticityImage::greenOperatorBlock(const GreenConstants& r, const Vector3* k, const double* weights,
                                         std::size_t points, int discretisation, const Voigt* tau, Voigt* eps) const
{
    requireKernel(discretisation);
    // The solve needs the products of all points at once, while divergence and gradient work on
    // the symbols themselves.
    std::vector<WaveProducts> products(points);
    for (std::size_t p = 0; p < points; ++p)
        products[p] = productsOf(k[p]);
    Vector3 u = divergenceAtFrequency(k, weights, points, discretisation, tau);
    solveInPlace(*this, r, products.data(), weights, points, discretisation, u);
    // The points share u; their strains differ only through their symbols.
    symmetricGradientAtFrequency(k, points, discretisation, u, eps);
}

// The force takes the place of the divergence of a stress, so u solves K u = force.
void ElasticityImage::greenStrainFromForce(const GreenConstants& r, const Vector3& k, int discretisation,
                                           const Vector3& force, Voigt& eps) const
{
    requireKernel(discretisation);
    const WaveProducts products = productsOf(k);
    Vector3 u = force;
    solveInPlace(*this, r, &products, &kUnitWeight, 1, discretisation, u);
    symmetricGradientAtFrequency(&k, 1, discretisation, u, &eps);
}

void ElasticityImage::greenStrainFromForceBlock(const GreenConstants& r, const Vector3* k, const double* weights,
                                                std::size_t points, int discretisation, const Vector3& force,
                                                Voigt* eps) const
{
    requireKernel(discretisation);
    std::vector<WaveProducts> products(points);
    for (std::size_t p = 0; p < points; ++p)
        products[p] = productsOf(k[p]);
    // One force for the whole voxel, not one per point: the weights act only through the acoustic
    // tensor in the solve.
    Vector3 u = force;
    solveInPlace(*this, r, products.data(), weights, points, discretisation, u);
    symmetricGradientAtFrequency(k, points, discretisation, u, eps);
}

void ElasticityImage::greenStressFromForce(const GreenConstants& r, const Vector3& k, int discretisation,
                                           const VoigtMatrix& C, const Vector3& force, Voigt& sigma) const
{
    // sigma serves as the buffer of the strain first; times returns a new value, so it can then be
    // overwritten by its own product.
    greenStrainFromForce(r, k, discretisation, force, sigma);
    sigma = times(C, sigma);
}

void ElasticityImage::greenStressFromForceBlock(const GreenConstants& r, const Vector3* k, const double* weights,
                                                std::size_t points, int discretisation, const VoigtMatrix& C,
                                                const Vector3& force, Voigt* sigma) const
{
    greenStrainFromForceBlock(r, k, weights, points, discretisation, force, sigma);
    for (std::size_t p = 0; p < points; ++p)
        sigma[p] = times(C, sigma[p]);
}

// Gives -C (g + e), where g is the Green operator applied to C e. If C is the reference medium and
// e the symmetric gradient of some u, then g = -e and the result vanishes up to rounding.
void ElasticityImage::greenOperatorStress(const GreenConstants& r, const Vector3& k, int discretisation,
                                          const VoigtMatrix& C, const Voigt& e, Voigt& out) const
{
    const Voigt ce = times(C, e);
    Voigt g{};
    greenOperator(r, k, discretisation, ce, g);
    const Voigt cg = times(C, g);
    for (std::size_t m = 0; m < 6; ++m)
        out[m] = -cg[m] - ce[m];
}

void ElasticityImage::greenOperatorStressBlock(const GreenConstants& r, const Vector3* k, const double* weights,
                                               std::size_t points, int discretisation, const VoigtMatrix& C,
                                               const Voigt* e, Voigt* out) const
{
    // ce is kept for all points because it is needed twice, as the operator's input and again in
    // the final sum.
    std::vector<Voigt> ce(points), g(points);
    for (std::size_t p = 0; p < points; ++p)
        ce[p] = times(C, e[p]);
    greenOperatorBlock(r, k, weights, points, discretisation, ce.data(), g.data());
    for (std::size_t p = 0; p < points; ++p) {
        const Voigt cg = times(C, g[p]);
        for (std::size_t m = 0; m < 6; ++m)
            out[p][m] = -cg[m] - ce[p][m];
    }
}

}  // namespace tessaro::fft
