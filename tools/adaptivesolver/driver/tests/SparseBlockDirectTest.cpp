#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/kernels/TransferKernels.h"

#include "tools/adaptivesolver/driver/SolverSteps.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {
namespace sparsedirect {

using testing::GradedTree;
using testing::LiveCell;
using testing::liveCells;

using Sparse = CellBlockSolver<TermsKind::StokesSparseBlocks>;

// The sparse-block solver under another name: the kernels take the
// gathered neighbourhood for every cell, as they did before the sparse
// blocks read the arrays directly. Its steps restrict in one pass, each
// cell from its own and its neighbours' children (restrictResidual).
struct GatheredSparse : Sparse {
    using Sparse::Sparse;
};

// Values that differ from cell to cell and field to field.
double wave(std::uint64_t cell, int field) { return std::sin(0.37 * static_cast<double>(cell) + 1.3 * field) + 0.1 * field; }

template <typename Tree>
void fillFields(Tree& tree)
{
    for (const LiveCell& c : liveCells(tree)) {
        const auto i = static_cast<typename Tree::Index>(c.index);
        if (c.level < tree.minLevel || tree.cellKind == nullptr) {
            continue;
        }
        tree.pressure[i] = wave(c.index, 0);
        tree.velocityX[i] = {wave(c.index, 1), wave(c.index, 2)};
        tree.velocityY[i] = {wave(c.index, 3), wave(c.index, 4)};
        tree.velocityZ[i] = {wave(c.index, 5), wave(c.index, 6)};
        if (c.level < tree.maxLevel) {
            tree.coarseScalar[i] = 0.25 * wave(c.index, 7);
            tree.coarseX[i] = {wave(c.index, 8), wave(c.index, 9)};
            tree.coarseY[i] = {wave(c.index, 10), wave(c.index, 11)};
            tree.coarseZ[i] = {wave(c.index, 12), wave(c.index, 13)};
        }
    }
}

template <typename Tree>
bool sameBits(const std::vector<typename Tree::ValuePair>& a, const std::vector<typename Tree::ValuePair>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// One tree, its set-up and the steps of a multigrid cycle with one solver type.
template <typename Tree, typename Solver>
struct Steps {
    GradedTree<Tree> g;
    EquationTerms<TermsKind::StokesSparseBlocks> terms;
    Solver solver;
    TermsHolder gather;
    ResidualReduction<ParallelSweep<Tree>> residual;

    Steps(const std::string& cells, const std::string& physics)
        : g(cells, [](int x) { return x < 4 ? 1 : (x < 8 ? 2 : 4); })
        , terms(SettingsNode("terms", physics))
        , solver(construct(terms, *g.tree))
        , gather{g.interpolation.get(), nullptr}
    {
        Tree& tree = *g.tree;
        tree.pressureDrop = 0.75;
        fillFields(tree);
        for (auto* v : {&residual.residualX, &residual.residualY, &residual.residualZ}) {
            v->assign(tree.blockCount(), {0.0, 0.0});
        }
        residual.residualP.assign(tree.blockCount(), 0.0);
        residual.sweep = makeResidualSweep(tree, solver, g.store, gather, &residual);
    }

    static const EquationTerms<TermsKind::StokesSparseBlocks>& construct(
        EquationTerms<TermsKind::StokesSparseBlocks>& terms, Tree& tree)
    {
        ::testing::internal::CaptureStdout();
        terms.constructMatrix(tree);
        ::testing::internal::GetCapturedStdout();
        return terms;
    }

    // Smoothing at the finest and the next coarser level, restriction to
    // that level and the residual sums of both.
    void cycle()
    {
        Tree& tree = *g.tree;
        const auto finest = static_cast<typename Tree::Index>(tree.maxLevel);
        auto smooth = makeSmoothingPlan(tree, solver, g.store, gather, 3, true);
        auto restrict = restrictionPlan();
        for (const auto level : {finest, static_cast<typename Tree::Index>(finest - 1)}) {
            smooth->levelLimit = level;
            smooth->run();
            residual.sweep->levelLimit = level;
            residual.sweep->run();
            sums.push_back({residual.residualX, residual.residualY, residual.residualZ});
        }
        restrict->levelLimit = finest - 1;
        restrict->run();
        smooth->run();
    }

    std::unique_ptr<ParallelSweep<Tree>> restrictionPlan()
    {
        Tree& tree = *g.tree;
        if constexpr (!std::is_same_v<Solver, GatheredSparse>) {
            return makeRestrictionPlan(tree, solver, g.store, gather);
        }
        auto plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
        bindFaceStencils(*plan, [this](Tree& t, SweepItemContext& state, const FaceStencil<typename Tree::Index>& root) {
            RestrictResidualKernel<Tree, Solver> kernel{t, solver, g.store, gather, state};
            descendAndRun(g.store, t, state, root, kernel);
        });
        plan->prepare();
        return plan;
    }

    std::vector<std::array<std::vector<CellPair>, 3>> sums;
};

// How many cells of the level the direct solve takes and how many it
// leaves to the gather.
template <typename Tree>
std::array<int, 2> directShare(const Tree& tree, std::int16_t level)
{
    SweepItemContext state;
    state.levelLimit = level;
    const DirectFaces<Tree> faces(tree, state);
    std::array<int, 2> count{};
    for (const LiveCell& c : liveCells(tree)) {
        const std::uint32_t kind = c.level == level ? tree.cellKind[c.index] : 0;
        if (kind != 0) {
            ++count[faces.takes(tree.kindFaceRelation[kind], tree.kindBoundaryFaces[kind]) ? 0 : 1];
        }
    }
    return count;
}

struct DirectCase {
    const char* name;
    std::string sides;
    std::string relaxation;
};

// No-slip walls, a periodic pressure drop and a plain periodic axis, or
// symmetric sides that always go the gathered way, without and with relaxation.
std::vector<DirectCase> directCases()
{
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>"
                              "<(0,-1,0)>PeriodicIn</(0,-1,0)><(0,1,0)>PeriodicOut</(0,1,0)>";
    const std::string relaxed = "<relaxation><Pressure>0.8</Pressure><VelocityX>0.7</VelocityX>"
                                "<VelocityY>0.9</VelocityY><VelocityZ>0.6</VelocityZ></relaxation>";
    return {
        {"walls and periodic sides", walls, ""},
        {"walls and periodic sides, relaxed", walls, relaxed},
        {"symmetric sides", "<(0,0,-1)>Symmetric</(0,0,-1)><(0,0,1)>SymmetricOut</(0,0,1)>", ""},
    };
}

std::string directCells(const DirectCase& c)
{
    return "<domain>(0,0,0)(16,16,16)</domain><levels>2</levels><threads>2</threads>" + c.sides;
}

std::string directPhysics(const DirectCase& c)
{
    return "<voxellength>0.5</voxellength><viscosity>2</viscosity>" + c.relaxation;
}

template <typename Tree>
class SparseBlockDirectTest : public ::testing::Test {};

using DirectConfigurations = ::testing::Types<NarrowTree, WideTree>;
TYPED_TEST_SUITE(SparseBlockDirectTest, DirectConfigurations);

// The sparse blocks' smoothing, residual and restriction read the arrays
// directly wherever a cell's faces allow, and the restriction plan takes
// each child's residual once; the results must be those of the gathered
// neighbourhood and the one-pass restriction to the bit. A graded tree (cells of 1, 2 and 4
// voxels along x, so level jumps that go the gathered way), with no-slip
// walls, a periodic pressure drop and a plain periodic axis, or symmetric
// sides that always go the gathered way (directCases), at the finest and a
// coarser level with right sides.
TYPED_TEST(SparseBlockDirectTest, GivesTheGatheredResultsBitForBit)
{
    using Tree = TypeParam;
    for (const DirectCase& c : directCases()) {
        SCOPED_TRACE(c.name);
        Steps<Tree, Sparse> direct(directCells(c), directPhysics(c));
        Steps<Tree, GatheredSparse> gathered(directCells(c), directPhysics(c));
        const Tree& a = *direct.g.tree;
        const Tree& b = *gathered.g.tree;
        const std::array<int, 2> finest = directShare(a, a.maxLevel);
        EXPECT_GT(finest[0], 0);
        EXPECT_GT(finest[1], 0);
        EXPECT_GT(directShare(a, static_cast<std::int16_t>(a.maxLevel - 1))[0], 0);
        ASSERT_TRUE(sameBits(a.pressureStorage, b.pressureStorage));
        direct.cycle();
        gathered.cycle();
        EXPECT_TRUE(sameBits(a.pressureStorage, b.pressureStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityXStorage, b.velocityXStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityYStorage, b.velocityYStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityZStorage, b.velocityZStorage));
        EXPECT_TRUE(sameBits(a.coarseScalarStorage, b.coarseScalarStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseXStorage, b.coarseXStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseYStorage, b.coarseYStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseZStorage, b.coarseZStorage));
        ASSERT_EQ(direct.sums.size(), gathered.sums.size());
        for (std::size_t k = 0; k < direct.sums.size(); ++k) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_TRUE(sameBits<Tree>(direct.sums[k][axis], gathered.sums[k][axis])) << k << " " << axis;
            }
        }
        // The sweep moved the fields: the comparison is not of untouched arrays.
        double moved = 0.0;
        for (const LiveCell& cell : liveCells(a)) {
            if (cell.level == a.maxLevel) {
                moved += std::abs(a.pressure[cell.index] - wave(cell.index, 0));
            }
        }
        EXPECT_GT(moved, 1.0);
    }
}

