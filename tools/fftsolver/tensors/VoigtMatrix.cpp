/*
 * Builds, converts, rotates and inverts 6 x 6 Voigt matrices, all through the one entry block. The
 * index pairs rowIndex and columnIndex link each Voigt position to the 9 x 9 tensor layout.
 * Compound rotations chain the single-axis ones, and stiffness and compliance have separate rules
 * because their shear strains are engineering strains. The matrix does not record which of the two
 * it holds, so the caller must choose the matching method.
 */
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include "tools/fftsolver/materials/VoigtRotation.h"
#include "tools/fftsolver/tensors/PseudoInverse.h"

#include <cmath>
#include <iomanip>
#include <iostream>

namespace tessaro::fft {

void VoigtMatrix::setIsotropicStiffness(double lambda, double mu)
{
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            m_entries(k, l) = k == l ? lambda + 2.0 * mu : lambda;
        m_entries(k + 3, k + 3) = mu;
    }
}

void VoigtMatrix::setIsotropicCompliance(double youngsModulus, double poisson)
{
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            m_entries(k, l) = k == l ? 1.0 / youngsModulus : -poisson / youngsModulus;
        // This is 1/mu, since the shear strain is the engineering one. With E = 200 and nu = 0.25
        // the normal block holds 0.005 and -0.00125, and the shear entry is 0.0125 = 1/80.
        m_entries(k + 3, k + 3) = 2.0 * (1.0 + poisson) / youngsModulus;
    }
}

void VoigtMatrix::toTensor9x9(Matrix9x9& out) const
{
    out.setZero();
    for (int k = 0; k < 6; ++k) {
        const int p = rowIndex[k], q = columnIndex[k];
        for (int l = 0; l < 6; ++l) {
            const int r = rowIndex[l], s = columnIndex[l];
            const double c = m_entries(k, l);
            out(Matrix9x9::index(p, q), Matrix9x9::index(r, s)) = c;
            out(Matrix9x9::index(p, q), Matrix9x9::index(s, r)) = c;
            out(Matrix9x9::index(q, p), Matrix9x9::index(r, s)) = c;
            out(Matrix9x9::index(q, p), Matrix9x9::index(s, r)) = c;
        }
    }
}

// Unlike toTensor9x9, a shear diagonal entry is not spread over the mixed places ((p,q),(q,p)),
// which stay zero. A symmetric strain e still gets the same shear stress from it, as 2C e_pq
// equals C e_pq + C e_qp.
void VoigtMatrix::toTensor9x9Shear(Matrix9x9& out) const
{
    out.setZero();
    for (int k = 0; k < 6; ++k) {
        const int p = rowIndex[k], q = columnIndex[k];
        for (int l = 0; l < 6; ++l) {
            const int r = rowIndex[l], s = columnIndex[l];
            const double c = m_entries(k, l);
            out(Matrix9x9::index(p, q), Matrix9x9::index(r, s)) = c;
            out(Matrix9x9::index(q, p), Matrix9x9::index(s, r)) = c;
        }
    }
    // Must follow the loop above, which assigns C(k, k) to both places; adding it once more makes
    // 2C(k, k).
    for (int k = 3; k < 6; ++k) {
        const int p = rowIndex[k], q = columnIndex[k];
        out(Matrix9x9::index(p, q), Matrix9x9::index(p, q)) += m_entries(k, k);
        out(Matrix9x9::index(q, p), Matrix9x9::index(q, p)) += m_entries(k, k);
    }
}

// Restores what toTensor9x9 wrote exactly, while a shear diagonal from toTensor9x9Shear comes back
// doubled. The sign is kept: 3 and -2 give -2.
void VoigtMatrix::fromTensor9x9MinMagnitude(const Matrix9x9& tensor)
{
    for (int k = 0; k < 6; ++k) {
        const int p = rowIndex[k], q = columnIndex[k];
        for (int l = 0; l < 6; ++l) {
            const int r = rowIndex[l], s = columnIndex[l];
            const double first = tensor(Matrix9x9::index(p, q), Matrix9x9::index(r, s));
            const double second = tensor(Matrix9x9::index(q, p), Matrix9x9::index(s, r));
            m_entries(k, l) = std::abs(second) < std::abs(first) ? second : first;
        }
    }
}

