#pragma once

#include "tools/fftsolver/tensors/FixedMatrix.h"

namespace tessaro::fft {

// A second-order tensor as nine values in the order XX, XY, XZ, YX, YY, YZ,
// ZX, ZY, ZZ: component (a, b) at 3a + b.
class Tensor3x3 : public FixedMatrix<double, 9, 1>
{
public:
    using FixedMatrix<double, 9, 1>::FixedMatrix;
    using FixedMatrix<double, 9, 1>::operator=;

    static Tensor3x3 identity()
    {
        Tensor3x3 t;
        t[0] = t[4] = t[8] = 1.0;
        return t;
    }
    double operator()(int a, int b) const { return (*this)[3 * a + b]; }
    double& operator()(int a, int b) { return (*this)[3 * a + b]; }
};

}  // namespace tessaro::fft
