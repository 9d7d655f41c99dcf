#pragma once

#include <array>
#include <vector>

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

// sigma = F S F^T / det F with S the symmetric matrix of a Voigt vector;
// the result in Voigt order.
AverageVector cauchyStressOf(const AverageMatrix3& F, const AverageVector& secondPK);

double hydrostaticOf(const AverageVector& v);

}  // namespace tessaro::fft
