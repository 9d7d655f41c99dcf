/*
 * Evaluates, one frequency at a time, the symbols of the difference schemes and the reference
 * material's response to a stress or force coefficient. discreteWaveNumber gives the factors of
 * one axis, and pointFactors turns all three into the complex wave vector k that the point
 * operators read from CoefficientFactors. The small-strain point operators reduce the points to
 * one right-hand side, solve for a displacement and give every point the same symmetric gradient
 * or stress correction. The finite-strain operator handles each point's nine components by
 * themselves. Voigt strains carry doubled shears, Voigt stresses plain ones.
 */
#include "tools/fftsolver/kernels/GreenOperators.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessaro::fft {

void FrequencySymbols::discreteWaveNumber(AxisFactors factors[3], double xi, double h, double* blocks,
                                          std::uint64_t pointCount, int greenOperatorType, bool precalculated, int axis)
{
    // Phase change over one voxel length; the schemes depend on ξ only through it.
    const double x = xi * h;
    AxisFactors& f = factors[axis];
    switch (greenOperatorType) {
    case 0:
    case 8:
    case 6:
        f = {0.0, 0.0};
        break;
    case 1:
    case 4:
        // (e^{ix} − 1)/h, the forward difference: x = π/2 with h = 1 gives −1 and 1.
        f = {(std::cos(x) - 1.0) / h, std::sin(x) / h};
        break;
    case 2:
        // (e^{ix} − e^{−ix})/(2h), the central difference. It vanishes at x = π although ξ does
        // not, which is one source of the null modes handled below.
        f = {0.0, std::sin(x) / h};
        break;
    case 3:
        // (1 − e^{−ix})/h, the backward difference; only the sign of the real part differs from
        // the forward one.
        f = {(1.0 - std::cos(x)) / h, std::sin(x) / h};
        break;
    case 5:
    case 7:
        // Not yet a difference: these are the averaging and differencing parts of one axis at half
        // the phase. For type 5, pointFactors multiplies them across the axes.
        f = {std::cos(x / 2.0), std::sin(x / 2.0) / h};
        break;
    default:
        failKernel("Unknown finite difference " + std::to_string(greenOperatorType));
    }
    // Zero factors (types 0 and 8) have zero products: the blocks keep the
    // zeros the scratch starts with, and the per-column call stays cheap.
    if (precalculated || greenOperatorType == 0 || greenOperatorType == 8 || greenOperatorType == 5 ||
        greenOperatorType == 6 || greenOperatorType == 7 || !blocks)
        return;
    // Each call pairs its axis with the earlier ones, so the calls must come in the order 0, 1, 2.
    // Axis 1, for example, fills (1,0), (0,1) and (1,1) and reads factors[0], which has to be
    // current.
    const int d = axis;
    for (std::uint64_t p = 0; p < pointCount; ++p) {
        double* rr = blocks + 27 * p;
        double* ri = rr + 9;
        double* ii = rr + 18;
        for (int j = 0; j <= d; ++j) {
            rr[3 * d + j] = rr[3 * j + d] = factors[d].real * factors[j].real;
            ii[3 * d + j] = ii[3 * j + d] = factors[d].imaginary * factors[j].imaginary;
            // RI is not symmetric: the row supplies the real factor and the column the imaginary
            // one, so both entries are computed. For j = d the two lines write the same value.
            ri[3 * j + d] = factors[j].real * factors[d].imaginary;
            ri[3 * d + j] = factors[d].real * factors[j].imaginary;
        }
    }
}

void applyReferenceStiffness(const GreenConstants& reference, const std::complex<double> in[6],
                             std::complex<double> out[6])
{
    const double lambda = reference.lambda0(), mu = reference.mu0();
    const std::complex<double> trace = in[0] + in[1] + in[2];
    for (int m = 0; m < 3; ++m)
        out[m] = lambda * trace + 2.0 * mu * in[m];
    // The incoming shears are doubled, so the factor is μ and not 2μ. With λ = μ = 1 a unit strain
    // in slot 0 gives (3, 1, 1, 0, 0, 0).
    for (int m = 3; m < 6; ++m)
        out[m] = mu * in[m];
}

