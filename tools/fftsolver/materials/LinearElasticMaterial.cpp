/*
 * Answers the material interface for laws with stress linear or affine in strain, using the
 * stiffness and compliance that descendants supply for each voxel. Overloads taking a previous
 * state or an increment drop the history, form the full input and end in a shorter overload. The
 * inverse laws first evaluate the law at zero input to obtain its offset, then multiply the
 * remaining input by an inverted stiffness or compliance difference. Finite-strain answers use a
 * 9x9 form of the voxel stiffness, while the eigenvalue ranges come from the one stored matrix
 * pair and not from voxels.
 */
#include "tools/fftsolver/materials/LinearElasticMaterial.h"

#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

namespace tessaro::fft {

// Only passes its arguments to the base. The stored matrices are not computed here:
// computeStiffness and computeCompliance are pure virtual at this level, so they have to run once
// the descendant exists.
LinearElasticMaterial::LinearElasticMaterial(std::string name, int colour, Geometry* geometry,
                                             const KeywordsElasticity* keywords, RulePtr firstRule,
                                             RulePtr secondRule)
    : DiscretizedElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                                 std::move(secondRule))
{
}

void LinearElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& E,
                              VoigtVector& out)
{
    S(q, x, y, z, E, out);
}

void LinearElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& S,
                              VoigtVector& out)
{
    // Inside this body the parameter S hides the member function of that name, so the bare S is
    // the stress argument.
    E(q, x, y, z, S, out);
}

void LinearElasticMaterial::EPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                          const VoigtVector& tau, VoigtVector& out)
{
    // Returns before any stiffness difference is formed, so a rigid law needs no usable finite
    // stiffness here. isRigid is false in this class, so the branch is taken only for descendants
    // that override it.
    if (isRigid()) {
        out.setZero();
        return;
    }
    strainFromPolarizationGeneral(reference, q, x, y, z, tau, out);
}

void LinearElasticMaterial::SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z,
                                         const VoigtVector& eta, VoigtVector& out)
{
    if (isSoft()) {
        out.setZero();
        return;
    }
    stressFromEigenstrainGeneral(reference, q, x, y, z, eta, out);
}

// Solves tau = S(e) - C0 e for e. With S(e) = C e + s0 this becomes (C - C0) e = tau - s0. In one
// dimension, C = 3, C0 = 1, s0 = 0.5 and tau = 2.5 give e = 2 / 2 = 1, and back again 3 + 0.5 - 1
// = 2.5.
void LinearElasticMaterial::strainFromPolarizationGeneral(const Reference& reference, Index q, Index x, Index y,
                                                          Index z, const VoigtVector& tau, VoigtVector& out)
{
    const VoigtVector zero;
    VoigtVector sigma0;
    // The law's answer at zero strain is its affine offset. Leaving it out would shift the strain
    // of a thermally expanding law by (C - C0)^-1 s0.
    S(q, x, y, z, zero, zero, sigma0);
    const VoigtMatrix m = getCVoigtMinusC0Inverse(reference, q, x, y, z);
    out = m.entries() * (tau - sigma0);
}

// The dual solve, eta = E(s) - D0 s for s. In one dimension, D = 0.5, D0 = 0.25, offset 0.1 and
// eta = 0.6 give s = 0.5 / 0.25 = 2.
void LinearElasticMaterial::stressFromEigenstrainGeneral(const Reference& reference, Index q, Index x, Index y,
                                                         Index z, const VoigtVector& eta, VoigtVector& out)
{
    const VoigtVector zero;
    VoigtVector epsilon0;
    E(q, x, y, z, zero, zero, epsilon0);
    const VoigtMatrix m = getDVoigtMinusD0Inverse(reference, q, x, y, z);
    out = m.entries() * (eta - epsilon0);
}

void LinearElasticMaterial::EPolarization(const Reference&, const Reference& reference, Index q, Index x, Index y,
                                          Index z, const VoigtVector&, const VoigtVector& tau, VoigtVector& out)
{
    // Of the two references only the second enters the difference C - C0; the first, like the
    // previous polarization, has no effect on the result.
    EPolarization(reference, q, x, y, z, tau, out);
}

