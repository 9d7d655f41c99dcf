/*
 * Checks Timer's record list and its free-standing time helpers. Records behave as a stack:
 * addRecord pushes a start time, elapsedSeconds and reportElapsed read the newest one, and
 * finishRecord reports and removes it, with -1.0 as the answer when none is left. Reports go to
 * standard output unless a text is passed to receive them. The helper tests use no records and
 * work on fixed inputs or compare with the system clocks.
 */
#include "core/TSUtilityLib/Timer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace tessaro {
namespace {

// The record list is process-wide: every test starts and ends with it empty.
class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Finishes records until -1.0 signals an empty list; the text argument takes the reports so
    // that they stay off the test output.
    static void clear()
    {
        QString ignored;
        while (Timer::finishRecord(&ignored) != -1.0) {
        }
    }
};

TEST_F(TimerTest, EmptyListAnswersMinusOneAndPrintsNothing)
{
    ::testing::internal::CaptureStdout();
    QString text = "untouched";
    EXPECT_EQ(Timer::elapsedSeconds(), -1.0);
    EXPECT_EQ(Timer::reportElapsed(), -1.0);
    EXPECT_EQ(Timer::reportElapsed(&text), -1.0);
    EXPECT_EQ(Timer::finishRecord(), -1.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(text, "untouched");

    ::testing::internal::CaptureStdout();
    Timer::printRecordList();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Timer::printRecordList() - record list is empty\n");
}

TEST_F(TimerTest, ElapsedTimeIsMeasuredFromTheLastRecord)
{
    Timer::addRecord("A");
    Timer::sleep(120);
    Timer::addRecord("B");
    // Less than 0.1 s shows that B is the reference, as A is already at least 0.12 s old.
    EXPECT_LT(Timer::elapsedSeconds(), 0.1);
    ::testing::internal::CaptureStdout();
    const double b = Timer::finishRecord();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(QRegularExpression("^B took \\d+\\.\\d{3} seconds\\n$").match(QString::fromStdString(printed)).hasMatch())
        << printed;
    EXPECT_GE(b, 0.0);
    // With B removed, A is the last record again and its time includes the sleep.
    EXPECT_GE(Timer::elapsedSeconds(), 0.12);
}

TEST_F(TimerTest, ReportIntoATextLeavesStandardOutputAlone)
{
    Timer::addRecord();
    QString text;
    ::testing::internal::CaptureStdout();
    const double seconds = Timer::reportElapsed(&text);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The text is rebuilt from the returned value, so both must come from one reading of the
    // clock.
    EXPECT_EQ(text, QString::asprintf("<no description> took %.3f seconds\n", seconds));
    std::vector<TimerRecord> list;
    Timer::getRecordList(list);
    EXPECT_EQ(list.size(), 1u); // reporting keeps the record
}

TEST_F(TimerTest, RecordListIsPrintedAndCopiedInOrder)
{
    Timer::addRecord("first");
    Timer::sleep(30);
    Timer::addRecord("second");
    ::testing::internal::CaptureStdout();
    Timer::printRecordList();
    const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
    const QRegularExpression pattern("^entry 1 - description: first, time difference: (\\d+\\.\\d{3}) seconds\\n"
                                     "entry 2 - description: second, time difference: (\\d+\\.\\d{3}) seconds\\n$");
    const QRegularExpressionMatch match = pattern.match(printed);
    ASSERT_TRUE(match.hasMatch()) << printed.toStdString();
    // Both differences are taken to one moment, so they differ by the sleep.
    EXPECT_GE(match.captured(1).toDouble() - match.captured(2).toDouble(), 0.029);

    // Starting with 5 entries shows that the call replaces the contents and does not append.
    std::vector<TimerRecord> list(5);
    Timer::getRecordList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].description, "first");
    EXPECT_EQ(list[1].description, "second");
    EXPECT_GE(Timer::difference(list[0].start, list[1].start), 0.029);
}

TEST(TimerHelpersTest, DifferenceCombinesSecondsAndMilliseconds)
{
    struct Case
    {
        std::int64_t s1;
        std::uint16_t ms1;
        std::int64_t s2;
        std::uint16_t ms2;
        double expected;
    };
    // The result is second minus first, so 10.900 to 12.100 gives 2 - 0.8 = 1.2, and swapping the
    // arguments gives -1.2.
    for (const Case& c : {Case{10, 900, 12, 100, 1.2}, Case{10, 100, 10, 350, 0.25}, Case{12, 100, 10, 900, -1.2},
                          Case{0, 0, 0, 0, 0.0}}) {
        TimerTime a, b;
        a.seconds = c.s1;
        a.milliseconds = c.ms1;
        b.seconds = c.s2;
        b.milliseconds = c.ms2;
        EXPECT_NEAR(Timer::difference(a, b), c.expected, 1e-12);
    }
}

TEST(TimerHelpersTest, DurationTextChoosesTheUnit)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // A unit is kept up to and including its limit: 60 is still seconds, 3600 still minutes and
    // 86400 still hours. 60.5 / 60 = 1.008 prints as 1.01.
    const Case cases[] = {
        {0.004, "0.00 seconds"}, {60, "60.00 seconds"}, {60.5, "1.01 minutes"}, {90, "1.50 minutes"},
        {3600, "60.00 minutes"}, {3601, "1.00 hours"},  {7200, "2.00 hours"},   {86400, "24.00 hours"},
        {90000, "1.04 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::durationText(c.seconds), c.text) << c.seconds;
}

TEST(TimerHelpersTest, TimeTextHasTheFixedCLibraryForm)
{
    const char* oldZone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards oldZone serves only
    // as a null check.
    const std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "UTC", 1);
    // tzset makes the C library take up the changed TZ, here and again after it is restored.
    tzset();
    EXPECT_EQ(Timer::timeText(0), "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(Timer::timeText(1000000000), "Sun Sep  9 01:46:40 2001\n");
    EXPECT_EQ(Timer::timeText(1700000000), "Tue Nov 14 22:13:20 2023\n");
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const QString date = Timer::dateText();
    // The C form has 24 characters before its line end, which dateText leaves out.
    EXPECT_EQ(date.size(), 24);
    EXPECT_FALSE(date.endsWith('\n'));
}

TEST(TimerHelpersTest, SecondsAndNowFollowTheSystemClock)
{
    std::int64_t stored = 0;
    const std::int64_t s = Timer::seconds(&stored);
    EXPECT_EQ(s, stored);
    EXPECT_LE(std::abs(s - static_cast<std::int64_t>(std::time(nullptr))), 1);

    TimerTime t;
    Timer::now(t);
    EXPECT_LT(t.milliseconds, 1000);
    EXPECT_LE(std::abs(t.seconds - s), 1);

    const auto before = std::chrono::steady_clock::now();
    Timer::sleep(50);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

} // namespace
} // namespace tessaro