void specializedStressGreenOperator(const GreenConstants& reference, const double xi[3], std::complex<double> v[6])
{
    std::complex<double> stress[6], strain[6];
    applyReferenceStiffness(reference, v, stress);
    // specializedGreenOperator gives −Γ0: Δ0 v = C0 v + C0 (−Γ0 (C0 v)).
    std::copy(stress, stress + 6, strain);
    // This call overwrites its argument, so the untouched stress has to be kept for the final sum.
    specializedGreenOperator(reference, xi, strain);
    std::complex<double> correction[6];
    applyReferenceStiffness(reference, strain, correction);
    for (int m = 0; m < 6; ++m)
        v[m] = stress[m] + correction[m];
}

void specializedForceStrain(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6])
{
    using C = std::complex<double>;
    const C f[3] = {{fRe[0], fIm[0]}, {fRe[1], fIm[1]}, {fRe[2], fIm[2]}};
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    const C xif = xi[0] * f[0] + xi[1] * f[1] + xi[2] * f[2];
    C u[3];
    // Closed inverse of μ|ξ|² I + (λ + μ) ξξᵀ. 4 · quarterInverseMu is 1/μ, so the record must
    // come from smallStrain. With λ = μ = 1 and ξ = f = (1, 0, 0), u_0 = 1 − 2/3 = 1/3, which is
    // 1/(λ + 2μ). ξ must not be zero, since both divisions use its square.
    for (int d = 0; d < 3; ++d)
        u[d] = (4.0 * reference.quarterInverseMu() * f[d] - reference.basicCoupling() * xi[d] * xif / xi2) / xi2;
    const C I(0.0, 1.0);
    v[0] = I * xi[0] * u[0];
    v[1] = I * xi[1] * u[1];
    v[2] = I * xi[2] * u[2];
    // The sum of both products is not halved: this is the doubled shear that
    // applyReferenceStiffness expects.
    v[3] = I * (xi[1] * u[2] + xi[2] * u[1]);
    v[4] = I * (xi[0] * u[2] + xi[2] * u[0]);
    v[5] = I * (xi[0] * u[1] + xi[1] * u[0]);
}

void specializedForceStress(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6])
{
    std::complex<double> strain[6];
    specializedForceStrain(reference, xi, fRe, fIm, strain);
    applyReferenceStiffness(reference, strain, v);
}

void pointFactors(const AxisFactors factors[3], const double xi[3], const double h[3], double* blocks,
                  double* kRe, double* kIm, std::uint64_t pointCount, int greenOperatorType, bool precalculated)
{
    double re[3], im[3];
    switch (greenOperatorType) {
    case 0:
        // The exact derivative iξ; the axis factors are not read.
        for (int d = 0; d < 3; ++d) {
            re[d] = 0.0;
            im[d] = xi[d];
        }
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        for (int d = 0; d < 3; ++d) {
            re[d] = factors[d].real;
            im[d] = factors[d].imaginary;
        }
        break;
    case 5: {
        // The difference along d times the averages across it, at the centre:
        // (e^{ix_d} − 1)/h_d Π (1 + e^{ix_e})/2 = 2i e^{iw} sin(x_d/2)/h_d Π cos(x_e/2).
        const double w = (xi[0] * h[0] + xi[1] * h[1] + xi[2] * h[2]) / 2.0;
        const double p[3] = {factors[0].imaginary * factors[1].real * factors[2].real,
                             factors[0].real * factors[1].imaginary * factors[2].real,
                             factors[0].real * factors[1].real * factors[2].imaginary};
        const double s = std::sin(w), c = std::cos(w);
        for (int d = 0; d < 3; ++d) {
            // i e^{iw} = −sin w + i cos w, multiplied by the real number 2 p[d].
            re[d] = -2.0 * s * p[d];
            im[d] = 2.0 * c * p[d];
        }
        break;
    }
    default:
        // The remaining types leave k and the blocks as they were, so their callers cannot rely on
        // either being set here.
        return;
    }
    // Every point gets the same k, which is what allows the point operators to read the first one
    // only.
    for (std::uint64_t q = 0; q < pointCount; ++q)
        for (int d = 0; d < 3; ++d) {
            kRe[3 * q + d] = re[d];
            kIm[3 * q + d] = im[d];
        }
    // In type 5 each component of k mixes all three axes, so its blocks can be built only now that
    // k is complete. Types 1 to 4 already have theirs from discreteWaveNumber.
    if (greenOperatorType != 5 || precalculated || !blocks)
        return;
    for (std::uint64_t q = 0; q < pointCount; ++q) {
        double* a = blocks + 27 * q;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                a[3 * r + c] = re[r] * re[c];
                a[9 + 3 * r + c] = re[r] * im[c];
                a[18 + 3 * r + c] = im[r] * im[c];
            }
    }
}

