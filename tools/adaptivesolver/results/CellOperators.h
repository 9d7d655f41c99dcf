#pragma once

#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

namespace tessaro::Ramix {

// The per-cell Stokes operators: the local saddle-point solve of one cell
// (its pressure and the three face-velocity pairs, neighbours held fixed)
// and the momentum residual of the same equations. Records are the
// coefficient pairs of the cell's kind: slot k is pair k (lower face
// first), 0..2 diagonal, 3..5 coupling with the cell's other face of the
// axis, 6..8 divergence weights, 9..11 pressure-gradient coefficients,
// 12..14 far-face coupling, 15..20 and 21..26 the tangential couplings on
// the low and high side, 27 the reciprocal Schur complement of the
// normalised forms or 27..29 the Brinkman coefficients.
//
// Every residual is that of the equations its solve satisfies, so a cell
// just solved with fixed neighbours has a zero residual: the raw diagonal
// and coupling are recovered from the normalised slots, and the coupling
// with the cell's other face enters once.

// One cell's values: plain trees keep the pressure first and 0 second;
// Brinkman trees the resistivity first and the pressure second.
struct CellValues {
    double first = 0.0;
    double second = 0.0;
    std::array<CellPair, 3> velocity{};
};

// Where a solve stores its results.
struct CellUpdateTargets {
    CellPair* velocity[3];
    double* pressure;
};

namespace operators {

// The momentum right sides of a cell: 0 on the finest level, the tree's
// restricted residual pairs below it.
template <typename Tree>
[[gnu::always_inline]] inline std::array<CellPair, 3> momentumRightSides(const Tree& tree,
                                                                         const SweepItemContext& state,
                                                                         typename Tree::Index cell)
{
    if (state.nodeLevel == tree.maxLevel) {
        return {};
    }
    return {tree.coarseX[cell], tree.coarseY[cell], tree.coarseZ[cell]};
}

inline CellPair slot(const double* record, int k)
{
    return {record[2 * k], record[2 * k + 1]};
}

template <bool Brinkman>
double pressureOf(const CellValues& v)
{
    return Brinkman ? v.second : v.first;
}

// The momentum right side of lane s of component c without the cell's own
// values: F + C9 p[o] - tangential couplings - C12 u[o].s, o the neighbour
// across the lane's face.
template <bool Brinkman>
[[gnu::always_inline]] inline double rightSide(const double* C, const CellNeighbourhood& n, const std::array<CellPair, 3>& F, int c, int s)
{
    const std::size_t o = static_cast<std::size_t>(2 * c + s + 1);
    double r = F[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] +
               slot(C, 9 + c)[static_cast<std::size_t>(s)] * pressureOf<Brinkman>(n[o]) -
               slot(C, 12 + c)[static_cast<std::size_t>(s)] * n[o].velocity[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)];
    for (int t = 0; t < 3; ++t) {
        if (t == c) {
            continue;
        }
        // Slots 15 + 2c + (t < c ? t : t - 1) on the low side of axis t, six further on the high side.
        const int low = 15 + 2 * c + (t < c ? t : t - 1);
        const auto& lowSide = n[static_cast<std::size_t>(2 * t + 1)].velocity[static_cast<std::size_t>(c)];
        const auto& highSide = n[static_cast<std::size_t>(2 * t + 2)].velocity[static_cast<std::size_t>(c)];
        r -= slot(C, low)[static_cast<std::size_t>(s)] * lowSide[static_cast<std::size_t>(s)] +
             slot(C, low + 6)[static_cast<std::size_t>(s)] * highSide[static_cast<std::size_t>(s)];
    }
    return r;
}

// Stores the solved values, blended with the old ones when the factors ask.
inline void store(const RelaxationFactors& w, const CellValues& old, double oldPressure,
                  const std::array<CellPair, 3>& u, double p, const CellUpdateTargets& out)
{
    for (std::size_t c = 0; c < 3; ++c) {
        CellPair v = u[c];
        if (w.active) {
            v[0] = w.velocity[c].first * v[0] + w.velocityComplement[c].first * old.velocity[c][0];
            v[1] = w.velocity[c].second * v[1] + w.velocityComplement[c].second * old.velocity[c][1];
        }
        *out.velocity[c] = v;
    }
    *out.pressure = w.active ? w.pressure * p + w.pressureComplement * oldPressure : p;
}

}  // namespace operators

