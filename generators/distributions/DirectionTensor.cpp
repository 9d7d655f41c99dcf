/*
 * Converts between direction tensors and the anisotropy parameters with their Euler angles.
 * Forwards, a closed formula plus tabulated corrections gives the diagonal, which is then rotated.
 * Backwards, the tensor is split into eigenvalues and axes: the axes give the angles, and the
 * parameters are searched until the forward diagonal matches the eigenvalues. That search compares
 * only yy and zz, so the tensor must have trace 1, as normalizeByTrace() provides.
 */
#include "generators/distributions/DirectionTensor.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/distributions/AngleUnits.h"
#include "structure/objects/TadGeometry.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace directiontensor {
// Corrections at 73 nodes per axis, the first index for a and the second for b. Node 9 * d + n - 1
// lies at n * 10^(d - 4), so the nodes bound the 72 intervals numbered by
// anisotropyCorrectionBin().
extern const double kCorrectionYY[73][73];
extern const double kCorrectionZZ[73][73];
}  // namespace directiontensor

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Limits of the parameter search, standing in for zero and infinity. They reach beyond the
// corrected range, where the closed formula alone applies.
constexpr double kSmallest = 1e-6;
constexpr double kLargest = 1e6;

// Needs six entries, which the callers ensure by resizing first.
Matrix toMatrix(const std::vector<double>& t)
{
    Matrix m{};
    m[0] = {t[0], t[3], t[4]};
    m[1] = {t[3], t[1], t[5]};
    m[2] = {t[4], t[5], t[2]};
    return m;
}

std::vector<double> fromMatrix(const Matrix& m)
{
    return {m[0][0], m[1][1], m[2][2], m[0][1], m[0][2], m[1][2]};
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    // Must start at zero because the products are summed into it. A separate result also lets
    // rotateMatrix() assign to a matrix it passes in.
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// M becomes R M R^T, R holding the axes of the angles (degrees) as columns.
void rotateMatrix(Matrix& m, double phi, double theta, double psi)
{
    Vec3<double> u;
    Vec3<double> v;
    Vec3<double> w;
    eulerAnglesToAxes(phi * detail::kDegree, theta * detail::kDegree, psi * detail::kDegree, u, v, w);
    Matrix r{};
    Matrix rt{};
    for (int i = 0; i < 3; ++i) {
        // The axes are the columns of r and the rows of rt, which makes rt the transpose. With
        // orthonormal axes the rotation keeps the trace, so a normalised tensor stays normalised.
        r[i] = {u[i], v[i], w[i]};
        rt[0][i] = u[i];
        rt[1][i] = v[i];
        rt[2][i] = w[i];
    }
    m = multiply(r, multiply(m, rt));
}

// Grid interval of x in [1e-4, 1e4): index and its bounds.
int anisotropyCorrectionBin(double x, double& lo, double& hi)
{
    const double widths[] = {1e-4, 1e-3, 1e-2, 0.1, 1.0, 10.0, 100.0, 1000.0};
    for (int d = 0; d < 8; ++d) {
        // Each decade holds nine intervals of equal width. For x = 0.25 the width is 0.1 and n is
        // 2, giving bounds 0.2 and 0.3 and index 9 * 3 + 2 - 1 = 28.
        if (x < widths[d] * 10.0) {
            const double w = widths[d];
            // Rounding can land one interval low: 0.3 / 0.1 is just under 3, so n is 2. The
            // fraction is then about 1, which interpolates to the same node.
            const double n = std::trunc(x / w);
            lo = n * w;
            hi = n * w + w;
            return 9 * d + int(n) - 1;
        }
    }
    return 0;
}

// Bilinear between four nodes. It reads i + 1 and j + 1, so neither index may exceed 71.
double interpolate(const double (&y)[73][73], int i, int j, double alpha, double beta)
{
    return (1.0 - beta) * ((1.0 - alpha) * y[i][j] + alpha * y[i + 1][j])
           + beta * ((1.0 - alpha) * y[i][j + 1] + alpha * y[i + 1][j + 1]);
}

// Diagonal of the unrotated tensor.
std::array<double, 3> anisotropyDiagonal(double a, double b)
{
    // The uncorrected diagonal is in the proportion a : a * b : 1. For a = 2 and b = 1 the divisor
    // is 5 and the entries are 0.4, 0.4 and 0.2.
    const double c = 1.0 + a + a * b;
    std::array<double, 3> m{a / c, a * b / c, 1.0 / c};
    if (a >= 1e-4 && a < 1e4 && b >= 1e-4 && b < 1e4) {
        double aLo = 0.0;
        double aHi = 0.0;
        double bLo = 0.0;
        double bHi = 0.0;
        // The clamp keeps rounding at the ends of the range from indexing outside the table.
        const int i = std::clamp(anisotropyCorrectionBin(a, aLo, aHi), 0, 71);
        const int j = std::clamp(anisotropyCorrectionBin(b, bLo, bHi), 0, 71);
        const double alpha = (a - aLo) / (aHi - aLo);
        const double beta = (b - bLo) / (bHi - bLo);
        m[1] += interpolate(directiontensor::kCorrectionYY, i, j, alpha, beta);
        m[2] += interpolate(directiontensor::kCorrectionZZ, i, j, alpha, beta);
        // Only yy and zz are corrected; xx takes the remainder so that the trace stays 1.
        m[0] = 1.0 - m[1] - m[2];
    }
    // At a = 1 the x and z stretches are equal, at b = 1 those of x and y. Averaging removes the
    // small differences the interpolation leaves between entries that must agree.
    if (a == 1.0)
        m[0] = m[2] = (m[0] + m[2]) / 2.0;
    if (b == 1.0)
        m[0] = m[1] = (m[0] + m[1]) / 2.0;
    const double trace = m[0] + m[1] + m[2];
    for (double& v : m)
        v /= trace;
    return m;
}

// Squared distance, to be compared with squared tolerances. The xx entry is left out because the
// unit trace fixes it.
double fitError(double p, double q, double lambda2, double lambda3)
{
    const std::array<double, 3> m = anisotropyDiagonal(p, q);
    return (m[1] - lambda2) * (m[1] - lambda2) + (m[2] - lambda3) * (m[2] - lambda3);
}

// The integer division keeps the step constant for about 99 calls, then raises it tenfold: 1e-7
// for n = 0 to 99, 1e-6 for n = 100 to 198. The grid is therefore roughly logarithmic, with some
// 1200 values from 1e-6 to 1e6.
double anisotropyGridStep(int n)
{
    return std::pow(10.0, (n - 1) / 99 - 7);
}

}  // namespace

