/*
 * Computes the mean values of a nine-component field under mixed control and ends the run for the
 * specialised force response. The load is rotated and the pseudo-inverse formed once, then applied
 * to each point's mean from the zero coefficient; the gradient form adds a constant share to those
 * results.
 */
#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"

#include "tools/fftsolver/input/FatalInputError.h"

namespace tessaro::fft::kernels {

void FiniteStrainFourierKernels::specialisedForceMissing(const FieldView&)
{
    fatalInputError("Psi0OperatorSpecialized is not implemented yet");
}

std::vector<Vector9> ElasticityHyperelasticityImage::mixedControlMeanValues(const FiniteStrainMixedControl& in,
                                                                            const FieldView& fourier, double voxels)
{
    const Matrix9x9& P = in.P;
    const Matrix9x9& Q = in.Q;
    const Matrix9x9& K = in.K;
    Eigen::Matrix<double, 3, 3, Eigen::RowMajor> m, t;
    for (int a = 0; a < 9; ++a) {
        // Nine-vectors are read row by row: a = 5 is row 1, column 2.
        m(a / 3, a % 3) = in.coordinateSystem[a];
        t(a / 3, a % 3) = in.load[a];
    }
    const Eigen::Matrix<double, 3, 3, Eigen::RowMajor> r = m.transpose() * t * m;
    Vector9 rotated;
    for (int a = 0; a < 9; ++a)
        rotated[a] = r(a / 3, a % 3);
    // QKQ is singular whenever Q is, so an ordinary inverse need not exist.
    Matrix9x9 gPlus = Q * K * Q;
    gPlus.pseudoInverse();
    const Vector9 pt = P * rotated;
    std::vector<Vector9> out(fourier.pointCount);
    for (std::uint64_t l = 0; l < fourier.pointCount; ++l) {
        // The zero coefficient of an unscaled forward transform is the sum over the voxels; its
        // real parts, at even positions, divided by the voxel count give the mean.
        const double* c = fourier.coefficient(0, 0, 0, l);
        Vector9 mean;
        for (int k = 0; k < 9; ++k)
            mean[k] = c[2 * k] / voxels;
        out[l] = pt + gPlus * (Q * (rotated - K * pt - mean));
    }
    return out;
}

std::vector<Vector9> ElasticityHyperelasticityImage::mixedControlMeanGradients(const FiniteStrainMixedControl& in,
                                                                               const FieldView& fourier, double voxels)
{
    std::vector<Vector9> out = mixedControlMeanValues(in, fourier, voxels);
    const Vector9 share = in.Q * identity9();
    for (Vector9& v : out)
        v += share;
    return out;
}

}  // namespace tessaro::fft::kernels
