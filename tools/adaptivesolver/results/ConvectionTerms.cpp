/*
 * Fills the convection slots of a record in two steps: the along-axis pairs from the diagonal
 * coefficients, then the transverse edge weights from the off-diagonal ones. convectionTerms picks
 * the offsets for the layout and calls convectionEdgeWeights once for each row of kMembers. A
 * closed or absent face is written as zeros rather than skipped, so no slot of the range keeps an
 * old value.
 */
#include "tools/adaptivesolver/results/ConvectionTerms.h"

namespace tessaro::Ramix {

// Named, not anonymous: the unity build joins this file with the viscous
// builders', whose helpers have the same names.
namespace convection {

// Faces are numbered 2 * axis + side, so closed = 4 closes face 2, the lower y face.
inline bool isClosed(std::uint8_t closed, int face) { return ((closed >> face) & 1u) != 0; }

// A NaN extent counts as present.
inline bool present(double extent) { return !(extent == 0.0); }

struct EdgeMember {
    int faceAxis;
    int edgeAxis;
    int kappa;  // index into the nine coefficients, row = face axis
};

constexpr EdgeMember kMembers[6] = {{0, 1, 1}, {0, 2, 2}, {1, 0, 3}, {1, 2, 5}, {2, 0, 6}, {2, 1, 7}};

}  // namespace convection

void convectionEdgeWeights(int member, double kappa, const FaceExtents& e, std::uint8_t closed, int base,
                           double* record)
{
    const int a = convection::kMembers[member].faceAxis;
    const auto t = static_cast<std::size_t>(convection::kMembers[member].edgeAxis);
    const std::size_t low = 2 * t;
    const std::size_t high = 2 * t + 1;
    for (int s = 0; s < 2; ++s) {
        const auto k = static_cast<std::size_t>(2 * a + s);
        const double across = e.near[k][k];
        const bool open = !convection::isClosed(closed, static_cast<int>(k));
        const double phi = convection::present(across) && open ? kappa : 0.0;
        // Linear interpolation to the face, where the nearer centre weighs more: own 1 and across
        // 3 give the cell 0.75 and the neighbour 0.25. The sum must not be 0, since a zero phi
        // does not cancel a NaN.
        const double own = across / (e.own[k] + across);
        const double neighbour = e.own[k] / (e.own[k] + across);
        // Mean centre distance to the transverse neighbours on side k; a
        // missing partner on the far side counts as the cell's own extent.
        double below = 0.0;
        if (convection::present(e.near[low][k]) && open) {
            const double q = convection::present(e.near[high][k]) ? e.near[high][k] : e.own[low];
            // With own 2, near 4 and no partner on the high side this is 1 / (1 + 1 + 0.5) = 0.4.
            below = 1.0 / (0.5 * e.own[low] + 0.25 * e.near[low][k] + 0.25 * q);
        }
        double above = 0.0;
        if (convection::present(e.near[high][k]) && open) {
            const double q = convection::present(e.near[low][k]) ? e.near[low][k] : e.own[high];
            above = 1.0 / (0.5 * e.own[high] + 0.25 * e.near[high][k] + 0.25 * q);
        }
        record[2 * (base + member) + s] = below * phi * own;
        record[2 * (base + 6 + member) + s] = above * phi * own;
        record[2 * (base + 12 + member) + s] = below * phi * neighbour;
        record[2 * (base + 18 + member) + s] = above * phi * neighbour;
    }
}

void convectionTerms(const std::array<double, 9>& kappa, const FaceExtents& e, std::uint8_t closed, bool brinkman,
                     double* record)
{
    const int inner = brinkman ? 30 : 27;
    const int outer = inner + 3;
    const int edges = inner + 6;
    for (int a = 0; a < 3; ++a) {
        const double c = kappa[static_cast<std::size_t>(4 * a)];
        for (int s = 0; s < 2; ++s) {
            const auto k = static_cast<std::size_t>(2 * a + s);
            const double n = e.near[k][k];
            // The lower face takes the minus sign: c = 2, own 1 and n 3 give -0.5 there and 0.5 on
            // the upper face.
            const double v = convection::present(n) && !convection::isClosed(closed, static_cast<int>(k))
                                 ? (s == 0 ? -c : c) / (e.own[k] + n)
                                 : 0.0;
            record[2 * (inner + a) + s] = v;
            record[2 * (outer + a) + s] = v;
        }
    }
    // Each member writes eight values of its own, so the order is free. The last pair is edges +
    // 23, so the record must hold 114 doubles, or 120 with brinkman.
    for (int m = 5; m >= 0; --m) {
        const auto coefficient = kappa[static_cast<std::size_t>(convection::kMembers[m].kappa)];
        convectionEdgeWeights(m, coefficient, e, closed, edges, record);
    }
}

}  // namespace tessaro::Ramix