// The restriction that also fills the residual sums of the children's
// level must leave the right sides the plain restriction leaves and give
// the sums the residual plan gives there, both to the bit, so that the
// cycle can take the two in one pass.
TYPED_TEST(SparseBlockDirectTest, RestrictionWithSumsGivesTheResidualReductionSumsBitForBit)
{
    using Tree = TypeParam;
    for (const DirectCase& c : directCases()) {
        SCOPED_TRACE(c.name);
        Steps<Tree, Sparse> separate(directCells(c), directPhysics(c));
        Steps<Tree, Sparse> fused(directCells(c), directPhysics(c));
        const Tree& a = *separate.g.tree;
        const Tree& b = *fused.g.tree;
        const auto finest = static_cast<typename Tree::Index>(a.maxLevel);
        for (auto* steps : {&separate, &fused}) {
            auto smooth = makeSmoothingPlan(*steps->g.tree, steps->solver, steps->g.store, steps->gather, 3, true);
            smooth->levelLimit = finest;
            smooth->run();
        }
        separate.residual.sweep->levelLimit = finest;
        separate.residual.sweep->run();
        auto plain = separate.restrictionPlan();
        plain->levelLimit = finest - 1;
        plain->run();
        auto both = makeRestrictionPlan(*fused.g.tree, fused.solver, fused.g.store, fused.gather, &fused.residual);
        // Below the plan's nodes, one item a block as in the residual plan.
        ASSERT_LE(both->nodeLevel(), static_cast<std::int16_t>(finest - 1));
        both->levelLimit = finest - 1;
        both->run();
        EXPECT_TRUE(sameBits(a.pressureStorage, b.pressureStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityXStorage, b.velocityXStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityYStorage, b.velocityYStorage));
        EXPECT_TRUE(sameBits<Tree>(a.velocityZStorage, b.velocityZStorage));
        EXPECT_TRUE(sameBits(a.coarseScalarStorage, b.coarseScalarStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseXStorage, b.coarseXStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseYStorage, b.coarseYStorage));
        EXPECT_TRUE(sameBits<Tree>(a.coarseZStorage, b.coarseZStorage));
        double total = 0.0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(sameBits<Tree>(separate.residual.residualAlong(axis), fused.residual.residualAlong(axis))) << axis;
            for (const CellPair& p : fused.residual.residualAlong(axis)) {
                total += p[0] + p[1];
            }
        }
        EXPECT_GT(total, 0.0);
        EXPECT_TRUE(sameBits(separate.residual.residualP, fused.residual.residualP));
    }
}

