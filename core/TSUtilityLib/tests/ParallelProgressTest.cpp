#include "core/TSUtilityLib/ParallelProgress.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessaro {
namespace {

// Runs n iterations under the record and returns how many did their work;
// with cancelAt >= 0 the master presses Cancel once it has done that many.
int runLoop(ParallelProgress& progress, int n, int cancelAt)
{
    std::atomic<int> worked{0};
    std::atomic<int> masterWorked{0};
#pragma omp parallel for schedule(dynamic, 1) num_threads(4)
    for (int i = 0; i < n; ++i) {
        progress.tick();
        if (progress.cancelled)
            continue;
        ++worked;
        // Some work per iteration, so that the master takes its share.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (omp_get_thread_num() == 0 && ++masterWorked == cancelAt)
            ProgressData::instance().requestCancel();
    }
    return worked;
}

TEST(ParallelProgressTest, EmptyLoopPublishesNothingAndStillClosesItsLevel)
{
    ProgressData& data = ProgressData::instance();
    const int before = data.levelCount();
    {
        ParallelProgress progress(QStringLiteral("Nothing"), 0);
        EXPECT_EQ(data.levelCount(), before + 1);
        EXPECT_EQ(runLoop(progress, 0, -1), 0);
        EXPECT_EQ(progress.done, 0);
        EXPECT_EQ(progress.scope->value, 0);
        EXPECT_EQ(data.level(before).current, 0);
        EXPECT_FALSE(progress.cancelled);
    }
    EXPECT_EQ(data.levelCount(), before);
}

TEST(ParallelProgressTest, FullLoopCountsEveryIterationAndPublishesBelowTotal)
{
    ProgressData& data = ProgressData::instance();
    ParallelProgress progress(QStringLiteral("Slices"), 50);
    EXPECT_EQ(runLoop(progress, 50, -1), 50);
    EXPECT_EQ(progress.done, 50);
    EXPECT_FALSE(progress.cancelled);
    // The master publishes the count started before its own iteration.
    EXPECT_LT(progress.scope->value, 50);
    EXPECT_EQ(data.level(data.levelCount() - 1).current, progress.scope->value);
}

TEST(ParallelProgressTest, CancelSkipsTheRestAndASecondLoopDoesNoWork)
{
    ProgressData& data = ProgressData::instance();
    const int before = data.levelCount();
    {
        // Shared by two loops, as the separable Gauss filter shares one level.
        ParallelProgress progress(QStringLiteral("Two loops"), 2000);
        ASSERT_FALSE(isProgressCancelled());
        const int worked = runLoop(progress, 1000, 1);
        EXPECT_TRUE(progress.cancelled);
        EXPECT_EQ(progress.done, 1000);
        EXPECT_LT(worked, 1000);
        EXPECT_GE(worked, 1);
        EXPECT_EQ(runLoop(progress, 1000, -1), 0);
        EXPECT_EQ(progress.done, 2000);
    }
    EXPECT_EQ(data.levelCount(), before);
    // The flag stays set for the caller until the next task opens a level.
    EXPECT_TRUE(isProgressCancelled());
    if (before == 0) {
        ProgressScope next(QStringLiteral("Next task"), 1);
        EXPECT_FALSE(isProgressCancelled());
    }
}

TEST(ParallelProgressTest, NestedScopesOpenDeeperLevelsAndCloseInReverse)
{
    ProgressData& data = ProgressData::instance();
    const int before = data.levelCount();
    {
        ProgressScope outer(QStringLiteral("Outer"), 2);
        EXPECT_EQ(outer.value, 0);
        {
            ParallelProgress inner(QStringLiteral("Inner"), 8);
            ASSERT_EQ(data.levelCount(), before + 2);
            EXPECT_EQ(data.level(before + 1).title, QStringLiteral("Inner"));
            EXPECT_EQ(data.level(before + 1).total, 8);
        }
        ASSERT_EQ(data.levelCount(), before + 1);
        EXPECT_EQ(data.level(before).title, QStringLiteral("Outer"));
        std::int64_t counter = 0;
        advanceProgress(counter);
        EXPECT_EQ(counter, 1);
        EXPECT_EQ(data.level(before).current, 1);
    }
    EXPECT_EQ(data.levelCount(), before);
}

}  // namespace
}  // namespace tessaro
