#pragma once

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/BlockWorks.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The ratio-analysis settings the balance requests read.
struct RatioAnalysisSettings {
    std::int32_t aspectRatio = 0;
    bool volumetric = false;
};

namespace detail {

inline bool touches(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        if (a.lower[k] > b.upper[k] || a.upper[k] < b.lower[k]) {
            return false;
        }
    }
    return true;
}

template <typename Tree>
std::int16_t levelOf(const Tree& tree, typename Tree::Index cell)
{
    std::int16_t level = 0;
    while (level < tree.maxLevel && cell >= tree.levelBegin[static_cast<std::size_t>(level + 1)]) {
        ++level;
    }
    return level;
}

inline int edgeLog(const Box& b, int axis) { return std::countr_zero(static_cast<unsigned>(b.extent(axis))); }

// The directions non-zero exactly on the axes on which region r is zero:
// the sub-boxes at the finest split inside the region.
inline const std::vector<std::uint64_t>& regionChildList(std::uint64_t r)
{
    const DirectionTriple t = neighbourDirections27[r];
    return sameAxesLists[neighbourIndex({static_cast<std::int8_t>(t.x == 0 ? 1 : 0),
                                         static_cast<std::int8_t>(t.y == 0 ? 1 : 0),
                                         static_cast<std::int8_t>(t.z == 0 ? 1 : 0), 0})];
}

