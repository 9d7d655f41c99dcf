#include "tools/fftsolver/materials/LaminateIteration.h"

#include "tools/fftsolver/geometry/Geometry.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <cmath>

namespace tessaro::fft::laminate {

namespace {

using Matrix3 = Eigen::Matrix3d;

// Voigt index of the pair (i, j) in the order 11, 22, 33, 23, 13, 12.
constexpr int voigtIndex[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};

double squaredNorm(const Vector3& v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// K_ik = sum_jl n_j D_ijkl n_l of a Voigt stiffness, each Voigt index
// standing for both orders of its pair.
Matrix3 acousticOf(const VoigtMatrix& D, const Vector3& n)
{
    Matrix3 K = Matrix3::Zero();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l)
                    sum += n[j] * D(voigtIndex[i][j], voigtIndex[k][l]) * n[l];
            K(i, k) = sum;
        }
    return K;
}

Matrix3 acousticOf(const Matrix9x9& D, const Vector3& n)
{
    Matrix3 K = Matrix3::Zero();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l)
                    sum += n[j] * D(3 * i + j, 3 * k + l) * n[l];
            K(i, k) = sum;
        }
    return K;
}

// Adjugate over determinant; false for an exactly singular matrix.
bool invert3(const Matrix3& m, Matrix3& out)
{
    Matrix3 adj;
    adj(0, 0) = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    adj(0, 1) = m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2);
    adj(0, 2) = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
    adj(1, 0) = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    adj(1, 1) = m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0);
    adj(1, 2) = m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2);
    adj(2, 0) = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    adj(2, 1) = m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1);
    adj(2, 2) = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    const double det = m(0, 0) * adj(0, 0) + m(0, 1) * adj(1, 0) + m(0, 2) * adj(2, 0);
    if (det == 0.0)
        return false;
    out = adj / det;
    return true;
}

Vector3 solve(const Matrix3& inverse, const Eigen::Vector3d& r)
{
    const Eigen::Vector3d d = inverse * r;
    return {d[0], d[1], d[2]};
}

// The traction T n of a symmetric Voigt stress (tensor shear).
Eigen::Vector3d traction(const VoigtVector& t, const Vector3& n)
{
    return {t[0] * n[0] + t[5] * n[1] + t[4] * n[2], t[5] * n[0] + t[1] * n[1] + t[3] * n[2],
            t[4] * n[0] + t[3] * n[1] + t[2] * n[2]};
}

Eigen::Vector3d traction(const Tensor3x3& t, const Vector3& n)
{
    Eigen::Vector3d out;
    for (int i = 0; i < 3; ++i)
        out[i] = t(i, 0) * n[0] + t(i, 1) * n[1] + t(i, 2) * n[2];
    return out;
}

// From the second pass on, an update small against the jump stops the
// iteration: the first pass always takes its step, even from a previous jump
// that nearly holds. A zero update against a zero jump (identical members, no
// normal) stops at once: 0 / 0 would otherwise run every pass.
bool updateIsNegligible(int pass, const Vector3& da, const Vector3& a)
{
    const double step = squaredNorm(da), jump = squaredNorm(a);
    if (step == 0.0 && jump == 0.0)
        return true;
    return pass > 0 && step < 1e-12 * jump;
}

// A layer carries a thermal strain at this evaluation.
bool layersHeated(const DiscretizedElasticMaterial& m1, const DiscretizedElasticMaterial& m2, double t1, double t2)
{
    return (t1 != 0.0 || t2 != 0.0) && (m1.hasThermalExpansion() || m2.hasThermalExpansion());
}

}  // namespace

Vector3 getNormal(const Geometry& geometry, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    Vector3 n{geometry.getNormal(x, y, z, 0), geometry.getNormal(x, y, z, 1), geometry.getNormal(x, y, z, 2)};
    const double length = std::sqrt(squaredNorm(n));
    if (length != 1.0 && length != 0.0)
        for (double& v : n)
            v /= length;
    return n;
}

VoigtVector jumpStrain(const Vector3& a, const Vector3& n)
{
    VoigtVector s;
    s << a[0] * n[0], a[1] * n[1], a[2] * n[2], a[1] * n[2] + a[2] * n[1], a[0] * n[2] + a[2] * n[0],
        a[0] * n[1] + a[1] * n[0];
    return s;
}

