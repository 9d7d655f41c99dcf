#pragma once

#include "tools/adaptivesolver/results/CellOperators.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/results/OutflowStatistics.h"
#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/tree/AcrossSearch.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

using Neighbourhood = CellNeighbourhood;

// A stored velocity pair, read as relaxed atomics: the equalization of the
// Navier-Stokes smoother may write a face copy of a cell that a block
// diagonal to the writer reads at the same time (plain moves on x86-64).
inline CellPair loadPair(const std::array<double, 2>& stored)
{
    auto& p = const_cast<std::array<double, 2>&>(stored);
    return {std::atomic_ref<double>(p[0]).load(std::memory_order_relaxed),
            std::atomic_ref<double>(p[1]).load(std::memory_order_relaxed)};
}

// The shifted bases of the solution arrays the gathers read, each indexed
// by the global cell index: the scalars (Brinkman trees: resistivity, then
// pressure; others: pressure), then the velocity pairs x, y and z.
template <typename Tree>
struct SolutionArrays {
    std::array<const double*, Tree::brinkman ? 2 : 1> scalars{};
    const std::array<double, 2>* velocityX = nullptr;
    const std::array<double, 2>* velocityY = nullptr;
    const std::array<double, 2>* velocityZ = nullptr;

    static SolutionArrays of(const Tree& tree)
    {
        SolutionArrays arrays;
        if constexpr (Tree::brinkman) {
            arrays.scalars = {tree.resistivity, tree.pressure};
        } else {
            arrays.scalars = {tree.pressure};
        }
        arrays.velocityX = tree.velocityX;
        arrays.velocityY = tree.velocityY;
        arrays.velocityZ = tree.velocityZ;
        return arrays;
    }

    // One cell's values in the layout of the field set, written member by
    // member into their place: a returned copy would be stored as doubles
    // and reloaded as wider words, which stalls the store forwarding of
    // every gathered neighbour.
    void read(typename Tree::Index cell, CellValues& v) const
    {
        v.first = scalars[0][cell];
        if constexpr (Tree::brinkman) {
            v.second = scalars[1][cell];
        } else {
            v.second = 0.0;
        }
        v.velocity[0] = loadPair(velocityX[cell]);
        v.velocity[1] = loadPair(velocityY[cell]);
        v.velocity[2] = loadPair(velocityZ[cell]);
    }
};

template <typename Tree>
void readStoredValues(const Tree& tree, typename Tree::Index cell, CellValues& v)
{
    SolutionArrays<Tree>::of(tree).read(cell, v);
}

template <typename Tree>
CellValues storedValues(const Tree& tree, typename Tree::Index cell)
{
    CellValues v;
    readStoredValues(tree, cell, v);
    return v;
}

// The stored values of a face neighbour; none (zero, as for a face without
// a neighbour) where the entry lies before the arrays' storage: the root or
// the outside, or a cell above the levels that hold values.
template <typename Tree>
void readNeighbourValues(const Tree& tree, typename Tree::Index cell, CellValues& v)
{
    const auto low = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
    if (cell < tree.levelBegin[low]) {
        v = CellValues{};
        return;
    }
    readStoredValues(tree, cell, v);
}

template <typename Tree>
CellValues neighbourValues(const Tree& tree, typename Tree::Index cell)
{
    CellValues v;
    readNeighbourValues(tree, cell, v);
    return v;
}

// The relation of face f in a kind's relation word: 0 same size, 1 coarser,
// 2 finer, 3 none.
inline unsigned faceRelation(std::uint16_t word, std::size_t face) { return (word >> (2 * face)) & 3u; }

// A pair through an entry's map of one component: (d0 x0 + a0 x1, d1 x1 + a1 x0).
inline CellPair mapPair(const std::array<double, 4>& m, const CellPair& x)
{
    return {m[0] * x[0] + m[2] * x[1], m[1] * x[1] + m[3] * x[0]};
}

inline const std::array<double, 4>& componentMap(const InterpolationEntry& e, std::size_t component)
{
    return component == 0 ? e.xBlock : (component == 1 ? e.yBlock : e.zBlock);
}

// The functor of the face visits: adds the stored values of each reached
// cell that takes part in the computation into the face's slot and keeps
// the code of the last one.
template <typename Tree>
struct NeighbourSum {
    const Tree& tree;
    const SweepItemContext& state;
    CellValues& slot;
    const SolutionArrays<Tree>& arrays;
    std::uint16_t& lastCode;

