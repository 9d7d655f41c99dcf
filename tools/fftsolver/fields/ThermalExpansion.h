#pragma once

#include "tools/fftsolver/fields/EffectiveMatrix.h"

#include <array>

namespace tessaro::fft {

class LoadCaseSums;

// The effective thermal stress (strain field) or thermal expansion (stress
// field) per unit temperature change from the stored solution of the
// thermal load case (6), zero without it. With every law linear elastic
// the dual is formed from the solution: with a non-zero macroscopic load or
// baseFlag the step's solution is subtracted first and the difference is
// turned into its dual at the temperature increment alone (the field's pair
// of temperature changes, as the thermal case left it, reset to
// (0, end - start) and restored afterwards). Otherwise the solution and the
// dual the thermal case's solve stored are read (kinds 0 and 1 of
// `stored`), less the step's stored kinds under a base when a law is not
// linear for the formulation. When the load type is the formulation's the
// result is the mean dual over N_w dT; otherwise the mean dual less m^T
// applied to the mean primary field, m the effective tensor of the run.
// The vector is expressed in the load coordinate system; the field's
// buffer is left Derived.
std::array<double, 6> computeThermalExpansion(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                              const KeyWordsTessaro& keywords, const LoadCaseFiles& files,
                                              bool baseFlag, const Voigt6x6& m, const StoredFieldFile& stored = {});
// The same from the thermal case's sums taken from its field in memory
// (LoadCaseSums::applies: every law linear elastic; under a base the sums
// of its difference to the step at the increment alone): the bits of the
// stored-solution form.
std::array<double, 6> computeThermalExpansion(const LoadCaseSums& sums, const ElasticityHyperelasticityImage& field,
                                              const KeyWordsTessaro& keywords, const Voigt6x6& m);

}  // namespace tessaro::fft