void LinearElasticMaterial::SEigenstrain(const Reference&, const Reference& reference, Index q, Index x, Index y,
                                         Index z, const VoigtVector&, const VoigtVector& eta, VoigtVector& out)
{
    SEigenstrain(reference, q, x, y, z, eta, out);
}

VoigtMatrix LinearElasticMaterial::getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector&,
                                                    const VoigtVector&)
{
    // The four-index overload is the one descendants implement; strain and its reference cannot
    // change the tangent of an affine law.
    return getCVoigtOfVoxel(q, x, y, z);
}

VoigtMatrix LinearElasticMaterial::getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector&,
                                                           const VoigtVector&)
{
    return getCVoigtInverseOfVoxel(q, x, y, z);
}

VoigtMatrix LinearElasticMaterial::getCVoigtMinusC0Inverse(const Reference&, const Reference& reference, Index q,
                                                           Index x, Index y, Index z, const VoigtVector&,
                                                           const VoigtVector&)
{
    return getCVoigtMinusC0Inverse(reference, q, x, y, z);
}

VoigtMatrix LinearElasticMaterial::getDVoigtMinusD0Inverse(const Reference&, const Reference& reference, Index q,
                                                           Index x, Index y, Index z, const VoigtVector&,
                                                           const VoigtVector&)
{
    return getDVoigtMinusD0Inverse(reference, q, x, y, z);
}

void LinearElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& E,
                              const VoigtVector& dE, VoigtVector& out)
{
    // The result is the total stress at E + dE, not the stress increment. Adding a separate C dE
    // to it would count the increment twice.
    S(q, x, y, z, VoigtVector(E + dE), out);
}

void LinearElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& S,
                              const VoigtVector& dS, VoigtVector& out)
{
    E(q, x, y, z, VoigtVector(S + dS), out);
}

void LinearElasticMaterial::EPolarization(const Reference&, const Reference& reference, Index q, Index x, Index y,
                                          Index z, const VoigtVector&, const VoigtVector& tau,
                                          const VoigtVector& dTau, VoigtVector& out)
{
    EPolarization(reference, q, x, y, z, VoigtVector(tau + dTau), out);
}

void LinearElasticMaterial::SEigenstrain(const Reference&, const Reference& reference, Index q, Index x, Index y,
                                         Index z, const VoigtVector&, const VoigtVector& eta, const VoigtVector& dEta,
                                         VoigtVector& out)
{
    SEigenstrain(reference, q, x, y, z, VoigtVector(eta + dEta), out);
}

void LinearElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3&, const Tensor3x3& E,
                                     Tensor3x3& out)
{
    // No offset is added on this path, so a zero strain gives a zero stress. dSdE returns the same
    // tensor, which keeps stress and tangent consistent; a descendant that changes one must change
    // the other.
    out = getCTensorOfVoxel(q, x, y, z) * E;
}

Matrix9x9 LinearElasticMaterial::dSdE(Index q, Index x, Index y, Index z, const Tensor3x3&, const Tensor3x3&)
{
    return getCTensorOfVoxel(q, x, y, z);
}

VoigtMatrix LinearElasticMaterial::getCVoigtMinusC0Inverse(const Reference& reference, Index q, Index x, Index y,
                                                           Index z) const
{
    // The reference stiffness must leave this difference invertible; a voxel stiffness equal to C0
    // makes it the zero matrix.
    const VoigtMatrix::Entries a = getCVoigtOfVoxel(q, x, y, z).entries() - reference.getCVoigt().entries();
    return VoigtMatrix(VoigtMatrix::Entries(a.partialPivLu().inverse()));
}