// A block's restriction item with sums, run on its own, stores the sums
// the residual plan gives at the children's level and overwrites what the
// block held; the coarse cells take their restricted right sides.
TYPED_TEST(SparseBlockDirectTest, RestrictTaskStoresTheBlocksResidualSumsOfTheChildrensLevel)
{
    using Tree = TypeParam;
    const std::vector<DirectCase> cases = directCases();
    const DirectCase& c = cases.front();
    Steps<Tree, Sparse> steps(directCells(c), directPhysics(c));
    Tree& tree = *steps.g.tree;
    const auto finest = static_cast<typename Tree::Index>(tree.maxLevel);
    auto smooth = makeSmoothingPlan(tree, steps.solver, steps.g.store, steps.gather, 3, true);
    smooth->levelLimit = finest;
    smooth->run();
    steps.residual.sweep->levelLimit = finest;
    steps.residual.sweep->run();
    const std::array<std::vector<CellPair>, 3> expected{steps.residual.residualX, steps.residual.residualY,
                                                         steps.residual.residualZ};
    ResidualReduction<ParallelSweep<Tree>> stored;
    for (auto* v : {&stored.residualX, &stored.residualY, &stored.residualZ}) {
        v->assign(tree.blockCount(), {7.0, 7.0});
    }
    stored.residualP.assign(tree.blockCount(), 7.0);
    ParallelSweep<Tree> plan(tree, 1);
    bindFaceStencils(plan, RestrictTask<Tree, Sparse, ResidualReduction<ParallelSweep<Tree>>>{
                               steps.solver, steps.g.store, steps.gather, &stored});
    plan.prepare();
    plan.levelLimit = finest - 1;
    plan.run();
    double total = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(sameBits<Tree>(expected[axis], stored.residualAlong(axis))) << axis;
        for (const CellPair& p : stored.residualAlong(axis)) {
            total += std::abs(p[0]) + std::abs(p[1]);
        }
    }
    EXPECT_GT(total, 0.0);
    EXPECT_EQ(stored.residualP, std::vector<double>(tree.blockCount(), 0.0));
    bool restricted = false;
    for (const LiveCell& cell : liveCells(tree)) {
        if (cell.level == static_cast<int>(tree.maxLevel) - 1 && tree.cellKind[cell.index] != 0) {
            EXPECT_EQ(tree.velocityX[cell.index][0], tree.coarseX[cell.index][0]);
            restricted = restricted || tree.coarseX[cell.index][0] != 0.0 || tree.coarseX[cell.index][1] != 0.0;
        }
    }
    EXPECT_TRUE(restricted);
}

