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
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The cell block solver of a Stokes set-up: the kind's coefficient record
// and the operators of its block form (full 2 x 2 blocks, diagonal blocks,
// or Brinkman blocks inverted per call).
// The set-up's relaxation factors as the cell solves take them.
inline RelaxationWeights relaxationWeightsOf(const RelaxationFactors& r)
{
    RelaxationWeights w;
    w.blend = r.active;
    w.pressure = r.pressure;
    for (std::size_t c = 0; c < 3; ++c) {
        w.velocity[c] = {r.velocity[c].first, r.velocity[c].second};
    }
    return w;
}

template <TermsKind Kind>
class CellBlockSolver {
public:
    static_assert(Kind == TermsKind::Stokes || Kind == TermsKind::StokesSparseBlocks ||
                  Kind == TermsKind::StokesBrinkman);

    explicit CellBlockSolver(const EquationTerms<Kind>& terms)
        : terms_(terms), weights_(relaxationWeightsOf(terms.relaxation()))
    {
    }

    const double* record(std::uint32_t kind) const { return terms_.matrix()[kind].data(); }

    void solve(std::uint32_t kind, const Neighbourhood& n, const std::array<CellPair, 3>& F,
               const CellUpdateTargets& out) const
    {
        if constexpr (Kind == TermsKind::Stokes) {
            stokesRelax(record(kind), n, F, weights_, out);
        } else if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            sparseStokesRelax(record(kind), n, F, weights_, out);
        } else {
            brinkmanStokesRelax(record(kind), n, F, weights_, out);
        }
    }

    // The same solve with a continuity right side q on a coarse level
    // (divergence per volume, d.u = q): the solve without it, then the
    // change of the pressure that q makes and of the velocities through
    // the pressure, both exact for the cell's linear equations and blended
    // as the solve blends.
    void solve(std::uint32_t kind, const Neighbourhood& n, const std::array<CellPair, 3>& F, double q,
               const CellUpdateTargets& out) const
    {
        solve(kind, n, F, out);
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
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t s = 0; s < 2; ++s) {
                (*out.velocity[c])[s] += (weights_.blend ? weights_.velocity[c][s] : 1.0) * du[c][s];
            }
        }
        *out.pressure += (weights_.blend ? weights_.pressure : 1.0) * dp;
    }

    double voxelLength() const { return terms_.voxelLength(); }

    void residual(std::uint32_t kind, const Neighbourhood& n, const std::array<CellPair, 3>& F, CellResidual& R) const
    {
        if constexpr (Kind == TermsKind::Stokes) {
            stokesResidual(record(kind), n, F, R);
        } else if constexpr (Kind == TermsKind::StokesSparseBlocks) {
            sparseStokesResidual(record(kind), n, F, R);
        } else {
            brinkmanStokesResidual(record(kind), n, F, R);
        }
    }

private:
    const EquationTerms<Kind>& terms_;
    RelaxationWeights weights_;
};

// The momentum right sides of a cell: 0 on the finest level, the tree's
// restricted residual pairs below it.
template <typename Tree>
std::array<CellPair, 3> rightSides(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell)
{
    if (state.levelLimit == tree.maxLevel) {
        return {};
    }
    return {tree.coarseX[cell], tree.coarseY[cell], tree.coarseZ[cell]};
}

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
        solver.solve(kind, n, rightSides(tree, state, s.cell), continuityRightSide(tree, state, s.cell), out);
    } else {
        solver.solve(kind, n, rightSides(tree, state, s.cell), out);
    }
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

// The squared momentum residuals of a cell, summed per component: U over
// the two x faces, V over the y faces, W over the z faces, then the
// continuity entry (0 with every operator). Zeros for a kind 0 cell, whose
// neighbourhood is not gathered.
template <typename Tree, typename Solver>
std::array<double, 4> cellResidual(const Tree& tree, const Solver& solver, const TermsHolder& terms,
                                   const SweepItemContext& state, const FaceStencil<typename Tree::Index>& s)
{
    std::array<double, 4> out{};
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return out;
    }
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    CellResidual R{};
    solver.residual(kind, n, rightSides(tree, state, s.cell), R);
    for (std::size_t c = 0; c < 3; ++c) {
        out[c] = R[2 * c] * R[2 * c] + R[2 * c + 1] * R[2 * c + 1];
    }
    out[3] = R[6] * R[6];
    return out;
}

// Adds each cell's residuals, weighted by its volume in voxels, into the
// block's sums. The monitor adds the two members of each block's pair, so
// the component's sum over both faces goes into the first member alone.
template <typename Tree, typename Solver>
struct CellResidualKernel {
    const Tree& tree;
    const Solver& solver;
    const TermsHolder& terms;
    const SweepItemContext& state;
    std::array<CellPair, 3>& sums;

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        const std::uint32_t kind = tree.cellKind[s.cell];
        if (kind == 0) {
            return;
        }
        const std::array<double, 4> r = cellResidual(tree, solver, terms, state, s);
        const auto& e = shapeTables().shapes[tree.kindShape[kind]];
        const double volume = static_cast<double>(std::uint64_t(1) << (e[0] + e[1] + e[2]));
        for (std::size_t c = 0; c < 3; ++c) {
            sums[c][0] += volume * r[c];
        }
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
                     [outflow](std::uint64_t sweep) { outflow->finishMeanMinusMinimum(sweep); });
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
        visitTargetCells(store, t, state, root, kernel);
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
        visitTargetCells(store, t, state, root, kernel);
        for (std::size_t c = 0; c < 3; ++c) {
            sums->velocity[c][state.block] = block[c];
        }
        sums->pressure[state.block] = 0.0;
    });
    plan->prepare();
    return plan;
}

}  // namespace tessaro::Ramix
