#pragma once

#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace tessaro::Ramix {

// The multigrid transfers between a level a and its children on a + 1.
// Coarse levels carry corrections: the restriction clears a cell's values
// and gives it the restricted momentum residual of its children as right
// side (and, with the Stokes block solvers, their continuity residual);
// the prolongation adds the cell's correction, interpolated to each
// child, to the child's values. Both read one level and write the other, so
// the cells of a level are independent and the plans need no order.

// The weights with which a child's residual enters its parent's right
// side, one record per child position (27-neighbourhood). Along the axis
// of a velocity component the child's pair meets the parent's face on its
// own side only (the element on the other side is 0); across each other
// axis the child is offset on, its share of the face is a half. The
// continuity weight is the child's share of the parent's volume. So a
// coarse face gets the mean of its children's faces, the continuity right
// side the mean over the children.
struct RestrictionWeights {
    std::array<CellPair, 3> velocity{};
    double pressure = 1.0;
};

// Built once, on first use.
inline const std::array<RestrictionWeights, 27>& restrictionWeights()
{
    static const std::array<RestrictionWeights, 27> table = [] {
        std::array<RestrictionWeights, 27> t{};
        for (std::size_t q = 0; q < 27; ++q) {
            const DirectionTriple d = neighbourDirections27[q];
            const int offset[3] = {d.x, d.y, d.z};
            for (int b = 0; b < 3; ++b) {
                double w = 1.0;
                for (int a = 0; a < 3; ++a) {
                    if (a != b && offset[a] != 0) {
                        w *= 0.5;
                    }
                }
                t[q].velocity[static_cast<std::size_t>(b)] = {offset[b] > 0 ? 0.0 : w, offset[b] < 0 ? 0.0 : w};
            }
            static constexpr double share[4] = {1.0, 0.5, 0.25, 0.125};
            t[q].pressure = share[std::abs(offset[0]) + std::abs(offset[1]) + std::abs(offset[2])];
        }
        return t;
    }();
    return table;
}

namespace transfer {

// The 2-bit size class of field `field` of face f in a kind's neighbour
// code: 0 no neighbour, 1 finer, 2 same size, 3 coarser.
inline unsigned sizeClass(std::uint64_t code, std::size_t face, std::size_t field)
{
    return static_cast<unsigned>((code >> (10 * face + 2 * field)) & 3u);
}

// Neighbour extent over the cell's, by size class: a sample across the
// face stands (1 + r)/2 from the centre, on the face itself (r = 0) when
// there is no neighbour and the gathered value is the boundary value.
constexpr std::array<double, 4> sizeRatioTable{0.0, 0.5, 1.0, 2.0};
// As sizeRatioTable, but a face without a neighbour counts one cell on: the far
// face of a normal pair's sample.
constexpr std::array<double, 4> farFaceRatioTable{1.0, 0.5, 1.0, 2.0};

// The three-point increment at s of the parabola through (0, u0), (xp, up)
// and (xm, um), positions in units of the cell's extent.
[[gnu::always_inline]] inline double quadratic(double s, double u0, double up, double xp, double um, double xm)
{
    return (up - u0) * s * (s - xm) / (xp * (xp - xm)) + (um - u0) * s * (s - xp) / (xm * (xm - xp));
}

// The field across a face of axis a that serves element e of the pair of
// component b (b != a): the quarters of a face run lower other axis (its
// elements 0, 1), then higher other axis.
inline std::size_t tangentialField(std::size_t a, std::size_t b, std::size_t e)
{
    const std::size_t lower = a == 0 ? 1 : 0;
    return 1 + 2 * (b == lower ? 0 : 1) + e;
}

// The mask of a kind: 1 for a velocity element on a face with a neighbour,
// the pressure's 1 unless the code is 0.
inline std::array<double, 7> noSlipMask(std::uint64_t code)
{
    std::array<double, 7> m{};
    for (std::size_t f = 0; f < 6; ++f) {
        m[f] = sizeClass(code, f, 0) != 0 ? 1.0 : 0.0;
    }
    m[6] = code != 0 ? 1.0 : 0.0;
    return m;
}

// The pressure of a tree's field set in a gathered value.
template <typename Tree>
double pressureOf(const CellValues& v)
{
    return Tree::brinkman ? v.second : v.first;
}

// The child's stencil: stored when the store holds stencils, else built
// from the parent's. The context is at the child's level.
template <typename Tree>
const FaceStencil<typename Tree::Index>& childStencil(FaceStencil<typename Tree::Index>& buffer, const Tree& tree,
                                                      const StencilStore<typename Tree::Index>& store,
                                                      const SweepItemContext& child,
                                                      const FaceStencil<typename Tree::Index>& parent, ChildLink entry)
{
    if (store.optimize) {
        return store.at(static_cast<typename Tree::Index>(tree.firstChild[parent.cell] + childOffset(entry)));
    }
    return buildFaceStencil(buffer, tree, child, parent, entry);
}

}  // namespace transfer

