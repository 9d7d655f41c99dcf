#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro {

// General 4x4 inverse by cofactors of a column-major matrix; false (and the
// output untouched) for a singular matrix.
bool invertMatrix4(const double m[16], double inverse[16]);

// The eye in model coordinates: the translation column of the inverse of the
// column-major model-view matrix; the origin when it is singular.
std::array<double, 3> eyePosition(const float modelView[16]);

// Orders triangles back to front for blending: (distance from the centre to
// the eye, triangle number) pairs, farthest first; equal distances keep
// ascending triangle numbers, so the order does not depend on the thread
// count. centres holds 3 floats per triangle. The distances are computed in
// parallel (OpenMP, static schedule).
void sortTrianglesBackToFront(const float* centres, std::size_t triangleCount, const std::array<double, 3>& eye,
                              std::vector<std::pair<float, std::uint32_t>>& order);

}  // namespace tessaro