namespace {

using Complex = std::complex<double>;

// The first point's modified wave vector of a specialisable type (the same
// at every point for these types).
void specialisedWaveVector(const CoefficientFactors& factors, int type, Complex k[3])
{
    // pointFactors sets k for types 0 to 5 only; any other type stops here before values that do
    // not belong to this frequency are used.
    if (type < 0 || type > 5)
        failKernel("Operator not specialized. ");
    for (int d = 0; d < 3; ++d)
        k[d] = {factors.kRe[std::size_t(d)], factors.kIm[std::size_t(d)]};
}

double squaredLength(const Complex k[3])
{
    // std::norm is already the squared magnitude, so this is |k|² and not its root.
    return std::norm(k[0]) + std::norm(k[1]) + std::norm(k[2]);
}

double weightSum(const double* weights, std::uint64_t points)
{
    double w = 0.0;
    for (std::uint64_t q = 0; q < points; ++q)
        w += weights[q];
    return w;
}

// Σ w |k|² against |ξ|²: the difference schemes' null modes get no response.
bool vanishes(double weightedSize, const double xi[3])
{
    // For type 2 with h = 1 and x = π on all axes, sin x rounds to about 1e-16, so |k|² is near
    // 1e-32 against a limit near 3e-19, and the mode counts as null. The negated comparison also
    // returns true for a NaN size and for ξ = 0.
    return !(weightedSize > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]));
}

// u = K(k)⁻¹ y / W for K(k) = μ s I + λ conj(k) conj(k)ᴴ + μ k kᴴ, s = |k|²:
// with U = [conj(k), k] and D = diag(λ, μ),
// K⁻¹ = (I − U (μ s I + D UᴴU)⁻¹ D Uᴴ)/(μ s), UᴴU = [[s, t], [conj(t), s]],
// t = Σ k_i², so only a 2 × 2 system is inverted.
void solveReferenceSystem(double lambda, double mu, const Complex k[3], double s, double weight, const Complex y[3],
                          Complex u[3])
{
    // A plain square without conjugation, so t is complex and |t| ≤ s.
    const Complex t = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
    const Complex alpha = k[0] * y[0] + k[1] * y[1] + k[2] * y[2];
    const Complex beta = std::conj(k[0]) * y[0] + std::conj(k[1]) * y[1] + std::conj(k[2]) * y[2];
    // With μ > 0 and λ ≥ 0, |t| ≤ s keeps det at or above μ(λ + 2μ)s², so it is positive whenever
    // s is.
    const double det = 2.0 * mu * (lambda + mu) * s * s - lambda * mu * std::norm(t);
    const Complex c0 = (2.0 * mu * s * lambda * alpha - lambda * mu * t * beta) / det;
    const Complex c1 = (-lambda * mu * std::conj(t) * alpha + (lambda + mu) * mu * s * beta) / det;
    // Divides by s and the weight, so callers must have ruled out null modes with vanishes first.
    const double scale = 1.0 / (mu * s * weight);
    // For λ = μ = weight = 1, k = (i, 0, 0) and y = (1, 0, 0): s = 1, t = −1, det = 3, c0 = i/3
    // and c1 = −i/3, so u_0 = 1 − 1/3 − 1/3 = 1/3. That agrees with the closed form in
    // specializedForceStrain.
    for (int i = 0; i < 3; ++i)
        u[i] = (y[i] - std::conj(k[i]) * c0 - k[i] * c1) * scale;
}

void symmetricGradient(const Complex k[3], const Complex u[3], Complex e[6])
{
    e[0] = k[0] * u[0];
    e[1] = k[1] * u[1];
    e[2] = k[2] * u[2];
    // Doubled shears again. k already contains the factor i, so none is applied here, unlike in
    // specializedForceStrain.
    e[3] = k[1] * u[2] + k[2] * u[1];
    e[4] = k[0] * u[2] + k[2] * u[0];
    e[5] = k[0] * u[1] + k[1] * u[0];
}

void writeToAllPoints(const Complex e[6], std::uint64_t points, double* re, double* im)
{
    for (std::uint64_t q = 0; q < points; ++q)
        for (int m = 0; m < 6; ++m) {
            re[6 * q + m] = e[m].real();
            im[6 * q + m] = e[m].imag();
        }
}