// Whether the cell and its neighbour across face f hold the two copies of
// one face: a neighbour of the same size that takes part, across no
// domain face other than a periodic one. The same from either side.
template <typename Tree>
[[gnu::always_inline]] inline bool sharesFaceCopies(const Tree& tree, std::uint32_t kind,
                                                    const FaceStencil<typename Tree::Index>& s, std::size_t f)
{
    const auto other = s.neighbours[f];
    const auto low = tree.levelBegin[static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0))];
    if (faceRelation(tree.kindFaceRelation[kind], f) != 0 || other == Tree::outside || other < low ||
        tree.cellKind[other] == 0) {
        return false;
    }
    // The boundary part is the smoother's shared-face rule.
    return sharesFace(tree, 0, tree.kindBoundaryFaces[kind], f, false);
}

// The continuity residual of a cell, per volume: its right side (0 on the
// finest level) minus the divergence of its face values, each face taken
// as the mean of its two copies where a same-size neighbour holds the other.
// Every cell solve meets its continuity on its own copies, so after a sweep
// this is what is left when the copies disagree; the momentum residuals
// cannot show it (both copies' residuals average it away), and without it
// the coarse levels never correct that error: the cycle then slows with the
// resolution (0.2 per cycle on a 32-voxel duct, above 1 in some cycles at 64).
template <typename Tree, typename Solver>
double continuityResidual(const Tree& tree, const Solver& solver, const SweepItemContext& state,
                          const FaceStencil<typename Tree::Index>& s, std::uint32_t kind)
{
    const typename Tree::ValuePair* velocity[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
    double r = continuityRightSide(tree, state, s.cell);
    for (std::size_t b = 0; b < 3; ++b) {
        const int exponent = edgeExponent(tree.kindShape[kind], static_cast<int>(b));
        const double h = static_cast<double>(static_cast<std::uint16_t>(1u << exponent)) * solver.voxelLength();
        double lo = velocity[b][s.cell][0];
        double hi = velocity[b][s.cell][1];
        if (sharesFaceCopies(tree, kind, s, 2 * b)) {
            lo = 0.5 * (lo + velocity[b][s.neighbours[2 * b]][1]);
        }
        if (sharesFaceCopies(tree, kind, s, 2 * b + 1)) {
            hi = 0.5 * (hi + velocity[b][s.neighbours[2 * b + 1]][0]);
        }
        r -= (hi - lo) / h;
    }
    return r;
}

// Restriction of one cell c of level a: c's values are cleared; a cell
// that takes part (kind not 0) gets as momentum right side the residuals
// of the cells on a + 1 (their own right sides, 0 on the finest level,
// minus the operator around them), each face element from the children on
// that face, averaged over them and over the two sides of the face, and 0
// on a face without a neighbour. The interior mid-plane elements are
// dropped. With the Stokes block solvers the pressure right side is the
// children's continuity residual, averaged by volume (continuityResidual).
// The store must hold the stencils of both levels.
// `faces` are those of the children's level (built once per task), null
// where the residuals are all gathered.
// The first half, from the cell's own children: the cleared values, the
// continuity right side and each face element's sum over the children on
// that face, unmasked. False for a cell that takes no part.
// With `sums` the children's residuals are added into them as well, as
// CellResidualKernel adds them on the children's level (a cell that takes
// no part still has its children's added): the children come in the order
// the residual sweep visits them, so a block's sums keep their bits.
template <typename Tree, typename Solver>
bool restrictOwnChildren(Tree& tree, const Solver& solver, const StencilStore<typename Tree::Index>& store,
                         const TermsHolder& terms, const SweepItemContext& state,
                         const FaceStencil<typename Tree::Index>& s, const DirectFaces<Tree>* faces,
                         std::array<CellPair, 3>* sums = nullptr)
{
    using Index = typename Tree::Index;
    const Index c = s.cell;
    tree.pressure[c] = 0.0;
    tree.velocityX[c] = {0.0, 0.0};
    tree.velocityY[c] = {0.0, 0.0};
    tree.velocityZ[c] = {0.0, 0.0};
    const std::uint32_t kind = tree.cellKind[c];
    const bool takesPart = kind != 0;
    if (!takesPart && sums == nullptr) {
        return false;
    }
    typename Tree::ValuePair* rhs[3] = {&tree.coarseX[c], &tree.coarseY[c], &tree.coarseZ[c]};
    if (takesPart) {
        for (auto* r : rhs) {
            *r = {0.0, 0.0};
        }
        tree.coarseScalar[c] = 0.0;
    }
    SweepItemContext child = state;
    ++child.nodeLevel;
    ++child.levelLimit;
    const auto& row = childLists(tree.childPattern[c]);
    const std::array<RestrictionWeights, 27>& weights = restrictionWeights();
    FaceStencil<Index> buffer;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[k];
        const FaceStencil<Index>& cs = transfer::childStencil(buffer, tree, store, child, s, entry);
        const std::uint32_t childKind = tree.cellKind[cs.cell];
        if (childKind == 0) {
            continue;
        }
        CellResidual R{};
        cellResidualOf(tree, solver, terms, child, faces, cs, childKind, R);
        if (sums != nullptr) {
            addResidualSquares(tree, childKind, R, *sums);
        }
        if (!takesPart) {
            continue;
        }
        const RestrictionWeights& w = weights[childPosition(entry)];
        if constexpr (TakesContinuityRightSide<Solver>) {
            tree.coarseScalar[c] += w.pressure * continuityResidual(tree, solver, child, cs, childKind);
        }
        for (std::size_t b = 0; b < 3; ++b) {
            (*rhs[b])[0] += w.velocity[b][0] * R[2 * b];
            (*rhs[b])[1] += w.velocity[b][1] * R[2 * b + 1];
        }
    }
    return takesPart;
}

