#include "tools/adaptivesolver/kernels/TransferKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/results/tests/OneCellTree.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// The three-point step reproduces a parabola through its samples, and with
// same-size neighbours gives the weights of the design: s = +-1/4 for the
// children's centres, s = -+1/2 for a normal pair's mid-plane, and the
// face sample of a missing neighbour at 1/2.
// The restriction weights of the documented positions, and over the
// eight children of a cell split on all axes: each coarse face element is
// the mean of the four children on it, the continuity weight sums to one.
TEST(TransferKernelsTest, RestrictionWeightsTakeTheMeanOverTheChildrenOfEachFace)
{
    const auto& w = restrictionWeights();
    const std::size_t own = neighbourIndex({0, 0, 0, 0});
    EXPECT_EQ(w[own].velocity, (std::array<CellPair, 3>{CellPair{1.0, 1.0}, CellPair{1.0, 1.0}, CellPair{1.0, 1.0}}));
    EXPECT_EQ(w[own].pressure, 1.0);
    const std::size_t lowX = neighbourIndex({-1, 0, 0, 0});
    EXPECT_EQ(w[lowX].velocity, (std::array<CellPair, 3>{CellPair{1.0, 0.0}, CellPair{0.5, 0.5}, CellPair{0.5, 0.5}}));
    EXPECT_EQ(w[lowX].pressure, 0.5);
    const std::size_t corner = neighbourIndex({1, 1, 1, 0});
    EXPECT_EQ(w[corner].velocity, (std::array<CellPair, 3>{CellPair{0.0, 0.25}, CellPair{0.0, 0.25}, CellPair{0.0, 0.25}}));
    EXPECT_EQ(w[corner].pressure, 0.125);
    std::array<CellPair, 3> faces{};
    double volume = 0.0;
    for (const std::uint64_t o : {13u, 14u, 16u, 17u, 22u, 23u, 25u, 26u}) {
        for (std::size_t b = 0; b < 3; ++b) {
            faces[b][0] += w[o].velocity[b][0];
            faces[b][1] += w[o].velocity[b][1];
        }
        volume += w[o].pressure;
    }
    EXPECT_EQ(faces, (std::array<CellPair, 3>{CellPair{1.0, 1.0}, CellPair{1.0, 1.0}, CellPair{1.0, 1.0}}));
    EXPECT_EQ(volume, 1.0);
    // A cell split along x only: each x face has one child, the y and z
    // faces the two halves.
    EXPECT_EQ(w[1].velocity[0][0] + w[2].velocity[0][0], 1.0);
    EXPECT_EQ(w[1].velocity[1][0] + w[2].velocity[1][0], 1.0);
    EXPECT_EQ(w[1].pressure + w[2].pressure, 1.0);
}

TEST(TransferKernelsTest, ThreePointStepReproducesParabolas)
{
    struct Case {
        double xp, xm, s;
    };
    const Case cases[] = {{1.0, -1.0, 0.25},  {1.0, -1.0, -0.25}, {1.0, -1.0, -0.5}, {1.0, -1.0, 0.5},
                          {1.5, -1.0, 0.25},  {0.75, -1.5, -0.25}, {0.5, -1.0, 0.25}, {2.0, -1.0, -0.5}};
    const auto f = [](double x) { return 3.0 - 2.0 * x + 5.0 * x * x; };
    for (const Case& c : cases) {
        EXPECT_NEAR(transfer::quadratic(c.s, f(0), f(c.xp), c.xp, f(c.xm), c.xm), f(c.s) - f(0), 1e-12)
            << c.xp << " " << c.xm << " " << c.s;
    }
    // Weights: u0 = 0, u+ = 1, u- = 0 gives the u+ weight; and the reverse.
    const auto weights = [](double s, double xp, double xm) {
        return std::make_pair(transfer::quadratic(s, 0, 1, xp, 0, xm), transfer::quadratic(s, 0, 0, xp, 1, xm));
    };
    EXPECT_DOUBLE_EQ(weights(0.25, 1, -1).first, 5.0 / 32);
    EXPECT_DOUBLE_EQ(weights(0.25, 1, -1).second, -3.0 / 32);
    EXPECT_DOUBLE_EQ(weights(-0.5, 1, -1).first, -1.0 / 8);
    EXPECT_DOUBLE_EQ(weights(-0.5, 1, -1).second, 3.0 / 8);
    EXPECT_DOUBLE_EQ(weights(0.25, 0.5, -1).first, 5.0 / 12);
    EXPECT_DOUBLE_EQ(weights(0.25, 0.5, -1).second, -1.0 / 24);
}

// The prolongation's mask: a velocity element opens where field 0 of its
// face has a neighbour (a wall keeps it), the pressure wherever the
// position has any neighbour code; a code of 0 keeps the pressure too.
TEST(TransferKernelsTest, NoSlipMaskOpensFacesWithANeighbourAndThePressureOfAnyCode)
{
    const auto field = [](std::size_t face, std::size_t f, std::uint64_t sizeClass) {
        return sizeClass << (10 * face + 2 * f);
    };
    const struct {
        const char* what;
        std::uint64_t code;
        std::array<double, 7> mask;
    } cases[] = {
        {"no code", 0, {0, 0, 0, 0, 0, 0, 0}},
        {"same size everywhere", sameSizeCode, {1, 1, 1, 1, 1, 1, 1}},
        {"coarser above in y only", field(3, 0, 3), {0, 0, 0, 1, 0, 0, 1}},
        {"finer below in z only", field(4, 0, 1), {0, 0, 0, 0, 1, 0, 1}},
        {"a tangential field only", field(0, 2, 2), {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer::noSlipMask(c.code), c.mask) << c.what;
    }
}

// A neighbourhood whose faces are all of the cell's size takes the
// interpolation's same-size road, which must give the table road's bits for
// every child place; a code with one other field keeps the table road.
TEST(TransferKernelsTest, SameSizeInterpolationGivesTheTableRoadsBits)
{
    EXPECT_EQ(transfer::sizeClass(sameSizeCode, 5, 4), 2u);
    EXPECT_EQ(transfer::sizeClass(sameSizeCode, 0, 0), 2u);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    Neighbourhood n;
    for (CellValues& v : n) {
        v.first = value(random);
        v.second = value(random);
        for (CellPair& p : v.velocity) {
            p = {value(random), value(random)};
        }
    }
    const auto bitsOf = [](const CellValues& v) {
        std::vector<double> bits{v.first, v.second};
        for (const CellPair& p : v.velocity) {
            bits.insert(bits.end(), p.begin(), p.end());
        }
        return bits;
    };
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            for (int z = -1; z <= 1; ++z) {
                const std::array<int, 3> offset{x, y, z};
                const std::vector<double> same = bitsOf(interpolateAtFor<true>(n, sameSizeCode, offset));
                const std::vector<double> table = bitsOf(interpolateAtFor<false>(n, sameSizeCode, offset));
                ASSERT_EQ(same.size(), table.size());
                for (std::size_t k = 0; k < same.size(); ++k) {
                    EXPECT_EQ(std::memcmp(&same[k], &table[k], sizeof(double)), 0) << x << y << z << " " << k;
                }
                EXPECT_EQ(bitsOf(interpolateAt(n, sameSizeCode, offset)), same);
            }
        }
    }
    // A coarser neighbour on one field of the +x face (class 3): the
    // dispatch takes the tables.
    const std::uint64_t coarser = sameSizeCode | (std::uint64_t(1) << (10 * 1 + 2 * 3));
    EXPECT_EQ(bitsOf(interpolateAt(n, coarser, {1, 1, 1})), bitsOf(interpolateAtFor<false>(n, coarser, {1, 1, 1})));
    EXPECT_NE(bitsOf(interpolateAt(n, coarser, {1, 1, 1})), bitsOf(interpolateAtFor<true>(n, coarser, {1, 1, 1})));
}