void splitStrain(const VoigtVector& e, const Vector3& a, const Vector3& n, double c1, double c2, VoigtVector& e1,
                 VoigtVector& e2)
{
    const VoigtVector s = jumpStrain(a, n);
    e1 = e + c2 * s;
    e2 = e - c1 * s;
}

void splitDeformationGradient(const Tensor3x3& F, const Vector3& a, const Vector3& n, double c1, double c2,
                              Tensor3x3& F1, Tensor3x3& F2)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double an = a[i] * n[j];
            F1(i, j) = F(i, j) + c2 * an;
            F2(i, j) = F(i, j) - c1 * an;
        }
}

Result solveLaminateStrain(DiscretizedElasticMaterial& m1, DiscretizedElasticMaterial& m2, double c1, double c2,
                           const Vector3& n, const Vector3& aPrev, std::uint64_t q, std::uint64_t x,
                           std::uint64_t y, std::uint64_t z, double t1, double t2, const VoigtVector& eRef,
                           const VoigtVector& e, VoigtVector& stress)
{
    Result result;
    Vector3 a = aPrev;
    VoigtVector e1Ref, e2Ref;
    splitStrain(eRef, aPrev, n, c1, c2, e1Ref, e2Ref);
    VoigtMatrix C1 = m1.getCVoigtOfVoxel(q, x, y, z, e1Ref, e1Ref);
    VoigtMatrix C2 = m2.getCVoigtOfVoxel(q, x, y, z, e2Ref, e2Ref);

    // Reference medium lambda0 = 0, mu0 = mean of the two diagonals / 12;
    // A0^-1 inverts its acoustic matrix mu0 I + mu0 n (x) n.
    double trace = 0.0;
    for (int i = 0; i < 6; ++i)
        trace += C1(i, i) + C2(i, i);
    const double mu0 = trace / 12.0;
    VoigtMatrix C0;
    C0.setIsotropicStiffness(0.0, mu0);
    Matrix3 A0inv = Matrix3::Identity();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            A0inv(i, k) -= 0.5 * n[i] * n[k];
    A0inv /= mu0;

    const bool linear1 = m1.isAffineLinearStrain(), linear2 = m2.isAffineLinearStrain();
    // A heated layer is not at rest at a zero strain: the jump then relaxes
    // the thermal mismatch as at any other strain, so that the voxel stress
    // stays one affine function of the strain.
    const bool zeroStrain = e.squaredNorm() == 0.0 && !layersHeated(m1, m2, t1, t2);
    Matrix3 Binv = Matrix3::Zero();
    VoigtVector e1, e2, s1, s2;
    for (int k = 0; k < passLimit; ++k) {
        if (k == 0 || !(linear1 && linear2)) {
            if (k > 0) {
                if (!linear1)
                    C1 = m1.getCVoigtOfVoxel(q, x, y, z, e1Ref, e1);
                if (!linear2)
                    C2 = m2.getCVoigtOfVoxel(q, x, y, z, e2Ref, e2);
            }
            VoigtMatrix D;
            D.entries() = C0.entries() - c2 * C1.entries() - c1 * C2.entries();
            const Matrix3 B = Matrix3::Identity() - A0inv * acousticOf(D, n);
            if (!invert3(B, Binv))
                Binv.setZero();
        }
        splitStrain(e, a, n, c1, c2, e1, e2);
        m1.S(q, x, y, z, t1, t2, e1Ref, e1, s1);
        m2.S(q, x, y, z, t1, t2, e2Ref, e2, s2);
        result.passes = k + 1;
        const VoigtVector T = s2 - s1 + VoigtVector(C0.entries() * (e1 - e2));
        const Eigen::Vector3d r = A0inv * traction(T, n) - Eigen::Vector3d(a[0], a[1], a[2]);
        const Vector3 da = solve(Binv, r);
        if (zeroStrain || updateIsNegligible(k, da, a)) {
            result.converged = true;
            break;
        }
        for (int i = 0; i < 3; ++i)
            a[i] += da[i];
    }
    result.jump = a;
    stress = c1 * s1 + c2 * s2;
    return result;
}