// Whether the restriction takes the mean over face f of the cell: a
// neighbour of the cell's own size that takes part, whose children face
// the cell's children one to one, on a face the mask keeps.
template <typename Tree>
bool meansFace(const Tree& tree, std::uint32_t kind, const FaceStencil<typename Tree::Index>& s,
               const std::array<double, 7>& m, std::size_t f)
{
    const auto other = s.neighbours[f];
    return !(m[f] == 0.0 || other == Tree::outside || faceRelation(tree.kindFaceRelation[kind], f) != 0 ||
             tree.cellKind[other] == 0);
}

template <typename Tree>
void maskRestricted(Tree& tree, typename Tree::Index c, const std::array<double, 7>& m)
{
    typename Tree::ValuePair* rhs[3] = {&tree.coarseX[c], &tree.coarseY[c], &tree.coarseZ[c]};
    for (std::size_t b = 0; b < 3; ++b) {
        (*rhs[b])[0] *= m[2 * b];
        (*rhs[b])[1] *= m[2 * b + 1];
    }
    tree.coarseScalar[c] *= m[6];
}

// `faces` are those of the children's level (built once per task), null
// where the residuals are all gathered.
template <typename Tree, typename Solver>
void restrictResidual(Tree& tree, const Solver& solver, const StencilStore<typename Tree::Index>& store,
                      const TermsHolder& terms, const SweepItemContext& state,
                      const FaceStencil<typename Tree::Index>& s, const DirectFaces<Tree>* faces = nullptr)
{
    using Index = typename Tree::Index;
    const Index c = s.cell;
    if (!restrictOwnChildren(tree, solver, store, terms, state, s, faces)) {
        return;
    }
    const std::uint32_t kind = tree.cellKind[c];
    typename Tree::ValuePair* rhs[3] = {&tree.coarseX[c], &tree.coarseY[c], &tree.coarseZ[c]};
    SweepItemContext child = state;
    ++child.nodeLevel;
    ++child.levelLimit;
    FaceStencil<Index> buffer;
    const std::array<RestrictionWeights, 27>& weights = restrictionWeights();
    const std::array<double, 7> m = transfer::noSlipMask(tree.kindNeighbourCode[kind]);
    // Each face carries two values, one per cell beside it, and each
    // child residual is its own side's. Right sides that differ between
    // the two copies of a face leave the coarse equations without a
    // solution (every cell's continuity holds on its own copies), and the
    // cycle diverges unless the smoothing passes mask it: both cells take
    // the mean of the two sides' restricted residuals.
    for (std::size_t f = 0; f < 6; ++f) {
        const std::size_t b = f / 2;
        const int side = (f % 2) != 0 ? 1 : -1;
        const Index other = s.neighbours[f];
        if (!meansFace(tree, kind, s, m, f)) {
            continue;
        }
        const FaceStencil<Index>& os = store.at(other);
        const auto& otherRow = childLists(tree.childPattern[other]);
        double sum = 0.0;
        for (std::uint64_t k = 0; k < otherRow.count; ++k) {
            const ChildLink entry = otherRow.entries[k];
            const DirectionTriple d = neighbourDirections27[childPosition(entry)];
            const int offset[3] = {d.x, d.y, d.z};
            if (offset[b] == side) {
                continue;
            }
            const FaceStencil<Index>& cs = transfer::childStencil(buffer, tree, store, child, os, entry);
            const std::uint32_t childKind = tree.cellKind[cs.cell];
            if (childKind == 0) {
                continue;
            }
            CellResidual R{};
            cellResidualOf(tree, solver, terms, child, faces, cs, childKind, R);
            // The child's element on the shared face: its lower one across
            // an upper face, and the other way round.
            const std::size_t e = side > 0 ? 0 : 1;
            sum += weights[childPosition(entry)].velocity[b][e] * R[2 * b + e];
        }
        double& own = (*rhs[b])[f % 2];
        own = 0.5 * (own + sum);
    }
    maskRestricted(tree, c, m);
}