// The prolongation forms each axis's increments once for all children: for
// every child place, same-size and mixed neighbour codes (finer, coarser and
// missing fields), it must give interpolateAt's bits, signed zeros included
// (a zero neighbourhood with -0.0 values keeps the untouched elements' sign).
TEST(TransferKernelsTest, ChildInterpolationGivesInterpolateAtsBitsForEveryChild)
{
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    std::uniform_int_distribution<unsigned> sizeClass(0, 3);
    const auto bitsOf = [](const CellValues& v) {
        std::vector<double> bits{v.first, v.second};
        for (const CellPair& p : v.velocity) {
            bits.insert(bits.end(), p.begin(), p.end());
        }
        return bits;
    };
    const auto randomCode = [&] {
        std::uint64_t code = 0;
        for (unsigned slot = 0; slot < 30; ++slot) {
            code |= std::uint64_t(sizeClass(random)) << (2 * slot);
        }
        return code;
    };
    const std::uint64_t oneCoarser = sameSizeCode | (std::uint64_t(1) << (10 * 1 + 2 * 3));
    for (int round = 0; round < 40; ++round) {
        Neighbourhood n;
        for (CellValues& v : n) {
            const bool zero = round == 0;
            v.first = zero ? -0.0 : value(random);
            v.second = zero ? -0.0 : value(random);
            for (CellPair& p : v.velocity) {
                p = zero ? CellPair{-0.0, -0.0} : CellPair{value(random), value(random)};
            }
        }
        const std::uint64_t code = round < 2 ? sameSizeCode : round < 4 ? oneCoarser : randomCode();
        const ChildInterpolation interpolation(n, code);
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                for (int z = -1; z <= 1; ++z) {
                    const std::array<int, 3> offset{x, y, z};
                    const std::vector<double> expected = bitsOf(interpolateAt(n, code, offset));
                    const std::vector<double> got = bitsOf(interpolation.at(offset));
                    ASSERT_EQ(got.size(), expected.size());
                    for (std::size_t k = 0; k < got.size(); ++k) {
                        EXPECT_EQ(std::memcmp(&got[k], &expected[k], sizeof(double)), 0)
                            << "round " << round << " offset " << x << y << z << " entry " << k;
                    }
                }
            }
        }
    }
}

// Test fields of the transfers: field 0 the pressure, 1 the resistivity,
// 2 + c velocity component c, sampled at the centres of the faces of its
// own axis. Each is a constant plus, along every axis it varies on, a
// parabola in the coordinate centred on the domain's middle and scaled by
// it, so the values stay near 1 and 1e-12 is a fair bound.
struct Parabolas {
    double middle;
    std::array<bool, 3> varies;

    double operator()(int field, const std::array<double, 3>& x) const
    {
        double v = 1.0 + 0.5 * field;
        for (std::size_t a = 0; a < 3; ++a) {
            if (varies[a]) {
                const double t = (x[a] - middle) / middle;
                v += (0.3 + 0.1 * field - 0.05 * static_cast<double>(a)) * t +
                     (0.7 - 0.2 * static_cast<double>(a) + 0.15 * field) * t * t;
            }
        }
        return v;
    }
};

std::array<double, 3> middleOf(const Box& b)
{
    return {0.5 * (b.lower[0] + b.upper[0]), 0.5 * (b.lower[1] + b.upper[1]), 0.5 * (b.lower[2] + b.upper[2])};
}

// Field k + 2 at the lower (side 0) or upper (side 1) face of axis k.
template <typename Field>
double onFace(const Field& f, const Box& b, std::size_t k, int side)
{
    std::array<double, 3> x = middleOf(b);
    x[k] = side == 0 ? b.lower[k] : b.upper[k];
    return f(static_cast<int>(k) + 2, x);
}

template <typename Tree, typename Field>
void sampleFields(Tree& tree, const LiveCell& c, const Field& f)
{
    typename Tree::ValuePair* pairs[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
    tree.pressure[c.index] = f(0, middleOf(c.box));
    if constexpr (Tree::brinkman) {
        tree.resistivity[c.index] = f(1, middleOf(c.box));
    }
    for (std::size_t k = 0; k < 3; ++k) {
        pairs[k][c.index] = {onFace(f, c.box, k, 0), onFace(f, c.box, k, 1)};
    }
}

// The values interpolated for a box against the fields there.
template <typename Field>
void expectFieldsOf(const Field& f, const Box& b, double pressure, const double* resistivity,
                    const std::array<CellPair, 3>& velocity)
{
    SCOPED_TRACE(toString(b));
    EXPECT_NEAR(pressure, f(0, middleOf(b)), 1e-12);
    if (resistivity != nullptr) {
        EXPECT_NEAR(*resistivity, f(1, middleOf(b)), 1e-12);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(velocity[k][0], onFace(f, b, k, 0), 1e-12) << "component " << k;
        EXPECT_NEAR(velocity[k][1], onFace(f, b, k, 1), 1e-12) << "component " << k;
    }
}

template <typename Tree>
class NewCellInterpolationTest : public ::testing::Test {};

using InterpolatedConfigurations = ::testing::Types<NarrowTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(NewCellInterpolationTest, InterpolatedConfigurations);

// The new-cell kernel at all 27 places inside every cell of 2 or 4 voxels
// off the walls of an 8^3 tree walled across x: among cells of one size a
// field parabolic along all three axes comes out exact at the new cell's
// centre and faces; on the graded trees (voxels, 2- and 4-voxel cells
// along x, and the same mirrored) each checked cell has a finer neighbour
// on one x side and a coarser one on the other, and a field parabolic
// along x and constant across comes out exact.
TYPED_TEST(NewCellInterpolationTest, QuadraticFieldsAcrossSameSizeCoarserAndFinerNeighbours)
{
    using Tree = TypeParam;
    const auto graded = [](int x) { return x < 2 ? 1 : (x < 4 ? 2 : 4); };
    struct Case {
        const char* name;
        std::function<int(int)> width;
        std::array<bool, 3> varies;
        std::size_t cells;
    };
    const Case cases[] = {{"same size", [](int) { return 2; }, {true, true, true}, 8},
                          {"finer below, coarser above", graded, {true, false, false}, 16},
                          {"coarser below, finer above", [&](int x) { return graded(7 - x); }, {true, false, false}, 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing::GradedTree<Tree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                                    "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
                                    k.width);
        Tree& tree = *g.tree;
        const Parabolas f{4.0, k.varies};
        const std::vector<LiveCell> cells = g.finest();
        for (const LiveCell& c : cells) {
            sampleFields(tree, c, f);
        }
        const TermsHolder terms{g.interpolation.get(), nullptr};
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = tree.maxLevel;
        const std::uint64_t slot = testing::newScratchColumn(tree);
        std::size_t checked = 0;
        for (const LiveCell& c : cells) {
            // Off the walls, and off the periodic wrap where the fields vary.
            bool inside = c.box.extent(0) == 2;
            for (std::size_t a = 0; a < 3; ++a) {
                inside = inside && (!k.varies[a] || (c.box.lower[a] != 0 && c.box.upper[a] != 8));
            }
            if (!inside) {
                continue;
            }
            const auto& s = g.store.at(static_cast<typename Tree::Index>(c.index));
            for (const DirectionTriple& d : neighbourDirections27) {
                interpolateChildValues(terms, tree, state, s, slot, {d.x, d.y, d.z});
                const testing::ScratchColumn column = testing::readScratchColumn(tree, slot);
                expectFieldsOf(f, c.box.half(d), column.pressure, Tree::brinkman ? &column.resistivity : nullptr,
                               column.velocity);
            }
            ++checked;
        }
        EXPECT_EQ(checked, k.cells);
    }
}

// The new-cell kernel bound in the interpolation context writes the new
// cell's values into its block's scratch at the new cell's slot, its
// scheme entry there zero: at offset (0, 0, 0) exactly the old cell's
// values, elsewhere the interpolation of the values at that place.
TYPED_TEST(NewCellInterpolationTest, KernelWritesTheNewCellsValuesIntoItsBlockScratch)
{
    using Tree = TypeParam;
    using Index = typename Tree::Index;
    testing::GradedTree<Tree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                                "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
                                [](int) { return 2; });
    Tree& tree = *g.tree;
    const Parabolas f{4.0, {true, true, true}};
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        sampleFields(tree, c, f);
    }
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const InterpolationContext<Tree> context = newCellInterpolation<Tree>(terms);
    ASSERT_EQ(context.interpolate, &interpolateNewCell<Tree>);
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    state.block = 0;
    for (auto& scratch : tree.blockScratch[0]) {
        scratch.assign(8, 5.0);
    }
    const LiveCell& c = cells[5];
    const auto& s = g.store.at(static_cast<Index>(c.index));
    constexpr std::size_t p = Tree::brinkman ? 7 : 6;
    const auto scratchPair = [&](std::size_t k, std::size_t slot) {
        return CellPair{tree.blockScratch[0][k][2 * slot], tree.blockScratch[0][k][2 * slot + 1]};
    };
    context.interpolate(context, tree, state, s, Index{2}, {0, 0, 0});
    EXPECT_EQ(tree.blockScratch[0][1][2], 0.0);
    EXPECT_EQ(tree.blockScratch[0][1][1], 5.0);
    EXPECT_EQ(tree.blockScratch[0][p][2], tree.pressure[c.index]);
    EXPECT_EQ(scratchPair(p + 1, 2), tree.velocityX[c.index]);
    EXPECT_EQ(scratchPair(p + 2, 2), tree.velocityY[c.index]);
    EXPECT_EQ(scratchPair(p + 3, 2), tree.velocityZ[c.index]);
    if constexpr (Tree::brinkman) {
        EXPECT_EQ(tree.blockScratch[0][6][2], tree.resistivity[c.index]);
    }
    context.interpolate(context, tree, state, s, Index{3}, {1, -1, 0});
    // The kernel writes what the interpolation itself writes into a column.
    interpolateChildValues(terms, tree, state, s, 1, {1, -1, 0});
    EXPECT_EQ(tree.blockScratch[0][1][3], 0.0);
    EXPECT_EQ(tree.blockScratch[0][p][3], tree.blockScratch[0][p][1]);
    EXPECT_NE(tree.blockScratch[0][p][3], tree.pressure[c.index]);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(scratchPair(p + 1 + k, 3), scratchPair(p + 1 + k, 1)) << k;
    }
    EXPECT_EQ(tree.blockScratch[0][p][2], tree.pressure[c.index]) << "the other slot is left";
}