Result solveLaminateDeformationGradient(DiscretizedElasticMaterial& m1, DiscretizedElasticMaterial& m2, double c1,
                                        double c2, const Vector3& n, const Vector3& aPrev, std::uint64_t q,
                                        std::uint64_t x, std::uint64_t y, std::uint64_t z, double t1, double t2,
                                        const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& P)
{
    Result result;
    Vector3 a = aPrev;
    Tensor3x3 F1Ref, F2Ref;
    splitDeformationGradient(Fref, aPrev, n, c1, c2, F1Ref, F2Ref);
    // The tangents are taken at the layers' reference gradients in every
    // pass, so one evaluation serves them all.
    Matrix9x9 A1, A2;
    m1.dPdF(q, x, y, z, t1, t2, F1Ref, F1Ref, A1);
    m2.dPdF(q, x, y, z, t1, t2, F2Ref, F2Ref, A2);
    double trace = 0.0;
    for (int i = 0; i < 9; ++i)
        trace += A1(i, i) + A2(i, i);
    const double mu0 = trace / 12.0;
    // With lambda0 = 0 the reference stiffness is 2 mu0 times the identity.
    const Matrix3 A0inv = Matrix3::Identity() / (2.0 * mu0);
    Matrix9x9 D = -c2 * A1 - c1 * A2;
    for (int i = 0; i < 9; ++i)
        D(i, i) += 2.0 * mu0;
    Matrix3 Binv;
    if (!invert3(Matrix3(Matrix3::Identity() - A0inv * acousticOf(D, n)), Binv))
        Binv.setZero();

    Tensor3x3 identity;
    identity(0, 0) = identity(1, 1) = identity(2, 2) = 1.0;
    const bool atIdentity = (F - identity).squaredNorm() == 0.0 && !layersHeated(m1, m2, t1, t2);
    Tensor3x3 F1, F2, P1, P2;
    for (int k = 0; k < passLimit; ++k) {
        splitDeformationGradient(F, a, n, c1, c2, F1, F2);
        m1.FirstPK(q, x, y, z, t1, t2, F1Ref, F1, P1);
        m2.FirstPK(q, x, y, z, t1, t2, F2Ref, F2, P2);
        result.passes = k + 1;
        const Tensor3x3 T = P2 - P1 + 2.0 * mu0 * (F1 - F2);
        const Eigen::Vector3d r = A0inv * traction(T, n) - Eigen::Vector3d(a[0], a[1], a[2]);
        const Vector3 da = solve(Binv, r);
        if (atIdentity || updateIsNegligible(k, da, a)) {
            result.converged = true;
            break;
        }
        for (int i = 0; i < 3; ++i)
            a[i] += da[i];
    }
    result.jump = a;
    P = c1 * P1 + (1.0 - c1) * P2;
    return result;
}

VoigtMatrix laminateStiffness(const VoigtMatrix& C1, const VoigtMatrix& C2, double c1, double c2, const Vector3& n)
{
    VoigtMatrix out;
    out.entries() = c1 * C1.entries() + c2 * C2.entries();
    if (squaredNorm(n) == 0.0)
        return out;
    // N maps a jump to the Voigt strain sym(a (x) n); its transpose a Voigt
    // stress to the traction.
    Eigen::Matrix<double, 6, 3> N;
    for (int i = 0; i < 3; ++i) {
        Vector3 unit{};
        unit[i] = 1.0;
        N.col(i) = jumpStrain(unit, n);
    }
    const Eigen::Matrix<double, 6, 6> diff = C1.entries() - C2.entries();
    const Matrix3 K = N.transpose() * (c2 * C1.entries() + c1 * C2.entries()) * N;
    Matrix3 Kinv;
    if (!invert3(K, Kinv))
        return out;
    out.entries() -= c1 * c2 * diff * N * Kinv * N.transpose() * diff;
    return out;
}

bool laminateJumpMap(const VoigtMatrix& C1, const VoigtMatrix& C2, double c1, double c2, const Vector3& n,
                     std::array<double, 18>& map)
{
    if (squaredNorm(n) == 0.0)
        return false;
    Eigen::Matrix<double, 6, 3> N;
    for (int i = 0; i < 3; ++i) {
        Vector3 unit{};
        unit[i] = 1.0;
        N.col(i) = jumpStrain(unit, n);
    }
    const Matrix3 K = N.transpose() * (c2 * C1.entries() + c1 * C2.entries()) * N;
    Matrix3 Kinv;
    if (!invert3(K, Kinv))
        return false;
    const Eigen::Matrix<double, 3, 6> J = -Kinv * N.transpose() * (C1.entries() - C2.entries());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 6; ++j)
            map[6 * i + j] = J(i, j);
    return true;
}

}  // namespace tessaro::fft::laminate