// The sweep context of the level below s's: the children's faces.
inline SweepItemContext childLevel(SweepItemContext s)
{
    ++s.levelLimit;
    return s;
}

// The restriction step in three passes over the level, so that each
// child's residual is taken once rather than once for its parent and again
// for each neighbour of the parent beside it: the own children's sums
// (restrictOwnChildren), posted as well in the cell's velocity pairs,
// which the restriction clears; the face means from the neighbours'
// posted sums - the sums a neighbour's children give are the neighbour's
// own, in the same order - and the masks; the posted pairs cleared. The
// same values as restrictResidual, to the bit.
// With `sums` the pass adds the children's residuals into the block's sums
// (restrictOwnChildren).
template <typename Tree, typename Solver>
struct RestrictOwnKernel {
    Tree& tree;
    const Solver& solver;
    const StencilStore<typename Tree::Index>& store;
    const TermsHolder& terms;
    const SweepItemContext& state;
    std::array<CellPair, 3>* sums = nullptr;
    const DirectFaces<Tree> faces{tree, childLevel(state)};

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        if (restrictOwnChildren(tree, solver, store, terms, state, s, &faces, sums)) {
            tree.velocityX[s.cell] = tree.coarseX[s.cell];
            tree.velocityY[s.cell] = tree.coarseY[s.cell];
            tree.velocityZ[s.cell] = tree.coarseZ[s.cell];
        }
    }
};

template <typename Tree>
struct RestrictMeanKernel {
    Tree& tree;

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        const auto c = s.cell;
        const std::uint32_t kind = tree.cellKind[c];
        if (kind == 0) {
            return;
        }
        typename Tree::ValuePair* rhs[3] = {&tree.coarseX[c], &tree.coarseY[c], &tree.coarseZ[c]};
        const typename Tree::ValuePair* posted[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
        const std::array<double, 7> m = transfer::noSlipMask(tree.kindNeighbourCode[kind]);
        for (std::size_t f = 0; f < 6; ++f) {
            if (!meansFace(tree, kind, s, m, f)) {
                continue;
            }
            const std::size_t b = f / 2;
            // The neighbour's element on the shared face: its lower one
            // across an upper face, and the other way round.
            const double sum = posted[b][s.neighbours[f]][1 - f % 2];
            double& own = (*rhs[b])[f % 2];
            own = 0.5 * (own + sum);
        }
        maskRestricted(tree, c, m);
    }
};