// The column's auxiliary entries are cleared only where the tree holds
// their arrays: a tree of one level has no coarse marks and no right
// sides, and those scratch entries keep what they held.
TYPED_TEST(NewCellInterpolationTest, ClearsOnlyTheAuxiliaryEntriesWhoseArraysTheTreeHolds)
{
    using Tree = TypeParam;
    for (const bool coarse : {false, true}) {
        SCOPED_TRACE(coarse);
        testing::GradedTree<Tree> g(std::string("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>") +
                                        (coarse ? "<levels>1</levels>" : ""),
                                    [](int) { return 2; });
        Tree& tree = *g.tree;
        ASSERT_EQ(tree.coarseScalar != nullptr, coarse);
        ASSERT_EQ(tree.cellMark != nullptr, coarse);
        const TermsHolder terms{g.interpolation.get(), nullptr};
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = tree.maxLevel;
        state.block = 0;
        for (auto& scratch : tree.blockScratch[0]) {
            scratch.assign(8, 5.0);
        }
        // A copy: finest() hands back a list of its own.
        const LiveCell c = g.finest()[5];
        interpolateChildValues(terms, tree, state, g.store.at(static_cast<typename Tree::Index>(c.index)), 2,
                               {1, 0, -1});
        const testing::ScratchColumn column = testing::readScratchColumn(tree, 2);
        const double left = coarse ? 0.0 : 5.0;
        EXPECT_EQ(column.complete, left);
        EXPECT_EQ(column.position, 0.0);
        EXPECT_EQ(column.scalarRight, left);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(column.right[k], (std::array<double, 2>{left, left})) << k;
        }
    }
}

// The finest-level leaf of the new-cell descent hands every cell to the
// bound kernel, also one with its old cell's extent (offset 0): the old
// values exactly and the scheme entry zero. Without a kernel the leaf
// copies the old cell's values and kind.
TYPED_TEST(NewCellInterpolationTest, FinestLeafOfTheDescentCallsTheKernelAtEveryOffset)
{
    using Tree = TypeParam;
    using Index = typename Tree::Index;
    testing::GradedTree<Tree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                                "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
                                [](int) { return 2; });
    Tree& tree = *g.tree;
    const Parabolas f{4.0, {true, true, true}};
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        sampleFields(tree, c, f);
    }
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const InterpolationContext<Tree> context = newCellInterpolation<Tree>(terms);
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    state.block = 0;
    for (auto& scratch : tree.blockScratch[0]) {
        scratch.assign(8, 5.0);
    }
    const LiveCell& c = cells[5];
    ASSERT_NE(tree.cellKind[c.index], 0u);
    PlacedFaceStencilRef<Index> old;
    old.stencil = g.store.at(static_cast<Index>(c.index));
    old.box = c.box;
    constexpr std::size_t p = Tree::brinkman ? 7 : 6;
    transferNewCell(tree, state, old, Index{2}, {0, 0, 0}, &context);
    EXPECT_EQ(tree.blockScratch[0][1][2], 0.0);
    EXPECT_EQ(tree.blockScratch[0][p][2], tree.pressure[c.index]);
    EXPECT_EQ((CellPair{tree.blockScratch[0][p + 1][4], tree.blockScratch[0][p + 1][5]}), tree.velocityX[c.index]);
    transferNewCell(tree, state, old, Index{3}, {0, 0, 0}, static_cast<const InterpolationContext<Tree>*>(nullptr));
    EXPECT_EQ(tree.blockScratch[0][1][3], static_cast<double>(tree.cellKind[c.index]));
    EXPECT_EQ(tree.blockScratch[0][p][3], tree.pressure[c.index]);
    // One leaf action, at the slot's own column only.
    EXPECT_EQ(tree.blockScratch[0][p][1], 5.0);
    EXPECT_EQ(tree.blockScratch[0][p][4], 5.0);
}

// A regular 8^3 tree with two coarser levels, walls on both y faces,
// classified the way the driver does it, with the Stokes matrices, the
// stencils of every level and the value arrays.
struct TransferTree {
    std::unique_ptr<NarrowTree> tree;
    std::unique_ptr<SchemeTable<NarrowTree>> schemes;
    std::unique_ptr<SchemeSweep<NarrowTree>> sweep;
    std::unique_ptr<ParallelSweep<NarrowTree>> marks;
    std::unique_ptr<EquationTerms<TermsKind::Stokes>> terms;
    StencilStore<std::uint32_t> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(false);
    TermsHolder gather{interpolation.get(), nullptr};

