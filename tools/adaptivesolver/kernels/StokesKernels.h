#pragma once

#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"
#include "tools/adaptivesolver/results/CellOperators.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/KindTables.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {

// The cell block solver of a Stokes set-up: the kind's coefficient record
// and the operators of its block form (full 2 x 2 blocks, diagonal blocks,
// or Brinkman blocks inverted per call).
template <TermsKind Kind>
class CellBlockSolver {
public:
    static_assert(Kind == TermsKind::Stokes || Kind == TermsKind::StokesSparseBlocks ||
                  Kind == TermsKind::StokesBrinkman);

    explicit CellBlockSolver(const EquationTerms<Kind>& terms) : terms_(terms) {}

    const EquationTerms<Kind>& terms() const { return terms_; }
    const double* record(std::uint32_t kind) const { return terms_.matrix()[kind].data(); }

    // The local solve of the set-up's block form on the tree's cell.
    template <typename Tree>
    void solve(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell, const Neighbourhood& n,
               const CellUpdateTargets& out) const
    {
        if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            terms_.sparseStokesRelax(tree, state, cell, n, out);
        } else {
            terms_.stokesRelax(tree, state, cell, n, out);
        }
    }

    // The same solve with a continuity right side q on a coarse level
    // (divergence per volume, d.u = q): the solve without it, then the
    // change of the pressure that q makes and of the velocities through
    // the pressure, both exact for the cell's linear equations and blended
    // as the solve blends.
    template <typename Tree>
    void solve(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell, const Neighbourhood& n,
               double q, const CellUpdateTargets& out) const
    {
        solve(tree, state, cell, n, out);
        addContinuityChange(tree.cellKind[cell], n, q, out);
    }

    // The change that a continuity right side q makes to a solved cell
    // (the second half of the solve above); the neighbourhood is read by
    // the Brinkman blocks alone.
    void addContinuityChange(std::uint32_t kind, const Neighbourhood& n, double q, const CellUpdateTargets& out) const
    {
        if (q == 0.0) {
            return;
        }
        using operators::slot;
        const double* C = record(kind);
        std::array<CellPair, 3> du{};
        double dp = 0.0;
        if constexpr (Kind == TermsKind::Stokes) {
            dp = q * slot(C, 27)[0];
            for (int c = 0; c < 3; ++c) {
                const CellPair a = slot(C, c);
                const CellPair g = slot(C, 3 + c);
                const CellPair G = slot(C, 9 + c);
                du[static_cast<std::size_t>(c)] = {-(a[1] * G[0] - g[0] * G[1]) * dp,
                                                   -(a[0] * G[1] - g[1] * G[0]) * dp};
            }
        } else if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            dp = q * slot(C, 27)[0];
            for (int c = 0; c < 3; ++c) {
                for (std::size_t s = 0; s < 2; ++s) {
                    du[static_cast<std::size_t>(c)][s] = -slot(C, c)[1 - s] * slot(C, 9 + c)[s] * q * slot(C, 27)[s];
                }
            }
        } else {
            std::array<CellPair, 3> a{};
            std::array<double, 3> det{};
            double Q = 0.0;
            for (int c = 0; c < 3; ++c) {
                const auto k = static_cast<std::size_t>(c);
                for (std::size_t s = 0; s < 2; ++s) {
                    a[k][s] = slot(C, c)[s] + slot(C, 27 + c)[s] * (n[0].first + n[2 * k + s + 1].first);
                }
                const CellPair g = slot(C, 3 + c);
                const CellPair D = slot(C, 6 + c);
                const CellPair G = slot(C, 9 + c);
                det[k] = a[k][0] * a[k][1] - g[0] * g[1];
                Q -= (D[0] * a[k][1] - D[1] * g[1]) / det[k] * G[0] + (D[1] * a[k][0] - D[0] * g[0]) / det[k] * G[1];
            }
            dp = q / Q;
            for (int c = 0; c < 3; ++c) {
                const auto k = static_cast<std::size_t>(c);
                const CellPair g = slot(C, 3 + c);
                const CellPair G = slot(C, 9 + c);
                du[k] = {-(a[k][1] * G[0] - g[0] * G[1]) / det[k] * dp, -(a[k][0] * G[1] - g[1] * G[0]) / det[k] * dp};
            }
        }
        const RelaxationFactors& w = terms_.relaxation();
        for (std::size_t c = 0; c < 3; ++c) {
            (*out.velocity[c])[0] += (w.active ? w.velocity[c].first : 1.0) * du[c][0];
            (*out.velocity[c])[1] += (w.active ? w.velocity[c].second : 1.0) * du[c][1];
        }
        *out.pressure += (w.active ? w.pressure : 1.0) * dp;
    }

    double voxelLength() const { return terms_.voxelLength(); }

    // The momentum residual of the set-up's block form on the tree's cell.
    template <typename Tree>
    void residual(const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                  const Neighbourhood& n, CellResidual& R) const
    {
        if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            terms_.sparseStokesResidual(tree, state, cell, n, R);
        } else {
            terms_.stokesResidual(tree, state, cell, n, R);
        }
    }