// Off-diagonal entries are divided too: {2, 1, 1} becomes {0.5, 0.25, 0.25, 0, 0, 0}.
bool normalizeByTrace(std::vector<double>& tensor)
{
    while (tensor.size() < 6)
        tensor.push_back(0.0);
    const double s = tensor[0] + tensor[1] + tensor[2];
    if (s == 0.0)
        return false;
    for (double& v : tensor)
        v /= s;
    return true;
}

// Zero diagonal entries pass. The off-diagonal limits look at two axes at a time, so a tensor that
// passes can still be turned down by the fit.
bool checkDirectionTensor(const std::vector<double>& input, QString& reason)
{
    std::vector<double> t = input;
    t.resize(6, 0.0);
    if (t[0] < 0.0) {
        reason = QStringLiteral("The diagonal tensor-element t_11 must be positive.");
        return false;
    }
    if (t[1] < 0.0) {
        reason = QStringLiteral("The diagonal tensor-element t_22 must be positive.");
        return false;
    }
    if (t[2] < 0.0) {
        reason = QStringLiteral("The diagonal tensor-element t_33 must be positive.");
        return false;
    }
    // The slack of 0.0001 admits rounded input. With diagonal entries 0.5 and 0.3 the limit is
    // about 0.3874.
    if (std::abs(t[3]) > std::sqrt(std::abs(t[0] * t[1])) + 0.0001) {
        reason = QStringLiteral("The modulus of the off-diagonal tensor-element t_12 cannot be larger than "
                                "sqrt(|t_11*t_22|).");
        return false;
    }
    if (std::abs(t[4]) > std::sqrt(std::abs(t[0] * t[2])) + 0.0001) {
        reason = QStringLiteral("The modulus of the off-diagonal tensor-element t_13 cannot be larger than "
                                "sqrt(|t_11*t_33|).");
        return false;
    }
    if (std::abs(t[5]) > std::sqrt(std::abs(t[1] * t[2])) + 0.0001) {
        reason = QStringLiteral("The modulus of the off-diagonal tensor-element t_23 cannot be larger than "
                                "sqrt(|t_22*t_33|).");
        return false;
    }
    return true;
}

