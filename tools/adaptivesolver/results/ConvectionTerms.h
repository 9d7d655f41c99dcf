#pragma once

#include "tools/adaptivesolver/results/TermBuilders.h"

#include <array>
#include <cstdint>

namespace tessaro::Ramix {

// The convection pairs of a Navier-Stokes record. The edge weights give,
// for the face-velocity control volume of face axis a, the transverse
// velocity u_t at the -t and +t edges of each of its two faces as
// own-face and neighbour-face weights, divided by the mean spacing along t
// and times the coefficient kappa. Member m is (a, t) = (x, y), (x, z),
// (y, x), (y, z), (z, x), (z, y); it writes pairs base + m (own, -t edge),
// base + 6 + m (own, +t), base + 12 + m (neighbour, -t) and base + 18 + m
// (neighbour, +t), lower face first. An extent of exactly 0 is no
// neighbour; bit n of `closed` closes face n.
void convectionEdgeWeights(int member, double kappa, const FaceExtents& extents, std::uint8_t closed, int base,
                           double* record);

// The whole convection part of a record from the nine coefficients (xx,
// xy, ..., zz): the along-axis pairs {-c / (h + n_lo), c / (h + n_hi)}
// with c the axis's diagonal coefficient, written at the inner and the
// outer convection slots, then the six edge-weight members with the
// off-diagonal ones. The plain layout keeps them at pairs 27..56, the
// Brinkman one three pairs further on, after its Brinkman pairs.
void convectionTerms(const std::array<double, 9>& kappa, const FaceExtents& extents, std::uint8_t closed,
                     bool brinkman, double* record);

}  // namespace tessaro::Ramix
