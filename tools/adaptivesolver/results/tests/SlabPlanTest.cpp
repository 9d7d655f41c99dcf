/*
 * Builds slab plans from settings that name a file the tests do not create, and checks how its box
 * is cut into blocks, how the blocks are numbered and which slab graph they land in. The settings
 * text from fieldNode goes through FieldFileSlabs into a plan, and runAll then executes the plan's
 * graphs with a recording action, so regions can be compared as text. Plans are built under a
 * stdout capture, which keeps their output out of the test log.
 */
#include "tools/adaptivesolver/results/SlabPlan.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace tessaro::Ramix {
namespace {

std::string fieldNode(const char* interval)
{
    return std::string("<field><name>absent.vap</name><interval>") + interval +
           "</interval><headerlength>16</headerlength><images>2</images>"
           "<image1><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
           "<field3>VelocityZ</field3><enabled>1</enabled></image1><image2><fields>1</fields>"
           "<field1>Pressure</field1><enabled>1</enabled></image2></field>";
}

// Runs every slab graph with an action that records region by block number.
std::map<std::uint64_t, std::string> runAll(SlabPlan& plan)
{
    // The scheduler may run tasks on several threads, so the map is filled under this lock. The
    // action left in the plan refers to these locals; set a new one before running the graphs
    // again, as a further call of runAll does.
    std::mutex guard;
    std::map<std::uint64_t, std::string> regions;
    plan.action = [&](const Box& region, std::uint64_t number) {
        const std::lock_guard<std::mutex> lock(guard);
        // emplace refuses a number it already holds, so a block that runs twice fails here instead
        // of overwriting its first region.
        EXPECT_TRUE(regions.emplace(number, toString(region)).second) << number;
    };
    for (const auto& graph : plan.slabGraphs) {
        graph->pool().run(*graph);
    }
    return regions;
}

TEST(SlabPlanTest, BlocksOfACubeFormTwoSlabsNumberedXFastest)
{
    TaskScheduler scheduler(2);
    ::testing::internal::CaptureStdout();
    FieldFileSlabs slabs(SettingsNode("rescale", fieldNode("(0,0,0)(64,64,64)")), scheduler);
    ::testing::internal::GetCapturedStdout();
    SlabPlan& plan = slabs.plan;
    EXPECT_EQ(toString(plan.blockGrid), "(0,0,0)(2,2,2)");
    ASSERT_EQ(plan.slabGraphs.size(), 2u);
    EXPECT_EQ(plan.slabGraphs[0]->size(), 4u);
    EXPECT_EQ(plan.slabGraphs[1]->size(), 4u);
    ASSERT_EQ(plan.slabBoxes.size(), 2u);
    EXPECT_EQ(toString(plan.slabBoxes[0]), "(0,0,0)(64,64,32)");
    EXPECT_EQ(toString(plan.slabBoxes[1]), "(0,0,32)(64,64,64)");
    // Numbers count x first, then y, then z: block (1,0,1) of the 2 x 2 x 2 grid is 1 + 2 * (0 + 2
    // * 1) = 5. Blocks 0 to 3 thus make up the lower slab and 4 to 7 the upper one.
    const std::map<std::uint64_t, std::string> expected{
        {0, "(0,0,0)(32,32,32)"},   {1, "(32,0,0)(64,32,32)"},   {2, "(0,32,0)(32,64,32)"},
        {3, "(32,32,0)(64,64,32)"}, {4, "(0,0,32)(32,32,64)"},   {5, "(32,0,32)(64,32,64)"},
        {6, "(0,32,32)(32,64,64)"}, {7, "(32,32,32)(64,64,64)"},
    };
    EXPECT_EQ(runAll(plan), expected);
}

TEST(SlabPlanTest, OneBlockIsTheWholeFile)
{
    TaskScheduler scheduler(1);
    ::testing::internal::CaptureStdout();
    FieldFileSlabs slabs(SettingsNode("rescale", fieldNode("(0,0,0)(5,6,7)")), scheduler);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(slabs.plan.slabGraphs.size(), 1u);
    EXPECT_EQ(slabs.plan.slabGraphs[0]->size(), 1u);
    EXPECT_EQ(toString(slabs.plan.slabBoxes[0]), "(0,0,0)(5,6,7)");
    EXPECT_EQ(runAll(slabs.plan), (std::map<std::uint64_t, std::string>{{0, "(0,0,0)(5,6,7)"}}));
}

TEST(SlabPlanTest, RegionsFollowFromHalvingTheFileBox)
{
    // A grid of three blocks along x over a file 100 cells long: halving
    // the file box, not the block size, gives the regions.
    TaskScheduler scheduler(1);
    ::testing::internal::CaptureStdout();
    FieldFileSlabs slabs(SettingsNode("rescale", fieldNode("(0,0,0)(100,4,4)")), scheduler);
    ::testing::internal::GetCapturedStdout();
    SlabPlan& plan = slabs.plan;
    plan.blockGrid = fromString<Box>("(0,0,0)(3,1,1)");
    // The replacement graph has room for the three blocks and must be in place before bisect fills
    // it; prepare follows once the tasks are there.
    plan.slabGraphs[0] = std::make_unique<TaskGraph>(3, scheduler);
    // Three blocks split into one and two, while the cells split evenly: block 0 gets 0 to 50, and
    // the other two share 50 to 100, halved again at 75.
    plan.bisect(plan.blockGrid, slabs.field.layout->box);
    plan.slabGraphs[0]->prepare();
    EXPECT_EQ(runAll(plan), (std::map<std::uint64_t, std::string>{
                                {0, "(0,0,0)(50,4,4)"}, {1, "(50,0,0)(75,4,4)"}, {2, "(75,0,0)(100,4,4)"}}));
    // A second task for a block replaces the first.
    plan.addBlockTask(fromString<Box>("(1,0,0)(2,1,1)"), fromString<Box>("(40,0,0)(200,4,4)"));
    // The task asked for x up to 200, but its region is cut at the file box, which ends at 100.
    EXPECT_EQ(runAll(plan).at(1), "(40,0,0)(100,4,4)");
}

}  // namespace
}  // namespace tessaro::Ramix
