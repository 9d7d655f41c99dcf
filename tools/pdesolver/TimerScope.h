#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// One entry of the timing table as a report sees it.
struct TimingRow
{
    std::string name;
    std::optional<std::string> label;
    double seconds = 0.0; // at microsecond resolution
    std::uint64_t calls = 0;
};
// Calls report with the table's entries in name order while holding the
// table's lock, so that no timer books meanwhile (the MPI build's reports
// gather every process's table inside). report must not open a TimerScope.
void withTimingTable(const std::function<void(const std::vector<TimingRow>&)>& report);

} // namespace tessaro::pdesolver