    void operator()(typename Tree::Index cell, std::uint16_t code) const
    {
        if (!detail::isComputational(tree, state, cell)) {
            return;
        }
        CellValues v;
        arrays.read(cell, v);
        slot.first += v.first;
        slot.second += v.second;
        for (std::size_t c = 0; c < 3; ++c) {
            slot.velocity[c][0] += v.velocity[c][0];
            slot.velocity[c][1] += v.velocity[c][1];
        }
        lastCode = code;
    }
};

// Adds the stored values of the cells of the context's level below a
// finer neighbour that touch face f; returns the code of the last one.
template <typename Tree>
std::uint16_t sumFinerNeighbours(const Tree& tree, const SweepItemContext& state,
                                 const FaceStencil<typename Tree::Index>& s, std::size_t f, CellValues& slot)
{
    std::uint16_t code = 0;
    const SolutionArrays<Tree> arrays = SolutionArrays<Tree>::of(tree);
    const NeighbourSum<Tree> sum{tree, state, slot, arrays, code};
    forEachNeighbour(tree, state, s, f, sum);
    return code;
}

// The area in voxels of a cell's face normal to the axis: the weight of
// its outflow in the outlet sums.
template <typename Tree>
double outletFaceWeight(const Tree& tree, std::uint32_t kind, std::size_t axis)
{
    const auto& e = shapeTables().shapes[tree.kindShape[kind]];
    return std::ldexp(1.0, e[0] + e[1] + e[2] - e[axis]);
}

// The shared-face rule's choice of face f (relation as in the kind's
// word, boundary its boundary-face bits): same-size and finer faces, and
// coarser ones with `coarserToo`, but not a boundary face whose type
// rebuilds the ghost from the cell (Symmetric and on); the periodic types
// change the entry's pressure only, so they share.
template <typename Tree>
bool sharesFace(const Tree& tree, unsigned relation, std::uint8_t boundary, std::size_t f, bool coarserToo)
{
    if (relation == 3 || (relation == 1 && !coarserToo)) {
        return false;
    }
    return ((boundary >> f) & 1u) == 0 ||
           tree.boundary.faceType[f] < static_cast<std::int32_t>(BoundaryType::Symmetric);
}