private:
    const EquationTerms<Kind>& terms_;
};

// The block solvers that take a continuity right side on coarse levels.
template <typename Solver>
concept TakesContinuityRightSide = requires(const Solver& s) { s.voxelLength(); };

// The continuity right side of a cell: 0 on the finest level, the tree's
// restricted continuity residual below it.
template <typename Tree>
double continuityRightSide(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell)
{
    return state.levelLimit == tree.maxLevel ? 0.0 : tree.coarseScalar[cell];
}

// One block Gauss-Seidel step on a cell: its pressure and three face pairs
// solved together against the current neighbour values, stored in place,
// so later cells of the sweep see them. Kind 0 cells take no part. The
// neighbourhood is the caller's scratch: every gather writes all of it.
template <typename Tree, typename Solver>
void smoothCell(Tree& tree, const Solver& solver, const TermsHolder& terms, const SweepItemContext& state,
                const FaceStencil<typename Tree::Index>& s, Neighbourhood& n)
{
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return;
    }
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    const CellUpdateTargets out{{&tree.velocityX[s.cell], &tree.velocityY[s.cell], &tree.velocityZ[s.cell]},
                                &tree.pressure[s.cell]};
    if constexpr (TakesContinuityRightSide<Solver>) {
        solver.solve(tree, state, s.cell, n, continuityRightSide(tree, state, s.cell), out);
    } else {
        solver.solve(tree, state, s.cell, n, out);
    }
}

// The faces that the direct solve of a sparse-block cell takes as they
// are stored: a face of the same size, or a face with nothing across it
// (no neighbour, a neighbour before the value arrays, a no-slip side), and
// on the periodic sides the pressure drop on the finest level. A cell all
// of whose faces are of these kinds - almost every cell of a regular tree -
// is solved from the arrays without gathering its neighbourhood; any other
// goes the gathered way.
template <typename Tree>
struct DirectFaces {
    std::uint8_t periodicIn = 0;
    std::uint8_t periodicOut = 0;
    std::uint8_t noSlip = 0;
    std::uint8_t direct = 0;
    typename Tree::Index lowest = 0;
    double drop = 0.0;

    DirectFaces(const Tree& tree, const SweepItemContext& state)
    {
        for (std::size_t f = 0; f < 6; ++f) {
            const auto bit = static_cast<std::uint8_t>(1u << f);
            switch (static_cast<BoundaryType>(tree.boundary.faceType[f])) {
            case BoundaryType::Periodic: direct |= bit; break;
            case BoundaryType::PeriodicIn: periodicIn |= bit; break;
            case BoundaryType::PeriodicOut: periodicOut |= bit; break;
            case BoundaryType::NoSlip: noSlip |= bit; break;
            default: break;
            }
        }
        direct |= periodicIn | periodicOut | noSlip;
        lowest = tree.levelBegin[static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0))];
        drop = state.levelLimit == tree.maxLevel ? tree.pressureDrop : 0.0;
    }

    // Every face same-size or none, every boundary face of a direct type.
    bool takes(std::uint16_t relations, std::uint8_t boundary) const
    {
        return ((relations ^ (relations >> 1)) & 0x555u) == 0 && (boundary & ~direct) == 0;
    }
};

