#pragma once

#include "tools/fftsolver/tensors/FixedMatrix.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/VoigtVector.h"

#include <string>

namespace tessaro::fft {

// A 6 x 6 stiffness or compliance in Voigt order XX, YY, ZZ, YZ, XZ, XY;
// entry (k, l) is row k, column l (0-based). Stiffnesses map engineering
// strain to stress, compliances stress to engineering strain.
class VoigtMatrix
{
public:
    using Entries = FixedMatrix<double, 6, 6>;

    // Tensor index pair of each Voigt position: (rowIndex[k], columnIndex[k]).
    static constexpr int rowIndex[6] = {0, 1, 2, 1, 0, 0};
    static constexpr int columnIndex[6] = {0, 1, 2, 2, 2, 1};

    VoigtMatrix() = default;
    explicit VoigtMatrix(const Entries& entries)
        : m_entries(entries)
    {
    }

    double operator()(int k, int l) const { return m_entries(k, l); }
    double& operator()(int k, int l) { return m_entries(k, l); }
    const Entries& entries() const { return m_entries; }
    Entries& entries() { return m_entries; }
    void swap(VoigtMatrix& other) { std::swap(m_entries, other.m_entries); }

    // Normal block lambda + 2 mu on and lambda off the diagonal, mu on the
    // shear diagonal; the other entries stay.
    void setIsotropicStiffness(double lambda, double mu);
    // 1/E and -nu/E in the normal block, 2(1 + nu)/E on the shear diagonal;
    // the other entries stay.
    void setIsotropicCompliance(double youngsModulus, double poisson);

    // C(k, l) at all four index orders of both pairs.
    void toTensor9x9(Matrix9x9& out) const;
    // C(k, l) at ((p,q),(r,s)) and ((q,p),(s,r)); the shear diagonal doubled.
    void toTensor9x9Shear(Matrix9x9& out) const;
    // Per entry the smaller in magnitude of ((p,q),(r,s)) and ((q,p),(s,r)),
    // the first on a tie.
    void fromTensor9x9MinMagnitude(const Matrix9x9& tensor);
    // A symmetric matrix from 21 packed components (mirrors set too).
    void fromPacked21(const PackedSymmetric6& packed);

    // C = R(-angle) C R_strain(angle), the stress- and strain-type Voigt
    // rotations about the axis.
    void rotateAboutX(double angle);
    void rotateAboutZ(double angle);
    // About X by c, then Z by b, then X by a.
    void rotateEuler(double a, double b, double c);
    // About Z by b, then X by a.
    void rotateZX(double a, double b);
    // The compliance rules: S = R_strain(-angle) S R(angle), so a compliance
    // turned by the same angles stays the inverse of the turned stiffness.
    void rotateComplianceAboutX(double angle);
    void rotateComplianceAboutZ(double angle);
    void rotateComplianceEuler(double a, double b, double c);
    void rotateComplianceZX(double a, double b);

    // See pseudoInverseOf: out = pinv(this), or this = pinv(this).
    void pseudoInverse(VoigtMatrix& out) const;
    void invertInPlace();

    // sqrt|a^2 + b^2 + c^2 - ab - bc - ac + 3(d^2 + e^2 + f^2)|.
    static double vonMises(const VoigtVector& v);

    // One LaTeX row "name & E1 & E2 & E3 & G12 & G13 & G23 & nu12 & nu13 &
    // nu23\\" of this compliance on standard output, fixed with 2 decimals;
    // standard output keeps that format afterwards.
    void printEngineeringConstants(const std::string& name) const;

private:
    Entries m_entries;
};

}  // namespace tessaro::fft
