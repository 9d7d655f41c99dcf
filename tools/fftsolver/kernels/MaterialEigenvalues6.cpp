/*
 * Instantiates the 6 × 6 eigenvalue solve behind the Voigt-matrix ranges; on false, `out` stays
 * unwritten.
 */
#include "tools/fftsolver/kernels/MaterialEigenvalues.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"

namespace tessaro::fft::kernels {

bool realPartsOfEigenvalues(const Matrix6& m, Eigen::Matrix<double, 6, 1>& out)
{
    return detail::realEigenvalueParts<6>(m, out);
}

}  // namespace tessaro::fft::kernels
