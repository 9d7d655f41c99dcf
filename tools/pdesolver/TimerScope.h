#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaro::pdesolver {

// Times one named section of a solver run: the elapsed time and one call are
// booked into the process-wide timing table when the scope ends. Scopes sit
// around whole solver calls, never inside inner loops; they may end on any
// thread, as the table is locked.
class TimerScope
{
public:
    explicit TimerScope(std::string name, std::optional<std::string> detail = std::nullopt);
    // Never throws: a failed lock loses this one booking.
    ~TimerScope();

    TimerScope(const TimerScope&) = delete;
    TimerScope& operator=(const TimerScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_detail;
    std::int64_t m_start; // 100-nanosecond ticks
};

// Accumulated seconds of a name, at microsecond resolution. A name that never
// ran prints the not-found line through logDebug and gives 0.
double timerSecondsOf(const std::string& name);
// One logDebug line per name, in byte-wise name order.
void printTimingTable();

} // namespace tessaro::pdesolver