    explicit TransferTree(const std::string& sides = "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>")
    {
        tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>1</threads>" + sides);
        while (refineLeaves(*tree)) {
        }
        tree->allocate(CellArraySet::ratio);
        marks = std::make_unique<ParallelSweep<NarrowTree>>(*tree, 1);
        makeCellMarkPlan(*marks);
        NarrowTree& t = *tree;
        schemes = std::make_unique<SchemeTable<NarrowTree>>(
            t, false, [this, &t](SchemeTable<NarrowTree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<NarrowTree>&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<NarrowTree>>(
            *schemes, t.scheduler, t.scheduler.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<std::uint32_t>& list) {
                classifyCellFaces(t, block, level, list);
            });
        ::testing::internal::CaptureStdout();
        schemes->build();
        terms = std::make_unique<EquationTerms<TermsKind::Stokes>>(
            SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
        terms->constructMatrix(t);
        t.allocate(CellArraySet::value);
        store.fill(t);
        ::testing::internal::GetCapturedStdout();
    }

    // Runs the kernel on every cell of the level, with a context there.
    template <typename Kernel>
    void onLevel(std::int16_t level, const std::function<Kernel(const SweepItemContext&)>& make)
    {
        SweepItemContext state;
        state.nodeLevel = level;
        state.levelLimit = level;
        const Kernel kernel = make(state);
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == level) {
                kernel(store.at(static_cast<std::uint32_t>(c.index)));
            }
        }
    }
};

// Prolongation from the middle level (2^3 cells) to the voxels: a pressure
// quadratic along x, the x pair quadratic along x and constant across, the
// z pair constant along x: children away from the periodic wrap and the
// walls get the fields' values at their centres and faces. Along its own axis a pair
// keeps the parent's value on the shared face; a child at a wall keeps its
// wall element 0 (masked).
TEST(TransferKernelsTest, ProlongationReproducesQuadraticsAndKeepsWalls)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const auto p = [](double x) { return 1.0 + 0.5 * x - 0.25 * x * x; };
    const auto u = [](double x) { return 2.0 - x + 0.125 * x * x; };
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            const double centre = 0.5 * (c.box.lower[0] + c.box.upper[0]);
            tree.pressure[c.index] = p(centre);
            tree.velocityX[c.index] = {u(c.box.lower[0]), u(c.box.upper[0])};
            tree.velocityY[c.index] = {c.box.lower[1] == 0 ? 0.0 : 1.0, c.box.upper[1] == 8 ? 0.0 : 1.0};
            tree.velocityZ[c.index] = {3.0, 3.0};
        }
    }
    t.onLevel<ProlongateKernel<NarrowTree>>(middle, [&](const SweepItemContext& s) {
        return ProlongateKernel<NarrowTree>{tree, t.gather, s};
    });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != tree.maxLevel) {
            continue;
        }
        if (c.box.lower[1] == 0) {
            EXPECT_EQ(tree.velocityY[c.index][0], 0.0) << toString(c.box);
        }
        if (c.box.upper[1] == 8) {
            EXPECT_EQ(tree.velocityY[c.index][1], 0.0) << toString(c.box);
        }
        // Beside the walls the no-slip samples bend the fields across y.
        if (c.box.lower[0] < 2 || c.box.upper[0] > 6 || c.box.lower[1] < 2 || c.box.upper[1] > 6) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        EXPECT_NEAR(tree.pressure[c.index], p(x), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityX[c.index][0], u(c.box.lower[0]), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityX[c.index][1], u(c.box.upper[0]), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityZ[c.index][0], 3.0, 1e-12) << toString(c.box);
        ++checked;
    }
    EXPECT_EQ(checked, 4u * 4u * 8u);
}

// Restriction from the middle level to the coarsest (4^3 cells): with zero
// values and a uniform right side g on the middle level the children's
// residuals are g, and the coarse cells get g on every open face and 0 on
// the wall faces; their values are cleared.
TEST(TransferKernelsTest, RestrictionOfAUniformResidualMasksTheWalls)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const std::int16_t coarse = static_cast<std::int16_t>(tree.maxLevel - 2);
    const double g = 0.75;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            tree.coarseX[c.index] = {g, g};
            tree.coarseY[c.index] = {g, g};
            tree.coarseZ[c.index] = {g, g};
        } else if (c.level == coarse) {
            tree.pressure[c.index] = 9.0;
            tree.velocityZ[c.index] = {9.0, 9.0};
        }
    }
    const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
    t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
        coarse, [&](const SweepItemContext& s) {
            return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                 t.gather, s};
        });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != coarse) {
            continue;
        }
        SCOPED_TRACE(toString(c.box));
        EXPECT_EQ(tree.pressure[c.index], 0.0);
        EXPECT_EQ(tree.velocityZ[c.index][0], 0.0);
        EXPECT_NEAR(tree.coarseX[c.index][0], g, 1e-12);
        EXPECT_NEAR(tree.coarseZ[c.index][1], g, 1e-12);
        EXPECT_NEAR(tree.coarseY[c.index][0], c.box.lower[1] == 0 ? 0.0 : g, 1e-12);
        EXPECT_NEAR(tree.coarseY[c.index][1], c.box.upper[1] == 8 ? 0.0 : g, 1e-12);
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
}

// A coarse cell that takes no part has its values cleared and keeps the
// right side it held; its neighbours still get their restricted residuals.
TEST(TransferKernelsTest, RestrictionClearsACellWithoutKindAndKeepsItsRightSide)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const std::int16_t coarse = static_cast<std::int16_t>(tree.maxLevel - 2);
    const double g = 0.75;
    std::int64_t idle = -1;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            tree.coarseX[c.index] = {g, g};
        } else if (c.level == coarse) {
            tree.pressure[c.index] = 9.0;
            tree.velocityX[c.index] = {9.0, 9.0};
            tree.velocityY[c.index] = {9.0, 9.0};
            tree.velocityZ[c.index] = {9.0, 9.0};
            tree.coarseX[c.index] = {3.0, 4.0};
            tree.coarseScalar[c.index] = 5.0;
            if (idle < 0) {
                idle = static_cast<std::int64_t>(c.index);
            }
        }
    }
    ASSERT_GE(idle, 0);
    tree.cellKind[idle] = 0;
    const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
    t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
        coarse, [&](const SweepItemContext& s) {
            return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                 t.gather, s};
        });
    std::size_t others = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != coarse) {
            continue;
        }
        SCOPED_TRACE(toString(c.box));
        EXPECT_EQ(tree.pressure[c.index], 0.0);
        for (const auto* v : {tree.velocityX, tree.velocityY, tree.velocityZ}) {
            EXPECT_EQ(v[c.index], (CellPair{0.0, 0.0}));
        }
        if (static_cast<std::int64_t>(c.index) == idle) {
            EXPECT_EQ(tree.coarseX[c.index], (CellPair{3.0, 4.0}));
            EXPECT_EQ(tree.coarseScalar[c.index], 5.0);
        } else {
            EXPECT_NE(tree.coarseX[c.index], (CellPair{3.0, 4.0}));
            ++others;
        }
    }
    EXPECT_EQ(others, 7u);
}

// The two cells beside a face hold a value each; right sides that differ
// between the two would leave the coarse equations without a solution. With
// a right side on the middle level that varies along x (a(x) on a cell's
// lower x face, b(x) on its upper one) both coarse cells beside a face take
// the mean of their children's residuals there: b of the lower side's
// children, a of the upper side's, across the periodic wrap too.
TEST(TransferKernelsTest, RestrictionGivesBothCopiesOfAFaceOneRightSide)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const std::int16_t coarse = static_cast<std::int16_t>(tree.maxLevel - 2);
    const auto a = [](int x) { return 10.0 + x; };
    const auto b = [](int x) { return 20.0 + x; };
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            tree.coarseX[c.index] = {a(c.box.lower[0]), b(c.box.lower[0])};
        }
    }
    const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
    t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
        coarse, [&](const SweepItemContext& s) {
            return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                 t.gather, s};
        });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != coarse) {
            continue;
        }
        SCOPED_TRACE(toString(c.box));
        const int x = c.box.lower[0];
        EXPECT_NEAR(tree.coarseX[c.index][1], 0.5 * (b(x + 2) + a((x + 4) % 8)), 1e-12);
        EXPECT_NEAR(tree.coarseX[c.index][0], 0.5 * (a(x) + b((x + 6) % 8)), 1e-12);
        const auto upper = t.store.at(static_cast<std::uint32_t>(c.index)).neighbours[1];
        EXPECT_EQ(tree.coarseX[c.index][1], tree.coarseX[upper][0]);
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
}

