#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <Eigen/Core>

namespace tessaro::fft {

// XX, YY, ZZ, YZ, XZ, XY.
using AverageVector = std::array<double, 6>;
// A 3 x 3 matrix stored by columns: entry (r, c) at r + 3c.
using AverageMatrix3 = std::array<double, 9>;

// The averages of one step as the result file states them. The 3 x 3
// averages are read for the "DeformationGradient" formulation only.
struct StepAverages
{
    AverageVector first{};
    AverageVector second{};
    AverageMatrix3 averageF{};
    AverageMatrix3 averageP{};
    std::vector<unsigned char> materials;
    std::vector<double> volumeFractions;
    std::vector<AverageVector> firstPerMaterial;
    std::vector<AverageVector> secondPerMaterial;
    std::vector<AverageMatrix3> materialF;
    std::vector<AverageMatrix3> materialP;
};

// The average lines of a step under a problem formulation ("Strain",
// "Stress", "Polarization", "Eigenstrain", "DeformationGradient"): the
// primary and complementary vectors with their hydrostatic and von Mises
// values, for large deformations also F, P and the Cauchy stress, then per
// material its volume fraction and the same lines "OfMaterial_<index>".
void writeAverages(std::ostream& out, const std::string& formulation, const StepAverages& averages);
// The two vector lines alone.
void writeAverageStrainStress(std::ostream& out, const std::string& formulation, const AverageVector& first,
                              const AverageVector& second);

// sigma = F S F^T / det F with S the symmetric matrix of a Voigt vector;
// the result in Voigt order.
AverageVector cauchyStressOf(const AverageMatrix3& F, const AverageVector& secondPK);

double hydrostaticOf(const AverageVector& v);
double vonMisesOf(const AverageVector& v);

// Lines of the effective-matrix file, "name:i  v1,v2,..." with the
// entries of row i at the stream's precision: all six rows; the rows of
// rowSet with the columns of columnSet; the full rows of rowSet (bit 0 of a
// set is line 1).
void writeMatrixRows(std::ostream& out, const Eigen::Matrix<double, 6, 6>& matrix, const std::string& name);
void writeMatrixRowsMasked(std::ostream& out, const Eigen::Matrix<double, 6, 6>& matrix, unsigned rowSet,
                           unsigned columnSet, const std::string& name);
void writeMatrixRowsSelected(std::ostream& out, const Eigen::Matrix<double, 6, 6>& matrix, unsigned rowSet,
                             const std::string& name);
// A Voigt vector as a symmetric 3 x 3 matrix: "name:1  s1,s6,s5",
// "name:2  s6,s2,s4", "name:3  s5,s4,s3".
void writeSymmetricTensor(std::ostream& out, const AverageVector& voigt, const std::string& name);

void writeComputationalCosts(std::ostream& out, std::uint64_t matrixVectorProducts,
                             std::uint64_t newtonRaphsonSteps);

// The 6 x 6 entries as a LaTeX matrix on standard output, line i holding
// the stored entries i, i + 6, ..., i + 30, fixed with 2 decimals; standard
// output keeps that format afterwards.
void printLatex(const Eigen::Matrix<double, 6, 6>& matrix, const std::string& name);

}  // namespace tessaro::fft
