#pragma once

#include "tools/adaptivesolver/results/FieldWriter.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/AcrossSearch.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// Seven pairs: the pressure factor (first of pair 0), then per velocity
// component x, y, z the two pairs (A, B) that map a pair v to
// (v.high B.first + v.low A.first, v.low B.second + v.high A.second).
struct FaceTransform {
    std::array<ValuePair, 7> pairs{};

    ValuePair apply(int axis, const ValuePair& v) const
    {
        const ValuePair& a = pairs[static_cast<std::size_t>(1 + 2 * axis)];
        const ValuePair& b = pairs[static_cast<std::size_t>(2 + 2 * axis)];
        return {v[1] * b[0] + v[0] * a[0], v[0] * b[1] + v[1] * a[1]};
    }
};

// Outflow terms by item and sweep parity.
struct OutflowAccumulator {
    std::array<std::vector<double>, 2> sums;
};

inline void accumulateFaceTerm(OutflowAccumulator& accumulator, const SweepItemContext& state, double value,
                               double weight)
{
    auto& sums = accumulator.sums[state.sweep & 1];
    if (sums.size() <= state.block) {
        sums.resize(state.block + 1, 0.0);
    }
    sums[state.block] += weight * value;
}

// What the writer needs of the equation: the face transforms (row
// 125 (f + 1) + relation code) and the outflow state of VinPoutOut faces.
struct BoundaryContext {
    std::vector<FaceTransform> transforms;
    OutflowAccumulator outflow;
    std::array<double, 2> outflowDivisor{1.0, 1.0};
    std::array<double, 2> outflowOffset{};
};

// The face transforms of the interpolation table: row 125 c + p is entry
// (c, p), its scalar weight the pressure factor and each component's map
// (d0 x0 + a0 x1, d1 x1 + a1 x0) as the pairs (A, B) = ((d0, d1), (a0, a1)).
inline std::vector<FaceTransform> faceTransforms(const InterpolationTable& table)
{
    std::vector<FaceTransform> rows(InterpolationTable::kCases * InterpolationTable::kPositions);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const InterpolationEntry& e = table.entries[i];
        FaceTransform& t = rows[i];
        t.pairs[0] = {e.weight, e.weight2};
        const std::array<const std::array<double, 4>*, 3> maps{&e.xBlock, &e.yBlock, &e.zBlock};
        for (std::size_t a = 0; a < 3; ++a) {
            const std::array<double, 4>& m = *maps[a];
            t.pairs[1 + 2 * a] = {m[0], m[1]};
            t.pairs[2 + 2 * a] = {m[2], m[3]};
        }
    }
    return rows;
}

namespace detail {

template <typename Tree>
FaceValues valuesOf(const Tree& tree, typename Tree::Index cell)
{
    return {tree.pressure[cell], tree.velocityX[cell], tree.velocityY[cell], tree.velocityZ[cell]};
}

inline void addInto(FaceValues& sum, const FaceValues& v)
{
    sum.pressure += v.pressure;
    for (int a = 0; a < 3; ++a) {
        sum.pair(a)[0] += v.pair(a)[0];
        sum.pair(a)[1] += v.pair(a)[1];
    }
}

// Adds the values of the computational cells of the target level that
// make up the neighbour across face f of the stencil's cell, found by the
// gather's face query; returns the relation code of the last one. A face
// the kind word calls finer may have a neighbour of the target level (the
// region rule of equalization marks same-size faces at block edges so):
// that cell is taken whole, it has no children to descend into.
template <typename Tree>
std::uint16_t sumFinerCells(const Tree& tree, const SweepItemContext& ctx, const FaceStencil<typename Tree::Index>& s,
                            int face, FaceValues& sum)
{
    using Index = typename Tree::Index;
    std::uint16_t code = 0;
    auto visit = [&](Index cell, std::uint16_t relation) {
        if (isComputational(tree, ctx, cell)) {
            addInto(sum, valuesOf(tree, cell));
            code = relation;
        }
    };
    forEachNeighbour(tree, ctx, s, static_cast<std::size_t>(face), visit);
    return code;
}

// The quadratic through (lo, fL), (0, f0), (hi, fH), less f0, at x.
inline double correction(double x, double lo, double hi, double fL, double f0, double fH)
{
    return x * ((x - lo) / hi * (fH - f0) + (hi - x) / lo * (fL - f0)) / (hi - lo);
}

}  // namespace detail

