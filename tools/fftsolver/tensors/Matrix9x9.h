#pragma once

#include "tools/fftsolver/tensors/FixedMatrix.h"

#include <array>

namespace tessaro::fft {

// A fourth-order tensor: tensor index pair (a, b) is row or column 3a + b.
class Matrix9x9 : public FixedMatrix<double, 9, 9>
{
public:
    using FixedMatrix<double, 9, 9>::FixedMatrix;
    using FixedMatrix<double, 9, 9>::operator=;

    Matrix9x9() = default;
    // 81 values row by row.
    explicit Matrix9x9(const std::array<double, 81>& rowMajor);

    static int index(int a, int b) { return 3 * a + b; }

    // Replaces the matrix by its pseudo-inverse (see pseudoInverseOf).
    void pseudoInverse();
    // The pseudo-inverse of the input as 81 values row by row.
    static std::array<double, 81> pseudoInverse(const Matrix9x9& input);
};

}  // namespace tessaro::fft
