#pragma once

#include "structure/materials/elasticity/ElaRotations.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <vector>

namespace tessaro {

// Approximations of a stiffness by one of higher symmetry (Voigt indices 1 to
// 6 below are rows and columns 0 to 5).

// Exactly cubic in its own axes (exact floating-point comparisons).
bool isCubicInAxes(const ElaTensor& stiffness);
// The closest isotropic tensor in the fourth-order norm; keeps trD, so the
// bulk modulus.
ElaTensor isotropicProjection(ElaTensor stiffness);
// Means of the normal diagonal, the normal off-diagonal and the shear diagonal.
ElaTensor cubicAverage(ElaTensor stiffness);
// Transversely isotropic about axis 3.
ElaTensor transverselyIsotropicProjection(ElaTensor stiffness);
// The normal block and the shear diagonal; every coupling set to 0.
ElaTensor orthotropicApproximation(ElaTensor stiffness);

class ElaSymmetryEstimates;
// Of the basis and its two cyclic column orders, the one whose axis 3 fits a
// transversely isotropic projection best (spectral norm); ties keep the
// earlier order.
Matrix3 choosePMAPermutation(const ElaSymmetryEstimates& estimates, const Matrix3& basis);

// One stiffness with its approximations, in the axes of the structure or in
// its estimated principal material axes (PMA), and its cubic approximation in
// the Norris axes (NPMA). All approximations are expressed in the PMA basis.
class ElaSymmetryEstimates
{
public:
    explicit ElaSymmetryEstimates(const ElaTensor& stiffness);
    ~ElaSymmetryEstimates();

    // Fills the PMA basis and tensor and the four approximations. With
    // estimatePMA clear, or for a stiffness exactly cubic in its own axes, the
    // basis is the identity. Returns whether the stiffness is exactly cubic in
    // its own axes.
    bool computeApproximations(bool estimatePMA);
    // computeApproximations, then with searchNorris the Norris axes, the
    // stiffness in them and its cubic approximation.
    void compute(bool estimatePMA, bool searchNorris);

    ElaTensor getIsotropic() const { return m_isotropic; }
    ElaTensor getCubic() const { return m_cubic; }
    ElaTensor getTransverselyIsotropic() const { return m_transverselyIsotropic; }
    ElaTensor getOrthotropic() const { return m_orthotropic; }
    ElaTensor getPMATensor() const { return m_pmaTensor; }
    ElaTensor getCubicAxesTensor() const { return m_npmaTensor; }
    ElaTensor getCubicInCubicAxes() const { return m_npmaCubic; }
    Matrix3 getPMABasis() const { return m_pmaBasis; }
    Matrix3 getCubicAxesBasis() const { return m_npmaBasis; }

    // The engineering constants of the approximations.
    std::vector<double> getIsotropicConstants() const;
    std::vector<double> getCubicConstants() const;
    std::vector<double> getCubicAxesConstants() const;
    std::vector<double> getTransverselyIsotropicConstants() const;
    std::vector<double> getOrthotropicConstants() const;

    const ElaTensor& stiffness() const { return m_stiffness; }
    const double* fullStiffness() const { return m_full; }

private:
    ElaTensor m_stiffness;
    ElaTensor m_isotropic;
    ElaTensor m_cubic;
    ElaTensor m_transverselyIsotropic;
    ElaTensor m_orthotropic;
    ElaTensor m_pmaTensor;
    Matrix3 m_pmaBasis = identityMatrix3();
    ElaTensor m_npmaTensor;
    ElaTensor m_npmaCubic;
    Matrix3 m_npmaBasis = identityMatrix3();
    double m_full[81];
    Matrix3 m_d;
    Matrix3 m_v;
};

}  // namespace tessaro
