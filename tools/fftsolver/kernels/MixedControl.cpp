/*
 * Computes the mean strain or stress each integration point takes under a load step that mixes
 * prescribed strains and stresses. The mask and M first become the projectors P and Q. The
 * mean-value methods then turn the load into a tensor, rotate it out of the load system, combine
 * it with each point's mean polarization and return Voigt vectors. Both rely on the mask, M, P and
 * Q in the inputs agreeing with each other.
 */
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include <Eigen/Core>

namespace tessaro::fft::kernels {

namespace {

using Vector9 = Eigen::Matrix<double, 9, 1>;
using Matrix3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

Matrix3 coordinateMatrix(const std::array<double, 9>& m)
{
    Matrix3 r;
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c)
            r(a, c) = m[3 * a + c];
    return r;
}

// The symmetric tensor of a Voigt vector, shears multiplied by `shearScale`.
Vector9 tensorOf(const std::array<double, 6>& v, double shearScale)
{
    Vector9 t;
    t << v[0], shearScale * v[5], shearScale * v[4], shearScale * v[5], v[1], shearScale * v[3], shearScale * v[4],
        shearScale * v[3], v[2];
    return t;
}

// T'[i][n] = Σa Σb M[a][i]·T[a][b]·M[b][n].
Vector9 rotated(const Vector9& t, const Matrix3& m)
{
    Matrix3 tm;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            tm(a, b) = t[3 * a + b];
    // The transpose stands on the left because the rows of M are the load axes. With rows (0,1,0),
    // (-1,0,0), (0,0,1), a load in T[0][0] lands in r(1, 1).
    const Matrix3 r = m.transpose() * tm * m;
    Vector9 out;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            out[3 * a + b] = r(a, b);
    return out;
}

// The point's mean: real part of the zero-frequency coefficient over N.
std::array<double, 6> pointMean(const FieldView& fourier, std::uint64_t l, double voxels)
{
    const double* c = fourier.coefficient(0, 0, 0, l);
    std::array<double, 6> m;
    // Coefficients are interleaved real and imaginary parts, so component 5 is read from c[10].
    for (int k = 0; k < 6; ++k)
        m[k] = c[2 * k] / voxels;
    return m;
}

}  // namespace

Vector9 loadTensor(const MixedControlInputs& in)
{
    // Both off-diagonal positions of a shear carry the same flag.
    const auto scale = [&](int a, int b) { return in.strainControlled[3 * a + b] ? 0.5 : 1.0; };
    const std::array<double, 6>& v = in.load;
    Vector9 t;
    t << v[0], scale(0, 1) * v[5], scale(0, 2) * v[4], scale(1, 0) * v[5], v[1], scale(1, 2) * v[3],
        scale(2, 0) * v[4], scale(2, 1) * v[3], v[2];
    return t;
}

std::vector<std::array<double, 6>> StrainImage::mixedControlMeanValues(const MixedControlInputs& in,
                                                                     const FieldView& fourier, double voxels)
{
    const Vector9 t = rotated(loadTensor(in), coordinateMatrix(in.coordinateSystem));
    // Q·K·Q is singular as soon as one component is strain-controlled, so an ordinary inverse
    // would not exist; the pseudo-inverse acts only on the stress-controlled part.
    Matrix9x9 gPlus = in.Q * in.K * in.Q;
    gPlus.pseudoInverse();
    const Vector9 pt = in.P * t;
    std::vector<std::array<double, 6>> out(fourier.pointCount);
    for (std::uint64_t l = 0; l < fourier.pointCount; ++l) {
        const Vector9 a = tensorOf(pointMean(fourier, l, voxels), 1.0);
        // P·t is the prescribed strain. The second term adds the strain that K needs to bring the
        // stress-controlled components to t, once the stress from P·t and the mean polarization
        // are taken off.
        const Vector9 b = pt + gPlus * (in.Q * (t - in.K * pt - a));
        // Summing both positions restores engineering shear: a strain load of 0.02 in v[3] is
        // halved to 0.01 in t[5] and t[7], and with M the identity comes back as 0.02.
        out[l] = {b[0], b[4], b[8], b[5] + b[7], b[2] + b[6], b[1] + b[3]};
    }
    return out;
}

std::vector<std::array<double, 6>> StressImage::mixedControlMeanValues(const MixedControlInputs& in,
                                                                     const FieldView& fourier, double voxels)
{
    const Vector9 t = rotated(loadTensor(in), coordinateMatrix(in.coordinateSystem));
    std::vector<std::array<double, 6>> out(fourier.pointCount);
    for (std::uint64_t l = 0; l < fourier.pointCount; ++l) {
        // The mean is strain-like here, so its engineering shears are halved to match the strain
        // entries of t.
        const Vector9 a = tensorOf(pointMean(fourier, l, voxels), 0.5);
        const Vector9 b = in.Q * t + in.K * (in.P * (t - a));
        // Stress shears are averaged, not summed, since a Voigt stress holds the tensor value
        // itself.
        out[l] = {b[0], b[4], b[8], (b[5] + b[7]) * 0.5, (b[2] + b[6]) * 0.5, (b[1] + b[3]) * 0.5};
    }
    return out;
}

void mixedControlOperators(const std::array<bool, 9>& strainControlled, const std::array<double, 9>& coordinateSystem,
                           Matrix9x9& P, Matrix9x9& Q)
{
    const Matrix3 m = coordinateMatrix(coordinateSystem);
    P.setZero();
    Q.setZero();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b) {
                            // Both selections are diagonal: (c, d) = (a, b).
                            const double w = m(a, i) * m(b, j) * m(a, k) * m(b, l);
                            // Each pair goes to exactly one operator, so P + Q is the identity for
                            // an orthonormal M. With M the identity and only flag 0 set, P has a
                            // single 1 at (0, 0) and Q has the other eight diagonal ones.
                            if (strainControlled[3 * a + b])
                                P(3 * i + j, 3 * k + l) += w;
                            else
                                Q(3 * i + j, 3 * k + l) += w;
                        }
}

// The coordinate system must be set beforehand; changing it or the mask later leaves P and Q stale
// until this runs again.
void mixedControlOperators(const std::array<bool, 9>& strainControlled, MixedControlInputs& in)
{
    in.strainControlled = strainControlled;
    mixedControlOperators(strainControlled, in.coordinateSystem, in.P, in.Q);
}

}  // namespace tessaro::fft::kernels