// The two lanes of a velocity pair in one register. The direct solves
// below work on both lanes of a component at once: each lane takes the
// operations of the scalar form in the same order (packed products, sums
// and quotients round lane by lane as the scalar ones), so the same bits
// with about half the arithmetic instructions.
using PairLanes = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline PairLanes lanesOf(const CellPair& p) { return PairLanes{p[0], p[1]}; }

[[gnu::always_inline]] inline PairLanes swappedLanes(PairLanes v) { return PairLanes{v[1], v[0]}; }

[[gnu::always_inline]] inline PairLanes slotLanes(const double* C, int k) { return PairLanes{C[2 * k], C[2 * k + 1]}; }

// The values a direct solve reads: the cell's own and, per face, the
// neighbour's or none, as the gather would give them.
struct DirectValues {
    double p0;
    PairLanes u0[3];
    double np[6];
    PairLanes nv[6][3];
};

template <typename Tree>
[[gnu::always_inline]] inline void loadDirectValues(const Tree& tree, const DirectFaces<Tree>& faces,
                                                    std::uint16_t relations, std::uint8_t boundary,
                                                    const FaceStencil<typename Tree::Index>& s, DirectValues& v)
{
    using Index = typename Tree::Index;
    const Index cell = s.cell;
    const CellPair* const V[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
    v.p0 = tree.pressure[cell];
#pragma GCC unroll 3
    for (std::size_t c = 0; c < 3; ++c) {
        v.u0[c] = lanesOf(V[c][cell]);
    }
#pragma GCC unroll 6
    for (std::size_t f = 0; f < 6; ++f) {
        const Index m = s.neighbours[f];
        const bool none = faceRelation(relations, f) == 3 || ((boundary & faces.noSlip) >> f & 1u) != 0 ||
                          m < faces.lowest;
        if (none) {
            v.np[f] = 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                v.nv[f][c] = PairLanes{0.0, 0.0};
            }
        } else {
            v.np[f] = tree.pressure[m];
            for (std::size_t c = 0; c < 3; ++c) {
                v.nv[f][c] = lanesOf(V[c][m]);
            }
        }
        if ((boundary & faces.periodicIn) >> f & 1u) {
            v.np[f] += faces.drop;
        } else if ((boundary & faces.periodicOut) >> f & 1u) {
            v.np[f] -= faces.drop;
        }
    }
}

// operators::rightSide on direct values, both lanes of component c: lane k
// reads face 2c + k of the gather (entry 2c + k + 1) across its normal.
[[gnu::always_inline]] inline PairLanes directRightSide(const double* C, const DirectValues& v,
                                                        const std::array<CellPair, 3>& F, int c)
{
    const auto cc = static_cast<std::size_t>(c);
    const PairLanes np{v.np[2 * cc], v.np[2 * cc + 1]};
    const PairLanes nn{v.nv[2 * cc][cc][0], v.nv[2 * cc + 1][cc][1]};
    PairLanes rs = lanesOf(F[cc]) + slotLanes(C, 9 + c) * np - slotLanes(C, 12 + c) * nn;
#pragma GCC unroll 3
    for (int t = 0; t < 3; ++t) {
        if (t == c) {
            continue;
        }
        const int low = 15 + 2 * c + (t < c ? t : t - 1);
        const auto tt = static_cast<std::size_t>(t);
        rs -= slotLanes(C, low) * v.nv[2 * tt][cc] + slotLanes(C, low + 6) * v.nv[2 * tt + 1][cc];
    }
    return rs;
}

