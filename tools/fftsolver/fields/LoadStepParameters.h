#pragma once

#include <ostream>
#include <string>

namespace tessaro::fft {

class KeywordsElasticity;

// The parameter block at the head of a step's effective-matrix file: the
// load system's axes (when not the identity), the step's time and
// temperature change, the prescribed load component by component with its
// kind, and for homogenisation runs the load increment and the computed load
// cases. step is 1-based. Reals use the stream's notation and precision.
void writeLoadStepParameters(std::ostream& out, const KeywordsElasticity& keywords, int step);

// The kind word of one small-deformation load component ("Strain",
// "Stress", "Polarization", "Eigenstrain" or empty), from the primary
// unknown, the two load types and whether the component is strain
// controlled under a mixed load.
std::string loadComponentKind(const std::string& primaryUnknown, const std::string& strainStressType,
                              const std::string& polarizationEigenstrainType, bool strainControlled);

}  // namespace tessaro::fft
