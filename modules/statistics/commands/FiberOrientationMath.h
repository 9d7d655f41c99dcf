#pragma once

#include "modules/statistics/components/ComponentGraphWorker.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class VG;
class VGOperations;
template <typename T>
class STLmesh;

// Numerical helpers of the fibre orientation estimation.

// Axes as columns of V of the SVD of a symmetric 3x3 matrix, the first
// belonging to the largest singular value; axes[k] is axis k.
struct PrincipalAxes
{
    std::array<std::array<double, 3>, 3> axes{};
    std::array<double, 3> singularValues{};
};

// Principal axes of the population covariance of the coordinates. A single
// point (or none) has a zero covariance and gives the unit axes, x first.
PrincipalAxes principalAxesOfPoints(const std::vector<VoxelCoord>& points);
// Principal axes of the symmetric tensor xx, xy, xz, yy, yz, zz.
PrincipalAxes principalAxesOfTensor(const std::array<float, 6>& t);
// The same for a full symmetric matrix; a zero matrix gives the unit axes.
PrincipalAxes principalAxesOfMatrix(const std::array<std::array<double, 3>, 3>& m);
// n + 1 boundaries of n parts of total, the first total mod n parts one
// longer; n must be positive.
std::vector<std::uint64_t> splitEvenly(std::uint64_t total, std::uint64_t n);
// Every voxel becomes 1 where flags[material] is set, else 0; statistics are
// regathered when ops asks for it.
void markMaterial(const VGOperations& ops, VG& grid, const std::array<bool, 16>& flags);
// The inverse marking: flagged IDs become 0, all others 1.
void markOtherMaterials(const VGOperations& ops, VG& grid, const std::array<bool, 16>& flags);

// The double-headed arrow along x: tip at 0.8 r + 0.2, heads of half-width
// 0.2, shaft radius 0.1; 160 triangles, all with the label.
std::unique_ptr<STLmesh<float>> makeArrowGlyph(double r, std::uint16_t label);
// v -> v.x e1 + v.y e2 + v.z e3, normals turned alike.
void rotateMeshToAxes(STLmesh<float>& mesh, const std::array<double, 3>& e1, const std::array<double, 3>& e2,
                      const std::array<double, 3>& e3);
// v -> v g + centre; the bounding box is recomputed.
void scaleAndMoveMesh(STLmesh<float>& mesh, float g, const std::array<float, 3>& centre);

}  // namespace tessaro