// The sparse-block solve of a cell whose faces DirectFaces takes, read
// straight from the arrays: the same operations in the same order as the
// gather and EquationTerms::sparseStokesRelax, so the same bits. A continuity right side
// q other than 0 adds the change CellBlockSolver::addContinuityChange adds
// to the stored values, before they are stored.
template <typename Tree>
[[gnu::always_inline]] inline void smoothDirectSparseCell(Tree& tree, const double* C, const RelaxationFactors& w,
                                                          const DirectFaces<Tree>& faces, std::uint16_t relations,
                                                          std::uint8_t boundary,
                                                          const FaceStencil<typename Tree::Index>& s,
                                                          const std::array<CellPair, 3>& F, double q)
{
    const auto cell = s.cell;
    DirectValues v;
    loadDirectValues(tree, faces, relations, boundary, s, v);
    PairLanes r[3];
    double g = 0.0;
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        r[cc] = directRightSide(C, v, F, c) - slotLanes(C, 3 + c) * swappedLanes(v.u0[cc]);
        const PairLanes d = slotLanes(C, 6 + c) * r[cc];
        g -= d[0];
        g -= d[1];
    }
    const double p = g * C[54];
    const PairLanes c27 = slotLanes(C, 27);
    const PairLanes gg{g, g};
    const PairLanes qq{q, q};
    CellPair* const out[3] = {&tree.velocityX[cell], &tree.velocityY[cell], &tree.velocityZ[cell]};
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        const PairLanes a = swappedLanes(slotLanes(C, c));
        const PairLanes c9 = slotLanes(C, 9 + c);
        PairLanes u = a * (r[cc] - c9 * gg * c27);
        const PairLanes wv{w.velocity[cc].first, w.velocity[cc].second};
        if (w.active) {
            u = wv * u + PairLanes{w.velocityComplement[cc].first, w.velocityComplement[cc].second} * v.u0[cc];
        }
        if (q != 0.0) {
            u += (w.active ? wv : PairLanes{1.0, 1.0}) * (-a * c9 * qq * c27);
        }
        std::memcpy(out[cc]->data(), &u, sizeof(u));
    }
    double pressure = w.active ? w.pressure * p + w.pressureComplement * v.p0 : p;
    if (q != 0.0) {
        pressure += (w.active ? w.pressure : 1.0) * (q * C[54]);
    }
    tree.pressure[cell] = pressure;
}

// EquationTerms::sparseStokesResidual of a cell whose faces DirectFaces takes, from the arrays.
template <typename Tree>
[[gnu::always_inline]] inline void directSparseResidual(const Tree& tree, const double* C,
                                                        const DirectFaces<Tree>& faces, std::uint16_t relations,
                                                        std::uint8_t boundary,
                                                        const FaceStencil<typename Tree::Index>& s,
                                                        const std::array<CellPair, 3>& F, CellResidual& R)
{
    DirectValues v;
    loadDirectValues(tree, faces, relations, boundary, s, v);
    const PairLanes p0{v.p0, v.p0};
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        const PairLanes a = 1.0 / swappedLanes(slotLanes(C, c));
        const PairLanes e = directRightSide(C, v, F, c) - slotLanes(C, 3 + c) * swappedLanes(v.u0[cc]) -
                            a * v.u0[cc] - slotLanes(C, 9 + c) * p0;
        R[2 * cc] = e[0];
        R[2 * cc + 1] = e[1];
    }
    R[6] = 0.0;
}

// The momentum residual of a cell that takes part, as solver.residual
// gives it on the gathered neighbourhood; the sparse-block solver reads a
// cell with direct faces straight from the arrays. `faces` is the
// context's (built once per task), null for the other solvers.
template <typename Tree, typename Solver>
[[gnu::always_inline]] inline void cellResidualOf(const Tree& tree, const Solver& solver, const TermsHolder& terms,
                                                  const SweepItemContext& state, const DirectFaces<Tree>* faces,
                                                  const FaceStencil<typename Tree::Index>& s, std::uint32_t kind,
                                                  CellResidual& R)
{
    if constexpr (std::is_same_v<Solver, CellBlockSolver<TermsKind::StokesSparseBlocks>>) {
        const std::uint16_t relations = tree.kindFaceRelation[kind];
        const std::uint8_t boundary = tree.kindBoundaryFaces[kind];
        if (faces != nullptr && faces->takes(relations, boundary)) {
            directSparseResidual(tree, solver.record(kind), *faces, relations, boundary, s,
                                 operators::momentumRightSides(tree, state, s.cell), R);
            return;
        }
    }
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    solver.residual(tree, state, &s.cell, n, R);
}