template <typename Tree>
struct ClearPostedKernel {
    Tree& tree;

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        tree.velocityX[s.cell] = {0.0, 0.0};
        tree.velocityY[s.cell] = {0.0, 0.0};
        tree.velocityZ[s.cell] = {0.0, 0.0};
    }
};

template <typename Tree, typename Solver>
struct RestrictResidualKernel {
    Tree& tree;
    const Solver& solver;
    const StencilStore<typename Tree::Index>& store;
    const TermsHolder& terms;
    const SweepItemContext& state;
    // Those of the children's level.
    const DirectFaces<Tree> faces{tree, childLevel(state)};

    void operator()(const FaceStencil<typename Tree::Index>& s) const
    {
        restrictResidual(tree, solver, store, terms, state, s, &faces);
    }
};

// The three-point interpolation of a cell's gathered values at the place
// of a child or new cell offset (-1, 0 or +1 per axis) from it: along each
// axis it is offset on, the neighbours' values at their centres (or faces,
// for a normal pair), with the boundary value on a face without a
// neighbour. Along its own axis a pair keeps the cell's value on the face
// the child shares with it and interpolates the mid-plane value. A sum of
// one-dimensional increments: no cross terms. Both scalars follow the
// scalar rule. SameSize: every field of every face has a neighbour of the
// cell's size, so every ratio is 1 and the parabolas' divisors are the
// constant 2, which the compiler turns into an exact product (the same bits
// as the division by the tables' 2).
template <bool SameSize>
[[gnu::always_inline]] inline CellValues interpolateAtFor(const Neighbourhood& n, std::uint64_t code,
                                                          const std::array<int, 3>& offset)
{
    const auto ratio = [code](const std::array<double, 4>& table, std::size_t face, std::size_t field) {
        return SameSize ? 1.0 : table[transfer::sizeClass(code, face, field)];
    };
    CellValues out = n[0];
    for (std::size_t b = 0; b < 3; ++b) {
        CellPair& I = out.velocity[b];
        for (std::size_t a = 0; a < 3; ++a) {
            const int sa = offset[a];
            if (sa == 0) {
                continue;
            }
            const CellValues& lo = n[2 * a + 1];
            const CellValues& hi = n[2 * a + 2];
            if (a != b) {
                for (std::size_t e = 0; e < 2; ++e) {
                    const std::size_t field = transfer::tangentialField(a, b, e);
                    const double xp = (1.0 + ratio(transfer::sizeRatioTable, 2 * a + 1, field)) / 2;
                    const double xm = -(1.0 + ratio(transfer::sizeRatioTable, 2 * a, field)) / 2;
                    I[e] += transfer::quadratic(sa / 4.0, n[0].velocity[b][e], hi.velocity[b][e], xp,
                                                lo.velocity[b][e], xm);
                }
            } else if (sa < 0) {
                const double t = ratio(transfer::farFaceRatioTable, 2 * a + 1, 0);
                I[1] += transfer::quadratic(-0.5, n[0].velocity[b][1], hi.velocity[b][1], t, lo.velocity[b][1], -1.0);
            } else {
                const double t = ratio(transfer::farFaceRatioTable, 2 * a, 0);
                I[0] += transfer::quadratic(0.5, n[0].velocity[b][0], hi.velocity[b][0], 1.0, lo.velocity[b][0], -t);
            }
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        const int sa = offset[a];
        if (sa == 0) {
            continue;
        }
        const double xp = (1.0 + ratio(transfer::sizeRatioTable, 2 * a + 1, 0)) / 2;
        const double xm = -(1.0 + ratio(transfer::sizeRatioTable, 2 * a, 0)) / 2;
        out.first += transfer::quadratic(sa / 4.0, n[0].first, n[2 * a + 2].first, xp, n[2 * a + 1].first, xm);
        out.second += transfer::quadratic(sa / 4.0, n[0].second, n[2 * a + 2].second, xp, n[2 * a + 1].second, xm);
    }
    return out;
}

// The five fields of all six faces of a neighbour code: same size (2).
constexpr std::uint64_t sameSizeCode = [] {
    std::uint64_t code = 0;
    for (unsigned bit = 1; bit < 60; bit += 2) {
        code |= std::uint64_t(1) << bit;
    }
    return code;
}();

inline CellValues interpolateAt(const Neighbourhood& n, std::uint64_t code, const std::array<int, 3>& offset)
{
    constexpr std::uint64_t fields = (std::uint64_t(1) << 60) - 1;
    return (code & fields) == sameSizeCode ? interpolateAtFor<true>(n, code, offset)
                                           : interpolateAtFor<false>(n, code, offset);
}

// interpolateAt for every child of one cell: an axis's increment depends
// only on the sign of the child's offset along it, so both signs' increments
// are formed once per cell (up to eight children share them) and each child
// adds its own in interpolateAt's order: the same bits.
class ChildInterpolation {
public:
    ChildInterpolation(const Neighbourhood& n, std::uint64_t code)
    {
        constexpr std::uint64_t fields = (std::uint64_t(1) << 60) - 1;
        if ((code & fields) == sameSizeCode) {
            fill<true>(n, code);
        } else {
            fill<false>(n, code);
        }
    }

    [[gnu::always_inline]] CellValues at(const std::array<int, 3>& offset) const
    {
        CellValues out = centre_;
        for (std::size_t b = 0; b < 3; ++b) {
            CellPair& I = out.velocity[b];
            for (std::size_t a = 0; a < 3; ++a) {
                const int sa = offset[a];
                if (sa == 0) {
                    continue;
                }
                const std::size_t side = sa > 0 ? 1 : 0;
                const auto& inc = velocity_[b][a][side];
                // Along its own axis a child moves one element only (adding a
                // zero to the other would turn a -0.0 into +0.0).
                if (a != b) {
                    I[0] += inc[0];
                    I[1] += inc[1];
                } else if (side == 0) {
                    I[1] += inc[1];
                } else {
                    I[0] += inc[0];
                }
            }
        }
        for (std::size_t a = 0; a < 3; ++a) {
            const int sa = offset[a];
            if (sa == 0) {
                continue;
            }
            const std::size_t side = sa > 0 ? 1 : 0;
            out.first += first_[a][side];
            out.second += second_[a][side];
        }
        return out;
    }

private:
    template <bool SameSize>
    void fill(const Neighbourhood& n, std::uint64_t code)
    {
        const auto ratio = [code](const std::array<double, 4>& table, std::size_t face, std::size_t field) {
            return SameSize ? 1.0 : table[transfer::sizeClass(code, face, field)];
        };
        centre_ = n[0];
        for (std::size_t b = 0; b < 3; ++b) {
            for (std::size_t a = 0; a < 3; ++a) {
                const CellValues& lo = n[2 * a + 1];
                const CellValues& hi = n[2 * a + 2];
                auto& inc = velocity_[b][a];
                if (a != b) {
                    for (std::size_t e = 0; e < 2; ++e) {
                        const std::size_t field = transfer::tangentialField(a, b, e);
                        const double xp = (1.0 + ratio(transfer::sizeRatioTable, 2 * a + 1, field)) / 2;
                        const double xm = -(1.0 + ratio(transfer::sizeRatioTable, 2 * a, field)) / 2;
                        for (std::size_t side = 0; side < 2; ++side) {
                            const int sa = side == 0 ? -1 : 1;
                            inc[side][e] = transfer::quadratic(sa / 4.0, n[0].velocity[b][e], hi.velocity[b][e], xp,
                                                               lo.velocity[b][e], xm);
                        }
                    }
                } else {
                    const double tl = ratio(transfer::farFaceRatioTable, 2 * a + 1, 0);
                    inc[0][1] = transfer::quadratic(-0.5, n[0].velocity[b][1], hi.velocity[b][1], tl,
                                                    lo.velocity[b][1], -1.0);
                    const double tu = ratio(transfer::farFaceRatioTable, 2 * a, 0);
                    inc[1][0] = transfer::quadratic(0.5, n[0].velocity[b][0], hi.velocity[b][0], 1.0,
                                                    lo.velocity[b][0], -tu);
                }
            }
        }
        for (std::size_t a = 0; a < 3; ++a) {
            const double xp = (1.0 + ratio(transfer::sizeRatioTable, 2 * a + 1, 0)) / 2;
            const double xm = -(1.0 + ratio(transfer::sizeRatioTable, 2 * a, 0)) / 2;
            for (std::size_t side = 0; side < 2; ++side) {
                const int sa = side == 0 ? -1 : 1;
                first_[a][side] = transfer::quadratic(sa / 4.0, n[0].first, n[2 * a + 2].first, xp,
                                                      n[2 * a + 1].first, xm);
                second_[a][side] = transfer::quadratic(sa / 4.0, n[0].second, n[2 * a + 2].second, xp,
                                                       n[2 * a + 1].second, xm);
            }
        }
    }

    CellValues centre_;
    // [component][axis][offset sign: lower, upper][element]; along its own
    // axis only the lower side's upper element and the upper side's lower one.
    double velocity_[3][3][2][2]{};
    double first_[3][2]{};
    double second_[3][2]{};
};

// Prolongation of one cell c of level a: its correction, interpolated to
// each child (interpolateAt), is added to the child's values, masked by
// the child's no-slip mask; a Brinkman tree's resistivity stays.
template <typename Tree>
void prolongateToChildren(Tree& tree, const TermsHolder& terms, const SweepItemContext& state,
                          const FaceStencil<typename Tree::Index>& s)
{
    using Index = typename Tree::Index;
    const Index c = s.cell;
    const std::uint32_t kind = tree.cellKind[c];
    if (kind == 0) {
        return;
    }
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    const ChildInterpolation interpolation(n, tree.kindNeighbourCode[kind]);
    const auto& row = childLists(tree.childPattern[c]);
    typename Tree::ValuePair* const* pairs[3] = {&tree.velocityX, &tree.velocityY, &tree.velocityZ};
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[k];
        const Index child = static_cast<Index>(tree.firstChild[c] + childOffset(entry));
        const std::uint32_t childKind = tree.cellKind[child];
        const std::array<double, 7> w = transfer::noSlipMask(tree.kindNeighbourCode[childKind]);
        const DirectionTriple d = neighbourDirections27[childPosition(entry)];
        const CellValues I = interpolation.at({d.x, d.y, d.z});
        for (std::size_t b = 0; b < 3; ++b) {
            CellPair& target = (*pairs[b])[child];
            target[0] += w[2 * b] * I.velocity[b][0];
            target[1] += w[2 * b + 1] * I.velocity[b][1];
        }
        tree.pressure[child] += w[6] * transfer::pressureOf<Tree>(I);
    }
}