// The values of a cell and of its six face neighbours at the cell's level,
// with the domain boundary types applied to the faces on the boundary. A
// coarser neighbour keeps its scalars and normal pair and gives its
// tangential pairs at the half the cell faces; finer neighbours are summed
// and brought to the cell's face through the interpolation table. The
// pressure jump and the inflow pairs count on the finest level only; the
// inlet pressure of a mirror inlet at every level. An outflow face at the
// finest level, in a plan of two passes or more, adds the cell's outflow
// to its block's sums and takes the previous sweep's rescaled outflow.
// With ShareFaces the shared-face rule of the Navier-Stokes smoother is
// applied to each entry as soon as it is gathered (`shareCoarser` its
// coarser-face choice), before the boundary types: those that rebuild the
// ghost from the cell overwrite its normal pair, the periodic ones change
// its pressure only, so this order gives what the rule gives afterwards.
template <typename Tree, bool ShareFaces = false>
void gatherNeighbourhood(const Tree& tree, const SweepItemContext& state, const FaceStencil<typename Tree::Index>& s,
                         std::uint32_t kind, const TermsHolder& terms, Neighbourhood& n, bool shareCoarser = false)
{
    readStoredValues(tree, s.cell, n[0]);
    const std::uint16_t relations = tree.kindFaceRelation[kind];
    const std::uint8_t boundary = tree.kindBoundaryFaces[kind];
    for (std::size_t f = 0; f < 6; ++f) {
        CellValues& g = n[f + 1];
        const unsigned relation = faceRelation(relations, f);
        switch (relation) {
        case 0:
            readNeighbourValues(tree, s.neighbours[f], g);
            break;
        case 1: {
            readNeighbourValues(tree, s.neighbours[f], g);
            const InterpolationEntry& e = terms.interpolation->at(f + 1, interpolationEntry(s.relation[f + 1]));
            for (std::size_t c = 0; c < 3; ++c) {
                if (c != f / 2) {
                    g.velocity[c] = mapPair(componentMap(e, c), g.velocity[c]);
                }
            }
            break;
        }
        case 2: {
            g = CellValues{};
            const std::uint16_t code = sumFinerNeighbours(tree, state, s, f, g);
            const InterpolationEntry& e = terms.interpolation->at(f + 1, interpolationEntry(code));
            g.first *= e.weight;
            g.second *= e.weight;
            for (std::size_t c = 0; c < 3; ++c) {
                g.velocity[c] = mapPair(componentMap(e, c), g.velocity[c]);
            }
            break;
        }
        default:
            g = CellValues{};
            break;
        }
        // Before the boundary types: those that share change the pressure only.
        if constexpr (ShareFaces) {
            if (sharesFace(tree, relation, boundary, f, shareCoarser)) {
                const std::size_t axis = f / 2;
                const std::size_t side = f % 2;
                g.velocity[axis][1 - side] = n[0].velocity[axis][side];
            }
        }
    }
    if (boundary == 0) {
        return;
    }
    const bool finest = state.levelLimit == tree.maxLevel;
    const double pb = tree.pressureDrop;
    const CellValues& c = n[0];
    for (std::size_t f = 0; f < 6; ++f) {
        if (((boundary >> f) & 1u) == 0) {
            continue;
        }
        const std::size_t axis = f / 2;
        CellValues& g = n[f + 1];
        double& gp = Tree::brinkman ? g.second : g.first;
        const double cp = Tree::brinkman ? c.second : c.first;
        const CellPair swapped{c.velocity[axis][1], c.velocity[axis][0]};
        const auto& inflow = axis == 0 ? tree.meanVelocityX : (axis == 1 ? tree.meanVelocityY : tree.meanVelocityZ);
        switch (static_cast<BoundaryType>(tree.boundary.faceType[f])) {
        case BoundaryType::PeriodicIn:
            gp += finest ? pb : 0.0;
            break;
        case BoundaryType::PeriodicOut:
            gp -= finest ? pb : 0.0;
            break;
        case BoundaryType::Symmetric:
            g = c;
            g.velocity[axis] = {0.0, 0.0};
            break;
        case BoundaryType::SymmetricIn:
            g = c;
            gp = 2.0 * pb - cp;
            g.velocity[axis] = swapped;
            break;
        case BoundaryType::SymmetricOut:
            g = c;
            gp = -cp;
            g.velocity[axis] = swapped;
            break;
        case BoundaryType::VinPoutOut:
            g = c;
            g.velocity[axis] = swapped;
            if (finest && state.layers >= 2 && terms.outflow != nullptr) {
                accumulateFaceTerm(*terms.outflow, state.block, state.sweep, c.velocity[axis][0],
                                   outletFaceWeight(tree, kind, axis));
                const std::uint64_t previous = state.sweep - 1;
                const double m = terms.outflow->reducedMinimum(previous);
                const double q = terms.outflow->reducedTotal(previous);
                // Before the first reduction there is no total to scale by.
                if (q != 0.0 && std::isfinite(q)) {
                    g.velocity[axis] = {inflow.second * (c.velocity[axis][1] - m) / q,
                                        inflow.first * (c.velocity[axis][0] - m) / q};
                }
            }
            break;
        case BoundaryType::VinPoutIn:
            g = CellValues{};
            gp = cp;
            g.velocity[axis] = finest ? CellPair{inflow.first, inflow.second} : CellPair{0.0, 0.0};
            break;
        case BoundaryType::NoSlip:
            g = CellValues{};
            break;
        default:
            break;
        }
    }
}

// The area the outlet sums are normalised by: the outlet faces of the
// cells whose outflow they add up, those of the finest-level cells that
// take part and lie on the outlet side. Solid voxels hold no cell and
// coarse grid cells have kind 0, so a plane partly walled by solid counts
// only its open part; the whole plane would scale the rescaled outflow
// by plane over open area and let the outlet draw more than the inflow.
template <typename Tree>
double outletFluidArea(Tree& tree, const StencilStore<typename Tree::Index>& store, std::size_t face)
{
    using Index = typename Tree::Index;
    const std::size_t axis = face / 2;
    std::vector<double> areas(std::max<std::uint64_t>(tree.blockCount(), 1), 0.0);
    ParallelSweep<Tree> plan(tree, 1);
    const auto work = [&store, &areas, face, axis](Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        double sum = 0.0;
        auto kernel = [&t, &sum, face, axis](const FaceStencil<Index>& s) {
            const std::uint32_t kind = t.cellKind[s.cell];
            if (kind != 0 && ((t.kindBoundaryFaces[kind] >> face) & 1u) != 0) {
                sum += outletFaceWeight(t, kind, axis);
            }
        };
        descendAndRun(store, t, state, root, kernel);
        areas[state.block] += sum;
    };
    bindFaceStencils(plan, work);
    plan.prepare();
    plan.levelLimit = static_cast<Index>(tree.maxLevel);
    plan.run();
    double area = 0.0;
    for (const double a : areas) {
        area += a;
    }
    return area;
}

}  // namespace tessaro::Ramix