// What the coarse levels see of the finest level's error. Each face holds
// two copies of its velocity, one per cell beside it, and every cell's
// continuity holds on its own copies. On a tree periodic on all sides, the
// voxels' x pairs as faces of one smooth field f give the coarse level the
// mean residual -(f(x+1) - 2 f(x) + f(x-1)) = (2 - sqrt 2) f(x) of both
// copies; a field that is constant over each voxel (both copies of the
// voxel at f(centre)) disagrees across every face, so the two copies'
// residuals, -(f(c+) - f(c-)) and +(f(c+) - f(c-)), cancel in the mean and
// the coarse momentum right side is 0, although the finest residual is not.
// The continuity right side sees both: minus the mean over the children of
// the divergence of the face means, -(f(X+2) - f(X))/2 for the coarse cell
// from X to X+2 in the first field, -(f(X+2.5) + f(X+1.5) - f(X+0.5) -
// f(X-0.5))/4 in the second, where the face at x has the mean
// (f(x-0.5) + f(x+0.5))/2.
TEST(TransferKernelsTest, CoarseContinuitySidesSeeFaceCopiesThatDisagree)
{
    const double pi = std::acos(-1.0);
    const auto f = [pi](double x) { return std::sin(pi * x / 4.0); };
    for (const bool agreeing : {true, false}) {
        SCOPED_TRACE(agreeing ? "one face field" : "copies constant over each voxel");
        TransferTree t("");
        NarrowTree& tree = *t.tree;
        const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
        for (const LiveCell& c : liveCells(tree)) {
            if (c.level == tree.maxLevel) {
                const double x = c.box.lower[0];
                tree.velocityX[c.index] = agreeing ? CellPair{f(x), f(x + 1)} : CellPair{f(x + 0.5), f(x + 0.5)};
            }
        }
        const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
        // The finest residual of the field, largest element over the voxels.
        double finest = 0.0;
        SweepItemContext fine;
        fine.nodeLevel = tree.maxLevel;
        fine.levelLimit = tree.maxLevel;
        for (const LiveCell& c : liveCells(tree)) {
            if (c.level == tree.maxLevel) {
                const auto& s = t.store.at(static_cast<std::uint32_t>(c.index));
                Neighbourhood n;
                gatherNeighbourhood(tree, fine, s, tree.cellKind[c.index], t.gather, n);
                CellResidual R{};
                const auto cell = static_cast<NarrowTree::Index>(c.index);
                solver.residual(tree, fine, &cell, n, R);
                finest = std::max({finest, std::abs(R[0]), std::abs(R[1])});
            }
        }
        EXPECT_GT(finest, 0.5);
        t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
            middle, [&](const SweepItemContext& s) {
                return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                     t.gather, s};
            });
        std::size_t checked = 0;
        for (const LiveCell& c : liveCells(tree)) {
            if (c.level != middle) {
                continue;
            }
            SCOPED_TRACE(toString(c.box));
            const double scale = agreeing ? 2.0 - std::sqrt(2.0) : 0.0;
            EXPECT_NEAR(tree.coarseX[c.index][0], scale * f(c.box.lower[0]), 1e-12);
            EXPECT_NEAR(tree.coarseX[c.index][1], scale * f(c.box.upper[0]), 1e-12);
            const double X = c.box.lower[0];
            const double divergence =
                agreeing ? (f(X + 2) - f(X)) / 2 : (f(X + 2.5) + f(X + 1.5) - f(X + 0.5) - f(X - 0.5)) / 4;
            EXPECT_NEAR(tree.coarseScalar[c.index], -divergence, 1e-12);
            ++checked;
        }
        EXPECT_EQ(checked, 64u);
    }
}

// On a coarse level a cell's solve meets the continuity right side q that
// the restriction gave it: with random neighbours and momentum right sides,
// the divergence of the solved face values is q (per volume, edges from the
// cell's shape) for every kind of the walled tree and all three Stokes
// block forms, and the exact and Brinkman solves leave no momentum residual
// either (the diagonal form keeps each lane's partner at its old value).
template <TermsKind Kind>
void checkContinuitySolves(TransferTree& t, bool exact)
{
    NarrowTree& tree = *t.tree;
    constexpr bool brinkman = Kind == TermsKind::StokesBrinkman;
    EquationTerms<Kind> terms(SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    terms.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<Kind> solver(terms);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::uint32_t kind = 1; kind < static_cast<std::uint32_t>(tree.kindCount); ++kind) {
        Neighbourhood n;
        for (CellValues& v : n) {
            v.first = brinkman ? 0.3 + 0.2 * value(random) : value(random);
            v.second = brinkman ? value(random) : 0.0;
            for (CellPair& pair : v.velocity) {
                pair = {value(random), value(random)};
            }
        }
        std::array<CellPair, 3> F{};
        for (CellPair& pair : F) {
            pair = {value(random), value(random)};
        }
        for (const double q : {0.0, 0.8, -2.5}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " q " + std::to_string(q));
            CellValues solved = n[0];
            double& pressure = brinkman ? solved.second : solved.first;
            const CellUpdateTargets out{{&solved.velocity[0], &solved.velocity[1], &solved.velocity[2]}, &pressure};
            const testing::OneCellTree one(F, kind);
            solver.solve(one, testing::OneCellTree::coarser(), one.cell, n, q, out);
            double divergence = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double h = std::ldexp(1.0, edgeExponent(tree.kindShape[kind], c));
                divergence += (solved.velocity[c][1] - solved.velocity[c][0]) / h;
            }
            EXPECT_NEAR(divergence, q, 1e-10);
            if (exact) {
                Neighbourhood after = n;
                after[0] = solved;
                CellResidual R{};
                solver.residual(one, testing::OneCellTree::coarser(), &one.cell, after, R);
                for (std::size_t k = 0; k < 6; ++k) {
                    EXPECT_NEAR(R[k], 0.0, 1e-10) << k;
                }
            }
        }
    }
}

TEST(TransferKernelsTest, CoarseCellSolvesMeetTheirContinuityRightSide)
{
    TransferTree t;
    ASSERT_GT(t.tree->kindCount, 3);
    checkContinuitySolves<TermsKind::Stokes>(t, true);
    checkContinuitySolves<TermsKind::StokesSparseBlocks>(t, false);
    checkContinuitySolves<TermsKind::StokesBrinkman>(t, true);
}

// Refinement with the new-cell interpolation on graded 16^3 trees: one
// cell holding the point is split in halves along every axis, beside
// neighbours of its own size, finer ones (-x) or a coarser one (+x).
// Linear pressure and velocities (cell-centre and face-centre samples, so
// the exact cell and face means) come out exact in every new cell; beside
// the coarser neighbour, whose samples sit off the cell's centre line, the
// fields vary along x only. Every other finest cell keeps its values bit
// for bit. Among neighbours of one size a field random along each
// component's own axis and constant across it keeps the flux of every
// outer face: the new cells carry the old face values there.
struct RefinedCase {
    int fineBelow;  // cells of 2^3 below this x, 4^3 above
    std::array<int, 3> point;
    int newEdge;
    std::array<double, 3> slope;  // of the linear fields along x, y, z
    bool sameSizeAround;
};