// Full 2 x 2 blocks (record normalised: slots 0..5 hold the block inverse
// scaled by the determinant, 6..8 the divergence row times that inverse).
// Stokes-Brinkman (record not normalised): each lane's diagonal gains the
// Brinkman coefficient times the sum of the cell's and the outer
// neighbour's resistivity, so the blocks are inverted per call.
template <TermsKind Kind>
template <typename Tree>
inline void EquationTerms<Kind>::stokesRelax(const Tree& tree, const SweepItemContext& state,
                                             typename Tree::Index cell, const CellNeighbourhood& n,
                                             const CellUpdateTargets& out) const
    requires(Kind == TermsKind::Stokes || Kind == TermsKind::StokesBrinkman)
{
    const double* C = matrix_[tree.cellKind[cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, cell);
    const RelaxationFactors& w = relaxation_;
    using operators::slot;
    if constexpr (kBrinkman) {
        std::array<CellPair, 3> a{};
        std::array<double, 3> det{};
        std::array<CellPair, 3> d{};
        std::array<CellPair, 3> r{};
        double Q = 0.0;
        double T = 0.0;
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(c);
            for (std::size_t s = 0; s < 2; ++s) {
                a[k][s] = slot(C, c)[s] + slot(C, 27 + c)[s] * (n[0].first + n[2 * k + s + 1].first);
            }
            const CellPair g = slot(C, 3 + c);
            const CellPair D = slot(C, 6 + c);
            det[k] = a[k][0] * a[k][1] - g[0] * g[1];
            d[k] = {(D[0] * a[k][1] - D[1] * g[1]) / det[k], (D[1] * a[k][0] - D[0] * g[0]) / det[k]};
            for (int s = 0; s < 2; ++s) {
                const auto j = static_cast<std::size_t>(s);
                r[k][j] = operators::rightSide<true>(C, n, F, c, s);
                Q -= d[k][j] * slot(C, 9 + c)[j];
                T -= d[k][j] * r[k][j];
            }
        }
        const double p = T / Q;
        std::array<CellPair, 3> u{};
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(c);
            for (std::size_t s = 0; s < 2; ++s) {
                r[k][s] -= p * slot(C, 9 + c)[s];
            }
            const CellPair g = slot(C, 3 + c);
            u[k] = {(a[k][1] * r[k][0] - g[0] * r[k][1]) / det[k], (a[k][0] * r[k][1] - g[1] * r[k][0]) / det[k]};
        }
        operators::store(w, n[0], n[0].second, u, p, out);
    } else {
        std::array<CellPair, 3> r{};
        double S = 0.0;
        for (int c = 0; c < 3; ++c) {
            for (int s = 0; s < 2; ++s) {
                r[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = operators::rightSide<false>(C, n, F, c, s);
                S -= slot(C, 6 + c)[static_cast<std::size_t>(s)] * r[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)];
            }
        }
        const double p = S * slot(C, 27)[0];
        std::array<CellPair, 3> u{};
        for (int c = 0; c < 3; ++c) {
            auto& rc = r[static_cast<std::size_t>(c)];
            for (std::size_t s = 0; s < 2; ++s) {
                rc[s] -= p * slot(C, 9 + c)[s];
            }
            const CellPair a = slot(C, c);
            const CellPair g = slot(C, 3 + c);
            u[static_cast<std::size_t>(c)] = {a[1] * rc[0] - g[0] * rc[1], a[0] * rc[1] - g[1] * rc[0]};
        }
        operators::store(w, n[0], n[0].first, u, p, out);
    }
}

template <TermsKind Kind>
template <typename Tree>
inline void EquationTerms<Kind>::stokesResidual(const Tree& tree, const SweepItemContext& state,
                                                const typename Tree::Index* cell, const CellNeighbourhood& n,
                                                CellResidual& R) const
    requires(Kind == TermsKind::Stokes || Kind == TermsKind::StokesBrinkman)
{
    const double* C = matrix_[tree.cellKind[*cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, *cell);
    using operators::slot;
    if constexpr (kBrinkman) {
        const double p = n[0].second;
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(c);
            const auto& u = n[0].velocity[k];
            for (int s = 0; s < 2; ++s) {
                const auto j = static_cast<std::size_t>(s);
                const double a = slot(C, c)[j] + slot(C, 27 + c)[j] * (n[0].first + n[2 * k + j + 1].first);
                R[2 * k + j] = operators::rightSide<true>(C, n, F, c, s) - a * u[j] - slot(C, 3 + c)[j] * u[1 - j] -
                               slot(C, 9 + c)[j] * p;
            }
        }
        R[6] = 0.0;
    } else {
        const double p = n[0].first;
        for (int c = 0; c < 3; ++c) {
            const CellPair na = slot(C, c);
            const CellPair ng = slot(C, 3 + c);
            // The normalised pair is the raw one over det; its own determinant is 1 / det.
            const double det = 1.0 / (na[0] * na[1] - ng[0] * ng[1]);
            const auto& u = n[0].velocity[static_cast<std::size_t>(c)];
            for (int s = 0; s < 2; ++s) {
                const auto k = static_cast<std::size_t>(s);
                R[static_cast<std::size_t>(2 * c + s)] = operators::rightSide<false>(C, n, F, c, s) - na[k] * det * u[k] -
                                                         ng[k] * det * u[1 - k] - slot(C, 9 + c)[k] * p;
            }
        }
        R[6] = 0.0;
    }
}

