#include "tools/adaptivesolver/tree/ArraySweep.h"

#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;
using testing::refineLeaves;

template <typename Tree>
class ArraySweepTest : public ::testing::Test {
};

using Trees = ::testing::Types<NarrowTree, WideTree>;
TYPED_TEST_SUITE(ArraySweepTest, Trees);

// 32^3 on four threads: 4 x 4 x 4 partitions, each one cell of level 2.
template <typename Tree>
std::unique_ptr<Tree> twoLevelTree()
{
    auto tree = makeTree<Tree>("<domain>(0,0,0)(32,32,32)</domain><levels>5</levels><threads>4</threads>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    return tree;
}

TYPED_TEST(ArraySweepTest, StartsWithAZeroCountAndOneZeroSlotPerPartition)
{
    auto tree = twoLevelTree<TypeParam>();
    const ArraySweep<TypeParam> plan(*tree, 3);
    ASSERT_EQ(tree->blockCount(), 64u);
    EXPECT_EQ(plan.value, 0u);
    EXPECT_EQ(plan.partitionValues, std::vector<double>(64, 0.0));
    EXPECT_EQ(plan.layers, 3u);
    EXPECT_EQ(plan.size(), 3u * 64u);
    EXPECT_EQ(plan.sweepBase, 0u);
}

// Every block's task adds the count it reads to its own slot; each run
// adds the plan's passes to the passes run. Releasing the plan destroys
// its tasks.
TYPED_TEST(ArraySweepTest, RunsReadTheCountFillTheSlotsAndAddThePasses)
{
    using Index = typename TypeParam::Index;
    auto tree = twoLevelTree<TypeParam>();
    auto plan = std::make_unique<ArraySweep<TypeParam>>(*tree, 1);
    auto watch = std::make_shared<int>(0);
    const std::weak_ptr<int> held = watch;
    ArraySweep<TypeParam>* p = plan.get();
    bindCells(*plan, [p, watch](const TypeParam&, SweepItemContext& state, const CellRef<Index>&) {
        p->partitionValues[state.block] += static_cast<double>(p->value);
    });
    watch.reset();
    plan->prepare();
    const std::uint64_t counts[] = {5, 2};
    for (const std::uint64_t count : counts) {
        plan->value = count;
        plan->levelLimit = static_cast<Index>(tree->maxLevel);
        plan->run();
    }
    EXPECT_EQ(plan->sweepBase, 2u);
    EXPECT_EQ(plan->partitionValues, std::vector<double>(64, 7.0));
    EXPECT_FALSE(held.expired());
    plan.reset();
    EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace tessaro::Ramix
