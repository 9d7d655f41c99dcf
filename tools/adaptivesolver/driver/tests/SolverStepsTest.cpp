#include "tools/adaptivesolver/driver/SolverSteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

// What the stage reads of a tree.
struct SmallTree {
    using Index = std::uint32_t;
    std::int16_t maxLevel = 2;
    std::int16_t minLevel = 2;
    std::int32_t kindCount = 0;
    std::vector<std::uint64_t> kindNeighbourCode;
    std::array<Index, 16> levelBegin{0, 2, 10, 74};
    std::array<Index, 16> levelEnd{1, 10, 74, 74};
};

// A plan that writes its name and level into the log when it runs.
struct RecordingPlan {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::uint64_t levelLimit = 0;
    std::uint64_t layers = 1;
    std::uint64_t sweepBase = 0;
    std::function<void(std::uint64_t)> onRun;

    void run()
    {
        log->push_back(name + std::to_string(levelLimit));
        sweepBase += layers;
        if (onRun) {
            onRun(levelLimit);
        }
    }
};

// A run starts from cleared sums, runs the sweep at the level and gives per
// velocity component (sum of lane 0 + sum of lane 1) * 0.5 / cellCount:
// lanes (1, 2^53) and (1, 0) give 2^52 + 1, where adding each pair first
// would lose both ones; the pressure is its sum over cellCount.
TEST(SolverStepsTest, ResidualMeansAddTheLaneSumsOverTheCellCount)
{
    std::vector<std::string> log;
    ResidualReduction<RecordingPlan> residual;
    residual.sweep = std::make_unique<RecordingPlan>();
    residual.sweep->name = "residual";
    residual.sweep->log = &log;
    residual.cellCount = 2.0;
    residual.residualX = {{7.0, 7.0}, {7.0, 7.0}};
    residual.residualY = {{0.0, 0.0}, {0.0, 0.0}};
    residual.residualZ = {{0.0, 0.0}, {0.0, 0.0}};
    residual.residualP = {5.0, 5.0};
    const double big = 9007199254740992.0;  // 2^53
    residual.sweep->onRun = [&residual, big](std::uint64_t) {
        EXPECT_EQ(residual.residualX[0][0], 0.0);
        EXPECT_EQ(residual.residualP[1], 0.0);
        residual.residualX = {{1.0, big}, {1.0, 0.0}};
        residual.residualY = {{2.0, 4.0}, {6.0, 8.0}};
        residual.residualZ = {{-1.0, 0.0}, {0.0, -3.0}};
        residual.residualP = {3.0, 5.0};
    };
    const std::array<double, 4> r = ResidualReduction<RecordingPlan>::run(residual, std::uint32_t{3});
    EXPECT_EQ(log, (std::vector<std::string>{"residual3"}));
    EXPECT_EQ(r[0], (big + 2.0) * 0.25);
    EXPECT_EQ(r[1], 5.0);
    EXPECT_EQ(r[2], -1.0);
    EXPECT_EQ(r[3], 4.0);
}

// What the residual reduction reads of a tree: its block count and domain.
struct BlockedTree {
    std::uint64_t blocks = 0;
    Box domain;
    std::uint64_t blockCount() const { return blocks; }
};

// A 64 x 32 x 16 domain counts 32768 cells; a block box of 4 x 2 x 1
// gives eight zero entries per list; the sweep is built last, with the
// lists in place.
TEST(SolverStepsTest, ResidualReductionSizesItsListsByTheBlocks)
{
    const BlockedTree tree{8, fromString<Box>("(0,0,0)(64,32,16)")};
    std::size_t seen = 0;
    ResidualReduction<RecordingPlan> residual(tree, [&seen](ResidualReduction<RecordingPlan>& r) {
        seen = r.residualZ.size();
        return std::make_unique<RecordingPlan>();
    });
    EXPECT_EQ(residual.cellCount, 32768.0);
    EXPECT_EQ(seen, 8u);
    ASSERT_NE(residual.sweep, nullptr);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(residual.residualAlong(k), (std::vector<std::array<double, 2>>(8, {0.0, 0.0}))) << k;
    }
    EXPECT_EQ(residual.residualP, std::vector<double>(8, 0.0));
    const BlockedTree single{1, fromString<Box>("(2,0,0)(5,1,1)")};
    ResidualReduction<RecordingPlan> one(single, [](auto&) { return std::make_unique<RecordingPlan>(); });
    EXPECT_EQ(one.cellCount, 3.0);
    EXPECT_EQ(one.residualX.size(), 1u);
}