// The cells of the target level below the cell (its box in the stencil
// cell's frame) that overlap the region: visit(box).
template <typename Tree, typename Visit>
void visitTargetBoxes(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box, std::int16_t target,
                      const Box& region, const Visit& visit)
{
    if (!overlapsStrictly(box, region)) {
        return;
    }
    if (level >= target || level >= tree.maxLevel) {
        visit(box);
        return;
    }
    const auto& row = childLists(tree.childPattern[cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        visitTargetBoxes(tree, static_cast<typename Tree::Index>(tree.firstChild[cell] + childOffset(row.entries[k])),
                         static_cast<std::int16_t>(level + 1), box.half(neighbourDirections27[childPosition(row.entries[k])]),
                         target, region, visit);
    }
}

// Whether test(box) holds for a cell of the target level below the cell
// that overlaps the region: the cells of visitTargetBoxes, in its order,
// up to the first that passes.
template <typename Tree, typename Test>
bool anyTargetBox(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box, std::int16_t target,
                  const Box& region, const Test& test)
{
    if (!overlapsStrictly(box, region)) {
        return false;
    }
    if (level >= target || level >= tree.maxLevel) {
        return test(box);
    }
    const auto& row = childLists(tree.childPattern[cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        if (anyTargetBox(tree, static_cast<typename Tree::Index>(tree.firstChild[cell] + childOffset(row.entries[k])),
                         static_cast<std::int16_t>(level + 1),
                         box.half(neighbourDirections27[childPosition(row.entries[k])]), target, region, test)) {
            return true;
        }
    }
    return false;
}

// The cells of the finest level range below entry j that touch the
// cell's footprint across direction j split into the footprint's halves
// along m (j must not lie along m): a cell on one half that differs in
// shape across m from the cell facing it on the other half. A face seen
// half by cells as thick as the cell and half by thinner ones holds both
// sizes, which the face classifier does not accept, so the cell is split
// along m to see each kind on its own face.
template <typename Tree, typename Record>
bool halvesDifferInShape(const Tree& tree, const SweepItemContext& state, const Record& record, std::size_t j, int m,
                         std::int16_t level)
{
    const DirectionTriple d = stencilDirections<Record::size>()[j];
    const int c[3] = {d.x, d.y, d.z};
    // One voxel deep beyond each side the direction crosses.
    Box layer = record.box;
    for (int a = 0; a < 3; ++a) {
        if (c[a] < 0) {
            layer.upper[a] = record.box.lower[a];
            layer.lower[a] = static_cast<std::int16_t>(record.box.lower[a] - 1);
        } else if (c[a] > 0) {
            layer.lower[a] = record.box.upper[a];
            layer.upper[a] = static_cast<std::int16_t>(record.box.upper[a] + 1);
        }
    }
    const auto half = static_cast<std::int16_t>(record.box.extent(m) / 2);
    Box regionA = layer;
    regionA.upper[m] = static_cast<std::int16_t>(layer.lower[m] + half);
    // Each cell on the first half against the cells facing it on the
    // second; nested walks, so the request allocates nothing.
    const auto n = record.index[j];
    return anyTargetBox(tree, n, level, record.boxes[j], state.levelLimit, regionA, [&](const Box& a) {
        Box facing = boxCut(a, regionA);
        facing.lower[m] = static_cast<std::int16_t>(facing.lower[m] + half);
        facing.upper[m] = static_cast<std::int16_t>(facing.upper[m] + half);
        return anyTargetBox(tree, n, level, record.boxes[j], state.levelLimit, facing, [&](const Box& b) {
            for (int i = 0; i < 3; ++i) {
                if (i != m && edgeLog(a, i) != edgeLog(b, i)) {
                    return true;
                }
            }
            return false;
        });
    });
}

// The two ends of an axis the domain does not fill but wraps periodically
// meet only through the image table, which pairs cells of equal boxes: the
// axes along which a cell on such a side is to be split because the layer
// of finest cells at the other end, across the cell or across its edge and
// corner neighbours there, holds a cell shorter along the axis than the
// cell. Applied at both ends until nothing splits, the two sides carry the
// same cells, so every image is one cell of the same size (or the outside).
template <typename Tree>
std::uint32_t periodicImageRequest(const Tree& tree, const Box& box)
{
    std::uint32_t result = 0;
    if (tree.shortPeriodicAxes == 0) {
        return result;
    }
    const Box& domain = tree.domain;
    const auto splittable = static_cast<std::uint32_t>(box.splittableAxes(1).to_ulong());
    for (std::uint64_t t = 1; t < 27 && (result & splittable) != splittable; ++t) {
        const DirectionTriple d = neighbourDirections27[t];
        const int c[3] = {d.x, d.y, d.z};
        bool crosses = false;
        bool wall = false;
        Box region = box;
        for (int a = 0; a < 3; ++a) {
            if (c[a] == 0) {
                continue;
            }
            const bool shortAxis = ((tree.shortPeriodicAxes >> a) & 1u) != 0;
            if (shortAxis && (c[a] < 0 ? box.lower[a] <= domain.lower[a] : box.upper[a] >= domain.upper[a])) {
                // One voxel deep: a side cell is compared with the cells it
                // will meet there, not with those further in.
                crosses = true;
                region.lower[a] = c[a] < 0 ? static_cast<std::int16_t>(domain.upper[a] - 1) : domain.lower[a];
                region.upper[a] = static_cast<std::int16_t>(region.lower[a] + 1);
                continue;
            }
            std::int32_t lower = box.lower[a] + c[a] * box.extent(a);
            std::int32_t upper = box.upper[a] + c[a] * box.extent(a);
            if (upper <= domain.lower[a] || lower >= domain.upper[a]) {
                const auto face = static_cast<std::size_t>(2 * a + (lower >= domain.upper[a] ? 1 : 0));
                wall = wall || tree.boundary.faceType[face] > 2;
                const std::int32_t shift = lower >= domain.upper[a] ? -domain.extent(a) : domain.extent(a);
                lower += shift;
                upper += shift;
            }
            region.lower[a] = static_cast<std::int16_t>(lower);
            region.upper[a] = static_cast<std::int16_t>(upper);
        }
        if (!crosses || wall) {
            continue;
        }
        visitTargetBoxes(tree, typename Tree::Index(0), std::int16_t(0), tree.cube, tree.maxLevel, region,
                         [&](const Box& leaf) {
                             for (int m = 0; m < 3; ++m) {
                                 if (leaf.extent(m) < box.extent(m)) {
                                     result |= 1u << m;
                                 }
                             }
                         });
    }
    return result & splittable;
}

}  // namespace detail

// What the grading tests of one cell and axis share: the request being
// built, the axis, the cell's stencil record and the settings. Copied by
// value down the walks; the copies refer to the same request.
template <typename Record>
struct GradeContext {
    std::uint32_t& result;
    const int& axis;
    const Record& record;
    const RatioAnalysisSettings& settings;
};

// The leaf test of a pair of neighbour cells facing each other across the
// tested axis (sA and sB; the same cell where the neighbour lies along the
// axis) with the cell's part sX beside them: the axis is split when the
// cell is more than twice as long along it as either, when the two differ
// across it, or when the cell is too elongated against sX. A set bit stays.
template <typename Record>
void GradePairTest(GradeContext<Record> context, const Box& sX, const Box& sA, const Box& sB);

// What the aspect tests across one entry share: the cell's stencil record,
// the axis and the allowance u (how many halvings along the axis a
// neighbour cell may be shorter than the cell).
template <typename Record>
struct MatchContext {
    const Record& record;
    const int& axis;
    const std::uint64_t& allowance;
};

// What the aspect tests of the cell's own leaves share: the request being
// built, the axis, the cell's stencil record, the tree (for its domain) and
// the settings.
template <typename Tree, typename Record>
struct OwnCellContext {
    std::uint32_t& result;
    const int& axis;
    const Record& record;
    const Tree& tree;
    const RatioAnalysisSettings& settings;
};

// True when a pair of neighbour cells facing each other across the axis
// fails the aspect match: either is more than 2^u times shorter along the
// axis than the cell, or the two differ across it.
template <typename Record>
bool MatchPairTest(MatchContext<Record> context, const Box& sA, const Box& sB);

// The aspect limit of one of the cell's own leaves; a set bit stays.
template <typename Tree, typename Record>
void OwnLeafTest(OwnCellContext<Tree, Record> context, const Box& s);

// The ratio tests of the balance requests: the grading tests (aspect ratio
// 0) and the aspect tests. The walks take the cells' boxes for their
// shapes: only the base-2 edges count.
struct RatioAnalysis {
    // The aspect limit of a leaf against the cell (own): with D the cell's
    // log2 edge along m and k = max(4 - r, 1), the leaf must not be shorter
    // than D - k along an axis on which the cell is shorter than the domain,
    // nor than D - 4 along any axis.
    static bool exceedsAspect(const Box& own, const Box& leaf, const Box& domain, int m, std::int32_t ratio)
    {
        const int d = detail::edgeLog(own, m);
        const int k = std::max(4 - ratio, 1);
        for (int i = 0; i < 3; ++i) {
            const int t = detail::edgeLog(leaf, i);
            const bool shorterThanDomain = own.extent(i) < domain.extent(i);
            if ((t + k < d && shorterThanDomain) || t + 4 < d) {
                return true;
            }
        }
        return false;
    }

    // The aspect test across entry i for axis m: the neighbour itself when it
    // is of the target level or finer, else the pairs of its target-level
    // cells in its layer next to the cell (all of it when volumetric), taken
    // from the two halves of that region along m where i does not lie along m.
    template <typename Tree, typename Record>
    static bool matchNeighbour(const RatioAnalysisSettings& settings, const Tree& tree, const SweepItemContext& depth,
                               const Record& record, std::size_t i, int m, MatchContext<Record> context)
    {
        const auto n = record.index[i];
        // The outside has no children: it yields no pair.
        if (n == Tree::outside) {
            return false;
        }
        if (n >= tree.levelBegin[static_cast<std::size_t>(depth.levelLimit)]) {
            return MatchPairTest(context, record.boxes[i], record.boxes[i]);
        }
        const DirectionTriple t = stencilDirections<Record::size>()[i];
        const std::uint64_t base = settings.volumetric ? 0 : oppositeDirection[neighbourIndex(t)];
        const bool across = (m == 0 ? t.x : (m == 1 ? t.y : t.z)) == 0;
        const auto& split = childLists(across ? static_cast<std::uint64_t>(1u << m) << 8 : 0);
        const std::uint64_t p0 = childPosition(split.entries[0]);
        const std::uint64_t p1 = split.count > 1 ? childPosition(split.entries[1]) : p0;
        return findMismatch(settings, tree, depth, n, n, record.relation[i], record.relation[i],
                            directionSum[27 * base + p0], directionSum[27 * base + p1], context, record.boxes[i],
                            record.boxes[i]);
    }

    // The A and B tracks of matchNeighbour, depth first; the first failing
    // pair ends the walk.
    template <typename Tree, typename Record>
    static bool findMismatch(const RatioAnalysisSettings& settings, const Tree& tree, const SweepItemContext& depth,
                             typename Tree::Index A, typename Tree::Index B, std::uint16_t cA, std::uint16_t cB,
                             std::uint64_t RA, std::uint64_t RB, MatchContext<Record> context, const Box& sA,
                             const Box& sB)
    {
        using Index = typename Tree::Index;
        const ChildPatternTables& tables = childPatternTables();
        const PositionCodeTables& codes = positionCodeTables();
        const std::vector<std::uint64_t>& far = fourStepDirections27();
        const std::size_t n = PositionCodeTrie::kCodes;
        const std::uint64_t farA = far[RA * n + cA];
        const std::uint64_t farB = far[RB * n + cB];
        for (const std::uint64_t k : detail::regionChildList(RA)) {
            const ChildLink eA = tables.childTowards[tree.childPattern[A]][directionOverride[27 * farA + k]];
            const ChildLink eB = tables.childTowards[tree.childPattern[B]][directionOverride[27 * farB + k]];
            if (eA == kNoChild || eB == kNoChild) {
                continue;
            }
            const auto A2 = static_cast<Index>(tree.firstChild[A] + static_cast<std::int8_t>(childOffset(eA)));
            const auto B2 = static_cast<Index>(tree.firstChild[B] + static_cast<std::int8_t>(childOffset(eB)));
            const Box sA2 = sA.half(neighbourDirections27[childPosition(eA)]);
            const Box sB2 = sB.half(neighbourDirections27[childPosition(eB)]);
            if (A2 < tree.levelBegin[static_cast<std::size_t>(depth.levelLimit)]) {
                if (findMismatch(settings, tree, depth, A2, B2, codes.ChildPositionCodeTable[cA][childPosition(eA)],
                                 codes.ChildPositionCodeTable[cB][childPosition(eB)], RA, RB, context, sA2, sB2)) {
                    return true;
                }
            } else if (MatchPairTest(context, sA2, sB2)) {
                return true;
            }
        }
        return false;
    }

    // The cells of the target level in the cell's own subtree along its side
    // towards direction f (once per finest-split sub-box they cover), each
    // through OwnLeafTest.
    template <typename Tree, typename Record>
    static void visitOwnFaceLeaves(const RatioAnalysisSettings& settings, const Tree& tree,
                                   const SweepItemContext& depth, typename Tree::Index X, std::uint64_t f,
                                   OwnCellContext<Tree, Record> context, const Box& sX)
    {
        using Index = typename Tree::Index;
        const ChildPatternTables& tables = childPatternTables();
        for (const std::uint64_t k : detail::regionChildList(f)) {
            const ChildLink e = tables.childTowards[tree.childPattern[X]][directionOverride[27 * f + k]];
            if (e == kNoChild) {
                continue;
            }
            const auto X2 = static_cast<Index>(tree.firstChild[X] + static_cast<std::int8_t>(childOffset(e)));
            const Box s2 = sX.half(neighbourDirections27[childPosition(e)]);
            if (X2 < tree.levelBegin[static_cast<std::size_t>(depth.levelLimit)]) {
                visitOwnFaceLeaves(settings, tree, depth, X2, f, context, s2);
            } else {
                OwnLeafTest(context, s2);
            }
        }
    }

    // True when the cell is more than 2^(4 - ratio) times as long along the
    // axis as the reference cell is along its shortest axis.
    static bool tooElongated(const Box& own, const Box& reference, int axis, std::int32_t ratio)
    {
        const int shortest = std::min({detail::edgeLog(reference, 0), detail::edgeLog(reference, 1),
                                       detail::edgeLog(reference, 2)});
        return detail::edgeLog(own, axis) > shortest - ratio + 4;
    }

    // The test across stencil entry j for axis a: against the neighbour
    // itself when it is of the target level or finer, else against its cells
    // of the target level that touch the cell and, where j does not lie along
    // a, against the pairs of its cells facing the cell's two halves along a.
    // The walks reach only cells that touch the cell: a walk over the
    // neighbour's whole face layer split a cell 4 voxels wide for a cell 8
    // voxels beside it (rods in a 64^3 cube), and the cycles then swap seven
    // trees (8436 to 8740 cells) for ever, where these settle at 8110.
    // The target level, not the cell's own, bounds the walks: measured on a
    // walled ball of 24 x 20 x 16 voxels, walks bounded by the level of each
    // cell asked make the cycles swap two trees (2239 and 2175 cells) for ever.
    template <typename Tree, typename Record>
    static void gradeNeighbour(const Tree& tree, const SweepItemContext& depth, const Record& record, std::size_t j,
                               int axis, GradeContext<Record> context, const Box& s0, const Box& sA, const Box& sB)
    {
        const auto n = record.index[j];
        // The outside has no children: it yields no pair.
        if (n == Tree::outside) {
            return;
        }
        if (n >= tree.levelBegin[static_cast<std::size_t>(depth.levelLimit)]) {
            GradePairTest(context, s0, sA, sB);
            return;
        }
        gradePairs(tree, depth, n, detail::levelOf(tree, n), context, s0, sA);
        const DirectionTriple t = stencilDirections<Record::size>()[j];
        if ((context.result & (1u << axis)) == 0 && (axis == 0 ? t.x : (axis == 1 ? t.y : t.z)) == 0 &&
            detail::halvesDifferInShape(tree, depth, record, j, axis, detail::levelOf(tree, n))) {
            context.result |= 1u << axis;
        }
    }

    // The cells of the target level below the neighbour cell A (of the given
    // level, box sA) that touch the cell, each through GradePairTest with the
    // cell's own shape sX as the elongation reference. Not its children
    // beside the pair: with them, and pairs skipped where the cell has no
    // child beside them (solid voxels hold no cell), the cycles on rods in a
    // 64^3 cube swap two trees (7925 and 7943 cells) for ever, where these
    // settle at 8110.
    template <typename Tree, typename Record>
    static void gradePairs(const Tree& tree, const SweepItemContext& depth, typename Tree::Index A,
                           std::int16_t level, GradeContext<Record> context, const Box& sX, const Box& sA)
    {
        using Index = typename Tree::Index;
        if (!detail::touches(sA, context.record.box)) {
            return;
        }
        if (level >= depth.levelLimit || level >= tree.maxLevel) {
            GradePairTest(context, sX, sA, sA);
            return;
        }
        const auto& row = childLists(tree.childPattern[A]);
        for (std::uint64_t k = 0; k < row.count && (context.result & (1u << context.axis)) == 0; ++k) {
            gradePairs(tree, depth, static_cast<Index>(tree.firstChild[A] + childOffset(row.entries[k])),
                       static_cast<std::int16_t>(level + 1), context, sX,
                       sA.half(neighbourDirections27[childPosition(row.entries[k])]));
        }
    }
};

template <typename Record>
void GradePairTest(GradeContext<Record> context, const Box& sX, const Box& sA, const Box& sB)
{
    const int a = context.axis;
    const std::uint32_t bit = 1u << a;
    if ((context.result & bit) != 0) {
        return;
    }
    const int own = detail::edgeLog(context.record.box, a);
    bool split = own > detail::edgeLog(sA, a) + 1 || own > detail::edgeLog(sB, a) + 1;
    for (int i = 0; i < 3; ++i) {
        split = split || (i != a && detail::edgeLog(sA, i) != detail::edgeLog(sB, i));
    }
    split = split || RatioAnalysis::tooElongated(context.record.box, sX, a, context.settings.aspectRatio);
    if (split) {
        context.result |= bit;
    }
}

template <typename Record>
bool MatchPairTest(MatchContext<Record> context, const Box& sA, const Box& sB)
{
    const int m = context.axis;
    const auto u = static_cast<int>(context.allowance);
    const int own = detail::edgeLog(context.record.box, m);
    if (own > detail::edgeLog(sA, m) + u || own > detail::edgeLog(sB, m) + u) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (i != m && detail::edgeLog(sA, i) != detail::edgeLog(sB, i)) {
            return true;
        }
    }
    return false;
}

