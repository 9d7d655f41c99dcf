#pragma once

#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <Eigen/Core>

#include <array>
#include <complex>
#include <cstdint>
#include <ostream>

namespace tessaro::fft {

class KeyWordsTessaro;
struct SchemeContext;
class ElasticityHyperelasticityImage;

// The Green operator of the isotropic reference medium C0 : H = lambda0
// tr(H) I + 2 mu0 H for a displacement gradient H (nine components, row
// by row) at one frequency of discretisation `kind` 0 to 5 ("Basic" to
// "TrilinearFE", one point per voxel): z becomes -Gamma z with
// Gamma(ab, cd) = g_ab K^-1_ac conj(g_cd), K_ac = sum_bd conj(g_ab)
// C0_abcd g_cd, g_ab = k_b the modified wave vector of the kind (the
// staggered grid differences its diagonal entries backwards,
// g_aa = -conj(k_a)). A frequency whose wave vector vanishes against xi
// (|k|^2 <= 1e-20 |xi|^2) gets no term.
// With `inverse` (K^-1 stored for the frequency) the system is not solved.
void finiteStrainGreenOperator(int kind, const double* xi, const AxisFactors* factors, double lambda0, double mu0,
                               std::complex<double>* z, const Eigen::Matrix3cd* inverse = nullptr);

// The same for the P points of a voxel with their complex gradient symbols
// g_q (H_ab = g_qb u_a at point q, as gradientSymbol gives them) and the
// rule's weights: u solves K u = sum_q w_q conj(g_q) . z_q with
// K = sum_q w_q (lambda0 conj(g_q) g_q^T + 2 mu0 |g_q|^2 I), and every point
// becomes -g_q (x) u. A vanishing symbol gets no term, as above.
void finiteStrainGreenOperator(const std::array<std::complex<double>, 3>* g, const double* weights,
                               std::uint64_t points, const double* xi, double lambda0, double mu0,
                               std::complex<double>* z, const Eigen::Matrix3cd* inverse = nullptr);

// The system K of the two operators above at one frequency; false (K not
// set) where the symbol vanishes and the operators give no term.
bool finiteStrainReferenceSystem(int kind, const double* xi, const AxisFactors* factors, double lambda0, double mu0,
                                 Eigen::Matrix3cd& K);
bool finiteStrainReferenceSystem(const std::array<std::complex<double>, 3>* g, const double* weights,
                                 std::uint64_t points, const double* xi, double lambda0, double mu0,
                                 Eigen::Matrix3cd& K);

// The laws of the present colours for the deformation-gradient field, and
// those of the composite voxels: each must allow large deformations (else
// "... is not available yet").
void fillFiniteStrainLaws(SchemeContext& context, const MaterialVector& materials, const MaterialColours& colours);

}  // namespace tessaro::fft
