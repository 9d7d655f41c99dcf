/*
 * Rotates stiffness tensors and finds the axes along which their symmetry shows. One way takes the
 * dilatational and the Voigt tensor of a stiffness, pairs their eigenvectors and averages each
 * pair into an estimated basis. The other, for cubic symmetry, tries frames on a grid of angles,
 * coarse and then fine, and keeps the one whose longitudinal stiffnesses differ most from the
 * isotropic projection. Matrices are stored row by row and hold the axes as columns; angles are in
 * degrees.
 */
#include "structure/materials/elasticity/ElaRotations.h"

#include "core/TSUtilityLib/Logger.h"

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

// Copied entry by entry because Matrix3 is stored by rows, whereas Eigen stores its matrices by
// columns by default.
Eigen::Matrix3d toEigen(const Matrix3& a)
{
    Eigen::Matrix3d m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = a[std::size_t(3 * r + c)];
    return m;
}

Matrix3 fromEigen(const Eigen::Matrix3d& m)
{
    Matrix3 a{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[std::size_t(3 * r + c)] = m(r, c);
    return a;
}

// Symmetric 3x3 eigen-decomposition: ascending eigenvalues, orthonormal
// eigenvectors as columns in the same order.
void symmetricEigen(const Matrix3& a, Eigen::Matrix3d& vectors, Eigen::Vector3d& values)
{
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(toEigen(a));
    vectors = solver.eigenvectors();
    values = solver.eigenvalues();
}

// For each column of vd the column of vv with the largest |dot product|;
// strictly larger replaces, so ties keep the lower column.
std::array<int, 3> bestColumns(const Eigen::Matrix3d& vd, const Eigen::Matrix3d& vv, Eigen::Matrix3d& p)
{
    // Entry (i, j) is the dot product of column i of vd and column j of vv. The caller gets p as
    // well, since it needs the signs that the search leaves out.
    p = vd.transpose() * vv;
    std::array<int, 3> k{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double best = std::fabs(p(i, 0));
        for (int j = 1; j < 3; ++j) {
            if (std::fabs(p(i, j)) > best) {
                best = std::fabs(p(i, j));
                k[std::size_t(i)] = j;
            }
        }
    }
    // Two columns of vd may prefer the same column of vv: the rows (0.7, 0.7, 0) and (-0.7, 0.7,
    // 0) both keep column 0, as ties do. Reordering by such indices would use one vector twice and
    // lose another, so the given order is taken instead.
    if (k[0] == k[1] || k[0] == k[2] || k[1] == k[2]) {
        logDebug("Unexpected repetition of indices!\n");
        logDebug("Unable to compute symmetry estimates for elasticity\n");
        k = {0, 1, 2};
    }
    return k;
}

// The 36 entries as plain doubles, so the grid search copies nothing per frame.
struct Plain6
{
    explicit Plain6(const ElaTensor& t)
    {
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                m[i][j] = t[i][j];
    }
    double m[6][6];
};

// Computes n_i n_j C_ijkl n_k n_l from the 6x6 form. For n = (1, 0, 0) just w[0] is 1 and the
// result is C11. For the diagonal between axes 1 and 2 the weights are 0.5, 0.5 and, for the shear
// 12, 1, which gives (C11 + C12) / 2 + C66 if C11 = C22. The length of n enters with its fourth
// power.
double quartic(const Plain6& m, const Vector3& n)
{
    // w holds the products n_i n_j by Voigt index; the pairs (i, j) and (j, i)
    // of a shear index both count, hence the factor 2 on those weights.
    const double w[6] = {n[0] * n[0], n[1] * n[1], n[2] * n[2], 2.0 * n[1] * n[2], 2.0 * n[0] * n[2],
                         2.0 * n[0] * n[1]};
    double f = 0.0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            f += w[a] * m.m[a][b] * w[b];
    return f;
}

}  // namespace

Matrix3 identityMatrix3()
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

