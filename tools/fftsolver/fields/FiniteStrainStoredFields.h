#pragma once

#include <functional>
#include <string>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

// The file of a stored field of a deformation-gradient solve: load case -1
// for the single solve; kind 0 the solution F, 1 the second Piola-Kirchhoff
// stress, 2 the Green-Lagrange strain (both in Voigt form: 11, 22, 33, 23,
// 13, 12, then three zeros; the strain with doubled shear entries).
using StoredFieldFile = std::function<std::string(int loadCase, int kind)>;

// The single solve: F goes to kind 0 now when the effective matrices are
// written, else its save stays pending. With the effective matrices and a
// law that is not linear, kinds 1 and 2 follow. F is in the buffer after.
void storeFiniteStrainFields(ElasticityHyperelasticityImage& field, const SchemeContext& context, const StoredFieldFile& file,
                             bool writeEffectiveMatrix, bool allLinear);

// One load case: F to kind 0 of the load case (the field enters load-case
// mode), kinds 1 and 2 when a law is not linear. F is in the buffer after.
void storeFiniteStrainLoadCaseFields(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                     const StoredFieldFile& file, bool allLinear, int loadCase);

}  // namespace tessaro::fft
