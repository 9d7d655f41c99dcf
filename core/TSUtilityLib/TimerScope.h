#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// Measures a named code section: on destruction (also by an exception) the
// elapsed time and one call are added to the section's entry in the
// process-wide timer table. name and detail must be static texts that outlive
// the table; the detail of the first scope of a name is the one kept.
class TimerScope
{
public:
    explicit TimerScope(const char* name, const char* detail = nullptr);
    ~TimerScope();

    TimerScope(const TimerScope&) = delete;
    TimerScope& operator=(const TimerScope&) = delete;

private:
    const char* m_name;
    const char* m_detail;
    std::int64_t m_start; // 100-nanosecond ticks
};

// Both hold the table's mutex; the command executor clears the table before a
// command and prints it, one debug line per section in name order, after it.
void clearTimerTable();
void printTimerTable();

// One section of the timer table as it stood when copied.
struct TimerTableEntry
{
    std::string name;
    std::string detail;
    bool hasDetail = false;
    std::int64_t total = 0; // 100-nanosecond ticks
    std::uint64_t calls = 0;
};

// A copy taken under the table's mutex, in name order, so that a report can
// format (and exchange) it without holding the lock that scopes ending on
// other threads wait for.
std::vector<TimerTableEntry> timerTableSnapshot();

} // namespace tessaro
