#include "tools/adaptivesolver/kernels/TransferKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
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
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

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
        tree->allocateCellArrays(true);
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
        t.allocateCellArrays(false);
        fillStencilStore(store, t);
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
// the coarse right side is 0, although the finest residual is not. The
// cycle leaves that error to the smoothing passes alone.
TEST(TransferKernelsTest, CoarseRightSidesSeeFaceFieldsButNotCopiesThatDisagree)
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
                solver.residual(tree.cellKind[c.index], n, rightSides(tree, fine, c.index), R);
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
            ++checked;
        }
        EXPECT_EQ(checked, 64u);
    }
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

void refineAround(testing::GradedTree<NarrowTree>& g, const std::array<int, 3>& point)
{
    NarrowTree& tree = *g.tree;
    // The tags keep the splits the tree has: the solution pass rebuilds only
    // where it is asked.
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level < tree.maxLevel && ((tree.childPattern[c.index] >> 8) & 7u) != 0) {
            tree.cellTag[c.index] = 7;
        }
    }
    const auto request = [point](std::uint32_t& result, const NarrowTree&, const SweepItemContext&,
                                 const StencilRecord<std::uint32_t>& r) -> std::uint32_t& {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && r.box.lower[a] <= point[a] && point[a] < r.box.upper[a];
        }
        result = inside ? 7u : 0u;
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
            refineAround(g, k.point);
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

}  // namespace
}  // namespace tessaro::Ramix