template <typename Tree, typename Record>
void OwnLeafTest(OwnCellContext<Tree, Record> context, const Box& s)
{
    const std::uint32_t bit = 1u << context.axis;
    if ((context.result & bit) == 0 &&
        RatioAnalysis::exceedsAspect(context.record.box, s, context.tree.domain, context.axis,
                                     context.settings.aspectRatio)) {
        context.result |= bit;
    }
}

// The aspect balance: per stencil entry a margin u (0 for the face
// through the domain face that the cell alone touches when the ratio is
// positive, else 1; 1 for edges and corners), then per axis m longer than
// u + 1 voxels the own-cell test when the entry lies along m and the test
// across the entry.
template <int N, typename Tree, typename Record>
std::uint32_t& aspectRequest(const RatioAnalysisSettings& settings, std::uint32_t& result, const Tree& tree,
                             const SweepItemContext& state, const Record& record)
{
    int side[3];
    for (int a = 0; a < 3; ++a) {
        side[a] = (record.box.upper[a] == tree.domain.upper[a] ? 1 : 0) - (record.box.lower[a] == tree.domain.lower[a] ? 1 : 0);
    }
    const bool coarse = state.nodeLevel < state.levelLimit;
    for (std::size_t j = 1; j < Record::size; ++j) {
        const DirectionTriple t = stencilDirections<Record::size>()[j];
        const int c[3] = {t.x, t.y, t.z};
        const int axes = (c[0] != 0) + (c[1] != 0) + (c[2] != 0);
        std::uint64_t margin = 1;
        if (settings.aspectRatio > 0 && axes == 1) {
            const int a = c[0] != 0 ? 0 : (c[1] != 0 ? 1 : 2);
            margin = side[a] == c[a] ? 0 : 1;
        }
        for (int m = 0; m < 3; ++m) {
            if ((result >> m) & 1u || record.box.extent(m) <= static_cast<int>(margin) + 1) {
                continue;
            }
            if (c[m] != 0) {
                const OwnCellContext<Tree, Record> own{result, m, record, tree, settings};
                if (coarse) {
                    RatioAnalysis::visitOwnFaceLeaves(settings, tree, state, record.index[0], neighbourIndex(t), own,
                                                      record.box);
                } else {
                    OwnLeafTest(own, record.box);
                }
            }
            if (((result >> m) & 1u) == 0 &&
                RatioAnalysis::matchNeighbour(settings, tree, state, record, j, m,
                                              MatchContext<Record>{record, m, margin})) {
                result |= 1u << m;
            }
        }
    }
    return result;
}

