#pragma once

#include <cstdint>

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

} // namespace tessaro
