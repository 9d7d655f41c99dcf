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

}  // namespace tessaro::fft