// The balance request over the 7, 19 or 27 stencil entries (faces, then
// edges, then corners too): the axes along which the cell is to be split so
// that no touching cell of the finest level range is less than half as long.
template <int N, typename Tree, typename Record>
std::uint32_t& balanceRequest(const RatioAnalysisSettings& settings, std::uint32_t& result, const Tree& tree,
                              const SweepItemContext& state, const Record& record)
{
    static_assert(N == static_cast<int>(Record::size));
    result = 0;
    if (settings.aspectRatio != 0) {
        return aspectRequest<N>(settings, result, tree, state, record);
    }
    for (int m = 0; m < 3; ++m) {
        if (record.box.extent(m) <= 2) {
            continue;
        }
        const GradeContext<Record> context{result, m, record, settings};
        for (std::size_t j = 1; j < Record::size && ((result >> m) & 1u) == 0; ++j) {
            RatioAnalysis::gradeNeighbour(tree, state, record, j, m, context, record.box, record.boxes[j],
                                          record.boxes[j]);
        }
    }
    return result;
}

template <typename Tree>
std::uint32_t& balanceRequest7(const RatioAnalysisSettings& settings, std::uint32_t& result, const Tree& tree,
                               const SweepItemContext& state, const EdgeStencil<typename Tree::Index, 7>& record)
{
    return balanceRequest<7>(settings, result, tree, state, record);
}

