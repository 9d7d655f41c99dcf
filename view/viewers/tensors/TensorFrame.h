#pragma once

#include <array>

namespace tessaro {

// The principal frame of a symmetric 3x3 tensor: u holds the left singular
// vectors as columns (u[row][column]), sigma the singular values, largest
// first and never negative, so a tensor and its negative share one glyph.
struct TensorFrame
{
    std::array<std::array<double, 3>, 3> u{};
    std::array<double, 3> sigma{};
};

// Rows (xx, xy, xz), (xy, yy, yz), (xz, yz, zz).
TensorFrame computeTensorFrame(const std::array<std::array<double, 3>, 3>& tensor);

// The symmetric tensor of six components in the order XX, YY, ZZ, YZ, XZ, XY.
std::array<std::array<double, 3>, 3> symmetricTensor(const std::array<double, 6>& c);

}  // namespace tessaro
