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

    // A linear law's stiffness and compliance as fourth-order tensors, from
    // its Voigt matrices (getCVoigt, getCVoigtInverse): C_ijkl = C_V(a, b)
    // and D_ijkl = D_V(a, b) / (f_a f_b) with f 2 on the shear positions,
    // since the Voigt compliance yields engineering shear strain and each
    // shear stress enters the tensor product twice. D : C is then the
    // symmetric identity.
    template <class Law>
    static Matrix9x9 copyStiffnessFrom(const Law& law)
    {
        return fromVoigt(law.getCVoigt(), false);
    }
    template <class Law>
    static Matrix9x9 copyComplianceFrom(const Law& law)
    {
        return fromVoigt(law.getCVoigtInverse(), true);
    }

    // Replaces the matrix by its pseudo-inverse (see pseudoInverseOf).
    void pseudoInverse();
    // The pseudo-inverse of the input as 81 values row by row.
    static std::array<double, 81> pseudoInverse(const Matrix9x9& input);

private:
    template <class Voigt>
    static Matrix9x9 fromVoigt(const Voigt& m, bool compliance)
    {
        Matrix9x9 out;
        out.setZero();
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 6; ++b) {
                const double value = compliance ? m(a, b) / ((a < 3 ? 1.0 : 2.0) * (b < 3 ? 1.0 : 2.0)) : m(a, b);
                const int p = Voigt::rowIndex[a], q = Voigt::columnIndex[a];
                const int r = Voigt::rowIndex[b], s = Voigt::columnIndex[b];
                out(index(p, q), index(r, s)) = out(index(p, q), index(s, r)) = value;
                out(index(q, p), index(r, s)) = out(index(q, p), index(s, r)) = value;
            }
        return out;
    }
};

}  // namespace tessaro::fft