template <typename Tree>
std::uint32_t& balanceRequest19(const RatioAnalysisSettings& settings, std::uint32_t& result, const Tree& tree,
                                const SweepItemContext& state, const EdgeStencil<typename Tree::Index>& record)
{
    return balanceRequest<19>(settings, result, tree, state, record);
}

template <typename Tree>
std::uint32_t& balanceRequest27(const RatioAnalysisSettings& settings, std::uint32_t& result, const Tree& tree,
                                const SweepItemContext& state, const EdgeStencil<typename Tree::Index, 27>& record)
{
    return balanceRequest<27>(settings, result, tree, state, record);
}

// The eight-layer stencil plan: eight items per block (layer j of block b
// at item b + j x blocks), each bound to the block's node record; item j
// runs operation(record) on the cells of the level limit below the node's
// child at octant (sweep & 7)'s corner. The caller adds the barrier items
// and links that order the layers, and sets each item's sweep offset to
// its layer.
template <typename Tree, typename Operation>
ParallelSweep<Tree>& makeStencilPlan(ParallelSweep<Tree>& plan, const Operation& operation)
{
    using Record = EdgeStencil<typename Tree::Index>;
    assertFailed(plan.layers != 8, "Stencil plan of eight layers");
    const auto work = [operation](const Tree& t, SweepItemContext& state, const Record& node) {
        Operation op = operation;
        descendOctant(op, t, state, node);
    };
    return Tree::makeLayeredPlan(plan, [&](ParallelSweep<Tree>& p) {
        SweepItemContext context = p.bindingContext();
        Record root;
        ParallelSweep<Tree>::descendToBlocks(p.tree(), context, Record::makeRoot(root, p.tree()), p.tree().blockCube,
                                             BlockTaskSetter{p.tree(), p, work, context});
    });
}