struct Stage {
    std::vector<std::string> log;
    std::vector<std::function<void(std::uint32_t)>> outputs;
    std::uint64_t scheduledSteps = 0;
    // Per level the residual sums each partition reports: pairs (l, l) of
    // the three components, l / 2 for the pressure, over two partitions.
    SolverPlanBuilders<SmallTree, RecordingPlan> builders()
    {
        auto plan = [this](const std::string& name) {
            return [this, name](SmallTree&) {
                auto p = std::make_unique<RecordingPlan>();
                p->name = name;
                p->log = &log;
                return p;
            };
        };
        SolverPlanBuilders<SmallTree, RecordingPlan> b;
        b.firstStep = plan("first");
        b.secondStep = plan("second");
        b.neighbours = plan("lists");
        b.residual = [this](SmallTree&) {
            auto r = std::make_unique<ResidualReduction<RecordingPlan>>();
            r->sweep = std::make_unique<RecordingPlan>();
            r->sweep->name = "residual";
            r->sweep->log = &log;
            for (auto* v : {&r->residualX, &r->residualY, &r->residualZ}) {
                v->assign(2, {0.0, 0.0});
            }
            r->residualP.assign(2, 0.0);
            r->cellCount = 4.0;
            return r;
        };
        b.schedule = [this](SmallTree&, std::uint64_t steps, bool) {
            scheduledSteps = steps;
            auto p = std::make_unique<RecordingPlan>();
            p->name = "relax";
            p->log = &log;
            p->layers = steps;
            return p;
        };
        return b;
    }
};

SettingsNode solverNode(const std::string& extra) { return SettingsNode("solver", "<steps>6</steps>" + extra); }

// One cycle: relax on the finest level, then down through the coarser
// levels to the lowest and back, with the hook after each sweep but the
// first step plan's.
TEST(SolverStepsTest, OneCycleRunsTheSweepsOfTheVShapeInOrder)
{
    struct Case {
        std::int16_t minLevel;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {2, {"relax2", "hook2"}},
        {1,
         {"relax2", "hook2", "second1", "hook1", "relax1", "hook1", "hook1", "relax1", "hook1", "first1", "hook2",
          "relax2", "hook2"}},
        {0, {"relax2", "hook2", "second1", "hook1", "relax1", "hook1", "second0", "hook0", "relax0", "hook0",
             "hook0", "relax0", "hook0", "first0", "hook1", "relax1", "hook1", "first1", "hook2", "relax2", "hook2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minLevel);
        SmallTree tree;
        tree.minLevel = c.minLevel;
        Stage stage;
        stage.outputs.push_back([&stage](std::uint32_t level) { stage.log.push_back("hook" + std::to_string(level)); });
        ::testing::internal::CaptureStdout();
        SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, solverNode(""), true, stage.builders());
        // Building the lists runs their plan on every level once.
        const std::vector<std::string> lists(stage.log.begin(), stage.log.end());
        stage.log.clear();
        steps.iterate();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stage.log, c.expected);
        EXPECT_EQ(lists.size(), static_cast<std::size_t>(3 - c.minLevel));
        // Only the finest level's relaxations count; the schedule's
        // steps are halved when there are coarser levels.
        const std::uint64_t perRun = c.minLevel == 2 ? 6 : 3;
        EXPECT_EQ(stage.scheduledSteps, perRun);
        EXPECT_EQ(steps.passCount, static_cast<std::int64_t>(perRun * (c.minLevel == 2 ? 1 : 2)));
    }
}

// "steps" (50 when missing) is halved, rounding down, when the tree has
// coarser levels than its finest.
TEST(SolverStepsTest, StepCountIsHalvedDownOnTreesWithCoarserLevels)
{
    struct Case {
        std::int16_t minLevel;
        const char* solver;
        std::uint64_t scheduled;
    };
    const Case cases[] = {
        {2, "", 50}, {1, "", 25}, {2, "<steps>51</steps>", 51}, {1, "<steps>51</steps>", 25}, {0, "<steps>1</steps>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minLevel) + c.solver);
        SmallTree tree;
        tree.minLevel = c.minLevel;
        Stage stage;
        ::testing::internal::CaptureStdout();
        SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, SettingsNode("solver", c.solver), true,
                                                    stage.builders());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stage.scheduledSteps, c.scheduled);
    }
}

