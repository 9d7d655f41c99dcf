/*
 * Checks the stack of progress levels: push opens one, setValue and finish act on the innermost,
 * and pop closes it. Most tests count changed() signals on their own object, because value updates
 * and pushes are held back within 100 ms of the last signal, while finish and pop notify at once.
 * The sleeps therefore decide which calls may emit, and their order matters. The ProgressScope
 * test uses the shared instance instead and checks that leaving the scope through an exception
 * still finishes and closes the level.
 */
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// Counts changed() of one object; each test uses its own object so the
// throttling starts from a known moment.
class ProgressDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A connection to a plain lambda calls it directly, so the count is up to date as soon as
        // the call that emitted returns.
        QObject::connect(&progress, &ProgressData::changed, [this] { ++emissions; });
    }
    // The switch is static, so a test that left it on would silence the objects of later tests
    // too.
    void TearDown() override { ProgressData::setSignalsSuppressed(false); }

    ProgressData progress;
    int emissions = 0;
};

TEST_F(ProgressDataTest, PushOpensALevelWithAtLeastOneStep)
{
    struct Case
    {
        std::int64_t total;
        std::int64_t stored;
    };
    // Totals below one are raised to 1, which keeps the division for the estimate away from zero.
    // The 2^40 case shows that a total is not cut to 32 bits.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{7, 7}, Case{std::int64_t(1) << 40, std::int64_t(1) << 40}}) {
        progress.push(QStringLiteral("Reading"), c.total, true);
        // The levels are left open on purpose, so the newest is at levelCount() - 1 and five are
        // open after the loop.
        const ProgressLevel level = progress.level(progress.levelCount() - 1);
        EXPECT_EQ(level.total, c.stored) << c.total;
        EXPECT_EQ(level.current, 0);
        EXPECT_EQ(level.elapsedSeconds, 0);
        EXPECT_EQ(level.estimatedSeconds, 0);
        EXPECT_EQ(level.title, "Reading");
        EXPECT_TRUE(level.showChart);
        EXPECT_EQ(level.xCaption, "x");
        EXPECT_EQ(level.yCaption, "y");
        EXPECT_TRUE(level.chartPoints.empty());
    }
    EXPECT_EQ(progress.levelCount(), 5);
}

TEST_F(ProgressDataTest, OnlyTheOutermostPushClearsCancelAndInfoText)
{
    progress.push("outer", 10);
    progress.setInfoText("solver running");
    progress.requestCancel();
    progress.push("inner", 10);
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_TRUE(progress.hasInfoText());
    EXPECT_EQ(progress.infoText(), "solver running");
    progress.pop();
    progress.pop();
    EXPECT_TRUE(progress.isCancelled()); // stays set between tasks

    progress.push("next task", 10);
    EXPECT_FALSE(progress.isCancelled());
    EXPECT_FALSE(progress.hasInfoText());
    EXPECT_TRUE(progress.infoText().isEmpty());
    // The text is reset to an empty string, not a null one; QString tells the two apart.
    EXPECT_FALSE(progress.infoText().isNull());
}

TEST_F(ProgressDataTest, SetValueMeasuresElapsedTimeAndExtrapolatesTheTotal)
{
    progress.push("solve", 100);
    // Elapsed time is reported in whole seconds, so the wait goes just past one. The estimate
    // stays at 4 as long as the real time is below 1.25 s (1.25 * 100 / 25 = 5), which leaves
    // about 0.2 s for a slow wake-up.
    std::this_thread::sleep_for(1050ms);
    progress.setValue(0);
    EXPECT_GE(progress.level(0).elapsedSeconds, 1);
    EXPECT_EQ(progress.level(0).estimatedSeconds, 0); // nothing done: no estimate

    progress.setValue(25);
    // About 1.05 s for a quarter of the steps: 4.2 s in all, truncated to 4.
    const ProgressLevel level = progress.level(0);
    EXPECT_EQ(level.current, 25);
    EXPECT_EQ(level.elapsedSeconds, 1);
    EXPECT_EQ(level.estimatedSeconds, 4);

    // A negative value counts as nothing done and takes the earlier estimate of 4 back to 0.
    progress.setValue(-3);
    EXPECT_EQ(progress.level(0).estimatedSeconds, 0);
}

TEST_F(ProgressDataTest, ValueUpdatesAreThrottledWhileFinishAndPopAlwaysNotify)
{
    progress.push("fast", 10); // within 100 ms of construction: no emission
    EXPECT_EQ(emissions, 0);
    std::this_thread::sleep_for(120ms);
    progress.setValue(1);
    EXPECT_EQ(emissions, 1);
    progress.setValue(2);
    // Still well inside the 100 ms that began with the signal for value 1, so the values 2 and 3
    // are stored without a signal.
    std::this_thread::sleep_for(10ms);
    progress.setValue(3);
    EXPECT_EQ(emissions, 1);
    progress.pop();
    EXPECT_EQ(emissions, 2);

    // Comes right after the pop's signal and so stays silent; the third signal is the one from
    // finish.
    progress.push("again", 4);
    progress.finish();
    EXPECT_EQ(emissions, 3);
    EXPECT_EQ(progress.level(0).current, 4);
    progress.pop();
    EXPECT_EQ(emissions, 4);
}