template <typename Tree, typename Solver>
struct SmoothCellKernel {
    Tree& tree;
    const Solver& solver;
    const TermsHolder& terms;
    const SweepItemContext& state;
    // Kept over the block's cells: clearing 448 bytes per cell cost more
    // than the cell's solve.
    mutable Neighbourhood n{};

    void operator()(const FaceStencil<typename Tree::Index>& s) const { smoothCell(tree, solver, terms, state, s, n); }
};

// The sparse-block kernel: cells with direct faces are solved from the
// arrays, the others through the gathered neighbourhood.
template <typename Tree>
struct SmoothCellKernel<Tree, CellBlockSolver<TermsKind::StokesSparseBlocks>> {
    using Solver = CellBlockSolver<TermsKind::StokesSparseBlocks>;
    Tree& tree;
    const Solver& solver;
    const TermsHolder& terms;
    const SweepItemContext& state;
    const DirectFaces<Tree> faces{tree, state};
    mutable Neighbourhood n{};

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        const std::uint32_t kind = tree.cellKind[s.cell];
        if (kind == 0) {
            return;
        }
        const std::uint16_t relations = tree.kindFaceRelation[kind];
        const std::uint8_t boundary = tree.kindBoundaryFaces[kind];
        if (!faces.takes(relations, boundary)) {
            smoothCell(tree, solver, terms, state, s, n);
            return;
        }
        smoothDirectSparseCell(tree, solver.record(kind), solver.terms().relaxation(), faces, relations, boundary, s,
                               operators::momentumRightSides(tree, state, s.cell),
                               continuityRightSide(tree, state, s.cell));
    }
};

// The squared momentum residuals of a cell, summed per component: U over
// the two x faces, V over the y faces, W over the z faces, then the
// continuity entry (0 with every operator). Zeros for a kind 0 cell, whose
// neighbourhood is not gathered.
template <typename Tree, typename Solver>
std::array<double, 4> cellResidual(const Tree& tree, const Solver& solver, const TermsHolder& terms,
                                   const SweepItemContext& state, const FaceStencil<typename Tree::Index>& s,
                                   const DirectFaces<Tree>* faces = nullptr)
{
    std::array<double, 4> out{};
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return out;
    }
    CellResidual R{};
    cellResidualOf(tree, solver, terms, state, faces, s, kind, R);
    for (std::size_t c = 0; c < 3; ++c) {
        out[c] = R[2 * c] * R[2 * c] + R[2 * c + 1] * R[2 * c + 1];
    }
    out[3] = R[6] * R[6];
    return out;
}

// Adds a cell's squared residuals, weighted by its volume in voxels, into
// a block's sums. Both members of a block's pair hold the component's sum
// over both faces: the monitor adds the two and halves them.
template <typename Tree>
[[gnu::always_inline]] inline void addResidualSquares(const Tree& tree, std::uint32_t kind, const CellResidual& R,
                                                      std::array<CellPair, 3>& sums)
{
    const auto& e = shapeTables().shapes[tree.kindShape[kind]];
    const double volume = static_cast<double>(std::uint64_t(1) << (e[0] + e[1] + e[2]));
    for (std::size_t c = 0; c < 3; ++c) {
        const double square = volume * (R[2 * c] * R[2 * c] + R[2 * c + 1] * R[2 * c + 1]);
        sums[c][0] += square;
        sums[c][1] += square;
    }
}