ElaTensor rotateFullTensor(const double full[81], const Matrix3& basis)
{
    // Contract one index at a time: 4 x 81 x 3 products instead of 81 x 81.
    double a[81], b[81];
    // Column m of the basis is the new axis m in old coordinates, so the sums run over the row
    // index.
    const auto R = [&](int e, int m) { return basis[std::size_t(3 * e + m)]; };
    // The passes turn the first, second, third and fourth index in this order. Each reads the
    // array that the one before has filled, so a and b take turns and full stays unchanged. An
    // element (i, j, k, l) lies at ((3i + j) 3 + k) 3 + l; (2, 2, 1, 1), for example, is 76.
    for (int m = 0; m < 3; ++m)
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    double s = 0.0;
                    for (int e = 0; e < 3; ++e)
                        s += R(e, m) * full[((e * 3 + f) * 3 + k) * 3 + l];
                    a[((m * 3 + f) * 3 + k) * 3 + l] = s;
                }
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    double s = 0.0;
                    for (int f = 0; f < 3; ++f)
                        s += R(f, n) * a[((m * 3 + f) * 3 + k) * 3 + l];
                    b[((m * 3 + n) * 3 + k) * 3 + l] = s;
                }
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
            for (int o = 0; o < 3; ++o)
                for (int l = 0; l < 3; ++l) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k)
                        s += R(k, o) * b[((m * 3 + n) * 3 + k) * 3 + l];
                    a[((m * 3 + n) * 3 + o) * 3 + l] = s;
                }
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
            for (int o = 0; o < 3; ++o)
                for (int p = 0; p < 3; ++p) {
                    double s = 0.0;
                    for (int l = 0; l < 3; ++l)
                        s += R(l, p) * a[((m * 3 + n) * 3 + o) * 3 + l];
                    b[((m * 3 + n) * 3 + o) * 3 + p] = s;
                }
    return ElaTensor::fromFullTensor(b);
}

Matrix3 dilatationalTensor(ElaTensor c)
{
    // Voigt indices 1 to 6 of the tables are 0 to 5 here.
    Matrix3 d{};
    // Contracts the last index pair, d_ij = C_ijkk. One entry of each symmetric pair is read, so
    // the stiffness has to be symmetric.
    d[0] = c[0][0] + c[0][1] + c[0][2];
    d[4] = c[0][1] + c[1][1] + c[2][1];
    d[8] = c[0][2] + c[1][2] + c[2][2];
    d[1] = d[3] = c[0][5] + c[1][5] + c[2][5];
    d[2] = d[6] = c[0][4] + c[1][4] + c[2][4];
    d[5] = d[7] = c[0][3] + c[1][3] + c[2][3];
    return d;
}

Matrix3 voigtTensor(ElaTensor c)
{
    Matrix3 v{};
    // Contracts the second and fourth index, v_ij = C_ikjk, so the shear diagonal takes part here.
    // For an isotropic stiffness this and the dilatational tensor are both multiples of the
    // identity.
    v[0] = c[0][0] + c[4][4] + c[5][5];
    v[4] = c[1][1] + c[3][3] + c[5][5];
    v[8] = c[2][2] + c[3][3] + c[4][4];
    v[1] = v[3] = c[0][5] + c[1][5] + c[3][4];
    v[2] = v[6] = c[0][4] + c[2][4] + c[3][5];
    v[5] = v[7] = c[1][3] + c[2][3] + c[4][5];
    return v;
}

double det3(const Matrix3& a)
{
    // For an orthonormal basis the result is 1 if it is right-handed and -1 if it is left-handed,
    // up to rounding; the callers here use just the sign.
    return a[0] * a[4] * a[8] + a[1] * a[5] * a[6] + a[2] * a[3] * a[7] - a[2] * a[4] * a[6] -
           a[0] * a[5] * a[7] - a[1] * a[3] * a[8];
}