TEST_F(ProgressDataTest, PushNotifiesOnceTheIntervalHasPassed)
{
    std::this_thread::sleep_for(120ms);
    progress.push("late", 10);
    EXPECT_EQ(emissions, 1);
    // The first push emitted and so restarted the interval, which holds this one back.
    progress.push("nested right after", 10);
    EXPECT_EQ(emissions, 1);
}

TEST_F(ProgressDataTest, SuppressedSignalsStillChangeTheLevels)
{
    ProgressData::setSignalsSuppressed(true);
    // With the interval over, push would emit if signals were not suppressed, and so would finish
    // and pop, which ignore the interval.
    std::this_thread::sleep_for(120ms);
    progress.push("quiet", 10);
    progress.setValue(5);
    EXPECT_EQ(progress.level(0).current, 5);
    progress.finish();
    EXPECT_EQ(progress.level(0).current, 10);
    progress.pop();
    EXPECT_EQ(progress.levelCount(), 0);
    EXPECT_EQ(emissions, 0);
}

TEST_F(ProgressDataTest, ChartPointsAccumulateUntilCleared)
{
    progress.push("iterate", 100, true);
    // This form sets the value and also adds the point (1.0, 0.5) to the chart, replacing the
    // default captions.
    progress.setValue(10, "Iterations", 1.0, "Residual", 0.5);
    progress.setValue(20, "Iterations", 2.0, "Residual", 0.25);
    ProgressLevel level = progress.level(0);
    EXPECT_EQ(level.current, 20);
    EXPECT_EQ(level.xCaption, "Iterations");
    EXPECT_EQ(level.yCaption, "Residual");
    const std::vector<std::pair<double, double>> points = {{1.0, 0.5}, {2.0, 0.25}};
    EXPECT_EQ(level.chartPoints, points);

    progress.clearChart();
    level = progress.level(0);
    EXPECT_TRUE(level.chartPoints.empty());
    // Clearing removes the points only; the captions stay for the points that follow.
    EXPECT_EQ(level.xCaption, "Iterations");
}

TEST_F(ProgressDataTest, LevelCopiesDoNotFollowLaterChanges)
{
    progress.push("outer", 10);
    progress.push("inner", 3, true);
    const ProgressLevel copy = progress.level(1);
    progress.setValue(2, "a", 1, "b", 2);
    EXPECT_EQ(copy.current, 0);
    EXPECT_TRUE(copy.chartPoints.empty());
    EXPECT_EQ(progress.level(0).current, 0); // values only reach the innermost level
    EXPECT_EQ(progress.level(1).current, 2);
}

TEST_F(ProgressDataTest, OperationsWithoutAnOpenLevelChangeNothing)
{
    progress.setValue(3);
    progress.setValue(3, "x", 1, "y", 2);
    progress.clearChart();
    progress.finish();
    progress.pop();
    EXPECT_EQ(progress.levelCount(), 0);
    EXPECT_EQ(progress.level(0).title, QString());
    // Even finish and pop, which otherwise notify at once, stay silent when there is no level to
    // act on.
    EXPECT_EQ(emissions, 0);
}

TEST(ProgressScopeTest, FinishesAndClosesItsLevelOnEveryWayOut)
{
    ProgressData& progress = ProgressData::instance();
    // The instance is shared by the whole process, so levels are counted from whatever is open
    // already.
    const int before = progress.levelCount();
    std::vector<std::pair<int, std::int64_t>> seen; // level count and innermost value at each emission
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        const int count = progress.levelCount();
        // The -1 marks a signal sent when the scope's level was already gone; no value used here
        // is negative.
        seen.emplace_back(count, count > before ? progress.level(count - 1).current : -1);
    });
    try {
        ProgressScope scope("scoped", 8);
        EXPECT_EQ(progress.levelCount(), before + 1);
        progress.setValue(3);
        throw std::runtime_error("leave early");
    } catch (const std::runtime_error&) {
    }
    // The lambda refers to local variables, so it must be disconnected before they go out of
    // scope.
    QObject::disconnect(connection);
    EXPECT_EQ(progress.levelCount(), before);
    ASSERT_GE(seen.size(), 2u);
    // The last two notifications are the finish (value = total) and the pop.
    EXPECT_EQ(seen[seen.size() - 2], std::make_pair(before + 1, std::int64_t(8)));
    EXPECT_EQ(seen.back(), std::make_pair(before, std::int64_t(-1)));
}

TEST_F(ProgressDataTest, ModulePageLastsUntilTheNextOutermostLevel)
{
    progress.push(QStringLiteral("Run"), 10);
    progress.setModulePage(QStringLiteral("DORizize"));
    progress.push(QStringLiteral("Inner"), 10);
    progress.pop();
    progress.pop();
    // Still set after the solver's levels closed: the page stays for the command.
    EXPECT_TRUE(progress.hasModulePage());
    EXPECT_EQ(progress.getModuleName(), QStringLiteral("DORizize"));

    // This push finds no open level and so clears the page; the push of "Inner" above found one
    // and left it.
    progress.push(QStringLiteral("Next"), 10);
    EXPECT_FALSE(progress.hasModulePage());
    EXPECT_TRUE(progress.getModuleName().isEmpty());
    progress.pop();
}

} // namespace
} // namespace tessaro
