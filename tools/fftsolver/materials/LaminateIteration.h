#pragma once

#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include <array>
#include <cstdint>

namespace tessaro::fft {

class Geometry;

// A composite voxel seen as a laminate of two member laws m1, m2 with
// fractions c1 + c2 = 1, the layers separated by a plane of normal n. The
// layers differ from the voxel value by the rank-one jump a (x) n: layer 1
// gets +c2 of it, layer 2 -c1, so the fraction-weighted mean is the voxel
// value. The jump follows from the continuity of the traction across the
// plane (a Newton iteration). Pure functions of their arguments and the
// members' point evaluations: calls for different voxels run in parallel.
namespace laminate {

using Vector3 = std::array<double, 3>;

// Most passes of one iteration (k = 0 ... 999).
constexpr int passLimit = 1000;

// The voxel's stored interface normal, divided by its length unless that is
// exactly 1 or 0 (a voxel without a normal gives 0).
Vector3 getNormal(const Geometry& geometry, std::uint64_t x, std::uint64_t y, std::uint64_t z);

// Voigt form (engineering shear) of sym(a (x) n).
VoigtVector jumpStrain(const Vector3& a, const Vector3& n);

// e1 = e + c2 sym(a (x) n), e2 = e - c1 sym(a (x) n).
void splitStrain(const VoigtVector& e, const Vector3& a, const Vector3& n, double c1, double c2, VoigtVector& e1,
                 VoigtVector& e2);
// F1 = F + c2 a (x) n, F2 = F - c1 a (x) n.
void splitDeformationGradient(const Tensor3x3& F, const Vector3& a, const Vector3& n, double c1, double c2,
                              Tensor3x3& F1, Tensor3x3& F2);

struct Result
{
    Vector3 jump{};
    // Passes run; the limit was reached when not converged.
    int passes = 0;
    bool converged = false;
};

// The jump of the strain e (reference eRef) starting from the previous jump
// aPrev, and the voxel stress c1 s1 + c2 s2 of the last pass. The members
// get both temperatures (their thermal expansion acts in the layers).
// The iteration stops when the update is small against the jump
// (|da|^2 <= 1e-12 |a|^2, which also ends it on a zero update), at a zero
// strain unless a layer is heated, or after the pass limit; the jump
// returned is the last one whose stresses were evaluated, or the one after
// the last update at the limit.
Result solveLaminateStrain(DiscretizedElasticMaterial& m1, DiscretizedElasticMaterial& m2, double c1, double c2,
                           const Vector3& n, const Vector3& aPrev, std::uint64_t q, std::uint64_t x,
                           std::uint64_t y, std::uint64_t z, double t1, double t2, const VoigtVector& eRef,
                           const VoigtVector& e, VoigtVector& stress);

// The same for a deformation gradient: the voxel's first Piola-Kirchhoff
// stress P = c1 P1 + (1 - c1) P2. The tangents are those of the layers at
// their reference gradients; a gradient equal to the identity stops at once
// unless a layer is heated.
Result solveLaminateDeformationGradient(DiscretizedElasticMaterial& m1, DiscretizedElasticMaterial& m2, double c1,
                                        double c2, const Vector3& n, const Vector3& aPrev, std::uint64_t q,
                                        std::uint64_t x, std::uint64_t y, std::uint64_t z, double t1, double t2,
                                        const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& P);

// The tangent of the small-strain laminate of two layer tangents:
// <C> - c1 c2 (C1 - C2) N (N^T (c2 C1 + c1 C2) N)^-1 N^T (C1 - C2), N the
// map a -> sym(a (x) n). Without a normal, or with a singular acoustic
// matrix, the mean <C> = c1 C1 + c2 C2.
VoigtMatrix laminateStiffness(const VoigtMatrix& C1, const VoigtMatrix& C2, double c1, double c2, const Vector3& n);

// The jump of that laminate as a linear map of the voxel strain (row by row,
// 3 x 6): a = -(N^T (c2 C1 + c1 C2) N)^-1 N^T (C1 - C2) e, the jump of
// continuous tractions. False, the map untouched, without a normal or with a
// singular acoustic matrix.
bool laminateJumpMap(const VoigtMatrix& C1, const VoigtMatrix& C2, double c1, double c2, const Vector3& n,
                     std::array<double, 18>& map);

}  // namespace laminate

}  // namespace tessaro::fft