EigenvectorPairing pairEigenvectors(const Matrix3& d, const Matrix3& v)
{
    Eigen::Matrix3d vv, vd;
    Eigen::Vector3d lv, ld;
    symmetricEigen(v, vv, lv);
    symmetricEigen(d, vd, ld);
    // The sign of an eigenvector is arbitrary, so turning one column makes the basis right-handed
    // and leaves it a set of eigenvectors.
    if (det3(fromEigen(vd)) < 0.0)
        vd.col(2) = -vd.col(2);

    Eigen::Matrix3d p;
    std::array<int, 3> k = bestColumns(vd, vv, p);
    Eigen::Matrix3d reordered;
    Eigen::Vector3d reorderedValues;
    // Values move together with their vectors. Afterwards the Voigt values follow the dilatational
    // order and need not ascend: if column 0 pairs with column 2, the largest Voigt value comes
    // first.
    for (int i = 0; i < 3; ++i) {
        reordered.col(i) = vv.col(k[std::size_t(i)]);
        reorderedValues(i) = lv(k[std::size_t(i)]);
    }
    vv = reordered;
    lv = reorderedValues;
    if (det3(fromEigen(vv)) < 0.0)
        vv.col(2) = -vv.col(2);

    // Matched again because p still belongs to the old column order and signs. The new signs tell
    // which Voigt vectors point against their partners.
    k = bestColumns(vd, vv, p);
    int negated = 0;
    for (int i = 0; i < 3; ++i) {
        if (p(i, k[std::size_t(i)]) < 0.0) {
            vv.col(i) = -vv.col(i);
            ++negated;
        }
    }
    // A proper rotation between two right-handed bases flips an even number
    // of columns; an odd number means the pairing is not trustworthy.
    if (negated == 1 || negated == 3) {
        logDebug("Unexpected repetition of indices!");
        logDebug("Unable to compute symmetry estimates for elasticity");
    }

    EigenvectorPairing result;
    result.dilatationalVectors = fromEigen(vd);
    result.voigtVectors = fromEigen(vv);
    for (int i = 0; i < 3; ++i) {
        result.dilatationalValues[std::size_t(i)] = ld(i);
        result.voigtValues[std::size_t(i)] = lv(i);
    }
    return result;
}

Matrix3 estimatePMA(const Matrix3& d, const Matrix3& v)
{
    const EigenvectorPairing pairing = pairEigenvectors(d, v);
    Matrix3 basis{};
    for (int c = 0; c < 3; ++c) {
        double length = 0.0;
        for (int r = 0; r < 3; ++r) {
            const std::size_t i = std::size_t(3 * r + c);
            // The average relies on the signs aligned by pairEigenvectors(), since opposite
            // vectors would cancel out. The columns (1, 0, 0) and (0.8, 0.6, 0) average to (0.9,
            // 0.3, 0), which is shorter than 1 and becomes (0.949, 0.316, 0) below.
            basis[i] = 0.5 * (pairing.dilatationalVectors[i] + pairing.voigtVectors[i]);
            length += basis[i] * basis[i];
        }
        length = std::sqrt(length);
        for (int r = 0; r < 3; ++r)
            basis[std::size_t(3 * r + c)] /= length;
    }
    return basis;
}

double directionalStiffness(ElaTensor m, const Vector3& n)
{
    // Meant for single directions: the 36 entries are copied at each call, which the grid search
    // avoids by keeping one Plain6.
    return quartic(Plain6(m), n);
}

std::array<Vector3, 3> frameAxes(double psi, double theta, double phi)
{
    const double cp = std::cos(psi * degree), sp = std::sin(psi * degree);
    const double ct = std::cos(theta * degree), st = std::sin(theta * degree);
    const double cf = std::cos(phi * degree), sf = std::sin(phi * degree);
    // Zero angles give the coordinate axes. The first axis does not depend on psi, which turns the
    // other two about it: psi = 90 alone gives (0, 0, 1) and (0, -1, 0) for them.
    return {Vector3{ct, st * cf, st * sf}, Vector3{-cp * st, ct * cf * cp - sp * sf, cp * ct * sf + sp * cf},
            Vector3{sp * st, -cp * sf - ct * cf * sp, cp * cf - ct * sf * sp}};
}