// The values of a new cell inside an existing finest-level cell, offset
// from it by the direction: the interpolation of prolongateToChildren,
// stored unmasked in the new cell's column of the block's scratch (the
// context's block), with the column's auxiliary entries (complete-subtree
// flag, position, right sides) cleared; each only where the tree holds
// that array. The gather runs whatever the cell's kind.
template <typename Tree>
void interpolateChildValues(const TermsHolder& terms, Tree& tree, const SweepItemContext& state,
                            const FaceStencil<typename Tree::Index>& s, std::uint64_t column,
                            const std::array<int, 3>& direction)
{
    const std::uint32_t kind = tree.cellKind[s.cell];
    Neighbourhood n;
    gatherNeighbourhood(tree, state, s, kind, terms, n);
    const CellValues I = interpolateAt(n, tree.kindNeighbourCode[kind], direction);
    tree.storeScratchValues(state.block, static_cast<typename Tree::Index>(column), Tree::brinkman ? I.first : 0.0,
                            transfer::pressureOf<Tree>(I), I.velocity);
}

// The new-cell kernel of the refinement passes: a new finest-level cell
// inside a larger old one, at the offset from it, takes the interpolated
// values in its block scratch (the state's block, the new cell's slot),
// its scheme entry there zero. The context's user data are the terms that
// give the boundary values.
template <typename Tree>
void interpolateNewCell(const InterpolationContext<Tree>& context, Tree& tree, const SweepItemContext& state,
                        const FaceStencil<typename Tree::Index>& old, typename Tree::Index slot,
                        const std::array<int, 3>& offset)
{
    interpolateChildValues(*static_cast<const TermsHolder*>(context.user), tree, state, old, slot, offset);
}

