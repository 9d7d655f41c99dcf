/*
 * Loads a 9 x 9 tensor matrix from row-major values and computes its pseudo-inverse, in place or
 * as a row-major array; the copies go entry by entry because Eigen stores by columns.
 */
#include "tools/fftsolver/tensors/Matrix9x9.h"

#include "tools/fftsolver/tensors/PseudoInverse.h"

namespace tessaro::fft {

Matrix9x9::Matrix9x9(const std::array<double, 81>& rowMajor)
{
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            (*this)(r, c) = rowMajor[9 * r + c];
}

void Matrix9x9::pseudoInverse()
{
    // The explicit template argument runs the SVD on the plain Eigen type instead of Matrix9x9.
    const Eigen::Matrix<double, 9, 9> inverse = pseudoInverseOf<Eigen::Matrix<double, 9, 9>>(*this);
    *this = inverse;
}

std::array<double, 81> Matrix9x9::pseudoInverse(const Matrix9x9& input)
{
    const Eigen::Matrix<double, 9, 9> inverse = pseudoInverseOf<Eigen::Matrix<double, 9, 9>>(input);
    std::array<double, 81> out{};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            out[9 * r + c] = inverse(r, c);
    return out;
}

}  // namespace tessaro::fft