void refineAround(testing::GradedTree<NarrowTree>& g, const std::vector<std::array<int, 3>>& points)
{
    NarrowTree& tree = *g.tree;
    // The tags keep the splits the tree has: the solution pass rebuilds only
    // where it is asked.
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level < tree.maxLevel && ((tree.childPattern[c.index] >> 8) & 7u) != 0) {
            tree.cellTag[c.index] = 7;
        }
    }
    const auto request = [&points](std::uint32_t& result, const NarrowTree&, const SweepItemContext&,
                                   const PlacedFaceStencilRef<std::uint32_t>& r) -> std::uint32_t& {
        result = 0u;
        for (const auto& point : points) {
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                inside = inside && r.box.lower[a] <= point[a] && point[a] < r.box.upper[a];
            }
            result = inside ? 7u : result;
        }
        return result;
    };
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const InterpolationContext<NarrowTree> context = newCellInterpolation<NarrowTree>(terms);
    const double growth = 0.0;
    ParallelSweep<NarrowTree> plan(tree, 1);
    makeRefinementAdaptationPlan(plan, request, &context);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(refinementLoop(tree, plan, GrowthCheck{growth}));
    ::testing::internal::GetCapturedStdout();
}

TEST(TransferKernelsTest, RefinedCellsTakeLinearFieldsExactlyAndKeepTheOuterFluxes)
{
    const RefinedCase cases[] = {{0, {9, 5, 5}, 2, {1, 1, 1}, true},
                                 {8, {9, 5, 5}, 2, {1, 1, 1}, false},
                                 {8, {7, 7, 7}, 1, {1, 0, 0}, false},
                                 {8, {5, 9, 5}, 1, {1, 1, 1}, true}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    std::array<std::array<double, 17>, 3> alongAxis{};
    for (auto& row : alongAxis) {
        for (double& v : row) {
            v = any(rng);
        }
    }
    for (const bool random : {false, true}) {
        for (const RefinedCase& k : cases) {
            if (random && !k.sameSizeAround) {
                continue;
            }
            const auto& w = k.slope;
            const auto p = [&w](double x, double y, double z) { return 1.0 + w[0] * 0.5 * x - w[1] * 0.25 * y + w[2] * 0.125 * z; };
            const auto u = [&w](std::size_t c, double x, double y, double z) {
                return 2.0 - w[0] * (0.5 + 0.1 * static_cast<double>(c)) * x + w[1] * (c + 1) * 0.3 * y + w[2] * 0.2 * z;
            };
            const std::string label = std::to_string(k.fineBelow) + " (" + std::to_string(k.point[0]) + "," +
                                      std::to_string(k.point[1]) + "," + std::to_string(k.point[2]) + ")" +
                                      (random ? " random" : " linear");
            testing::GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><threads>2</threads>",
                                              [&k](int x) { return x < k.fineBelow ? 2 : 4; });
            NarrowTree& tree = *g.tree;
            std::map<std::string, std::array<double, 7>> before;
            for (const LiveCell& c : g.finest()) {
                const Box& b = c.box;
                double m[3];
                for (int a = 0; a < 3; ++a) {
                    m[a] = 0.5 * (b.lower[a] + b.upper[a]);
                }
                const auto i = static_cast<std::uint32_t>(c.index);
                tree.pressure[i] = random ? any(rng) : p(m[0], m[1], m[2]);
                for (std::size_t a = 0; a < 3; ++a) {
                    double lo[3] = {m[0], m[1], m[2]};
                    double hi[3] = {m[0], m[1], m[2]};
                    lo[a] = b.lower[a];
                    hi[a] = b.upper[a];
                    auto& pair = a == 0 ? tree.velocityX[i] : a == 1 ? tree.velocityY[i] : tree.velocityZ[i];
                    pair = random ? NarrowTree::ValuePair{alongAxis[a][static_cast<std::size_t>(b.lower[a])],
                                                          alongAxis[a][static_cast<std::size_t>(b.upper[a])]}
                                  : NarrowTree::ValuePair{u(a, lo[0], lo[1], lo[2]), u(a, hi[0], hi[1], hi[2])};
                }
                before[toString(b)] = {tree.pressure[i],       tree.velocityX[i][0], tree.velocityX[i][1],
                                       tree.velocityY[i][0],   tree.velocityY[i][1], tree.velocityZ[i][0],
                                       tree.velocityZ[i][1]};
            }
            refineAround(g, {k.point});
            // Old cell of the point, and the face sums of its new cells.
            Box old;
            for (const auto& [text, values] : before) {
                const Box b = fromString<Box>(text);
                bool inside = true;
                for (int a = 0; a < 3; ++a) {
                    inside = inside && b.lower[a] <= k.point[a] && k.point[a] < b.upper[a];
                }
                if (inside) {
                    old = b;
                }
            }
            const std::array<double, 7> parent = before[toString(old)];
            std::array<double, 6> faceSums{};
            std::size_t added = 0;
            for (const LiveCell& c : g.finest()) {
                const Box& b = c.box;
                const auto i = static_cast<std::uint32_t>(c.index);
                const std::array<double, 7> now = {tree.pressure[i],     tree.velocityX[i][0], tree.velocityX[i][1],
                                                   tree.velocityY[i][0], tree.velocityY[i][1], tree.velocityZ[i][0],
                                                   tree.velocityZ[i][1]};
                const auto was = before.find(toString(b));
                if (was != before.end()) {
                    EXPECT_EQ(now, was->second) << label << " " << toString(b);
                    continue;
                }
                ++added;
                EXPECT_EQ(b.extent(0), k.newEdge) << label;
                double m[3];
                for (int a = 0; a < 3; ++a) {
                    m[a] = 0.5 * (b.lower[a] + b.upper[a]);
                }
                if (!random) {
                    EXPECT_NEAR(now[0], p(m[0], m[1], m[2]), 1e-11) << label << " " << toString(b);
                }
                const double area = 1.0 / 4.0;
                for (std::size_t a = 0; a < 3; ++a) {
                    double lo[3] = {m[0], m[1], m[2]};
                    double hi[3] = {m[0], m[1], m[2]};
                    lo[a] = b.lower[a];
                    hi[a] = b.upper[a];
                    if (!random) {
                        EXPECT_NEAR(now[1 + 2 * a], u(a, lo[0], lo[1], lo[2]), 1e-11) << label << " " << toString(b) << a;
                        EXPECT_NEAR(now[2 + 2 * a], u(a, hi[0], hi[1], hi[2]), 1e-11) << label << " " << toString(b) << a;
                    }
                    if (b.lower[a] == old.lower[a]) {
                        faceSums[2 * a] += area * now[1 + 2 * a];
                    }
                    if (b.upper[a] == old.upper[a]) {
                        faceSums[2 * a + 1] += area * now[2 + 2 * a];
                    }
                }
            }
            EXPECT_EQ(added, 8u) << label;
            for (std::size_t f = 0; f < 6; ++f) {
                EXPECT_NEAR(faceSums[f], parent[1 + f], 1e-12 * (1.0 + std::abs(parent[1 + f]))) << label << " face " << f;
            }
        }
    }
}

// The new-cell kernel runs at the finest level, where the pressure jump of
// "PeriodicIn" / "PeriodicOut" sides is in force: a pressure falling by
// the drop over the periodic length (p = 2 - 3 x / 8) continues across the
// wrap, and the new cells of the cells on both x sides take it exactly.
TYPED_TEST(NewCellInterpolationTest, PeriodicPressureDropContinuesAcrossTheWrap)
{
    using Tree = TypeParam;
    testing::GradedTree<Tree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                                "<(-1,0,0)>PeriodicIn</(-1,0,0)><(1,0,0)>PeriodicOut</(1,0,0)>",
                                [](int) { return 2; });
    Tree& tree = *g.tree;
    tree.pressureDrop = 3.0;
    const auto f = [](int field, const std::array<double, 3>& x) { return field == 0 ? 2.0 - 3.0 * x[0] / 8.0 : 0.5; };
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        sampleFields(tree, c, f);
    }
    const TermsHolder terms{g.interpolation.get(), nullptr};
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    const std::uint64_t slot = testing::newScratchColumn(tree);
    std::size_t checked = 0;
    for (const LiveCell& c : cells) {
        if (c.box.lower[0] != 0 && c.box.upper[0] != 8) {
            continue;
        }
        for (const DirectionTriple& d : neighbourDirections27) {
            interpolateChildValues(terms, tree, state, g.store.at(static_cast<typename Tree::Index>(c.index)), slot,
                                   {d.x, d.y, d.z});
            const testing::ScratchColumn column = testing::readScratchColumn(tree, slot);
            expectFieldsOf(f, c.box.half(d), column.pressure, Tree::brinkman ? &column.resistivity : nullptr,
                           column.velocity);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2u * 16u);
}