// Diagonal blocks (record normalised: slot c holds 1 / a.hi, 1 / a.lo,
// slots 6..8 the divergence weights over their lane's diagonal); the
// other face of the axis is taken at its current value.
template <TermsKind Kind>
template <typename Tree>
inline void EquationTerms<Kind>::sparseStokesRelax(const Tree& tree, const SweepItemContext& state,
                                                   typename Tree::Index cell, const CellNeighbourhood& n,
                                                   const CellUpdateTargets& out) const
    requires(Kind == TermsKind::StokesSparseBlocks)
{
    const double* C = matrix_[tree.cellKind[cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, cell);
    const RelaxationFactors& w = relaxation_;
    using operators::slot;
    std::array<CellPair, 3> r{};
    double g = 0.0;
    for (int c = 0; c < 3; ++c) {
        const auto& u = n[0].velocity[static_cast<std::size_t>(c)];
        for (int s = 0; s < 2; ++s) {
            const auto k = static_cast<std::size_t>(s);
            r[static_cast<std::size_t>(c)][k] =
                operators::rightSide<false>(C, n, F, c, s) - slot(C, 3 + c)[k] * u[1 - k];
            g -= slot(C, 6 + c)[k] * r[static_cast<std::size_t>(c)][k];
        }
    }
    const double p = g * slot(C, 27)[0];
    std::array<CellPair, 3> u{};
    for (int c = 0; c < 3; ++c) {
        for (std::size_t s = 0; s < 2; ++s) {
            u[static_cast<std::size_t>(c)][s] =
                slot(C, c)[1 - s] * (r[static_cast<std::size_t>(c)][s] - slot(C, 9 + c)[s] * g * slot(C, 27)[s]);
        }
    }
    operators::store(w, n[0], n[0].first, u, p, out);
}

template <TermsKind Kind>
template <typename Tree>
inline void EquationTerms<Kind>::sparseStokesResidual(const Tree& tree, const SweepItemContext& state,
                                                      const typename Tree::Index* cell, const CellNeighbourhood& n,
                                                      CellResidual& R) const
    requires(Kind == TermsKind::StokesSparseBlocks)
{
    const double* C = matrix_[tree.cellKind[*cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, *cell);
    using operators::slot;
    const double p = n[0].first;
    for (int c = 0; c < 3; ++c) {
        const auto& u = n[0].velocity[static_cast<std::size_t>(c)];
        for (int s = 0; s < 2; ++s) {
            const auto k = static_cast<std::size_t>(s);
            // The raw diagonal of lane s is the reciprocal of the other lane's slot.
            const double a = 1.0 / slot(C, c)[1 - k];
            R[static_cast<std::size_t>(2 * c + s)] = operators::rightSide<false>(C, n, F, c, s) -
                                                     slot(C, 3 + c)[k] * u[1 - k] - a * u[k] -
                                                     slot(C, 9 + c)[k] * p;
        }
    }
    R[6] = 0.0;
}

// Navier-Stokes with first-order upwind convection: 57 pairs (27..29 the
// inner and 30..32 the outer along-axis convection, edge weights from 33)
// or, with Brinkman, 60 pairs (27..29 Brinkman, 30..35 convection, edge
// weights from 36). Each face is solved on its own diagonal; the coupling
// with the other face of the axis takes the opposite neighbour's copy of
// that face, and so does the residual, once.
namespace operators {

// v > 0 ? v : 0 and v < 0 ? v : 0 exactly (NaN and -0 give +0), without
// the branches the compiler emits for them, whose signs the flow scatters.
inline double positivePart(double v) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd())); }
inline double negativePart(double v) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(v), _mm_setzero_pd())); }