// A balance plan: one task per target-level node, each running the balance
// pass (request group 1) over its subtree with the request of the stencil
// size, its node at its own place in its parent, and keeping the node's
// request set for the pass above the target level.
template <typename Tree, std::size_t N = 19>
struct BalancePlan : ParallelSweep<Tree> {
    using Record = EdgeStencil<typename Tree::Index, N>;

    explicit BalancePlan(Tree& tree) : ParallelSweep<Tree>(tree, 1) {}

    RatioAnalysisSettings settings;
    std::int16_t target = 0;
    // Whether a cell keeps the balance requests of the last cycle (its
    // stored tag) on top of those asked afresh. The aspect tests make pairs
    // of cells depend on each other (a cell beside the split half of the
    // other is split in turn), so a balance that drops what it split in the
    // last cycle swaps the pair's layouts for ever; kept requests make the
    // cycles only add splits, and the loop ends.
    bool keepRequests = false;
    // Whether a cell of the last run was split for its elongation alone:
    // such splits are not tied to the structure, and a cell above them
    // that drops a split it asked for in the cycle before takes them away
    // again, so fresh requests would swap two trees for ever. From then on
    // the cycles keep their requests, as in aspect mode.
    mutable std::atomic<bool> elongated{false};
    // Per block: the request set of the node its task ran.
    std::vector<std::uint16_t> nodeResults;
    bool stale = false;