// The interpolation context of the new-cell kernel; the terms live as long
// as the context.
template <typename Tree>
InterpolationContext<Tree> newCellInterpolation(const TermsHolder& terms)
{
    InterpolationContext<Tree> context;
    context.user = &terms;
    context.interpolate = &interpolateNewCell<Tree>;
    return context;
}

template <typename Tree>
struct ProlongateKernel {
    Tree& tree;
    const TermsHolder& terms;
    const SweepItemContext& state;

    void operator()(const FaceStencil<typename Tree::Index>& s) const { prolongateToChildren(tree, terms, state, s); }
};

// The work item of one block of the prolongation step: the prolongation
// of every cell of the target level below the block's root.
template <typename Tree>
struct ProlongTask {
    const StencilStore<typename Tree::Index>& store;
    const TermsHolder& terms;

    void operator()(Tree& t, SweepItemContext& state, const FaceStencil<typename Tree::Index>& root) const
    {
        ProlongateKernel<Tree> kernel{t, terms, state};
        descendAndRun(store, t, state, root, kernel);
    }
};

// The work item of one block of the restriction step's first pass: the
// restriction of every cell of the target level below the block's root.
// With `sums` it also stores the block's residual sums of the children's
// level, overwriting what the block held.
template <typename Tree, typename Solver, typename Sums = void>
struct RestrictTask {
    const Solver& solver;
    const StencilStore<typename Tree::Index>& store;
    const TermsHolder& terms;
    Sums* sums = nullptr;