// The strain every point gets from the weighted sum of the points'
// stress-like values (tensor shears): −Γ0 τ̄.
void greenStrainOfPoints(const GreenConstants& reference, const double xi[3],
                         const CoefficientFactors& factors, int type, const double* weights, std::uint64_t points,
                         const double* re, const double* im, Complex e[6])
{
    Complex k[3];
    specialisedWaveVector(factors, type, k);
    Complex tau[6] = {};
    for (std::uint64_t q = 0; q < points; ++q)
        for (int m = 0; m < 6; ++m)
            tau[m] += weights[q] * Complex(re[6 * q + m], im[6 * q + m]);
    const double weight = weightSum(weights, points);
    if (type == 0) {
        // The continuous operator in its own closed form.
        for (int m = 0; m < 6; ++m)
            e[m] = tau[m] / weight;
        // e holds the weighted mean of the points: values 2 and 4 with weights 1 and 3 give 14/4 =
        // 3.5. The call replaces it with the strain.
        specializedGreenOperator(reference, xi, e);
        return;
    }
    const double s = squaredLength(k);
    // Has to come before the solve, which divides by weight · s; a zero total weight ends here as
    // well.
    if (vanishes(weight * s, xi)) {
        std::fill(e, e + 6, Complex());
        return;
    }
    // y = −Σ_j conj(k_j) τ̄_ij, the weighted divergence.
    static constexpr int rows[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    Complex y[3], u[3];
    // rows maps a tensor index pair to its Voigt slot: row 0 reads slots 0, 5 and 4 for 00, 01 and
    // 02. For k = iξ, −conj(k) is iξ again, so y is the ordinary divergence.
    for (int i = 0; i < 3; ++i)
        y[i] = -(std::conj(k[0]) * tau[rows[i][0]] + std::conj(k[1]) * tau[rows[i][1]] +
                 std::conj(k[2]) * tau[rows[i][2]]);
    solveReferenceSystem(reference.lambda0(), reference.mu0(), k, s, weight, y, u);
    symmetricGradient(k, u, e);
}

void forceStrainOfPoints(const GreenConstants& reference, const double xi[3],
                         const CoefficientFactors& factors, int type, const double* weights, std::uint64_t points,
                         const double fRe[3], const double fIm[3], Complex e[6])
{
    Complex k[3];
    specialisedWaveVector(factors, type, k);
    const double weight = weightSum(weights, points);
    if (type == 0) {
        // The force is one vector per coefficient and carries no weights, while the stiffness it
        // acts against is summed over the points; hence the division by the weight afterwards.
        specializedForceStrain(reference, xi, fRe, fIm, e);
        for (int m = 0; m < 6; ++m)
            e[m] /= weight;
        return;
    }
    const double s = squaredLength(k);
    if (vanishes(weight * s, xi)) {
        std::fill(e, e + 6, Complex());
        return;
    }
    const Complex f[3] = {{fRe[0], fIm[0]}, {fRe[1], fIm[1]}, {fRe[2], fIm[2]}};
    Complex u[3];
    // The force takes the place of the stress divergence y, with the same sign.
    solveReferenceSystem(reference.lambda0(), reference.mu0(), k, s, weight, f, u);
    symmetricGradient(k, u, e);
}

}  // namespace

void specializedGreenOperatorPoints(const GreenConstants& reference, const double xi[3],
                                    const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                    std::uint64_t pointCount, double* re, double* im)
{
    Complex e[6];
    // All points are summed before writeToAllPoints overwrites re and im, so the same arrays can
    // serve as input and output.
    greenStrainOfPoints(reference, xi, factors, greenOperatorType, weights, pointCount, re, im, e);
    writeToAllPoints(e, pointCount, re, im);
}

void specializedStressGreenOperatorPoints(const GreenConstants& reference, const double xi[3],
                                          const CoefficientFactors& factors, int greenOperatorType,
                                          const double* weights, std::uint64_t pointCount, double* re, double* im)
{
    // τ_q = C0 e_q in place; then Δ0 e_q = τ_q + C0 (−Γ0 τ̄).
    for (std::uint64_t q = 0; q < pointCount; ++q) {
        Complex e[6], t[6];
        for (int m = 0; m < 6; ++m)
            e[m] = {re[6 * q + m], im[6 * q + m]};
        applyReferenceStiffness(reference, e, t);
        for (int m = 0; m < 6; ++m) {
            re[6 * q + m] = t[m].real();
            im[6 * q + m] = t[m].imag();
        }
    }
    Complex strain[6], correction[6];
    // Sums over the stresses of all points, so the conversion loop above must have finished for
    // every one of them.
    greenStrainOfPoints(reference, xi, factors, greenOperatorType, weights, pointCount, re, im, strain);
    applyReferenceStiffness(reference, strain, correction);
    for (std::uint64_t q = 0; q < pointCount; ++q)
        for (int m = 0; m < 6; ++m) {
            // Added, not assigned: each point keeps its own τ_q and only the correction is shared.
            // In a null mode the correction is zero and C0 e_q remains.
            re[6 * q + m] += correction[m].real();
            im[6 * q + m] += correction[m].imag();
        }
}