// The upwind diagonal and the right side of lane s of component c.
template <bool Brinkman>
[[gnu::always_inline]] inline std::pair<double, double> upwindRow(const double* C, const CellNeighbourhood& n, const std::array<CellPair, 3>& F,
                                    int c, int s)
{
    constexpr int inner = Brinkman ? 30 : 27;
    constexpr int outer = Brinkman ? 33 : 30;
    constexpr int edges = Brinkman ? 36 : 33;
    // Edge-weight member of (face axis c, edge axis t).
    static constexpr int member[3][3] = {{-1, 0, 1}, {2, -1, 3}, {4, 5, -1}};
    const auto k = static_cast<std::size_t>(s);
    const auto cc = static_cast<std::size_t>(c);
    const std::size_t o = 2 * cc + k + 1;
    const std::size_t opposite = 2 * cc + (1 - k) + 1;
    const CellPair& u = n[0].velocity[cc];
    const CellPair& uo = n[o].velocity[cc];
    const double gIn = slot(C, inner + c)[k] * (u[1 - k] + uo[1 - k]);
    const double gOut = slot(C, outer + c)[k] * (u[k] + uo[k]);
    double D = slot(C, c)[k] - (positivePart(gOut) - negativePart(gIn));
    double r = rightSide<Brinkman>(C, n, F, c, s) - positivePart(gIn) * n[opposite].velocity[cc][k] +
               negativePart(gOut) * uo[k] - slot(C, 3 + c)[k] * n[opposite].velocity[cc][k];
#pragma GCC unroll 3
    for (int t = 0; t < 3; ++t) {
        if (t == c) {
            continue;
        }
        const int m = member[c][t];
        const auto tt = static_cast<std::size_t>(t);
        const double eLow = slot(C, edges + m)[k] * n[0].velocity[tt][0] + slot(C, edges + 12 + m)[k] * n[o].velocity[tt][0];
        const double eHigh =
            slot(C, edges + 6 + m)[k] * n[0].velocity[tt][1] + slot(C, edges + 18 + m)[k] * n[o].velocity[tt][1];
        D -= positivePart(eHigh) - negativePart(eLow);
        r += negativePart(eHigh) * n[2 * tt + 2].velocity[cc][k] - positivePart(eLow) * n[2 * tt + 1].velocity[cc][k];
    }
    if constexpr (Brinkman) {
        D += slot(C, 27 + c)[k] * (n[0].first + n[o].first);
    }
    return {D, r};
}

}  // namespace operators

template <TermsKind Kind>
template <typename Tree>
void EquationTerms<Kind>::navierStokesRelax(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell,
                                            const CellNeighbourhood& n, const CellUpdateTargets& out) const
    requires(kNavier)
{
    const double* C = matrix_[tree.cellKind[cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, cell);
    const RelaxationFactors& w = relaxation_;
    constexpr bool Brinkman = kBrinkman;
    using operators::slot;
    std::array<CellPair, 3> D{};
    std::array<CellPair, 3> r{};
    double S = 0.0;
    double g = 0.0;
    // Unrolled, with the edge loop of the rows, so that every slot and entry
    // index is a constant: as loops the rows fetched their pairs through the
    // stack, and a one-thread sweep took some 35 % longer (smoothing
    // benchmark). The sums keep their order, so the results keep their bits.
    // One reciprocal per component, 1 / (D.lo D.hi), with the other lane's
    // diagonal as factor: a zero diagonal in either lane leaves both lanes of
    // that component non-finite.
    std::array<double, 3> inverse{};
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const auto cc = static_cast<std::size_t>(c);
#pragma GCC unroll 2
        for (int s = 0; s < 2; ++s) {
            const auto k = static_cast<std::size_t>(s);
            std::tie(D[cc][k], r[cc][k]) = operators::upwindRow<Brinkman>(C, n, F, c, s);
        }
        inverse[cc] = 1.0 / (D[cc][0] * D[cc][1]);
#pragma GCC unroll 2
        for (int s = 0; s < 2; ++s) {
            const auto k = static_cast<std::size_t>(s);
            const double weight = slot(C, 6 + c)[k] * D[cc][1 - k] * inverse[cc];
            S -= slot(C, 9 + c)[k] * weight;
            g -= r[cc][k] * weight;
        }
    }
    const double p = g / S;
    std::array<CellPair, 3> u{};
    for (int c = 0; c < 3; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        for (std::size_t k = 0; k < 2; ++k) {
            u[cc][k] = D[cc][1 - k] * (r[cc][k] - slot(C, 9 + c)[k] * p) * inverse[cc];
        }
    }
    operators::store(w, n[0], operators::pressureOf<Brinkman>(n[0]), u, p, out);
}

template <TermsKind Kind>
template <typename Tree>
void EquationTerms<Kind>::navierStokesResidual(const Tree& tree, const SweepItemContext& state,
                                               const typename Tree::Index* cell, const CellNeighbourhood& n,
                                               CellResidual& R) const
    requires(kNavier)
{
    const double* C = matrix_[tree.cellKind[*cell]].data();
    const std::array<CellPair, 3> F = operators::momentumRightSides(tree, state, *cell);
    constexpr bool Brinkman = kBrinkman;
    using operators::slot;
    const double p = operators::pressureOf<Brinkman>(n[0]);
    for (int c = 0; c < 3; ++c) {
        for (int s = 0; s < 2; ++s) {
            const auto [D, r] = operators::upwindRow<Brinkman>(C, n, F, c, s);
            R[static_cast<std::size_t>(2 * c + s)] =
                r - D * n[0].velocity[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] -
                slot(C, 9 + c)[static_cast<std::size_t>(s)] * p;
        }
    }
    R[6] = 0.0;
}

}  // namespace tessaro::Ramix
