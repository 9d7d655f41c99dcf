#pragma once

#include <functional>
#include <string>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

// The file of a stored field of a solve: load case -1 for the single
// solve; kind 0 the solution, 1 its dual, 2 the solution quantity of a
// polarization or eigenstrain solve. A deformation-gradient solve stores F,
// the second Piola-Kirchhoff stress and the Green-Lagrange strain as kinds
// 0, 1 and 2 (the last two in Voigt form: 11, 22, 33, 23, 13, 12, then three
// zeros; the strain with doubled shear entries).
using StoredFieldFile = std::function<std::string(int loadCase, int kind)>;

}  // namespace tessaro::fft