std::vector<double> orientationTensorEntries(const std::vector<double>& tensor)
{
    std::vector<double> t = tensor;
    t.resize(6, 0.0);
    return {t[0], t[3], t[4], t[3], t[1], t[5], t[4], t[5], t[2]};
}

DirectionMatrix directionTensorToMatrix(const std::vector<double>& tensor)
{
    std::vector<double> t = tensor;
    t.resize(6, 0.0);
    return toMatrix(t);
}

std::vector<double> matrixToDirectionTensor(const DirectionMatrix& m)
{
    return fromMatrix(m);
}

void rotateDirectionMatrix(double phi, double theta, double psi, DirectionMatrix& m)
{
    rotateMatrix(m, phi, theta, psi);
}

void rotateDirectionTensor(std::vector<double>& tensor, double phi, double theta, double psi)
{
    tensor.resize(6, 0.0);
    Matrix m = toMatrix(tensor);
    rotateMatrix(m, phi, theta, psi);
    tensor = fromMatrix(m);
}

std::vector<double> directionTensorFromAnisotropy(double a1, double a2, double phi, double theta, double psi)
{
    const std::array<double, 3> d = anisotropyDiagonal(a1, a2);
    Matrix m{};
    m[0][0] = d[0];
    m[1][1] = d[1];
    m[2][2] = d[2];
    if (phi != 0.0 || theta != 0.0 || psi != 0.0)
        rotateMatrix(m, phi, theta, psi);
    return fromMatrix(m);
}

void eigenDecomposeDirectionTensor(const std::vector<double>& input, std::array<double, 3>& lambda,
                                     std::array<std::array<double, 3>, 3>& vectors)
{
    std::vector<double> t = input;
    t.resize(6, 0.0);
    const Matrix m = toMatrix(t);
    Eigen::Matrix3d em;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            em(i, j) = m[i][j];
    // Singular values descending, left vectors as eigenvectors: the tensor
    // is symmetric and positive semi-definite.
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(em, Eigen::ComputeFullU);
    const Eigen::Vector3d s = svd.singularValues();
    Eigen::Matrix3d v = svd.matrixU();
    // With trace 1 the other two eigenvalues are then both zero and their vectors arbitrary within
    // the yz plane; the identity picks the coordinate axes.
    if (t[0] == 1.0)
        v = Eigen::Matrix3d::Identity();

    static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int best = 0;
    double bestD = 0.0;
    // Tries the six assignments of the descending values to x, y and z. For the diagonal (0.2,
    // 0.5, 0.3) the values 0.5, 0.3, 0.2 are reordered to 0.2, 0.5, 0.3. On a tie the earlier
    // permutation wins.
    for (int k = 0; k < 6; ++k) {
        const double d = (t[0] - s[perms[k][0]]) * (t[0] - s[perms[k][0]])
                         + (t[1] - s[perms[k][1]]) * (t[1] - s[perms[k][1]])
                         + (t[2] - s[perms[k][2]]) * (t[2] - s[perms[k][2]]);
        if (k == 0 || d < bestD) {
            best = k;
            bestD = d;
        }
    }
    for (int i = 0; i < 3; ++i) {
        lambda[i] = s[perms[best][i]];
        // Eigenvectors are columns of v but rows of the result.
        for (int c = 0; c < 3; ++c)
            vectors[i][c] = v(c, perms[best][i]);
    }
    // The sign of an eigenvector is arbitrary, so it is fixed here for the first two. The third is
    // left as it comes; the fit passes all three through makeRightHandedAxes().
    if (vectors[0][0] < 0.0)
        for (double& c : vectors[0])
            c = -c;
    if (vectors[1][1] < 0.0)
        for (double& c : vectors[1])
            c = -c;
}

