#pragma once

#include "tools/adaptivesolver/results/FieldReader.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro::Ramix {

// The node a filler receives: the cell, its level and its voxel box.
template <typename Index>
struct FillNode {
    Index cell = 0;
    std::int16_t level = 0;
    Box box;
};

// Shares of a child in each position (neighbourShares) and the per-kind
// face factors (noSlipFaceTable) of the fillers.
struct ShareTable {
    std::array<Tuples, 27> shares{};
    std::vector<Tuples> kindFactors;
};

struct ScalarShareTable {
    std::array<double, 27> shares{};
    std::vector<double> kindFactors;
};

// A pressure falling linearly from scale at the start of the box along the
// axis to 0 at its end, or following a layer profile of midpoint positions.
struct PressureGuess {
    std::uint64_t axis = 0;
    Box box;
    double scale = 1.0;
    const ParallelReduction* profile = nullptr;

    double value(const Box& cell) const;
};

namespace detail {

template <typename Tree>
bool voxelLevel(const Tree& tree, typename Tree::Index cell)
{
    return cell >= tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)];
}

inline void scalePair(ValuePair& v, const double* f)
{
    v[0] *= f[0];
    v[1] *= f[1];
}

// The weighted sum of the children's values, then the kind's factors.
template <typename Tree>
void restrictCell(Tree& tree, typename Tree::Index c, const ShareTable& table, bool withPressure)
{
    const auto& row = childLists(tree.childPattern[c]);
    double p = 0.0;
    ValuePair x{}, y{}, z{};
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const auto child = static_cast<typename Tree::Index>(tree.firstChild[c] + childOffset(row.entries[k]));
        const Tuples& s = table.shares[childPosition(row.entries[k])];
        p += tree.pressure[child] * s.scalar;
        for (int e = 0; e < 2; ++e) {
            z[e] += tree.velocityZ[child][e] * s.z[e];
            y[e] += tree.velocityY[child][e] * s.y[e];
            x[e] += tree.velocityX[child][e] * s.x[e];
        }
    }
    tree.pressure[c] = withPressure ? p : 0.0;
    tree.velocityZ[c] = z;
    tree.velocityY[c] = y;
    tree.velocityX[c] = x;
}

template <typename Tree>
void scaleByKind(Tree& tree, typename Tree::Index c, const ShareTable& table)
{
    const Tuples& f = table.kindFactors[tree.cellKind[c]];
    tree.pressure[c] *= f.scalar;
    scalePair(tree.velocityZ[c], f.z);
    scalePair(tree.velocityY[c], f.y);
    scalePair(tree.velocityX[c], f.x);
}

}  // namespace detail

template <typename Tree>
void fillPressureGuess(Tree& tree, const PressureGuess& guess, const ShareTable& table,
                       const FillNode<typename Tree::Index>& node)
{
    const auto c = node.cell;
    if (detail::voxelLevel(tree, c)) {
        tree.pressure[c] = guess.value(node.box);
        tree.velocityX[c] = tree.velocityY[c] = tree.velocityZ[c] = {0.0, 0.0};
    } else {
        detail::restrictCell(tree, c, table, true);
    }
    detail::scaleByKind(tree, c, table);
}

// The inlet pair on the component of the axis, zero elsewhere.
template <int Axis, typename Tree>
void fillVelocityGuess(Tree& tree, const ValuePair& inlet, const ShareTable& table,
                       const FillNode<typename Tree::Index>& node)
{
    const auto c = node.cell;
    if (detail::voxelLevel(tree, c)) {
        tree.pressure[c] = 0.0;
        tree.velocityX[c] = Axis == 0 ? inlet : ValuePair{0.0, 0.0};
        tree.velocityY[c] = Axis == 1 ? inlet : ValuePair{0.0, 0.0};
        tree.velocityZ[c] = Axis == 2 ? inlet : ValuePair{0.0, 0.0};
    } else {
        detail::restrictCell(tree, c, table, false);
    }
    detail::scaleByKind(tree, c, table);
}

template <typename Tree>
void fillVelocityGuessX(Tree& tree, const ValuePair& inlet, const ShareTable& table,
                        const FillNode<typename Tree::Index>& node)
{
    fillVelocityGuess<0>(tree, inlet, table, node);
}

template <typename Tree>
void fillVelocityGuessY(Tree& tree, const ValuePair& inlet, const ShareTable& table,
                        const FillNode<typename Tree::Index>& node)
{
    fillVelocityGuess<1>(tree, inlet, table, node);
}

template <typename Tree>
void fillVelocityGuessZ(Tree& tree, const ValuePair& inlet, const ShareTable& table,
                        const FillNode<typename Tree::Index>& node)
{
    fillVelocityGuess<2>(tree, inlet, table, node);
}

template <typename Tree>
void fillFromFieldFile(Tree& tree, const FieldReader& reader, const ShareTable& table,
                       const FillNode<typename Tree::Index>& node)
{
    const auto c = node.cell;
    if (detail::voxelLevel(tree, c)) {
        tree.pressure[c] = reader.meanPressure(node.box);
        tree.velocityX[c] = reader.meanVelocityX(node.box);
        tree.velocityY[c] = reader.meanVelocityY(node.box);
        tree.velocityZ[c] = reader.meanVelocityZ(node.box);
    } else {
        detail::restrictCell(tree, c, table, true);
    }
    detail::scaleByKind(tree, c, table);
}

// The first per-cell scalar: the resistivity of the Brinkman trees, the
// pressure of the plain ones.
template <typename Tree>
void fillFromResistivityFile(Tree& tree, const ResistivityReader& reader, const ScalarShareTable& table,
                             const FillNode<typename Tree::Index>& node)
{
    double* scalar = Tree::brinkman ? tree.resistivity : tree.pressure;
    const auto c = node.cell;
    if (detail::voxelLevel(tree, c)) {
        scalar[c] = reader.meanValue(node.box);
    } else {
        const auto& row = childLists(tree.childPattern[c]);
        double sum = 0.0;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            sum += scalar[tree.firstChild[c] + childOffset(row.entries[k])] * table.shares[childPosition(row.entries[k])];
        }
        scalar[c] = sum;
    }
    scalar[c] *= table.kindFactors[tree.cellKind[c]];
}

// Runs a filler, fill(tree, node), over the cells of the level inside the
// region (the domain when none is given), slab by slab; begin (the file-input steps' slab read) runs before
// each slab's cells. The file steps run it once per level from maxLevel
// down, so coarse cells restrict from filled children.
template <typename Tree, typename Fill>
void fillBySlabs(Tree& tree, const Fill& fill, std::int16_t level, typename SlabSweepPlan<Tree>::SlabBody begin = {},
                 std::uint64_t voxelLimit = 100000000u, const Box* region = nullptr)
{
    using Index = typename Tree::Index;
    std::function<void(const Tree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box&)> routine;
    SlabSweepPlan<Tree> plan(
        tree, [&routine](const Tree& t, SweepItemContext& s, const FaceStencilBoxRef<Index>& n, const Box& b) { routine(t, s, n, b); },
        begin, {}, voxelLimit);
    routine = slabCellRoutine(plan, [&tree, &fill](const SweepItemContext& s, const FaceStencil<Index>& stencil,
                                                   const Box& box) {
        fill(tree, FillNode<Index>{stencil.cell, s.nodeLevel, box});
    });
    plan.region = region != nullptr ? *region : tree.domain;
    plan.sweep.levelLimit = static_cast<Index>(level);
    plan.run();
}

}  // namespace tessaro::Ramix