// The residual lines: the means of the partition sums (pairs count half),
// divided by the scales taken at construction on the finest level, where
// the largest velocity residual scales all three and the pressure keeps 1.
TEST(SolverStepsTest, ResidualLinesAreTheMeansOverTheScalesOfTheFirstMeasure)
{
    SmallTree tree;
    tree.minLevel = 2;
    Stage stage;
    auto builders = stage.builders();
    const auto plain = builders.residual;
    std::uint64_t runs = 0;
    builders.residual = [&](SmallTree& t) {
        auto r = plain(t);
        // The first run (at construction) measures x 1, y 3, z 2 and p 8
        // (sums over the divisor 4); later runs half of that.
        r->sweep->onRun = [&runs, rp = r.get()](std::uint64_t) {
            const double f = runs++ == 0 ? 1.0 : 0.5;
            rp->residualAlong(0) = {{f * 2.0, f * 2.0}, {f * 4.0, 0.0}};
            rp->residualAlong(1) = {{f * 12.0, 0.0}, {0.0, f * 12.0}};
            rp->residualAlong(2) = {{f * 8.0, f * 8.0}, {0.0, 0.0}};
            rp->residualP = {f * 30.0, f * 2.0};
        };
        return r;
    };
    ::testing::internal::CaptureStdout();
    SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, solverNode("<residual>true</residual>"), true,
                                                builders);
    EXPECT_EQ(steps.scales, (std::array<double, 4>{3.0, 3.0, 3.0, 1.0}));
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    steps.afterSweep(2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::ostringstream expected;
    expected << "2 residualVelocityX " << 0.5 / 3.0 << "\n2 residualVelocityY " << 1.5 / 3.0
             << "\n2 residualVelocityZ " << 1.0 / 3.0 << "\n2 residualPressure " << 4.0 << "\n";
    EXPECT_EQ(out, expected.str());
}

// With the residual lines printed, a second step that fills the residual
// sums of the level below its own takes the place of the residual run on
// that level and the second step after it, and its sums give that level's
// lines; a debug output between the two keeps them apart.
TEST(SolverStepsTest, ResidualSecondStepTakesTheResidualRunBeforeEachRestriction)
{
    struct Case {
        bool withOutput;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false,
         {"relax2", "fused1", "residual1", "relax1", "fused0", "residual0", "relax0", "residual0",
          "residual0", "relax0", "residual0", "first0", "residual1", "relax1", "residual1", "first1", "residual2",
          "relax2", "residual2"}},
        {true,
         {"relax2", "residual2", "hook2", "second1", "residual1", "hook1", "relax1", "residual1", "hook1",
          "second0", "residual0", "hook0", "relax0", "residual0", "hook0", "residual0", "hook0", "relax0",
          "residual0", "hook0", "first0", "residual1", "hook1", "relax1", "residual1", "hook1", "first1",
          "residual2", "hook2", "relax2", "residual2", "hook2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withOutput);
        SmallTree tree;
        tree.minLevel = 0;
        Stage stage;
        if (c.withOutput) {
            stage.outputs.push_back(
                [&stage](std::uint32_t level) { stage.log.push_back("hook" + std::to_string(level)); });
        }
        auto builders = stage.builders();
        builders.residualSecondStep = [&stage](SmallTree&, ResidualReduction<RecordingPlan>& sums) {
            auto p = std::make_unique<RecordingPlan>();
            p->name = "fused";
            p->log = &stage.log;
            // The level below the run's: x 2 (level + 1), over the divisor 4 and halved.
            p->onRun = [&sums](std::uint64_t level) {
                sums.residualX = {{8.0 * static_cast<double>(level + 1), 0.0}, {0.0, 0.0}};
            };
            return p;
        };
        ::testing::internal::CaptureStdout();
        SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, solverNode("<residual>true</residual>"),
                                                    true, builders);
        ::testing::internal::GetCapturedStdout();
        stage.log.clear();
        ::testing::internal::CaptureStdout();
        steps.iterate();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stage.log, c.expected);
        if (!c.withOutput) {
            // The first lines are the finest level's, from the run at level 1.
            EXPECT_EQ(out.substr(0, out.find('\n')), "2 residualVelocityX 2");
        }
    }
}