// Writes one cell of the target level into the writer's fields: a voxel
// cell as it is; a larger cell through its children, interpolated
// quadratically from the values behind its six faces (boundary faces by
// their type), each child's values at the child's corner voxel. The writer
// is a FieldWriter or anything with its region and its four add operations
// (which then sees the child values in double, before any float store).
template <typename Tree, typename Writer = FieldWriter>
void writeCellSolution(Writer& writer, const Tree& tree, BoundaryContext& context, const SweepItemContext& ctx,
                       const FaceStencil<typename Tree::Index>& stencil, const Box& box)
{
    using Index = typename Tree::Index;
    const Index cell = stencil.cell;
    if (box.extent(0) == 1 && box.extent(1) == 1 && box.extent(2) == 1) {
        writer.addPressure(box, tree.pressure[cell]);
        writer.addVelocityZ(box, tree.velocityZ[cell]);
        writer.addVelocityY(box, tree.velocityY[cell]);
        writer.addVelocityX(box, tree.velocityX[cell]);
        return;
    }
    const FaceValues own = detail::valuesOf(tree, cell);
    const std::uint32_t kind = tree.cellKind[cell];
    const std::uint16_t relation = tree.kindFaceRelation[kind];
    const std::uint8_t faces = tree.kindBoundaryFaces[kind];
    const std::uint64_t code = tree.kindNeighbourCode[kind];
    std::array<FaceValues, 6> behind{};
    for (int f = 0; f < 6; ++f) {
        const int r = (relation >> (2 * f)) & 3;
        const Index n = stencil.neighbours[static_cast<std::size_t>(f)];
        FaceValues& b = behind[static_cast<std::size_t>(f)];
        const auto row = [&](std::uint16_t c) -> const FaceTransform& {
            // Codes are looked up as the gather looks them up in the
            // interpolation table, so the written neighbours are the
            // smoother's.
            const auto at = static_cast<std::size_t>(125 * (f + 1) + interpolationEntry(c));
            assertFailed(at >= context.transforms.size(), "Face transform of a relation code");
            return context.transforms[at];
        };
        if (r == 0) {
            b = detail::valuesOf(tree, n);
        } else if (r == 1) {
            b = detail::valuesOf(tree, n);
            const FaceTransform& t = row(stencil.relation[static_cast<std::size_t>(f + 1)]);
            for (int a = 0; a < 3; ++a) {
                if (a != f / 2) {
                    b.pair(a) = t.apply(a, b.pair(a));
                }
            }
        } else if (r == 2) {
            const std::uint16_t last = detail::sumFinerCells(tree, ctx, stencil, f, b);
            const FaceTransform& t = row(last);
            b.pressure *= t.pairs[0][0];
            for (int a = 0; a < 3; ++a) {
                b.pair(a) = t.apply(a, b.pair(a));
            }
        }
    }
    const bool fine = ctx.nodeLevel == tree.maxLevel;
    for (int f = 0; f < 6; ++f) {
        if (((faces >> f) & 1) == 0) {
            continue;
        }
        const int a = f / 2;
        FaceValues& b = behind[static_cast<std::size_t>(f)];
        const auto& meanPair = a == 0 ? tree.meanVelocityX : (a == 1 ? tree.meanVelocityY : tree.meanVelocityZ);
        const ValuePair mean{meanPair.first, meanPair.second};
        switch (static_cast<BoundaryType>(tree.boundary.faceType[static_cast<std::size_t>(f)])) {
        case BoundaryType::Periodic:
            break;
        case BoundaryType::PeriodicIn:
            b.pressure += fine ? tree.pressureDrop : 0.0;
            break;
        case BoundaryType::PeriodicOut:
            b.pressure -= fine ? tree.pressureDrop : 0.0;
            break;
        case BoundaryType::Symmetric:
            b = own;
            b.pair(a) = {0.0, 0.0};
            break;
        case BoundaryType::SymmetricIn:
        case BoundaryType::SymmetricOut:
            b = own;
            b.pair(a) = {own.pair(a)[1], own.pair(a)[0]};
            b.pressure = tree.boundary.faceType[static_cast<std::size_t>(f)] ==
                                 static_cast<int>(BoundaryType::SymmetricIn)
                             ? 2 * tree.pressureDrop - own.pressure
                             : -own.pressure;
            break;
        case BoundaryType::VinPoutOut: {
            b = own;
            ValuePair q = own.pair(a);
            if (ctx.layers > 1) {
                if (fine) {
                    const std::uint16_t shape = tree.kindShape[kind];
                    const double area = std::ldexp(1.0, edgeExponent(shape, 0) + edgeExponent(shape, 1) +
                                                            edgeExponent(shape, 2) - edgeExponent(shape, a));
                    accumulateFaceTerm(context.outflow, ctx, own.pair(a)[0], area);
                    const std::size_t par = (ctx.sweep - 1) & 1;
                    for (int k = 0; k < 2; ++k) {
                        q[static_cast<std::size_t>(k)] = mean[static_cast<std::size_t>(k)] *
                                                         (own.pair(a)[static_cast<std::size_t>(k)] - context.outflowOffset[par]) /
                                                         context.outflowDivisor[par];
                    }
                }
            }
            b.pair(a) = {q[1], q[0]};
            break;
        }
        case BoundaryType::VinPoutIn:
            b = FaceValues{};
            b.pressure = own.pressure;
            b.pair(a) = fine ? mean : ValuePair{0.0, 0.0};
            break;
        case BoundaryType::NoSlip:
            b = FaceValues{};
            break;
        }
    }

    const auto split = static_cast<std::uint16_t>(box.splittableAxes(1).to_ulong());
    const auto& row =
        childOverlapLists(static_cast<std::size_t>(split) << 8, neighbourIndex(writer.region.sideOf(box)));
    // Relative sizes of the face neighbours: field 0 of each face's group.
    const auto centre = [&](int f) { return neighbourSizeCentre[(code >> (10 * f)) & 3]; };
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const DirectionTriple d = neighbourOffset(childPosition(row.entries[k]));
        const Box child = box.half(d);
        const int dir[3] = {d.x, d.y, d.z};
        double p = own.pressure;
        for (int axis = 0; axis < 3; ++axis) {
            if (dir[axis] != 0) {
                p += detail::correction(dir[axis] / 4.0, -(centre(2 * axis) + 1) / 2, (centre(2 * axis + 1) + 1) / 2,
                                        behind[static_cast<std::size_t>(2 * axis)].pressure, own.pressure,
                                        behind[static_cast<std::size_t>(2 * axis + 1)].pressure);
            }
        }
        writer.addPressure(child, p);
        for (int j = 2; j >= 0; --j) {
            const ValuePair& f0 = own.pair(j);
            ValuePair v = f0;
            for (int axis = 0; axis < 3; ++axis) {
                if (dir[axis] == 0) {
                    continue;
                }
                const ValuePair& fL = behind[static_cast<std::size_t>(2 * axis)].pair(j);
                const ValuePair& fH = behind[static_cast<std::size_t>(2 * axis + 1)].pair(j);
                if (axis != j) {
                    const auto high = childPositionLookup(code, 2 * axis + 2, j, neighbourSizeCentre);
                    const auto low = childPositionLookup(code, 2 * axis + 1, j, neighbourSizeCentre);
                    v[0] += detail::correction(dir[axis] / 4.0, -(low.first + 1) / 2, (high.first + 1) / 2, fL[0], f0[0], fH[0]);
                    v[1] += detail::correction(dir[axis] / 4.0, -(low.second + 1) / 2, (high.second + 1) / 2, fL[1], f0[1],
                                               fH[1]);
                } else if (dir[axis] < 0) {
                    // Low child: its high face is the cell's midplane.
                    const double w = childPositionLookup(code, 2 * j + 2, j, neighbourSizeFace).first;
                    v[1] += (-0.5) / (w + 1) * ((fL[1] - f0[1]) * -(w + 0.5) + (fH[1] - f0[1]) * 0.5 / w);
                } else {
                    const double w = -childPositionLookup(code, 2 * j + 1, j, neighbourSizeFace).first;
                    v[0] += 0.5 / (1 - w) * ((fL[0] - f0[0]) * 0.5 / w + (fH[0] - f0[0]) * (0.5 - w));
                }
            }
            j == 2 ? writer.addVelocityZ(child, v) : (j == 1 ? writer.addVelocityY(child, v) : writer.addVelocityX(child, v));
        }
    }
}

