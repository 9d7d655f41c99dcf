#include "core/TSUtilityLib/Timer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tessaro {

namespace {

std::vector<TimerRecord>& records()
{
    static std::vector<TimerRecord> list;
    return list;
}

void printText(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString elapsedLine(const TimerRecord& record, double seconds)
{
    return QString::asprintf("%s took %.3f seconds\n", record.description.toUtf8().constData(), seconds);
}

} // namespace

void Timer::addRecord(const QString& description)
{
    TimerRecord record;
    now(record.start);
    record.description = description;
    records().push_back(record);
}

double Timer::elapsedSeconds()
{
    if (records().empty())
        return -1.0;
    TimerTime current;
    now(current);
    return difference(records().back().start, current);
}

double Timer::reportElapsed(QString* text)
{
    if (records().empty())
        return -1.0;
    const double seconds = elapsedSeconds();
    const QString line = elapsedLine(records().back(), seconds);
    if (text)
        *text = line;
    else
        printText(line);
    return seconds;
}

double Timer::finishRecord(QString* text)
{
    if (records().empty())
        return -1.0;
    const double seconds = reportElapsed(text);
    records().pop_back();
    return seconds;
}

void Timer::printRecordList()
{
    if (records().empty()) {
        printText(QStringLiteral("Timer::printRecordList() - record list is empty\n"));
        return;
    }
    TimerTime current;
    now(current);
    int position = 0;
    for (const TimerRecord& record : records()) {
        ++position;
        printText(QString::asprintf("entry %d - description: %s, time difference: %.3f seconds\n", position,
                                    record.description.toUtf8().constData(), difference(record.start, current)));
    }
}

void Timer::getRecordList(std::vector<TimerRecord>& list)
{
    list = records();
}

void Timer::now(TimerTime& time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Floor division keeps the milliseconds in [0, 999] for times before 1970.
    std::int64_t seconds = sinceEpoch / 1000;
    std::int64_t millis = sinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    time.seconds = seconds;
    time.milliseconds = static_cast<std::uint16_t>(millis);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local)) {
        time.timezoneMinutes = static_cast<std::int16_t>(-local.tm_gmtoff / 60);
        time.daylightSaving = static_cast<std::int16_t>(local.tm_isdst > 0 ? 1 : 0);
    }
}

double Timer::difference(const TimerTime& a, const TimerTime& b)
{
    const int millis = static_cast<int>(b.milliseconds) - static_cast<int>(a.milliseconds);
    return millis / 1000.0 + static_cast<double>(b.seconds - a.seconds);
}

std::int64_t Timer::seconds(std::int64_t* value)
{
    TimerTime current;
    now(current);
    if (value)
        *value = current.seconds;
    return current.seconds;
}

QString Timer::timeText(std::int64_t secondsSince1970)
{
    // The form of the C library's asctime, written out here because the
    // process locale must not change the day and month names.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0
        || local.tm_mon > 11)
        return QString();
    return QString::asprintf("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[local.tm_wday], months[local.tm_mon],
                             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
}

QString Timer::dateText()
{
    QString text = timeText(seconds());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString Timer::durationText(double seconds)
{
    double x = seconds;
    const char* unit = "seconds";
    if (x > 60) {
        x /= 60;
        unit = "minutes";
        if (x > 60) {
            x /= 60;
            unit = "hours";
            if (x > 24) {
                x /= 24;
                unit = "days";
            }
        }
    }
    return QString::asprintf("%.2f %s", x, unit);
}

void Timer::sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace tessaro
