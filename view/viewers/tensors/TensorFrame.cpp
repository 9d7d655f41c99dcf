/*
 * Expands six tensor components into a symmetric matrix and takes a matrix apart into singular
 * values and left singular vectors with Eigen's Jacobi SVD.
 */
#include "view/viewers/tensors/TensorFrame.h"

#include <Eigen/SVD>

namespace tessaro {

TensorFrame computeTensorFrame(const std::array<std::array<double, 3>, 3>& tensor)
{
    Eigen::Matrix3d m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = tensor[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(m, Eigen::ComputeFullU);
    TensorFrame frame;
    for (int r = 0; r < 3; ++r) {
        // Value r belongs to column r of U: a diagonal of -4, 0, 0 gives sigma 4, 0, 0.
        frame.sigma[static_cast<std::size_t>(r)] = svd.singularValues()(r);
        for (int c = 0; c < 3; ++c)
            frame.u[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = svd.matrixU()(r, c);
    }
    return frame;
}

std::array<std::array<double, 3>, 3> symmetricTensor(const std::array<double, 6>& c)
{
    return {{{c[0], c[5], c[4]}, {c[5], c[1], c[3]}, {c[4], c[3], c[2]}}};
}

}  // namespace tessaro
