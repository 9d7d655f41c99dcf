#pragma once

#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <functional>
#include <string>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
class LoadCaseSums;
struct SchemeContext;

// Where the solutions of the load cases lie: the primary field of load case
// k (0..5) or, for -1, of the step's own solve.
using LoadCaseFiles = std::function<std::string(int loadCase)>;

// The stored-field names of the solves: `stored`, or by default beside each
// solution file, with ".stress" (kind 1) and ".strain" (kind 2) appended.
StoredFieldFile storedFilesOf(const LoadCaseFiles& files, const StoredFieldFile& stored);

// The inverse of the block of the load cases in mask (bit k: case k); the
// other entries are zero. A singular block ends the run with "Effective
// matrix can not be computed: the load-case matrix is singular."
Voigt6x6 invertLoadCaseMatrix(const Voigt6x6& m, unsigned mask);
unsigned loadCaseMask(const KeyWordsTessaro& keywords);

}  // namespace tessaro::fft