// The same through the refinement pass on 16^3 trees: the cell holding the
// point is split in halves along every axis, and its new cells take the
// fields at their centres and faces. Among cells of one size (4- or
// 2-voxel cells all round) the fields are parabolic along all three axes;
// beside finer or coarser cells across x, parabolic along x and constant
// across.
TEST(TransferKernelsTest, RefinedCellsTakeQuadraticFieldsBesideCellsOfEverySize)
{
    struct Case {
        const char* name;
        std::function<int(int)> width;
        std::array<int, 3> point;
        int newEdge;
        std::array<bool, 3> varies;
    };
    const auto twoBelow = [](int x) { return x < 8 ? 2 : 4; };
    const auto fourBelow = [](int x) { return x < 8 ? 4 : 2; };
    const Case cases[] = {{"same size, 4 voxels", [](int) { return 4; }, {9, 5, 5}, 2, {true, true, true}},
                          {"same size, 2 voxels", twoBelow, {5, 9, 5}, 1, {true, true, true}},
                          {"finer below", twoBelow, {9, 5, 5}, 2, {true, false, false}},
                          {"coarser above", twoBelow, {7, 7, 7}, 1, {true, false, false}},
                          {"coarser below", fourBelow, {9, 5, 5}, 1, {true, false, false}},
                          {"finer above", fourBelow, {5, 5, 5}, 2, {true, false, false}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing::GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><threads>2</threads>", k.width);
        NarrowTree& tree = *g.tree;
        const Parabolas f{8.0, k.varies};
        std::map<std::string, LiveCell> before;
        for (const LiveCell& c : g.finest()) {
            sampleFields(tree, c, f);
            before[toString(c.box)] = c;
        }
        refineAround(g, {k.point});
        std::size_t added = 0;
        for (const LiveCell& c : g.finest()) {
            if (before.count(toString(c.box)) != 0) {
                continue;
            }
            ++added;
            EXPECT_EQ(c.box.extent(0), k.newEdge);
            const auto i = static_cast<std::uint32_t>(c.index);
            expectFieldsOf(f, c.box, tree.pressure[i], nullptr,
                           {CellPair{tree.velocityX[i][0], tree.velocityX[i][1]},
                            CellPair{tree.velocityY[i][0], tree.velocityY[i][1]},
                            CellPair{tree.velocityZ[i][0], tree.velocityZ[i][1]}});
        }
        EXPECT_EQ(added, 8u);
    }
}

// The refinement gives new cells their values at the finest level with a
// pass count of 1: beside a "VinPoutIn" face the gathered normal pair is the
// inflow pair, so a U linear along x (the inflow pair its values one cell
// out and on the face) comes out exact; beside a "VinPoutOut" face it is
// the cell's own pair swapped, so the lower children's mid-plane value is
// the parabola through U(6), U(8), U(6) at x = 7: U(7.5), not U(7).
TEST(TransferKernelsTest, RefinedCellsBesideInflowAndOutflowFacesTakeTheFinestBoundaryValues)
{
    testing::GradedTree<NarrowTree> g("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>"
                                      "<(-1,0,0)>VinPoutIn</(-1,0,0)><(1,0,0)>VinPoutOut</(1,0,0)>",
                                      [](int) { return 2; });
    NarrowTree& tree = *g.tree;
    const auto U = [](double x) { return 1.0 + 0.25 * x; };
    const auto p = [](double y, double z) { return 2.0 + 0.5 * y - 0.125 * z; };
    tree.meanVelocityX = {U(-2.0), U(0.0)};
    std::map<std::string, LiveCell> before;
    for (const LiveCell& c : g.finest()) {
        const auto i = static_cast<std::uint32_t>(c.index);
        const auto m = middleOf(c.box);
        tree.pressure[i] = p(m[1], m[2]);
        tree.velocityX[i] = {U(c.box.lower[0]), U(c.box.upper[0])};
        tree.velocityY[i] = {0.0, 0.0};
        tree.velocityZ[i] = {0.0, 0.0};
        before[toString(c.box)] = c;
    }
    refineAround(g, {{1, 3, 3}, {7, 3, 3}});
    std::size_t added = 0;
    for (const LiveCell& c : g.finest()) {
        if (before.count(toString(c.box)) != 0) {
            continue;
        }
        ++added;
        SCOPED_TRACE(toString(c.box));
        ASSERT_EQ(c.box.extent(0), 1);
        const auto i = static_cast<std::uint32_t>(c.index);
        const auto m = middleOf(c.box);
        EXPECT_NEAR(tree.pressure[i], p(m[1], m[2]), 1e-12);
        const double lo = c.box.lower[0];
        const double hi = c.box.upper[0];
        const double upperElement = lo == 6.0 ? U(7.5) : U(hi);
        EXPECT_NEAR(tree.velocityX[i][0], U(lo), 1e-12);
        EXPECT_NEAR(tree.velocityX[i][1], upperElement, 1e-12);
        EXPECT_EQ(tree.velocityY[i], (NarrowTree::ValuePair{0.0, 0.0}));
        EXPECT_EQ(tree.velocityZ[i], (NarrowTree::ValuePair{0.0, 0.0}));
    }
    EXPECT_EQ(added, 16u);
}

// Prolongation of the fields from a level to its children. Among cells of
// one size (the regular 8^3 tree, parents off the walls and the periodic
// wrap) fields parabolic along all three axes; beside a coarser cell (a
// 16^3 tree of voxels below x = 8 and 4-voxel cells above, parents of 2
// voxels at 2 <= x < 8) fields parabolic along x and constant across. In a
// tree of cubes a parent with children meets only cells of its size or
// coarser ones on its level, and a coarser one only where its children's
// level jumps 4:1, hence the fixture. The children start at 0, so they
// hold the interpolated fields.
TEST(TransferKernelsTest, ProlongationReproducesQuadraticsBesideSameSizeAndCoarserCells)
{
    const auto check = [](auto& tree, const auto& store, const TermsHolder& terms, const Parabolas& f,
                          const std::function<bool(const Box&)>& parentChecked) {
        using Tree = std::remove_reference_t<decltype(tree)>;
        using Index = typename Tree::Index;
        // A Brinkman tree's children hold a resistivity of their own, which
        // the prolongation must leave as it is.
        constexpr double childResistivity = 5.0;
        const auto parentLevel = static_cast<std::int16_t>(tree.maxLevel - 1);
        const std::vector<LiveCell> cells = liveCells(tree);
        for (const LiveCell& c : cells) {
            if (c.level == parentLevel) {
                sampleFields(tree, c, f);
            } else if (c.level == tree.maxLevel) {
                sampleFields(tree, c, [](int field, const std::array<double, 3>&) {
                    return field == 1 ? childResistivity : 0.0;
                });
            }
        }
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = parentLevel;
        const ProlongateKernel<Tree> kernel{tree, terms, state};
        std::size_t children = 0;
        for (const LiveCell& c : cells) {
            if (c.level != parentLevel || !parentChecked(c.box)) {
                continue;
            }
            kernel(store.at(static_cast<Index>(c.index)));
            const auto& row = childLists(tree.childPattern[c.index]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const auto i = static_cast<Index>(tree.firstChild[c.index] + childOffset(row.entries[k]));
                const Box b = c.box.half(neighbourDirections27[childPosition(row.entries[k])]);
                expectFieldsOf(f, b, tree.pressure[i], nullptr,
                               {CellPair{tree.velocityX[i][0], tree.velocityX[i][1]},
                                CellPair{tree.velocityY[i][0], tree.velocityY[i][1]},
                                CellPair{tree.velocityZ[i][0], tree.velocityZ[i][1]}});
                if constexpr (Tree::brinkman) {
                    EXPECT_EQ(tree.resistivity[i], childResistivity) << toString(b);
                }
                ++children;
            }
        }
        return children;
    };
    {
        SCOPED_TRACE("same size");
        TransferTree t;
        const auto inner = [](const Box& b) {
            bool in = true;
            for (int a = 0; a < 3; ++a) {
                in = in && b.lower[a] >= 2 && b.upper[a] <= 6;
            }
            return in;
        };
        EXPECT_EQ(check(*t.tree, t.store, t.gather, Parabolas{4.0, {true, true, true}}, inner), 64u);
    }
    {
        SCOPED_TRACE("coarser above");
        testing::GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>",
                                          [](int x) { return x < 8 ? 1 : 4; });
        const TermsHolder terms{g.interpolation.get(), nullptr};
        const auto beside = [](const Box& b) { return b.extent(0) == 2 && b.lower[0] >= 2; };
        EXPECT_EQ(check(*g.tree, g.store, terms, Parabolas{8.0, {true, false, false}}, beside), 3u * 64u * 8u);
    }
    {
        // The 64-bit Brinkman tree prolongates its second scalar, the pressure.
        SCOPED_TRACE("Brinkman, coarser above");
        testing::GradedTree<WideBrinkmanTree> g(
            "<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>",
            [](int x) { return x < 8 ? 1 : 4; });
        const TermsHolder terms{g.interpolation.get(), nullptr};
        const auto beside = [](const Box& b) { return b.extent(0) == 2 && b.lower[0] >= 2; };
        EXPECT_EQ(check(*g.tree, g.store, terms, Parabolas{8.0, {true, false, false}}, beside), 3u * 64u * 8u);
    }
}