VoigtMatrix LinearElasticMaterial::getDVoigtMinusD0Inverse(const Reference& reference, Index q, Index x, Index y,
                                                           Index z) const
{
    // Inverts the difference of the compliances, which is not the difference of the stiffnesses
    // inverted: for C = 4 and C0 = 2 it gives 1 / (0.25 - 0.5) = -4, whereas 1 / (C - C0) is 0.5.
    const VoigtMatrix::Entries a =
        getCVoigtInverseOfVoxel(q, x, y, z).entries() - reference.getCVoigtInverse().entries();
    return VoigtMatrix(VoigtMatrix::Entries(a.partialPivLu().inverse()));
}

Matrix9x9 LinearElasticMaterial::getCTensorOfVoxel(Index q, Index x, Index y, Index z) const
{
    Matrix9x9 t;
    // Converted anew on each call from the voxel's own stiffness, so laws that vary from voxel to
    // voxel are covered; the stored m_stiffnessTensor is not used.
    getCVoigtOfVoxel(q, x, y, z).toTensor9x9(t);
    return t;
}

Matrix9x9 LinearElasticMaterial::getCTensorOfVoxelForDeformationGradient(Index q, Index x, Index y, Index z) const
{
    Matrix9x9 t;
    getCVoigtOfVoxel(q, x, y, z).toTensor9x9Shear(t);
    return t;
}

// Voigt shear entries carry factors that distort eigenvalues, so the matrix is rescaled before
// they are taken. The flag must match the matrix: treating a compliance as a stiffness would make
// its shear block four times too large.
void LinearElasticMaterial::mandelEigenvalueRange(const VoigtMatrix& matrix, bool compliance, double& minimum,
                                                  double& maximum)
{
    constexpr double root2 = 1.4142135623730951;
    Eigen::Matrix<double, 6, 6> m = matrix.entries();
    // Here n counts how many of the two indices are shear (3 to 5), and the factor is applied once
    // for each. A stiffness entry of 80 at (3, 3) becomes 160, the compliance entry 1/80 becomes
    // 1/160, so the two forms stay inverse to each other; entry (0, 4) is scaled once and (0, 1)
    // not at all.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int n = (r >= 3) + (c >= 3); n > 0; --n)
                m(r, c) = compliance ? m(r, c) / root2 : m(r, c) * root2;
    // The false skips the eigenvectors. This solver does not assume symmetry and returns complex
    // values, of which only the real parts are compared below.
    Eigen::EigenSolver<Eigen::Matrix<double, 6, 6>> solver(m, false);
    const auto values = solver.eigenvalues();
    // Both bounds start from the first eigenvalue, so minimum <= maximum holds throughout and a
    // value below the minimum need not be tested against the maximum.
    minimum = maximum = values[0].real();
    for (int i = 1; i < 6; ++i) {
        const double v = values[i].real();
        if (v < minimum)
            minimum = v;
        else if (v > maximum)
            maximum = v;
    }
}

void LinearElasticMaterial::getMinMaxEigenvalueStrain(const FieldView&, const FieldView&, double& minimum,
                                                      double& maximum)
{
    mandelEigenvalueRange(getCVoigt(), false, minimum, maximum);
}

void LinearElasticMaterial::getMinMaxEigenvaluePolarisation(const FieldView&, const FieldView&, double& minimum,
                                                            double& maximum)
{
    // Polarization uses the same stiffness range as strain, without subtracting any reference
    // stiffness.
    mandelEigenvalueRange(getCVoigt(), false, minimum, maximum);
}

void LinearElasticMaterial::getMinMaxEigenvalueStress(const FieldView&, const FieldView&, double& minimum,
                                                      double& maximum)
{
    // The range is in compliance units: stiffness eigenvalues from 2 to 10 appear here as 0.1 to
    // 0.5, with the ends swapped.
    mandelEigenvalueRange(getCVoigtInverse(), true, minimum, maximum);
}

void LinearElasticMaterial::getMinMaxEigenvalueEigenstrain(const FieldView&, const FieldView&, double& minimum,
                                                           double& maximum)
{
    mandelEigenvalueRange(getCVoigtInverse(), true, minimum, maximum);
}

}  // namespace tessaro::fft