bool anisotropyFromDirectionTensor(double& a1, double& a2, double& phi, double& theta, double& psi,
                                   const std::vector<double>& tensor, double tolerance, double allowedError)
{
    // Squared because fitError() returns a squared distance: a tolerance of 0.001 means an error
    // of 1e-6.
    const double eGood = tolerance * tolerance;
    const double eMax = allowedError * allowedError;
    std::array<double, 3> lambda{};
    std::array<std::array<double, 3>, 3> ev{};
    eigenDecomposeDirectionTensor(tensor, lambda, ev);
    Vec3<double> e1(ev[0][0], ev[0][1], ev[0][2]);
    Vec3<double> e2(ev[1][0], ev[1][1], ev[1][2]);
    Vec3<double> e3(ev[2][0], ev[2][1], ev[2][2]);
    double p = 0.0;
    double t = 0.0;
    double s = 0.0;
    if (!makeRightHandedAxes(e1, e2, e3) || !axesToEulerAngles(e1, e2, e3, p, t, s)) {
        logDebug("Eigen-Values: (%.4lf, %.4lf, %.4lf)\n", lambda[0], lambda[1], lambda[2]);
        logDebug("Eigen-Vectors: \n");
        for (const auto& e : ev)
            logDebug("%.4lf %.4lf %.4lf \n", e[0], e[1], e[2]);
        a1 = a2 = 0.0;
        return false;
    }
    phi = p / detail::kDegree;
    theta = t / detail::kDegree;
    psi = s / detail::kDegree;

    const double l2 = lambda[1];
    const double l3 = lambda[2];
    // These limiting shapes lie at the edge of the parameter range and are answered directly,
    // after the angles are set. For eigenvalues (1, 0, 0), a1 is largest and a2 smallest, leaving
    // almost all weight on x.
    if (l2 == 0.0 && l3 == 0.0) {
        a1 = kLargest;
        a2 = kSmallest;
        return true;
    }
    if (l3 == 1.0) {
        a1 = kSmallest;
        a2 = 1.0;
        return true;
    }
    if (l2 == 1.0) {
        a1 = kLargest;
        a2 = kLargest;
        return true;
    }
    if (l2 == 0.5 && l3 == 0.0) {
        a1 = kLargest;
        a2 = 1.0;
        return true;
    }
    if (l2 == 0.0 && l3 == 0.5) {
        a1 = 1.0;
        a2 = kSmallest;
        return true;
    }

    // Coarse search over the whole grid, with more than a million evaluations. It supplies the
    // starting point that the random refinement needs.
    double bestError = 1000.0;
    int n = 0;
    for (double x = kSmallest; x <= kLargest; x += anisotropyGridStep(n++)) {
        int m = 0;
        for (double y = kSmallest; y <= kLargest; y += anisotropyGridStep(m++)) {
            const double e = fitError(x, y, l2, l3);
            if (e < bestError) {
                bestError = e;
                a1 = x;
                a2 = y;
            }
        }
    }
    // A zero eigenvalue is reached only in the limit, so its parameter goes straight to the end of
    // the range: zz vanishes for large a1, yy for small a2 and xx for large a2.
    if (l3 == 0.0)
        a1 = kLargest;
    if (l2 == 0.0)
        a2 = kSmallest;
    if (l2 + l3 == 1.0)
        a2 = kLargest;
    double e = fitError(a1, a2, l2, l3);
    if (e <= eGood)
        return true;

    // Random descent: candidates come from a square of half-width rho around the best point, and
    // only improvements are taken. After 2000 misses in a row the square is halved.
    for (double rho = std::max(a1 / 2.0, a2 / 2.0); rho > 1e-6 && e > eGood; rho /= 2.0) {
        e = fitError(a1, a2, l2, l3);
        for (int fails = 0; fails < 2000;) {
            double cp = a1 + rho * randomUniform(-1.0, 1.0);
            double cq = a2 + rho * randomUniform(-1.0, 1.0);
            // Keeps candidates from becoming zero or negative; the upper limit is applied after
            // the loop.
            cp = std::max(cp, kSmallest);
            cq = std::max(cq, kSmallest);
            const double ec = fitError(cp, cq, l2, l3);
            if (ec < e) {
                a1 = cp;
                a2 = cq;
                e = ec;
                fails = 0;
                if (e <= eGood)
                    break;
            } else {
                ++fails;
            }
        }
    }
    a1 = std::clamp(a1, kSmallest, kLargest);
    a2 = std::clamp(a2, kSmallest, kLargest);
    if (e > eMax) {
        logDebug("No corresponding anisotropy-values for the given direction tensor.\n");
        logDebug("a = (%lf,%lf) with error = %le.\n", a1, a2, e);
        logDebug("Allowed error = %le.\n", eMax);
        return false;
    }
    return true;
}

}  // namespace tessaro
