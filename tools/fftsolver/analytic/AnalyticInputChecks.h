#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <string>

namespace tessaro::fft {

class KeyWordsTessaroAF;
class MaterialVector;

// The checks of the analytic build's inputs that the estimates need beyond
// what the readers refuse themselves. Each ends the run with a
// FatalInputError (exit code 1) naming the file, the key, what was found and
// what was expected; the driver runs them before anything is computed.

// The keyword table's values that it read but cannot use, one line each.
void requireValidDeckValues(const KeyWordsTessaroAF& keywords, const std::string& deckPath);

// A ".pde" deck names its material parameter file: without the key the
// table would read the deck's folder as that file and hold no material.
void requireMaterialParameterFileKey(const ParameterFile& deck, const std::string& deckPath);

// Every colour of positive volume fraction has a law (a colour without one
// would be passed over and its fraction lost), as the voxel solver demands
// of the colours of its structure.
void requireLawsOfPhases(const KeyWordsTessaroAF& keywords, const MaterialVector& table, const ParameterFile& deck,
                         const std::string& deckPath);

// Voigt, Mori-Tanaka and IDD take the stiffness of the matrix and of every
// phase of positive fraction, which an incompressible law does not have;
// Reuss takes compliances only and is not asked.
void requireCompressiblePhases(const KeyWordsTessaroAF& keywords, const MaterialVector& table,
                               const ParameterFile& deck, const std::string& deckPath);

}  // namespace tessaro::fft
