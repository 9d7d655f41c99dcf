#pragma once

#include <array>
#include <cstdint>

namespace tessaro::Ramix {

// The extents a scheme's builders read: own[n] the cell's edge along the
// axis of face n (-x, +x, -y, +y, -z, +z), near[n][k] the edge along that
// axis of the neighbour across face n on the side of face k (near[n][n] the
// one straight across), 0 where there is none.
struct FaceExtents {
    std::array<double, 6> own{};
    std::array<std::array<double, 6>, 6> near{};
};

// Viscous couplings of velocity component Component along axis Axis into
// the coefficient record (pairs of doubles, lower face first), one member
// per pair of axes. The along-axis members write the far and opposite-face
// pairs, the tangential ones the two side pairs; all subtract their share
// from the diagonal pair. Bit n of `closed` closes face n.
template <int Component, int Axis>
void viscousSlots(double mu, const FaceExtents& extents, std::uint8_t closed, double* record);
// All nine in their fixed order, mu[0..8] in the term set's order.
void viscousTerms(const std::array<double, 9>& mu, const FaceExtents& extents, std::uint8_t closed, double* record);

}  // namespace tessaro::Ramix
