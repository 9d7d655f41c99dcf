#pragma once

#include "tools/fftsolver/materials/EshelbyTensor.h"

#include <array>
#include <vector>

namespace tessaro::fft {

// Mean-field estimates of the effective stiffness of a matrix with
// ellipsoidal inclusions, on plain Voigt matrices (EstimateMatrix: entry
// (r, c) maps engineering strain component c to stress component r).
// Eshelby tensors map eigenstrain column c to strain row r, so the
// concentration tensors take the textbook form
//   A = [I + S C0^-1 (C - C0)]^-1
// and each estimate is the matrix as it acts on strains; a caller that
// writes rows writes row r of this matrix (its column for line r when it
// follows the voxel build's load-case order, see writeColumns).

using EulerAngles = std::array<double, 3>;
using Diameters = std::array<double, 3>;

// One inclusion: a phase of equal ellipsoids with one stiffness, given in
// the inclusion's own axes, and one orientation per piece (an inclusion of
// several parts has several pieces, each with the inclusion's diameters).
struct EstimateInclusion
{
    EstimateMatrix stiffness = EstimateMatrix::Zero();
    // An isotropic stiffness is used for every piece without rotation.
    bool isotropic = true;
    // The inclusion's volume fraction (all its pieces together).
    double fraction = 0.0;
    Diameters diameters{0.0, 0.0, 0.0};
    // The distribution ellipsoid of the interaction-direct-derivative
    // estimate (diameters); unused by the others.
    Diameters distributionDiameters{0.0, 0.0, 0.0};
    std::vector<EulerAngles> pieces;
};

// The 6 x 6 inverse by LU with partial pivoting; a singular matrix gives
// whatever the decomposition yields.
EstimateMatrix inverse6(const EstimateMatrix& m);

// The stiffness of a piece turned into its orientation: rotated by the
// negated angles (stiffness rotation about x, then z, then x); an isotropic
// one as it is.
EstimateMatrix pieceStiffness(const EstimateMatrix& c, bool isotropic, const EulerAngles& angles);
// The Eshelby tensor of the piece: the one of the inclusion's own axes
// turned by the negated angles.
EstimateMatrix pieceEshelby(const EstimateMatrix& s, const EulerAngles& angles);

// Volume fraction of each inclusion: the fraction of its colour shared by
// the inclusions of that colour in proportion to their volumes (pieces x
// ellipsoid volume). Colours outside 0 to 15 or past the fractions, and
// colours whose inclusions have no volume, give 0.
std::vector<double> inclusionFractions(const std::vector<int>& colours, const std::vector<double>& fractions,
                                       const std::vector<Diameters>& diameters,
                                       const std::vector<std::size_t>& pieceCounts);

// fm Cm + sum of fraction / pieces x piece stiffness.
EstimateMatrix voigtEstimate(const EstimateMatrix& matrixStiffness, double matrixFraction,
                             const std::vector<EstimateInclusion>& inclusions);
// [fm Sm + sum of fraction / pieces x piece stiffness^-1]^-1, Sm the
// compliance of the matrix.
EstimateMatrix reussEstimate(const EstimateMatrix& matrixCompliance, double matrixFraction,
                             const std::vector<EstimateInclusion>& inclusions);
// Mori-Tanaka: with Cm projected onto the isotropic stiffnesses and its
// Poisson's ratio for the Eshelby tensors,
//   Cm + sum w (Cj - Cm) Aj [fm I + sum w Aj]^-1,
// over the pieces of the inclusions of positive fraction (w = fraction /
// pieces). Every diameter must be positive and finite (std::domain_error).
EstimateMatrix moriTanakaEstimate(const EstimateMatrix& matrixStiffness, double matrixFraction,
                                  const std::vector<EstimateInclusion>& inclusions);
// Interaction direct derivative: Cm + [I - sum Xj Pd,j]^-1 sum Xj with
// Xj = w (Cj - Cm) Aj and Pd,j = Sd,j Cm^-1, Sd the Eshelby tensor of the
// distribution ellipsoid, w = fraction / pieces.
EstimateMatrix iddEstimate(const EstimateMatrix& matrixStiffness, const std::vector<EstimateInclusion>& inclusions);

// The transversely isotropic stiffness with structure tensor a (rows) whose
// constants are C11, C12, C22, C23 and C66 of the reference.
EstimateMatrix transverselyIsotropicStiffness(const std::array<std::array<double, 3>, 3>& a,
                                              const EstimateMatrix& reference);

}  // namespace tessaro::fft
