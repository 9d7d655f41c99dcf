/*
 * Instantiates the 9 × 9 eigenvalue solve behind the tangent range; on false, `out` stays
 * unwritten.
 */
#include "tools/fftsolver/kernels/MaterialEigenvalues.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"

namespace tessaro::fft::kernels {

bool realPartsOfEigenvalues(const Matrix9& m, Eigen::Matrix<double, 9, 1>& out)
{
    return detail::realEigenvalueParts<9>(m, out);
}

}  // namespace tessaro::fft::kernels