TEST(SolverStepsTest, ZeroVelocityResidualsGiveUnitScalesAndNoResidualNoLines)
{
    SmallTree tree;
    Stage stage;
    ::testing::internal::CaptureStdout();
    SolverSteps<SmallTree, RecordingPlan> withResidual(tree, stage.outputs, solverNode("<residual>true</residual>"),
                                                       true, stage.builders());
    EXPECT_EQ(withResidual.scales, (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
    SolverSteps<SmallTree, RecordingPlan> quiet(tree, stage.outputs, solverNode(""), true, stage.builders());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet.scales, (std::array<double, 4>{}));
    ::testing::internal::CaptureStdout();
    quiet.iterate();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Per scheme: a face counts when its whole-face field is not 0; the
// seventh entry when any field is.
TEST(SolverStepsTest, FaceTableMarksTheFacesWithANeighbour)
{
    SmallTree tree;
    tree.kindCount = 3;
    tree.kindNeighbourCode = {0, 0x2AAull | 0x2A8ull << 10 | 0x1ull << 50, 0x8ull << 20};
    Stage stage;
    ::testing::internal::CaptureStdout();
    SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, solverNode(""), true, stage.builders());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(steps.noSlipTable.size(), 3u);
    EXPECT_EQ(steps.noSlipTable[0], (std::array<double, 8>{}));
    EXPECT_EQ(steps.noSlipTable[1], (std::array<double, 8>{1, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(steps.noSlipTable[2], (std::array<double, 8>{0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST(SolverStepsTest, ListsAreEmptyButValidWithoutOptimize)
{
    SmallTree tree;
    Stage stage;
    ::testing::internal::CaptureStdout();
    SolverSteps<SmallTree, RecordingPlan> on(tree, stage.outputs, solverNode(""), true, stage.builders());
    EXPECT_EQ(on.neighbourLists.entries.size(), 64u);
    EXPECT_EQ(on.neighbourLists.base + 10, on.neighbourLists.entries.data());
    stage.log.clear();
    SolverSteps<SmallTree, RecordingPlan> off(tree, stage.outputs, solverNode("<optimize>false</optimize>"), true,
                                              stage.builders());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(off.neighbourLists.valid);
    EXPECT_TRUE(off.neighbourLists.entries.empty());
    EXPECT_EQ(std::count(stage.log.begin(), stage.log.end(), "lists2"), 0);
    EXPECT_EQ(out.find("start(Optimizing)", out.find("start(Optimizing)") + 1), std::string::npos);
}

// A stage that has filled its stencils itself gives no list plan: the
// lists are still sized and valid, the steps run as with one, and the
// "Optimizing" time is the stage's (its stencil fill), not the sizing's.
TEST(SolverStepsTest, AStageWithoutAListPlanSizesTheListsAndRunsNoPlan)
{
    SmallTree tree;
    Stage stage;
    SolverPlanBuilders<SmallTree, RecordingPlan> build = stage.builders();
    build.neighbours = [](SmallTree&) { return std::unique_ptr<RecordingPlan>(); };
    ::testing::internal::CaptureStdout();
    SolverSteps<SmallTree, RecordingPlan> steps(tree, stage.outputs, solverNode(""), true, build);
    steps.iterate();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(steps.neighbourLists.valid);
    EXPECT_EQ(steps.neighbourLists.entries.size(), 64u);
    EXPECT_EQ(steps.neighbourLists.base + 10, steps.neighbourLists.entries.data());
    EXPECT_EQ(out.find("start(Optimizing)"), std::string::npos);
    EXPECT_EQ(std::count(stage.log.begin(), stage.log.end(), "relax2"), 1);
    for (const std::string& entry : stage.log) {
        EXPECT_NE(entry.rfind("lists", 0), 0u) << entry;
    }
}

// What the plans run on goes with the stage, and only after its plans: the
// driver frees the stage's stencils this way before the result actions.
TEST(SolverStepsTest, KernelsGoWithTheStageAfterItsPlans)
{
    struct Kernels {
        std::weak_ptr<int> plan;
        bool* plansGoneFirst;
        ~Kernels() { *plansGoneFirst = plan.expired(); }
    };
    bool plansGoneFirst = false;
    auto kernels = std::make_shared<Kernels>(Kernels{{}, &plansGoneFirst});
    const std::weak_ptr<Kernels> watch = kernels;
    SmallTree tree;
    Stage stage;
    SolverPlanBuilders<SmallTree, RecordingPlan> build = stage.builders();
    build.schedule = [schedule = build.schedule, k = kernels.get()](SmallTree& t, std::uint64_t steps, bool a) {
        auto plan = schedule(t, steps, a);
        auto alive = std::make_shared<int>(0);
        k->plan = alive;
        plan->onRun = [alive](std::uint64_t) {};
        return plan;
    };
    ::testing::internal::CaptureStdout();
    auto steps = std::make_unique<SolverSteps<SmallTree, RecordingPlan>>(tree, stage.outputs, solverNode(""), true,
                                                                         build);
    steps->kernels = std::move(kernels);
    steps->iterate();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(watch.expired());
    steps.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(plansGoneFirst);
}

}  // namespace
}  // namespace tessaro::Ramix
