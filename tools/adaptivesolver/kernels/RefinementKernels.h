#pragma once

#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"
#include "tools/adaptivesolver/kernels/TransferKernels.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The refinement indicators of a cell: gradients of its gathered
// neighbourhood, their largest values over the axes for the threshold
// search, and the axes along which some field's gradient exceeds its
// threshold. The thresholds and maxima are in the order pressure, W, V, U.

namespace gradients {

// The cell's extent along the axis and the centre-to-centre distances to
// the neighbours across its lower and upper face, by the pressure-sample
// class of each face (0 none: the boundary value on the face, e / 2).
struct Spacing {
    double extent;
    double lower;
    double upper;
    bool lowerMissing;
    bool upperMissing;
};

template <typename Tree>
Spacing spacing(const Tree& tree, std::uint32_t kind, std::size_t axis)
{
    const std::uint64_t code = tree.kindNeighbourCode[kind];
    const double e = static_cast<double>(
        static_cast<std::uint16_t>(1u << edgeExponent(tree.kindShape[kind], static_cast<int>(axis))));
    const unsigned lo = transfer::sizeClass(code, 2 * axis, 0);
    const unsigned hi = transfer::sizeClass(code, 2 * axis + 1, 0);
    return {e, (1.0 + transfer::sizeRatioTable[lo]) * e / 2.0, (1.0 + transfer::sizeRatioTable[hi]) * e / 2.0,
            lo == 0, hi == 0};
}

}  // namespace gradients

// The mean of the two one-sided pressure differences along the axis; a face
// without a neighbour contributes nothing.
template <typename Tree>
double pressureGradient(const Tree& tree, std::uint32_t kind, const Neighbourhood& n, std::size_t axis)
{
    const gradients::Spacing d = gradients::spacing(tree, kind, axis);
    const double p = transfer::pressureOf<Tree>(n[0]);
    const double pm = d.lowerMissing ? p : transfer::pressureOf<Tree>(n[2 * axis + 1]);
    const double pp = d.upperMissing ? p : transfer::pressureOf<Tree>(n[2 * axis + 2]);
    return 0.5 * (p - pm) / d.lower + 0.5 * (pp - p) / d.upper;
}

// Along its own axis a component's gradient is the difference of its two
// face values over the cell; along another axis the mean of the one-sided
// differences of both face values, the gathered boundary values included.
template <typename Tree>
double velocityGradient(const Tree& tree, std::uint32_t kind, const Neighbourhood& n, std::size_t component,
                        std::size_t axis)
{
    const gradients::Spacing d = gradients::spacing(tree, kind, axis);
    const CellPair& q = n[0].velocity[component];
    if (axis == component) {
        return (q[1] - q[0]) / d.extent;
    }
    const CellPair& qm = n[2 * axis + 1].velocity[component];
    const CellPair& qp = n[2 * axis + 2].velocity[component];
    double sum = 0.0;
    for (std::size_t i = 0; i < 2; ++i) {
        sum += (q[i] - qm[i]) / d.lower + (qp[i] - q[i]) / d.upper;
    }
    return 0.25 * sum;
}

// The four largest absolute gradients of a cell over the axes: pressure,
// W, V, U. Zero for a cell that takes no part; a NaN never replaces one.
template <typename Tree>
std::array<double, 4> maxGradients(const Tree& tree, const TermsHolder& terms, const SweepItemContext& state,
                                   const FaceStencil<typename Tree::Index>& s)
{
    std::array<double, 4> out{};
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return out;
    }
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    const auto keep = [](double& kept, double g) {
        if (g > kept) {
            kept = g;
        }
    };
    for (std::size_t a = 0; a < 3; ++a) {
        keep(out[0], std::abs(pressureGradient(tree, kind, n, a)));
        keep(out[1], std::abs(velocityGradient(tree, kind, n, 2, a)));
        keep(out[2], std::abs(velocityGradient(tree, kind, n, 1, a)));
        keep(out[3], std::abs(velocityGradient(tree, kind, n, 0, a)));
    }
    return out;
}

// The axes to split a cell along (bit 0 x, bit 1 y, bit 2 z): an axis along
// which the pressure or some velocity component has a gradient strictly
// above its threshold. The tests of an axis stop at the first that holds.
template <typename Tree>
std::uint32_t refinementAxes(const Tree& tree, const TermsHolder& terms, const std::array<double, 4>& thresholds,
                             const SweepItemContext& state, const FaceStencil<typename Tree::Index>& s)
{
    std::uint32_t axes = 0;
    const std::uint32_t kind = tree.cellKind[s.cell];
    if (kind == 0) {
        return axes;
    }
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    for (std::size_t a = 0; a < 3; ++a) {
        const bool split = std::abs(pressureGradient(tree, kind, n, a)) > thresholds[0] ||
                           std::abs(velocityGradient(tree, kind, n, 2, a)) > thresholds[1] ||
                           std::abs(velocityGradient(tree, kind, n, 1, a)) > thresholds[2] ||
                           std::abs(velocityGradient(tree, kind, n, 0, a)) > thresholds[3];
        if (split) {
            axes |= 1u << a;
        }
    }
    return axes;
}

// What the solution-driven refinement pass reads of the flow solution: the
// boundary terms of the gather and the four thresholds (pressure, W, V, U).
struct SolutionReferences {
    const TermsHolder& terms;
    const std::array<double, 4>& thresholds;
};

// The split request of the solution-driven pass for the record's cell: the
// axes its gradients ask for, left in the caller's slot, which is returned;
// none for a cell without a solution entry (kind 0).
template <typename Tree>
std::uint32_t& solutionSplitRequest(const SolutionReferences& solution, std::uint32_t& result, const Tree& tree,
                                    SweepItemContext state, const PlacedFaceStencilRef<typename Tree::Index>& record)
{
    result = refinementAxes(tree, solution.terms, solution.thresholds, state, record.stencil);
    return result;
}

// The gradient sweep of the threshold search: per block the running maxima
// of maxGradients over the cells of the level; each task writes only its
// block's entry. The plan has one pass, so outflow faces only mirror.
template <typename Tree>
class QuadSweep {
public:
    QuadSweep(Tree& tree, const StencilStore<typename Tree::Index>& store, const TermsHolder& terms)
        : plan_(tree, 1)
        , maxima_(tree.blockCount())
    {
        using Index = typename Tree::Index;
        bindFaceStencils(plan_, [this, &store, &terms](Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
            std::array<double, 4>& kept = maxima_[state.block];
            auto kernel = [&](const FaceStencil<Index>& s) {
                const std::array<double, 4> g = maxGradients(t, terms, state, s);
                for (std::size_t k = 0; k < 4; ++k) {
                    if (g[k] > kept[k]) {
                        kept[k] = g[k];
                    }
                }
            };
            descendAndRun(store, t, state, root, kernel);
        });
        plan_.prepare();
    }

    // Per block the four maxima over the level's cells.
    const std::vector<std::array<double, 4>>& run(std::int16_t level)
    {
        for (auto& m : maxima_) {
            m = {0.0, 0.0, 0.0, 0.0};
        }
        plan_.levelLimit = static_cast<typename Tree::Index>(level);
        plan_.run();
        return maxima_;
    }

private:
    ParallelSweep<Tree> plan_;
    std::vector<std::array<double, 4>> maxima_;
};

}  // namespace tessaro::Ramix
