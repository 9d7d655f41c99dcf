#pragma once

#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/results/CellOperators.h"
#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tessaro::Ramix {

// The cell block solver of the Navier-Stokes set-ups: upwind convection,
// each face on its own diagonal, solved with the cell's pressure against
// fixed neighbours. A set-up and its "new" twin share it.
template <TermsKind Kind>
class NavierStokesBlockSolver {
public:
    static_assert(Kind == TermsKind::NavierStokes || Kind == TermsKind::NavierStokesBrinkman);
    static constexpr bool brinkman = Kind == TermsKind::NavierStokesBrinkman;

    explicit NavierStokesBlockSolver(const EquationTerms<Kind>& terms) : terms_(terms) {}

    const EquationTerms<Kind>& terms() const { return terms_; }
    const double* record(std::uint32_t kind) const { return terms_.matrix()[kind].data(); }

    template <typename Tree>
    void solve(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell, const Neighbourhood& n,
               const CellUpdateTargets& out) const
    {
        terms_.navierStokesRelax(tree, state, cell, n, out);
    }

    template <typename Tree>
    void residual(const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                  const Neighbourhood& n, CellResidual& R) const
    {
        terms_.navierStokesResidual(tree, state, cell, n, R);
    }

private:
    const EquationTerms<Kind>& terms_;
};

template <>
class CellBlockSolver<TermsKind::NavierStokes> : public NavierStokesBlockSolver<TermsKind::NavierStokes> {
public:
    using NavierStokesBlockSolver::NavierStokesBlockSolver;
};

template <>
class CellBlockSolver<TermsKind::NavierStokesBrinkman>
    : public NavierStokesBlockSolver<TermsKind::NavierStokesBrinkman> {
public:
    using NavierStokesBlockSolver::NavierStokesBlockSolver;
};

// The shared-face rule: a face between two cells has two stored copies of
// its normal velocity; the solve sees the cell's own copy in the neighbour
// entry too, on same-size and finer faces, and with `coarserToo` on
// coarser ones (`sharesFace`). The smoother applies it inside the gather;
// this is the same rule on a neighbourhood already gathered.
template <typename Tree>
void shareFaceValues(const Tree& tree, std::uint32_t kind, bool coarserToo, Neighbourhood& n)
{
    const std::uint16_t relations = tree.kindFaceRelation[kind];
    const std::uint8_t boundary = tree.kindBoundaryFaces[kind];
    for (std::size_t f = 0; f < 6; ++f) {
        if (!sharesFace(tree, faceRelation(relations, f), boundary, f, coarserToo)) {
            continue;
        }
        const std::size_t axis = f / 2;
        const std::size_t side = f % 2;
        n[f + 1].velocity[axis][1 - side] = n[0].velocity[axis][side];
    }
}

// Equalization: the cell's new face values go into the copies of its
// same-size neighbours, lower faces first. A neighbour in a block
// diagonal to another running one may be read there at the same time,
// hence the relaxed atomic stores. Entries without storage (the root, the
// outside) are skipped.
template <typename Tree>
void equalizeSharedFaces(Tree& tree, std::uint32_t kind, const FaceStencil<typename Tree::Index>& s)
{
    static constexpr std::size_t order[6] = {0, 2, 4, 1, 3, 5};
    const std::uint16_t relations = tree.kindFaceRelation[kind];
    const auto low = tree.levelBegin[static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0))];
    typename Tree::ValuePair* velocity[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
    for (const std::size_t f : order) {
        if (faceRelation(relations, f) != 0) {
            continue;
        }
        const auto neighbour = s.neighbours[f];
        if (neighbour < low) {
            continue;
        }
        const std::size_t axis = f / 2;
        const std::size_t side = f % 2;
        std::atomic_ref<double>(velocity[axis][neighbour][1 - side])
            .store(velocity[axis][s.cell][side], std::memory_order_relaxed);
    }
}

// One block Gauss-Seidel step of the Navier-Stokes set-ups on a cell: the
// gather with the shared-face rule, the coupled solve of its pressure and
// six face velocities stored in place, then, when the task asks for it,
// equalization. Kind 0 cells take no part. The neighbourhood is the
// caller's scratch.
template <typename Tree, typename Solver>
void smoothCellNavierStokes(Tree& tree, const Solver& solver, const TermsHolder& terms, const SweepItemContext& state,
                            bool shareCoarser, bool equalize, const FaceStencil<typename Tree::Index>& s,
                            Neighbourhood& n)
{
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return;
    }
    gatherNeighbourhood<Tree, true>(tree, state, s, kind, terms, n, shareCoarser);
    const CellUpdateTargets out{{&tree.velocityX[s.cell], &tree.velocityY[s.cell], &tree.velocityZ[s.cell]},
                                &tree.pressure[s.cell]};
    solver.solve(tree, state, s.cell, n, out);
    if (equalize) {
        equalizeSharedFaces(tree, kind, s);
    }
}

template <typename Tree, typename Solver>
struct SmoothCellNavierStokesKernel {
    Tree& tree;
    const Solver& solver;
    const TermsHolder& terms;
    const SweepItemContext& state;
    bool shareCoarser;
    bool equalize;
    // Kept over the block's cells: every gather writes all of it.
    mutable Neighbourhood n{};

    // Gather, rule and solve in one body: with calls between them the
    // one-thread sweep ran a few per cent slower (smoothing benchmark).
    [[gnu::flatten]] void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        smoothCellNavierStokes(tree, solver, terms, state, shareCoarser, equalize, s, n);
    }
};

// Equalization starts once a task's sweep number has passed 10.
inline bool equalizesSweep(bool equalization, std::uint64_t sweep) { return equalization && sweep > 10; }

// The work item of one block of a Navier-Stokes smoothing pass: it decides
// once for the whole task whether its cells equalize, then smooths every
// cell of the target level below the block's root.
template <typename Tree, typename Solver>
void smoothBlock(Tree& tree, const Solver& solver, const StencilStore<typename Tree::Index>& store,
                 const TermsHolder& terms, bool shareCoarser, bool equalization, SweepItemContext& state,
                 const FaceStencil<typename Tree::Index>& root)
{
    const SmoothCellNavierStokesKernel<Tree, Solver> kernel{tree,         solver,
                                                            terms,        state,
                                                            shareCoarser, equalizesSweep(equalization, state.sweep)};
    descendAndRun(store, tree, state, root, kernel);
}

// The smoothing plan of the Navier-Stokes set-ups: the Stokes plan's front
// order with the Navier-Stokes kernel; each task decides once whether its
// cells equalize.
template <typename Tree, typename Solver>
std::unique_ptr<ParallelSweep<Tree>> makeNavierStokesSmoothingPlan(Tree& tree, const Solver& solver,
                                                                   const StencilStore<typename Tree::Index>& store,
                                                                   const TermsHolder& terms, std::uint64_t passes,
                                                                   bool alternating, bool shareCoarser,
                                                                   bool equalization)
{
    using Index = typename Tree::Index;
    const std::uint64_t layers = std::max<std::uint64_t>(passes, 1);
    auto plan = std::make_unique<ParallelSweep<Tree>>(tree, layers);
    bindFaceStencils(*plan, [&solver, &store, &terms, shareCoarser, equalization](
                                Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        smoothBlock(t, solver, store, terms, shareCoarser, equalization, state, root);
    });
    orderSmoothingPlan(*plan, alternating, terms);
    return plan;
}

}  // namespace tessaro::Ramix