    void ask(std::uint32_t& asked, const Tree& tree, const SweepItemContext& state, const Record& r) const
    {
        if constexpr (N == 27) {
            balanceRequest27(settings, asked, tree, state, r);
        } else if constexpr (N == 7) {
            balanceRequest7(settings, asked, tree, state, r);
        } else {
            balanceRequest19(settings, asked, tree, state, r);
        }
        if (settings.aspectRatio == 0 && !elongated.load(std::memory_order_relaxed)) {
            for (int m = 0; m < 3; ++m) {
                if (((asked >> m) & 1u) != 0 && r.box.extent(m) > 2 && RatioAnalysis::tooElongated(r.box, r.box, m, 0)) {
                    elongated.store(true, std::memory_order_relaxed);
                }
            }
        }
        if (state.nodeLevel < tree.maxLevel) {
            asked |= detail::periodicImageRequest(tree, r.box);
        }
        if (keepRequests && state.nodeLevel < tree.maxLevel) {
            asked |= (tree.cellTag[r.index[0]] >> 3) & 7u;
        }
    }

    // The balance keeps the octants the cell has, less those outside the domain.
    static std::uint32_t absent(const Tree& tree, const Record& r)
    {
        const std::uint16_t code = tree.childPattern[r.index[0]];
        return r.index[0] >= tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)] || code == kNoChildren ? 0u
                                                                                                             : code & 0xffu;
    }

    // Binds one task to each node of the target level; again after a cycle
    // that rebuilt cells above it, whose old records then point at released
    // cells. The plan has no links, so its start items stay.
    void bind()
    {
        Tree& tree = this->tree();
        for (auto& task : this->tasks) {
            task = nullptr;
        }
        nodeResults.assign(tree.blockCount(), 0);
        BalancePlan* owner = this;
        const auto work = [owner](Tree& t, SweepItemContext& state, const Record& node) {
            const auto ask = [&](std::uint32_t& asked, const Record& r) { owner->ask(asked, t, state, r); };
            const auto mask = [&](const Record& r) { return absent(t, r); };
            const auto child = [&](Record& buffer, const Record& parent, ChildLink entry) -> const Record& {
                return Tree::childStencil(buffer, t, state, parent, entry);
            };
            std::uint16_t result = 0;
            detail::applySplitRequests(t, result, state, node, ask, mask, child, 1, detail::keptTransfer(t, state));
            // Each block's item runs one task: no two tasks write one slot.
            owner->nodeResults[state.block] = result;
        };
        SweepItemContext context = this->bindingContext();
        target = context.levelLimit;
        Record root;
        ParallelSweep<Tree>::descendToBlocks(tree, context, Record::makeRoot(root, tree), tree.blockCube,
                                             BlockTaskSetter{tree, static_cast<ParallelSweep<Tree>&>(*this), work, context});
        stale = false;
    }

    // Before a run: rebinds when the last commit rebuilt cells above the target level.
    void refresh()
    {
        if (stale) {
            bind();
        }
    }

    // The pass over the cells above the target level, on the calling thread
    // after a run: each such cell takes up the requests of its nodes along
    // the axes it owns, exactly as a single task from the root would. A cell
    // that is rebuilt drops what the blocks below it registered in the run.
    void settleAboveTarget()
    {
        Tree& tree = this->tree();
        if (target == 0) {
            return;
        }
        SweepItemContext state;
        state.levelLimit = static_cast<std::int16_t>(this->levelLimit & 0xffff);
        std::vector<std::uint64_t> blocks;
        Record root;
        settle(tree, state, Record::makeRoot(root, tree), tree.blockCube, blocks);
    }

