/*
 * Converts elastic tensors between the 6x6 Voigt matrix and the 81-component form, and supplies
 * the inverse, the norms and the directional modulus computed from the matrix. voigtIndex and the
 * table in fromFullTensor encode the same index order, so they have to change together. Inversion
 * and the spectral norm work on a copy in an Eigen matrix, while the other routines read the
 * entries directly.
 */
#include "structure/materials/elasticity/ElaTensor.h"

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

using Dense = Eigen::MatrixXd;

// Voigt index of the axis pair (i, j), 0-based.
int voigtIndex(int i, int j)
{
    // Equal indices have to go first, since 1 + 1 would otherwise pass for the pair 13. For
    // unequal ones the sum 3, 2 or 1 identifies the pair in either order.
    if (i == j)
        return i;
    if (i + j == 3)
        return 3;  // 23
    if (i + j == 2)
        return 4;  // 13
    return 5;      // 12
}

Dense toDense(const matrix& m)
{
    Dense d(m.rows(), m.cols());
    for (int i = 0; i < m.rows(); ++i) {
        for (int j = 0; j < m.cols(); ++j)
            d(i, j) = m[i][j];
    }
    return d;
}

}  // namespace

ElaTensor::ElaTensor() : matrix(voigtSize) {}

ElaTensor::ElaTensor(const matrix& other) : matrix(other) {}

ElaTensor& ElaTensor::operator=(const ElaTensor& other)
{
    matrix::operator=(other);
    return *this;
}

ElaTensor ElaTensor::fromUpperTriangle(std::vector<double> values)
{
    ElaTensor c;
    std::size_t next = 0;
    for (int i = 0; i < voigtSize; ++i) {
        for (int j = i; j < voigtSize; ++j) {
            // Each row starts at its diagonal, so values[6] becomes C22. Values after the 21st are
            // not read.
            const double v = next < values.size() ? values[next] : 0.0;
            ++next;
            c[i][j] = c[j][i] = v;
        }
    }
    return c;
}

void ElaTensor::toFullTensor(ElaTensor tensor, double full[81])
{
    // Component (0, 1, 1, 2), for example, lies at position 14 and receives tensor[5][3]. No
    // factor is applied, so index pairs that differ only in order get equal values.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    full[((i * 3 + j) * 3 + k) * 3 + l] = tensor[voigtIndex(i, j)][voigtIndex(k, l)];
}

ElaTensor ElaTensor::fromFullTensor(const double full[81])
{
    // The first index pair of each Voigt index in the order 11, 22, 33, 23, 13, 12.
    static const int pair[voigtSize][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    ElaTensor c;
    for (int a = 0; a < voigtSize; ++a) {
        for (int b = 0; b < voigtSize; ++b) {
            // One component stands for all that share a Voigt entry, so nothing is lost only if
            // the full tensor is symmetric in (i, j) and in (k, l).
            const int i = pair[a][0], j = pair[a][1], k = pair[b][0], l = pair[b][1];
            c[a][b] = full[((i * 3 + j) * 3 + k) * 3 + l];
        }
    }
    return c;
}

matrix invertMatrix(const matrix& a)
{
    const int n = a.rows();
    matrix result(n, n);
    if (n == 0 || a.cols() != n)
        return result;
    const Dense d = toDense(a);
    // Full pivoting serves the rank decision alone; the partial pivoting used for the solution
    // does not detect a singular matrix.
    const Eigen::FullPivLU<Dense> rank(d);
    Dense inverse;
    if (rank.isInvertible())
        inverse = Eigen::PartialPivLU<Dense>(d).solve(Dense::Identity(n, n));
    else
        inverse = Dense::Constant(n, n, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            result[i][j] = inverse(i, j);
    }
    return result;
}

ElaTensor ElaTensor::inverse(ElaTensor tensor)
{
    return ElaTensor(invertMatrix(tensor));
}

double ElaTensor::frobeniusNorm(ElaTensor tensor)
{
    // Each matrix entry counts once. This differs from the norm of the fourth-order tensor, where
    // C44 stands for four components and C14 for two.
    double sum = 0.0;
    for (int i = 0; i < tensor.rows(); ++i) {
        for (int j = 0; j < tensor.cols(); ++j)
            sum += tensor[i][j] * tensor[i][j];
    }
    return std::sqrt(sum);
}

double ElaTensor::spectralNorm(ElaTensor tensor)
{
    const Eigen::JacobiSVD<Dense> svd(toDense(tensor));
    // Eigen sorts singular values in descending order, so the first is the largest.
    return svd.singularValues().size() > 0 ? svd.singularValues()(0) : 0.0;
}

bool ElaTensor::isZero(const ElaTensor& tensor)
{
    for (int i = 0; i < tensor.rows(); ++i) {
        for (int j = 0; j < tensor.cols(); ++j) {
            if (tensor[i][j] != 0.0)
                return false;
        }
    }
    return true;
}

void ElaTensor::youngModulusCurve(const QString& plane, double step, ElaTensor compliance,
                                  std::vector<double>& angles, std::vector<double>& moduli)
{
    angles.clear();
    moduli.clear();
    // The negated test also stops a NaN step, for which the loop below would never reach its exit.
    if (!(step > 0.0))
        return;
    constexpr double degree = 3.14159265358979323846 / 180.0;
    // Multiples of the step, so that 360 is reached exactly when it divides.
    for (int k = 0;; ++k) {
        const double a = k * step;
        if (a > 360.0)
            break;
        const double c = std::cos(a * degree), s = std::sin(a * degree);
        double n[3] = {c, s, 0.0};
        if (plane == QLatin1String("XZ"))
            n[0] = c, n[1] = 0.0, n[2] = s;
        else if (plane == QLatin1String("YZ"))
            n[0] = 0.0, n[1] = c, n[2] = s;
        // The shear products appear once because the compliance already holds 1/G. At 45 degrees
        // in XY, w = (0.5, 0.5, 0, 0, 0, 0.5) and wSw = (S11 + S22 + 2 S12 + S66) / 4 for a
        // symmetric compliance.
        const double w[voigtSize] = {n[0] * n[0], n[1] * n[1], n[2] * n[2], n[1] * n[2], n[0] * n[2], n[0] * n[1]};
        double wSw = 0.0;
        for (int i = 0; i < voigtSize; ++i) {
            for (int j = 0; j < voigtSize; ++j)
                wSw += w[i] * compliance[i][j] * w[j];
        }
        angles.push_back(a);
        moduli.push_back(1.0 / wSw);
    }
}

ElaTensor ElaTensor::exampleTensor()
{
    static const double rows[voigtSize][voigtSize] = {
        {243, 136, 135, 22, 52, -17},  {136, 239, 137, -28, 11, 16}, {135, 137, 233, 29, -49, 3},
        {22, -28, 29, 133, -10, -4},   {52, 11, -49, -10, 119, -2},  {-17, 16, 3, -4, -2, 130}};
    ElaTensor c;
    for (int i = 0; i < voigtSize; ++i) {
        for (int j = 0; j < voigtSize; ++j)
            c[i][j] = rows[i][j];
    }
    return c;
}

// Works on a copy of a, so both operands stay unchanged and the result can go straight to the
// norms.
ElaTensor operator-(const ElaTensor& a, const matrix& b)
{
    ElaTensor result(a);
    result -= b;
    return result;
}

}  // namespace tessaro
