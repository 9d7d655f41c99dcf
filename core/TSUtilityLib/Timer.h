#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// Wall-clock time with millisecond resolution.
struct TimerTime
{
    std::int64_t seconds = 0;      // since 1970-01-01 UTC
    std::uint16_t milliseconds = 0; // within the second
    std::int16_t timezoneMinutes = 0; // minutes west of UTC; carried, not read
    std::int16_t daylightSaving = 0;  // carried, not read
};

struct TimerRecord
{
    TimerTime start;
    QString description;
};

// A process-wide list of timing records, and small time helpers. Output goes
// to standard output, not through the logger. The list is not synchronised:
// it belongs to the thread that runs the current command.
class Timer
{
public:
    Timer() = delete;

    static void addRecord(const QString& description = QStringLiteral("<no description>"));
    // Seconds since the start of the last record; -1.0 when the list is empty.
    static double elapsedSeconds();
    // As elapsedSeconds; the line "<description> took <s> seconds" goes into
    // text when given, else to standard output.
    static double reportElapsed(QString* text = nullptr);
    // reportElapsed, then the last record is removed.
    static double finishRecord(QString* text = nullptr);
    static void printRecordList();
    static void getRecordList(std::vector<TimerRecord>& records);

    static void now(TimerTime& time);
    static double difference(const TimerTime& a, const TimerTime& b);
    static std::int64_t seconds(std::int64_t* value = nullptr);
    // The C library's fixed 24-character local-time form plus a line end,
    // always with English day and month names.
    static QString timeText(std::int64_t secondsSince1970);
    static QString dateText();
    // "1.50 minutes" for 90: seconds, minutes, hours or days, two decimals.
    static QString durationText(double seconds);
    static void sleep(int milliseconds);
};

} // namespace tessaro