// The parabola through three samples at s, in Lagrange form.
double parabolaAt(double s, const std::array<double, 3>& x, const std::array<double, 3>& u)
{
    double v = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        double w = 1.0;
        for (std::size_t j = 0; j < 3; ++j) {
            if (j != i) {
                w *= (s - x[j]) / (x[i] - x[j]);
            }
        }
        v += w * u[i];
    }
    return v;
}

// Beside "NoSlip" walls across y (8^3, cells of 2 voxels) the wall's ghost
// (all values 0) stands on the wall face. Tangential velocities parabolic
// across the channel and 0 on the walls (u = y (8 - y) / 16, w = u / 2)
// therefore come out exact in the children of the cells at the walls, in
// the prolongation and in the new-cell kernel alike; a pressure linear in
// y takes the parabola through the wall's 0, the cell's and the inner
// neighbour's centre values; the prolongation leaves a child's velocity
// element on a wall unchanged.
TEST(TransferKernelsTest, WallGhostsStandOnTheWallFace)
{
    const auto channel = [](int field, const std::array<double, 3>& x) {
        const double profile = x[1] * (8.0 - x[1]) / 16.0;
        switch (field) {
        case 0:
            return 1.0 + 0.25 * x[1];
        case 2:
            return profile;
        case 4:
            return 0.5 * profile;
        default:
            return 0.0;
        }
    };
    // Pressure, x and z pairs of a child at box b of a parent at the wall.
    const auto expectAtWall = [&](const Box& parent, const Box& b, double p, const std::array<CellPair, 3>& v) {
        SCOPED_TRACE(toString(parent) + " " + toString(b));
        const bool lowerWall = parent.lower[1] == 0;
        const double c = middleOf(parent)[1];
        const double wall = lowerWall ? 0.0 : 8.0;
        const double inner = lowerWall ? c + 2.0 : c - 2.0;
        EXPECT_NEAR(p, parabolaAt(middleOf(b)[1], {wall, c, inner}, {0.0, channel(0, {0, c, 0}), channel(0, {0, inner, 0})}),
                    1e-12);
        for (std::size_t k : {0u, 2u}) {
            EXPECT_NEAR(v[k][0], onFace(channel, b, k, 0), 1e-12) << k;
            EXPECT_NEAR(v[k][1], onFace(channel, b, k, 1), 1e-12) << k;
        }
    };
    const char* const walled = "<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>1</threads>"
                               "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>";
    {
        SCOPED_TRACE("prolongation");
        testing::GradedTree<NarrowTree> g(walled, [](int) { return 1; });
        NarrowTree& tree = *g.tree;
        const auto parentLevel = static_cast<std::int16_t>(tree.maxLevel - 1);
        const std::vector<LiveCell> cells = liveCells(tree);
        for (const LiveCell& c : cells) {
            if (c.level == parentLevel) {
                sampleFields(tree, c, channel);
                tree.velocityY[c.index] = {3.0, 3.0};
            } else if (c.level == tree.maxLevel) {
                sampleFields(tree, c, [](int, const std::array<double, 3>&) { return 0.0; });
            }
        }
        const TermsHolder terms{g.interpolation.get(), nullptr};
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = parentLevel;
        const ProlongateKernel<NarrowTree> kernel{tree, terms, state};
        std::size_t children = 0;
        for (const LiveCell& c : cells) {
            if (c.level != parentLevel || (c.box.lower[1] != 0 && c.box.upper[1] != 8)) {
                continue;
            }
            kernel(g.store.at(static_cast<std::uint32_t>(c.index)));
            const auto& row = childLists(tree.childPattern[c.index]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const auto i = static_cast<std::uint32_t>(tree.firstChild[c.index] + childOffset(row.entries[k]));
                const Box b = c.box.half(neighbourDirections27[childPosition(row.entries[k])]);
                expectAtWall(c.box, b, tree.pressure[i],
                             {CellPair{tree.velocityX[i][0], tree.velocityX[i][1]}, CellPair{},
                              CellPair{tree.velocityZ[i][0], tree.velocityZ[i][1]}});
                if (b.lower[1] == 0) {
                    EXPECT_EQ(tree.velocityY[i][0], 0.0) << toString(b);
                } else if (b.upper[1] == 8) {
                    EXPECT_EQ(tree.velocityY[i][1], 0.0) << toString(b);
                }
                ++children;
            }
        }
        EXPECT_EQ(children, 2u * 16u * 8u);
    }
    {
        SCOPED_TRACE("new cells");
        testing::GradedTree<NarrowTree> g(walled, [](int) { return 2; });
        NarrowTree& tree = *g.tree;
        const std::vector<LiveCell> cells = g.finest();
        for (const LiveCell& c : cells) {
            sampleFields(tree, c, channel);
        }
        const TermsHolder terms{g.interpolation.get(), nullptr};
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = tree.maxLevel;
        const std::uint64_t slot = testing::newScratchColumn(tree);
        std::size_t checked = 0;
        for (const LiveCell& c : cells) {
            if (c.box.lower[1] != 0 && c.box.upper[1] != 8) {
                continue;
            }
            for (const DirectionTriple& d : neighbourDirections27) {
                interpolateChildValues(terms, tree, state, g.store.at(static_cast<std::uint32_t>(c.index)), slot,
                                       {d.x, d.y, d.z});
                const testing::ScratchColumn column = testing::readScratchColumn(tree, slot);
                expectAtWall(c.box, c.box.half(d), column.pressure, column.velocity);
                ++checked;
            }
        }
        EXPECT_EQ(checked, 2u * 16u * 27u);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