void specializedForceStrainPoints(const GreenConstants& reference, const double xi[3],
                                  const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                  std::uint64_t pointCount, const double fRe[3], const double fIm[3], double* re,
                                  double* im)
{
    Complex e[6];
    // re and im are output only in the force operators; what they held is replaced.
    forceStrainOfPoints(reference, xi, factors, greenOperatorType, weights, pointCount, fRe, fIm, e);
    writeToAllPoints(e, pointCount, re, im);
}

void specializedForceStressPoints(const GreenConstants& reference, const double xi[3],
                                  const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                  std::uint64_t pointCount, const double fRe[3], const double fIm[3], double* re,
                                  double* im)
{
    Complex e[6], s[6];
    forceStrainOfPoints(reference, xi, factors, greenOperatorType, weights, pointCount, fRe, fIm, e);
    // The strain is the same at every point, so one product with C0 serves them all.
    applyReferenceStiffness(reference, e, s);
    writeToAllPoints(s, pointCount, re, im);
}

void specializedGreenOperatorMultiPoint(const GreenConstants& reference, const double xi[3],
                                        const CoefficientFactors& factors, int greenOperatorType,
                                        std::uint64_t pointCount, double* re, double* im)
{
    Complex k[3];
    specialisedWaveVector(factors, greenOperatorType, k);
    const double s = squaredLength(k);
    // The points are not coupled here and no weights enter, so s is tested alone. A null mode
    // clears all nine components of each point.
    if (vanishes(s, xi)) {
        std::fill(re, re + 9 * pointCount, 0.0);
        std::fill(im, im + 9 * pointCount, 0.0);
        return;
    }
    Complex g[3][3], d[3];
    for (int a = 0; a < 3; ++a) {
        // Row a differentiates u_a. Type 4 uses −conj(k) = (1 − cos x)/h + i sin x/h on the
        // diagonal, the backward difference, and forward differences elsewhere. Both have the same
        // modulus, so s holds for every row.
        for (int b = 0; b < 3; ++b)
            g[a][b] = (greenOperatorType == 4 && a == b) ? -std::conj(k[b]) : k[b];
        d[a] = std::conj(g[a][a]);
    }
    // G = K⁻¹ of the rank-one update: record entries 3 = 1/(2μ0),
    // 4 = λ0/(2μ0(2μ0 + λ0)).
    const double c3 = reference.values[3], c4 = reference.values[4];
    // The s² in the denominator relies on |d|² = s. With λ0 = μ0 = 1, c3 = 1/2 and c4 = 1/6, so k
    // = (i, 0, 0) gives G_00 = 1/3 and G_11 = 1/2.
    Complex G[3][3];
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c)
            G[a][c] = (a == c ? c3 / s : 0.0) - c4 * d[a] * std::conj(d[c]) / (s * s);
    // −Γ z = −g_ab Σ_c G_ac (Σ_d conj(g_cd) z_cd): 27 products per column
    // instead of the 81 of the assembled matrix.
    for (std::uint64_t q = 0; q < pointCount; ++q) {
        double* zr = re + 9 * q;
        double* zi = im + 9 * q;
        Complex v[3], u[3];
        // v collects from the whole tensor, so it has to be complete before the last loop writes
        // over zr and zi.
        for (int c = 0; c < 3; ++c) {
            v[c] = 0.0;
            for (int e = 0; e < 3; ++e)
                v[c] += std::conj(g[c][e]) * Complex(zr[3 * c + e], zi[3 * c + e]);
        }
        for (int a = 0; a < 3; ++a)
            u[a] = G[a][0] * v[0] + G[a][1] * v[1] + G[a][2] * v[2];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Continuing the numbers above, z_00 = 1 gives v_0 = −i and u_0 = −i/3, and the
                // entry becomes −i · (−i/3) = −1/3.
                const Complex z = -g[a][b] * u[a];
                zr[3 * a + b] = z.real();
                zi[3 * a + b] = z.imag();
            }
    }
}

}  // namespace tessaro::fft
