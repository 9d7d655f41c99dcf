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

// The effective stiffness (strain formulation) or compliance (stress
// formulation) from the stored load-case solutions, by the energy and by
// the strain equivalence. Rows and columns of absent load cases stay zero.
// With a non-zero macroscopic load (or baseFlag) the step's own solution is
// subtracted first. The field's buffer is used for the work and left in
// the Derived state. A matrix that must be inverted and is singular ends
// the run. With every law linear elastic the duals are formed from the
// solutions (under a base with a law that has an offset, a thermal
// expansion, the case's dual less the step's stored one, both at the
// temperature change they share); otherwise the strain and stress fields
// read the duals their solves stored (kind 1 of `stored`), so a law with
// history gives its incremental answer at the step's state, (dual of the
// case - dual of the step) / increment, the step's dual subtracted under a
// base when a law is not linear for the formulation. The deformation-gradient field reads the
// stress and strain kinds (1, 2) of its solves. By default the kinds lie
// beside each solution file, with ".stress" and ".strain" appended.
Voigt6x6 computeEffectiveMatrixByEnergy(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                        const KeyWordsTessaro& keywords, const LoadCaseFiles& files, bool baseFlag,
                                        const StoredFieldFile& stored = {});
Voigt6x6 computeEffectiveMatrixByStrain(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                        const KeyWordsTessaro& keywords, const LoadCaseFiles& files, bool baseFlag,
                                        const StoredFieldFile& stored = {});

// The same from the sums taken from each case's field in memory
// (LoadCaseSums::applies), for the cases computed: the bits of the forms
// above on the same cases.
Voigt6x6 computeEffectiveMatrixByEnergy(const LoadCaseSums& sums, const ElasticityHyperelasticityImage& field,
                                        const SchemeContext& context, const KeyWordsTessaro& keywords);
Voigt6x6 computeEffectiveMatrixByStrain(const LoadCaseSums& sums, const ElasticityHyperelasticityImage& field,
                                        const SchemeContext& context, const KeyWordsTessaro& keywords);

// The inverse of the block of the load cases in mask (bit k: case k); the
// other entries are zero. A singular block ends the run with "Effective
// matrix can not be computed: the load-case matrix is singular."
Voigt6x6 invertLoadCaseMatrix(const Voigt6x6& m, unsigned mask);
unsigned loadCaseMask(const KeyWordsTessaro& keywords);

}  // namespace tessaro::fft