private:
    std::uint16_t settle(Tree& tree, SweepItemContext& state, const Record& node, const Box& blockBox,
                         std::vector<std::uint64_t>& blocks)
    {
        if (state.nodeLevel == target) {
            const std::uint64_t block = tree.blockIndexOf(blockBox);
            blocks.push_back(block);
            return nodeResults[block];
        }
        const std::size_t below = blocks.size();
        const auto index = node.index[0];
        std::uint16_t result = detail::startingResult(tree.cellTag[index], 1);
        const auto& row = childLists(tree.childPattern[index]);
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Record child;
            Tree::childStencil(child, tree, state, node, row.entries[k]);
            result = static_cast<std::uint16_t>(
                result | settle(tree, state, child, blockBox.half(neighbourDirections27[child.position]), blocks));
        }
        --state.nodeLevel;
        std::uint32_t asked = 0;
        ask(asked, tree, state, node);
        result = static_cast<std::uint16_t>(result | (asked & 7u) << 3);
        state.block = tree.blockIndexOf(blockBox);
        const auto drop = [&] {
            stale = true;
            for (std::size_t j = below; j < blocks.size(); ++j) {
                tree.clearBlockLists(blocks[j]);
            }
        };
        detail::settleRecord(tree, result, state, node, [&](const Record& r) { return absent(tree, r); }, drop,
                             detail::keptTransfer(tree, state));
        return result;
    }
};

template <typename Tree, std::size_t N>
void makeBalancePlan(BalancePlan<Tree, N>& balance, const RatioAnalysisSettings& settings)
{
    balance.settings = settings;
    balance.bind();
    balance.prepare();
}

// A balance plan with the loop that runs it until a commit changes nothing.
// The plan's kind follows the stencil size; it is kept through its base,
// the shared pointer deleting it as the kind it was made.
template <typename Tree>
struct BalanceRunnable {
    AdaptationPass run;
    std::shared_ptr<ParallelSweep<Tree>> plan;
};

namespace detail {

template <typename Tree, std::size_t N>
std::unique_ptr<BalanceRunnable<Tree>> balanceRunnable(Tree& tree, const RatioAnalysisSettings& settings,
                                                       std::uint64_t cycleLimit)
{
    auto runnable = std::make_unique<BalanceRunnable<Tree>>();
    auto plan = std::make_shared<BalancePlan<Tree, N>>(tree);
    makeBalancePlan(*plan, settings);
    runnable->plan = plan;
    auto* p = plan.get();
    runnable->run = [&tree, p, cycleLimit] {
        // The first cycle asks afresh, so a split that an earlier balance
        // made and no rule needs now can go; later aspect cycles only add,
        // and so do later grading cycles once a cell was too elongated.
        p->keepRequests = false;
        p->elongated = false;
        return cycleLoop(tree, *p, cycleLimit, nullptr, [p] { p->refresh(); }, [p] {
            p->settleAboveTarget();
            p->keepRequests = p->settings.aspectRatio != 0 || p->elongated;
        });
    };
    return runnable;
}

}  // namespace detail

// One runnable per "neighbors" value 1, 2 or 3 (stencil records of 7, 19
// or 27 entries); other values make none.
template <typename Tree>
std::unique_ptr<BalanceRunnable<Tree>> makeBalanceRunnable(
    Tree& tree, const RatioAnalysisSettings& settings, int neighbours,
    std::uint64_t cycleLimit = std::numeric_limits<std::uint64_t>::max())
{
    if (neighbours == 1) {
        return detail::balanceRunnable<Tree, 7>(tree, settings, cycleLimit);
    }
    if (neighbours == 2) {
        return detail::balanceRunnable<Tree, 19>(tree, settings, cycleLimit);
    }
    if (neighbours == 3) {
        return detail::balanceRunnable<Tree, 27>(tree, settings, cycleLimit);
    }
    return nullptr;
}

}  // namespace tessaro::Ramix