// The writer's plan work: every target-level cell below the node into the writer.
template <typename Tree>
auto cellWriterWork(FieldWriter& writer, BoundaryContext& context)
{
    using Index = typename Tree::Index;
    return [w = &writer, c = &context](const Tree& tree, SweepItemContext& state, const FaceStencilBoxRef<Index>& node) {
        auto kernel = [&](const SweepItemContext& s, const FaceStencil<Index>& stencil, const Box& box) {
            writeCellSolution(*w, tree, *c, s, stencil, box);
        };
        descendWithBoxes(tree, state, node.stencil, node.box, kernel);
    };
}

// Writes the cells of the level inside the writer's region, slab by slab;
// the slab bodies (null for in-memory fields) load and store each slab.
template <typename Tree, typename Writer = FieldWriter>
void writeCellsBySlabs(Tree& tree, Writer& writer, BoundaryContext& context, std::int16_t level,
                       typename SlabSweepPlan<Tree>::SlabBody begin = {}, typename SlabSweepPlan<Tree>::SlabBody end = {},
                       std::uint64_t voxelLimit = 100000000u)
{
    using Index = typename Tree::Index;
    std::function<void(const Tree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box&)> routine;
    SlabSweepPlan<Tree> plan(
        tree, [&routine](const Tree& t, SweepItemContext& s, const FaceStencilBoxRef<Index>& n, const Box& b) { routine(t, s, n, b); },
        begin, end, voxelLimit);
    const Tree& view = tree;
    routine = slabCellRoutine(plan, [&writer, &context, &view](const SweepItemContext& s, const FaceStencil<Index>& stencil,
                                                               const Box& box) {
        writeCellSolution(writer, view, context, s, stencil, box);
    });
    plan.region = writer.region;
    plan.sweep.levelLimit = static_cast<Index>(level);
    plan.run();
}

}  // namespace tessaro::Ramix