// Hands every cell the same momentum residual pairs.
struct UniformResidualSolver {
    CellResidual record{};

    template <typename Tree>
    void residual(const Tree&, const SweepItemContext&, const typename Tree::Index*, const Neighbourhood&,
                  CellResidual& R) const
    {
        R = record;
    }
};

// The residual norm of a component is the volume-weighted sum of its
// squared pairs over the level's cells divided by the domain's voxels:
// with the pairs (3, 4), (-1, 2) and (0.5, 0) in every cell of a graded
// tree that fills its domain, 25, 5 and 0.25, each sum counted once.
TYPED_TEST(SparseBlockDirectTest, ResidualNormIsTheVolumeWeightedMeanOfTheSquares)
{
    using Tree = TypeParam;
    const DirectCase c = directCases().front();
    GradedTree<Tree> g(directCells(c), [](int x) { return x < 4 ? 1 : (x < 8 ? 2 : 4); });
    Tree& tree = *g.tree;
    const TermsHolder gather{g.interpolation.get(), nullptr};
    UniformResidualSolver solver;
    solver.record = {3.0, 4.0, -1.0, 2.0, 0.5, 0.0, 0.0};
    double fluid = 0.0;
    for (const LiveCell& cell : liveCells(tree)) {
        if (cell.level == tree.maxLevel && tree.cellKind[cell.index] != 0) {
            fluid += static_cast<double>(cell.box.extent(0)) * cell.box.extent(1) * cell.box.extent(2);
        }
    }
    ResidualReduction<ParallelSweep<Tree>> reduction(
        tree, [&](auto& sums) { return makeResidualSweep(tree, solver, g.store, gather, &sums); });
    ASSERT_EQ(reduction.cellCount, 16.0 * 16.0 * 16.0);
    ASSERT_EQ(fluid, reduction.cellCount);
    const std::array<double, 4> norm = ResidualReduction<ParallelSweep<Tree>>::run(reduction, tree.maxLevel);
    EXPECT_DOUBLE_EQ(norm[0], 25.0);
    EXPECT_DOUBLE_EQ(norm[1], 5.0);
    EXPECT_DOUBLE_EQ(norm[2], 0.25);
    EXPECT_EQ(norm[3], 0.0);
}

}  // namespace sparsedirect
}  // namespace tessaro::Ramix
