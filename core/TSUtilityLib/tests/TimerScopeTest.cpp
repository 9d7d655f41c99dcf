/*
 * Checks that a TimerScope adds its lifetime to a table entry chosen by its name, and that the
 * table prints one line per entry with total time and call count. The table outlives the scopes
 * and is shared by all threads, so the fixture clears it around every test. A scope is counted
 * when it ends, which is why the tests close their blocks or join their threads before they print.
 */
#include "core/TSUtilityLib/TimerScope.h"

#include "core/TSUtilityLib/Logger.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

// The table is printed at the logger's debug level.
class TimerScopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearTimerTable();
        setDebugToConsole(true);
    }
    void TearDown() override
    {
        setDebugToConsole(false);
        clearTimerTable();
    }

    // Captures one print of the table and splits it into lines; SkipEmptyParts drops the empty
    // piece after the last line end.
    static QStringList printedTable()
    {
        ::testing::internal::CaptureStdout();
        printTimerTable();
        return QString::fromStdString(::testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(TimerScopeTest, EmptyTablePrintsNothing)
{
    EXPECT_TRUE(printedTable().isEmpty());
}

TEST_F(TimerScopeTest, ScopesOfOneNameShareAnEntryLabelledWithTheFirstDetail)
{
    {
        TimerScope scope("Voxelizer::addStackToVG", "first");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        TimerScope scope("Voxelizer::addStackToVG", "second");
    }
    const QStringList lines = printedTable();
    ASSERT_EQ(lines.size(), 1);
    const QString label = QString("Voxelizer::addStackToVG [first]").leftJustified(60);
    const QRegularExpression pattern("^\\[DEBUG\\] >>> " + QRegularExpression::escape(label)
                                     + " -- +(\\d+\\.\\d{3})s \\(       2 calls\\)$");
    const QRegularExpressionMatch match = pattern.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    EXPECT_GE(match.captured(1).toDouble(), 0.020);
    // "[DEBUG] " takes 8 columns and ">>> " 4, so the separator starts at column 72.
    EXPECT_EQ(lines[0].indexOf(" -- "), 8 + 4 + 60); // total right-aligned after the 60 label columns
}

TEST_F(TimerScopeTest, EntriesArePrintedInByteOrderOfTheirNames)
{
    for (const char* name : {"b", "a", "B", "RamixStokesCmd::checkFlowPossible"}) {
        TimerScope scope(name);
    }
    QStringList names;
    for (const QString& line : printedTable())
        names << line.mid(12, 60).trimmed();
    // Capitals sort before small letters: B is 0x42, R 0x52, a 0x61 and b 0x62.
    EXPECT_EQ(names, (QStringList{"B", "RamixStokesCmd::checkFlowPossible", "a", "b"}));

    clearTimerTable();
    EXPECT_TRUE(printedTable().isEmpty());
}

TEST_F(TimerScopeTest, ScopeLeftByAnExceptionIsCounted)
{
    try {
        TimerScope scope("throwing");
        // Unwinding destroys the scope before the handler runs, so the entry exists when the table
        // is read.
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    const QStringList lines = printedTable();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("(       1 calls)")) << lines[0].toStdString();
}

TEST_F(TimerScopeTest, ScopesEndingInManyThreadsAreAllCounted)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // The scope object lives for one pass of the loop, so 4 threads of 250 passes make
            // 1000 calls.
            for (int i = 0; i < 250; ++i)
                TimerScope scope("parallel");
        });
    for (std::thread& thread : threads)
        thread.join();
    const QStringList lines = printedTable();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("(    1000 calls)")) << lines[0].toStdString();
}

} // namespace
} // namespace tessaro