    void operator()(Tree& t, SweepItemContext& state, const FaceStencil<typename Tree::Index>& root) const
    {
        if constexpr (std::is_void_v<Sums>) {
            RestrictOwnKernel<Tree, Solver> kernel{t, solver, store, terms, state};
            descendAndRun(store, t, state, root, kernel);
        } else {
            std::array<CellPair, 3> block{};
            RestrictOwnKernel<Tree, Solver> kernel{t, solver, store, terms, state, &block};
            descendAndRun(store, t, state, root, kernel);
            for (std::size_t c = 0; c < 3; ++c) {
                sums->residualAlong(c)[state.block] = block[c];
            }
            sums->residualP[state.block] = 0.0;
        }
    }
};

// The restriction step: the three passes of RestrictOwnKernel and the
// kernels after it, each one item per block over the cells of the target
// level; the first reads the stored stencils of the children.
// With `sums` (the residual plan's arrays) the first pass also gives the
// residual sums of the children's level, as the residual plan run there
// would give them to the bit, where the plan runs at a level of its own
// nodes or below (one item a block, as the residual plan's).
template <typename Tree, typename Solver, typename Sums = void>
std::unique_ptr<ParallelSweep<Tree>> makeRestrictionPlan(Tree& tree, const Solver& solver,
                                                         const StencilStore<typename Tree::Index>& store,
                                                         const TermsHolder& terms, Sums* sums = nullptr)
{
    assertFailed(!store.optimize, "restriction with stored stencils");
    using Index = typename Tree::Index;
    auto plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    bindFaceStencils(*plan, RestrictTask<Tree, Solver, Sums>{solver, store, terms, sums});
    plan->prepare();
    // The later passes run behind the first on the calling thread, at its level.
    std::shared_ptr<ParallelSweep<Tree>> means = std::make_shared<ParallelSweep<Tree>>(tree, 1);
    bindFaceStencils(*means, [&store](Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        RestrictMeanKernel<Tree> kernel{t};
        descendAndRun(store, t, state, root, kernel);
    });
    means->prepare();
    std::shared_ptr<ParallelSweep<Tree>> clear = std::make_shared<ParallelSweep<Tree>>(tree, 1);
    bindFaceStencils(*clear, [&store](Tree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        ClearPostedKernel<Tree> kernel{t};
        descendAndRun(store, t, state, root, kernel);
    });
    clear->prepare();
    ParallelSweep<Tree>* first = plan.get();
    plan->afterRun = [first, means, clear] {
        means->levelLimit = first->levelLimit;
        means->run();
        clear->levelLimit = first->levelLimit;
        clear->run();
    };
    return plan;
}

// The prolongation step, laid out as the restriction step.
template <typename Tree>
std::unique_ptr<ParallelSweep<Tree>> makeProlongationPlan(Tree& tree, const StencilStore<typename Tree::Index>& store,
                                                          const TermsHolder& terms)
{
    auto plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    bindFaceStencils(*plan, ProlongTask<Tree>{store, terms});
    plan->prepare();
    return plan;
}

}  // namespace tessaro::Ramix