Vector3 searchAxesGrid(ElaTensor stiffness, double step, double psiStart, double psiEnd, double thetaStart,
                       double thetaEnd, double phiStart, double phiEnd)
{
    // The cube axes are the frame whose sum of longitudinal stiffnesses lies
    // farthest from that of the isotropic projection, 3 (lambda + 2 mu), the
    // same in every frame. The smallest sum with the shear columns doubled
    // varies with the frame even for an isotropic stiffness and misses the
    // cube axes once C44 < (C11 - C12) / 4.
    const Matrix3 d = dilatationalTensor(stiffness);
    const Matrix3 v = voigtTensor(stiffness);
    const double trD = d[0] + d[4] + d[8], trV = v[0] + v[4] + v[8];
    // For an isotropic stiffness trD is 9 lambda + 6 mu and trV is 3 lambda + 12 mu, so 3 trV -
    // trD leaves 30 mu. With lambda = mu = 1 both traces are 15, which gives back mu = 1 and
    // lambda = 1.
    const double mu = (3.0 * trV - trD) / 30.0;
    const double lambda = trD / 9.0 - 2.0 * mu / 3.0;
    const double isotropicSum = 3.0 * (lambda + 2.0 * mu);

    const Plain6 plain(stiffness);
    Vector3 best{psiStart, thetaStart, phiStart};
    // Any finite distance beats this, so the first frame is taken even if its distance is 0. With
    // an empty range the start angles are returned.
    double bestDistance = -std::numeric_limits<double>::infinity();
    // Written as a negation so that a NaN step ends here too; a zero or negative one would keep
    // the loops from reaching their end.
    if (!(step > 0.0))
        return best;
    for (int a = 0;; ++a) {
        // Multiplied and not summed up, so rounding errors do not grow along the grid. The end
        // angle is left out: 0 to 360 in steps of 10 makes 36 values, the last one 350.
        const double phi = phiStart + a * step;
        if (!(phi < phiEnd))
            break;
        for (int b = 0;; ++b) {
            const double theta = thetaStart + b * step;
            if (!(theta < thetaEnd))
                break;
            for (int c = 0;; ++c) {
                const double psi = psiStart + c * step;
                if (!(psi < psiEnd))
                    break;
                const std::array<Vector3, 3> e = frameAxes(psi, theta, phi);
                const double sum = quartic(plain, e[0]) + quartic(plain, e[1]) + quartic(plain, e[2]);
                // The cube axes can be the stiffest or the softest directions, hence the absolute
                // value. With C11 = 4 and C12 = 1 their sum is 12; the isotropic sum is 10.8 for
                // C44 = 1 and 15.6 for C44 = 3.
                const double distance = std::fabs(sum - isotropicSum);
                // Of equal frames the first one stays, with psi running fastest and phi slowest.
                if (distance > bestDistance) {
                    bestDistance = distance;
                    best = {psi, theta, phi};
                }
            }
        }
    }
    return best;
}

CubicAxes searchCubicAxes(const ElaTensor& stiffness)
{
    const Vector3 coarse = searchAxesGrid(stiffness, 10.0, 0.0, 360.0, 0.0, 180.0, 0.0, 360.0);
    // The window reaches one coarse step to both sides and is cut at the ends of the range,
    // without wrapping round. A coarse psi of 40 is refined over 30 to 49, one of 0 over 0 to 9.
    // The coarse winner lies on the fine grid again, so the result is accurate to whole degrees.
    const Vector3 fine = searchAxesGrid(stiffness, 1.0, std::max(coarse[0] - 10.0, 0.0),
                                        std::min(coarse[0] + 10.0, 360.0), std::max(coarse[1] - 10.0, 0.0),
                                        std::min(coarse[1] + 10.0, 180.0), std::max(coarse[2] - 10.0, 0.0),
                                        std::min(coarse[2] + 10.0, 360.0));
    CubicAxes axes;
    axes.psi = fine[0];
    axes.theta = fine[1];
    axes.phi = fine[2];
    const std::array<Vector3, 3> e = frameAxes(fine[0], fine[1], fine[2]);
    // The axes become the columns of the basis, the layout that rotateFullTensor() reads. Dividing
    // by the length removes the rounding left by the sines and cosines.
    for (int c = 0; c < 3; ++c) {
        const Vector3& u = e[std::size_t(c)];
        const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (int r = 0; r < 3; ++r)
            axes.basis[std::size_t(3 * r + c)] = u[std::size_t(r)] / length;
    }
    return axes;
}

}  // namespace tessaro
