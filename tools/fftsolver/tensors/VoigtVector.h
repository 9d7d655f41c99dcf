#pragma once

#include "tools/fftsolver/tensors/FixedMatrix.h"
#include "tools/fftsolver/tensors/Tensor3x3.h"

namespace tessaro::fft {

// Strain or stress in Voigt order XX, YY, ZZ, YZ, XZ, XY. Strain-type values
// carry engineering shear (2 eps_ij), stress-type values tensor shear.
class VoigtVector : public FixedMatrix<double, 6, 1>
{
public:
    using FixedMatrix<double, 6, 1>::FixedMatrix;
    using FixedMatrix<double, 6, 1>::operator=;

    // Shear as the sum of the two off-diagonal entries (engineering shear).
    static VoigtVector strainFrom(const Tensor3x3& t)
    {
        VoigtVector v;
        v << t(0, 0), t(1, 1), t(2, 2), t(1, 2) + t(2, 1), t(0, 2) + t(2, 0), t(0, 1) + t(1, 0);
        return v;
    }
    // Shear as the mean of the two off-diagonal entries.
    static VoigtVector stressFrom(const Tensor3x3& t)
    {
        VoigtVector v;
        v << t(0, 0), t(1, 1), t(2, 2), (t(1, 2) + t(2, 1)) / 2, (t(0, 2) + t(2, 0)) / 2, (t(0, 1) + t(1, 0)) / 2;
        return v;
    }
};

}  // namespace tessaro::fft
