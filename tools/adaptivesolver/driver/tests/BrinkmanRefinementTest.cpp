#include "tools/adaptivesolver/kernels/TransferKernels.h"

#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/BlockPlans.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;

// A refinement hands the new cells of both Brinkman trees (32-bit and
// 64-bit cell indices) the interpolated resistivity with the solution: on
// a tree of 4^3 cells, with linear fields sampled at the cell centres, the
// eight halves of the cell holding the point take the resistivity and the
// pressure at their own centres, and every other cell keeps its values.
template <typename Tree>
class BrinkmanRefinementTest : public ::testing::Test {};

using BrinkmanTrees = ::testing::Types<NarrowBrinkmanTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(BrinkmanRefinementTest, BrinkmanTrees);

TYPED_TEST(BrinkmanRefinementTest, NewCellsTakeTheInterpolatedResistivity)
{
    using Tree = TypeParam;
    using Index = typename Tree::Index;
    const std::array<int, 3> point{9, 5, 5};
    const auto resistivity = [](const double* m) { return 0.5 + 0.03 * m[0] - 0.02 * m[1] + 0.01 * m[2]; };
    const auto pressure = [](const double* m) { return 1.0 - 0.1 * m[0] + 0.05 * m[1] + 0.2 * m[2]; };
    testing::GradedTree<Tree> g("<domain>(0,0,0)(16,16,16)</domain><threads>2</threads>", [](int) { return 4; });
    Tree& tree = *g.tree;
    const auto centre = [](const Box& b, double* m) {
        for (int a = 0; a < 3; ++a) {
            m[a] = 0.5 * (b.lower[a] + b.upper[a]);
        }
    };
    std::map<std::string, std::array<double, 2>> before;
    for (const LiveCell& c : g.finest()) {
        double m[3];
        centre(c.box, m);
        const auto i = static_cast<Index>(c.index);
        tree.resistivity[i] = resistivity(m);
        tree.pressure[i] = pressure(m);
        before[toString(c.box)] = {tree.resistivity[i], tree.pressure[i]};
    }
    // Keep the splits the tree has; split the cell of the point in halves.
    for (const LiveCell& c : testing::liveCells(tree)) {
        if (c.level < tree.maxLevel && ((tree.childPattern[c.index] >> 8) & 7u) != 0) {
            tree.cellTag[c.index] = 7;
        }
    }
    const auto request = [point](std::uint32_t& result, const Tree&, const SweepItemContext&,
                                 const PlacedFaceStencilRef<Index>& r) -> std::uint32_t& {
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && r.box.lower[a] <= point[a] && point[a] < r.box.upper[a];
        }
        result = inside ? 7u : 0u;
        return result;
    };
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const InterpolationContext<Tree> context = newCellInterpolation<Tree>(terms);
    ParallelSweep<Tree> plan(tree, 1);
    makeRefinementAdaptationPlan(plan, request, &context);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(refinementLoop(tree, plan, GrowthCheck{0.0}));
    ::testing::internal::GetCapturedStdout();
    std::size_t added = 0;
    for (const LiveCell& c : g.finest()) {
        const auto i = static_cast<Index>(c.index);
        const auto was = before.find(toString(c.box));
        if (was != before.end()) {
            EXPECT_EQ(tree.resistivity[i], was->second[0]) << toString(c.box);
            EXPECT_EQ(tree.pressure[i], was->second[1]) << toString(c.box);
            continue;
        }
        ++added;
        EXPECT_EQ(c.box.extent(0), 2) << toString(c.box);
        double m[3];
        centre(c.box, m);
        EXPECT_NEAR(tree.resistivity[i], resistivity(m), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.pressure[i], pressure(m), 1e-12) << toString(c.box);
    }
    EXPECT_EQ(added, 8u);
}

}  // namespace
}  // namespace tessaro::Ramix