void VoigtMatrix::fromPacked21(const PackedSymmetric6& packed)
{
    struct Place
    {
        int row, column;  // 0-based Voigt positions
        double factor;
    };
    // These factors undo the scaling of toMandel21: slot 6 holds 2 C44, so a packed 6 becomes C44
    // = 3. A change to either table must be made in both.
    const double r2 = 1.0 / std::sqrt(2.0);
    const double r22 = 1.0 / (2.0 * std::sqrt(2.0));
    const Place places[21] = {
        {0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {1, 2, r2},  {0, 2, r2},  {0, 1, r2},  {3, 3, 0.5},
        {4, 4, 0.5}, {5, 5, 0.5}, {0, 3, 0.5}, {1, 4, 0.5}, {2, 5, 0.5}, {2, 3, 0.5}, {0, 4, 0.5},
        {1, 5, 0.5}, {1, 3, 0.5}, {2, 4, 0.5}, {0, 5, 0.5}, {4, 5, r22}, {3, 5, r22}, {3, 4, r22},
    };
    for (int i = 0; i < 21; ++i) {
        const Place& place = places[i];
        m_entries(place.row, place.column) = place.factor * packed[i];
        m_entries(place.column, place.row) = place.factor * packed[i];
    }
}

namespace {

Voigt6x6 rotationOf(void (*fill)(Voigt6x6&, double), double angle)
{
    Voigt6x6 r;
    fill(r, angle);
    return r;
}

}  // namespace

void VoigtMatrix::rotateAboutX(double angle)
{
    // Read from the right: the strain is rotated, the stiffness turns it into a stress, and the
    // stress is rotated by the opposite angle.
    const Entries rotated = rotationOf(&VoigtRotation::aboutX, -angle) * m_entries
                            * rotationOf(&VoigtRotation::aboutXStrain, angle);
    m_entries = rotated;
}

void VoigtMatrix::rotateAboutZ(double angle)
{
    const Entries rotated = rotationOf(&VoigtRotation::aboutZ, -angle) * m_entries
                            * rotationOf(&VoigtRotation::aboutZStrain, angle);
    m_entries = rotated;
}

void VoigtMatrix::rotateEuler(double a, double b, double c)
{
    // Rotations about different axes do not commute, so this order is part of the angle convention
    // and must match rotateComplianceEuler.
    rotateAboutX(c);
    rotateAboutZ(b);
    rotateAboutX(a);
}

void VoigtMatrix::rotateZX(double a, double b)
{
    rotateAboutZ(b);
    rotateAboutX(a);
}

void VoigtMatrix::rotateEulerSymmetric(VoigtMatrix& m, double angle1, double angle2, double angle3)
{
    // With D = diag(1, 1, 1, 2, 2, 2) the engineering-strain rotation is
    // D R D^-1 for the stress rotation R; the stiffness rotation
    // R(-t) N Rstrain(t) of N = D^-1 M therefore gives D^-1 Rstrain(-t) M Rstrain(t).
    m.m_entries.bottomRows<3>() *= 0.5;
    m.rotateEuler(angle1, angle2, angle3);
    m.m_entries.bottomRows<3>() *= 2.0;
}

void VoigtMatrix::rotateComplianceAboutX(double angle)
{
    // Inverting the stiffness product R(-t) C Rstrain(t) reverses its factors and flips the
    // angles, which puts the strain rotation on the left here.
    const Entries rotated = rotationOf(&VoigtRotation::aboutXStrain, -angle) * m_entries
                            * rotationOf(&VoigtRotation::aboutX, angle);
    m_entries = rotated;
}

void VoigtMatrix::rotateComplianceAboutZ(double angle)
{
    const Entries rotated = rotationOf(&VoigtRotation::aboutZStrain, -angle) * m_entries
                            * rotationOf(&VoigtRotation::aboutZ, angle);
    m_entries = rotated;
}

void VoigtMatrix::rotateComplianceEuler(double a, double b, double c)
{
    rotateComplianceAboutX(c);
    rotateComplianceAboutZ(b);
    rotateComplianceAboutX(a);
}

void VoigtMatrix::rotateComplianceZX(double a, double b)
{
    rotateComplianceAboutZ(b);
    rotateComplianceAboutX(a);
}

// Weak directions are dropped rather than inverted. An isotropic stiffness with lambda = 1e6 and
// mu = 10 has a largest singular value of 3000020 and so a threshold near 300; its shear values 20
// and 10 fall below that and become 0 in the result.
void VoigtMatrix::pseudoInverse(VoigtMatrix& out) const
{
    out.m_entries = pseudoInverseOf<Eigen::Matrix<double, 6, 6>>(m_entries);
}

void VoigtMatrix::invertInPlace()
{
    m_entries = pseudoInverseOf<Eigen::Matrix<double, 6, 6>>(m_entries);
}

double VoigtMatrix::vonMises(const VoigtVector& v)
{
    const double a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
    // The factor 3 suits stress components: a lone normal stress of 100 gives 100, a lone shear
    // stress of 10 gives about 17.32. Rounding can push the sum slightly below zero for nearly
    // equal normal entries, and the absolute value then keeps the root from being NaN.
    return std::sqrt(std::abs(a * a + b * b + c * c - a * b - b * c - a * c + 3.0 * (d * d + e * e + f * f)));
}

void VoigtMatrix::printEngineeringConstants(const std::string& name) const
{
    const Entries& s = m_entries;
    // The shear moduli run backwards through the diagonal because Voigt position 5 is XY (G12) and
    // position 3 is YZ (G23). The entries must be a compliance: -0.00125 over 0.005 gives nu12 =
    // 0.25.
    const double values[9] = {1.0 / s(0, 0),      1.0 / s(1, 1),      1.0 / s(2, 2),
                              1.0 / s(5, 5),      1.0 / s(4, 4),      1.0 / s(3, 3),
                              -s(0, 1) / s(0, 0), -s(0, 2) / s(0, 0), -s(1, 2) / s(1, 1)};
    std::cout << std::fixed << std::setprecision(2) << name;
    for (double value : values)
        std::cout << " & " << value;
    std::cout << "\\\\\n";
}

}  // namespace tessaro::fft