// Adds each cell's residuals into the block's sums (addResidualSquares).
template <typename Tree, typename Solver>
struct CellResidualKernel {
    const Tree& tree;
    const Solver& solver;
    const TermsHolder& terms;
    const SweepItemContext& state;
    std::array<CellPair, 3>& sums;
    const DirectFaces<Tree> faces{tree, state};

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        const std::uint32_t kind = tree.cellKind[s.cell];
        if (kind == 0) {
            return;
        }
        CellResidual R{};
        cellResidualOf(tree, solver, terms, state, &faces, s, kind, R);
        addResidualSquares(tree, kind, R, sums);
    }
};

// The front order and links of a smoothing plan, from the ordered plan
// over the block grid. With an outflow face the blocks beside it get the
// layers' barriers, which fold the outflow sums of each sweep before the
// next sweep's outlet faces read them. Prepares the plan.
template <typename Tree>
void orderSmoothingPlan(ParallelSweep<Tree>& plan, bool alternating, const TermsHolder& terms)
{
    const Tree& tree = plan.tree();
    ParallelSweepBuffers<Tree> order(plan.tree(), plan.layers);
    order.orderFronts(tree.blockGrid, alternating);
    plan.successors = std::move(order.successors);
    plan.predecessors = std::move(order.predecessors);
    plan.itemSweepOffset = std::move(order.itemSweepOffset);
    plan.itemFlags = std::move(order.itemFlags);
    OutflowStatistics* outflow = terms.outflow;
    if (outflow == nullptr || tree.boundary.vinPoutOutFace == 0) {
        plan.prepare();
        return;
    }
    const Box layer = layerBox(tree.blockGrid, faceLayerDirection(tree.boundary.vinPoutOutFace - 1));
    addLayerBarriers(plan, order.itemPoint, layer,
                     [outflow](std::uint64_t sweep) { ParallelReduction::finishMeanMinusMinimum(*outflow, sweep); });
}

// The smoothing plan: `passes` layers of one item per block, ordered by
// diagonal fronts so that no two items that share a face run at once
// (the kernel reads only face neighbours and writes its own cell). With
// alternating the fronts change order and direction between passes.
template <typename Tree, typename Solver>
std::unique_ptr<ParallelSweep<Tree>> makeSmoothingPlan(Tree& tree, const Solver& solver,
                                                       const StencilStore<typename Tree::Index>& store,
                                                       const TermsHolder& terms, std::uint64_t passes,
                                                       bool alternating)
{
    using Index = typename Tree::Index;
    // A run of no passes still has to be a plan; one pass is the least.
    const std::uint64_t layers = std::max<std::uint64_t>(passes, 1);
    auto plan = std::make_unique<ParallelSweep<Tree>>(tree, layers);
    bindFaceStencils(*plan, [&solver, &store, &terms](Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        SmoothCellKernel<Tree, Solver> kernel{t, solver, terms, state};
        descendAndRun(store, t, state, root, kernel);
    });
    orderSmoothingPlan(*plan, alternating, terms);
    return plan;
}

// The residual plan's work: per block the volume-weighted squared
// residuals of the level's cells, lower and upper faces apart; each task
// writes only its block's entries.
template <typename Tree, typename Solver, typename Sums>
std::unique_ptr<ParallelSweep<Tree>> makeResidualSweep(Tree& tree, const Solver& solver,
                                                       const StencilStore<typename Tree::Index>& store,
                                                       const TermsHolder& terms, Sums* sums)
{
    using Index = typename Tree::Index;
    auto plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    bindFaceStencils(*plan, [&solver, &store, &terms, sums](Tree& t, SweepItemContext& state,
                                                             const FaceStencil<Index>& root) {
        std::array<CellPair, 3> block{};
        CellResidualKernel<Tree, Solver> kernel{t, solver, terms, state, block};
        descendAndRun(store, t, state, root, kernel);
        for (std::size_t c = 0; c < 3; ++c) {
            sums->residualAlong(c)[state.block] = block[c];
        }
        sums->residualP[state.block] = 0.0;
    });
    plan->prepare();
    return plan;
}

}  // namespace tessaro::Ramix
