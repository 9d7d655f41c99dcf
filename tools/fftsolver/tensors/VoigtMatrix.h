#pragma once

#include "tools/fftsolver/tensors/FixedMatrix.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/StepAverages.h"
#include "tools/fftsolver/tensors/VoigtVector.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace tessaro::fft {

class KeywordsElasticity;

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
    // Back to the zero matrix of a fresh one.
    void init() { *this = VoigtMatrix(); }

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
    // Turns a strain-to-strain matrix m (an Eshelby tensor) in place: about x
    // by angle3, then z by angle2, then x by angle1, each step the similarity
    // T(-t) m T(t) with the engineering-strain rotation T.
    static void rotateEulerSymmetric(VoigtMatrix& m, double angle1, double angle2, double angle3);

    // See pseudoInverseOf: out = pinv(this), or this = pinv(this).
    void pseudoInverse(VoigtMatrix& out) const;
    void invertInPlace();

    // sqrt|a^2 + b^2 + c^2 - ab - bc - ac + 3(d^2 + e^2 + f^2)|.
    static double vonMises(const VoigtVector& v);

    // Lines of the effective-matrix file, "name:i  v1,v2,..." with the
    // entries of row i at the stream's precision: all six rows; the rows of
    // rowSet with the columns of columnSet; the full rows of rowSet (bit 0 of
    // a set is line 1).
    void writeMatrixRows(std::ostream& out, const std::string& name) const;
    void writeMatrixRowsMasked(std::ostream& out, unsigned rowSet, unsigned columnSet, const std::string& name) const;
    void writeMatrixRowsSelected(std::ostream& out, unsigned rowSet, const std::string& name) const;
    // The entries as a LaTeX matrix on standard output, line i holding the
    // stored entries i, i + 6, ..., i + 30 of the rows (column i), fixed with
    // 2 decimals; standard output keeps that format afterwards.
    void printLatex(const std::string& name) const;

    // The average lines of a step under a problem formulation ("Strain",
    // "Stress", "Polarization", "Eigenstrain", "DeformationGradient"): the
    // primary and complementary vectors with their hydrostatic and von Mises
    // values, for large deformations also F, P and the Cauchy stress, then
    // per material its volume fraction and the same lines "OfMaterial_<index>".
    static void writeAverages(std::ostream& out, const std::string& formulation, const StepAverages& averages);
    // The two vector lines alone.
    static void writeAverageStrainStress(std::ostream& out, const std::string& formulation,
                                         const AverageVector& first, const AverageVector& second);
    // "Vector:AverageSurfaceForce" lines X+, X-, Y-, Y+, Z-, Z+ of the forces
    // on the faces x = 0, x = nx - 1, y = 0, y = ny - 1, z = 0, z = nz - 1.
    static void writeSurfaceForces(std::ostream& out, const std::array<std::array<double, 3>, 6>& forces);
    // A Voigt vector as a symmetric 3 x 3 matrix: "name:1  s1,s6,s5",
    // "name:2  s6,s2,s4", "name:3  s5,s4,s3".
    static void writeSymmetricTensor(std::ostream& out, const AverageVector& voigt, const std::string& name);
    static void writeComputationalCosts(std::ostream& out, std::uint64_t matrixVectorProducts,
                                        std::uint64_t newtonRaphsonSteps);

    // The parameter block at the head of a step's effective-matrix file: the
    // load system's axes (when not the identity), the step's time and
    // temperature change, the prescribed load component by component with
    // its kind, and for homogenisation runs the load increment and the
    // computed load cases. step is 1-based. Reals use the stream's notation
    // and precision.
    static void writeLoadStepParameters(std::ostream& out, const KeywordsElasticity& keywords, int step);

    // One LaTeX row "name & E1 & E2 & E3 & G12 & G13 & G23 & nu12 & nu13 &
    // nu23\\" of this compliance on standard output, fixed with 2 decimals;
    // standard output keeps that format afterwards.
    void printEngineeringConstants(const std::string& name) const;

private:
    Entries m_entries;
};

// The kind word of one small-deformation load component of the parameter
// block ("Strain", "Stress", "Polarization", "Eigenstrain" or empty), from
// the primary unknown, the two load types and whether the component is
// strain controlled under a mixed load.
std::string loadComponentKind(const std::string& primaryUnknown, const std::string& strainStressType,
                              const std::string& polarizationEigenstrainType, bool strainControlled);

}  // namespace tessaro::fft
