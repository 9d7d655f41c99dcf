#pragma once

#include "core/numerics/matrix.h"

#include <QString>

#include <vector>

namespace tessaro {

// A linear-elastic stiffness or compliance as the 6x6 matrix in Voigt order
// (11, 22, 33, 23, 13, 12) without shear factors: C_ijkl = C[I(i,j)][I(k,l)],
// so a stiffness maps the engineering strains (gamma = 2 epsilon) to the
// stresses and a compliance holds 1/E, -nu/E and 1/G. Whether it is a
// stiffness or a compliance is the caller's knowledge.
class ElaTensor : public matrix {
public:
    static constexpr int voigtSize = 6;

    // The zero tensor.
    ElaTensor();
    // A copy with the source's dimensions.
    ElaTensor(const matrix& other);
    ElaTensor(const ElaTensor& other) = default;
    ElaTensor& operator=(const ElaTensor& other);

    // C11 ... C16, C22 ... C26, ..., C66, mirrored to the lower triangle;
    // missing values count as 0.
    static ElaTensor fromUpperTriangle(std::vector<double> values);
    // The fourth-order form, component (i, j, k, l) at ((i*3 + j)*3 + k)*3 + l.
    static void toFullTensor(ElaTensor tensor, double full[81]);
    static ElaTensor fromFullTensor(const double full[81]);
    // The matrix inverse; every entry is NaN for a singular tensor.
    static ElaTensor inverse(ElaTensor tensor);
    static double frobeniusNorm(ElaTensor tensor);
    // The largest singular value.
    static double spectralNorm(ElaTensor tensor);
    static bool isZero(const ElaTensor& tensor);
    // Young's modulus 1 / (w . S w) along the directions of a coordinate
    // plane ("XZ", "YZ", else XY) from a compliance, for the angles 0, step,
    // 2 step, ... up to 360 degrees. A step that is not positive gives no
    // angle.
    static void youngModulusCurve(const QString& plane, double step, ElaTensor compliance,
                                  std::vector<double>& angles, std::vector<double>& moduli);
    // A fixed, fully anisotropic stiffness for examples and tests.
    static ElaTensor exampleTensor();
};

ElaTensor operator-(const ElaTensor& a, const matrix& b);

// The inverse of a square matrix by LU decomposition with partial pivoting;
// NaN entries when it is singular.
matrix invertMatrix(const matrix& a);

}  // namespace tessaro
