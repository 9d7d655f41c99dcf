#include "core/TSUtilityLib/TimerScope.h"

#include "core/TSUtilityLib/Logger.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace tessaro {

namespace {

struct TimerEntry
{
    std::int64_t total = 0; // 100-nanosecond ticks
    std::uint64_t calls = 0;
    const char* name = nullptr;
    const char* detail = nullptr;
};

// Function-local so that a scope in a static initialiser finds them built.
std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, TimerEntry>& table()
{
    static std::map<std::string, TimerEntry> entries;
    return entries;
}

// Only differences are printed, so a monotonic clock serves.
std::int64_t ticks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TimerScope::TimerScope(const char* name, const char* detail)
    : m_name(name ? name : "")
    , m_detail(detail)
    , m_start(ticks())
{
}

TimerScope::~TimerScope()
{
    const std::int64_t elapsed = ticks() - m_start;
    // A destructor must not throw: should the lock or the insertion fail, this
    // one measurement is lost rather than the process.
    try {
        std::lock_guard<std::mutex> lock(tableMutex());
        auto [it, inserted] = table().try_emplace(std::string(m_name));
        if (inserted) {
            it->second.name = m_name;
            it->second.detail = m_detail;
        }
        it->second.total += elapsed;
        it->second.calls += 1;
    } catch (...) {
    }
}

void clearTimerTable()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    table().clear();
}

void printTimerTable()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    for (const auto& [key, entry] : table()) {
        std::string label = key;
        if (entry.detail) {
            label += " [";
            label += entry.detail;
            label += "]";
        }
        // Ticks to whole microseconds first, then to seconds.
        const double seconds = static_cast<double>(entry.total / 10) * 1e-6;
        logDebug(">>> %-60s -- %12.3fs (%8llu calls)%s\n", label.c_str(), seconds,
                 static_cast<unsigned long long>(entry.calls), "");
    }
}

std::vector<TimerTableEntry> timerTableSnapshot()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    std::vector<TimerTableEntry> entries;
    entries.reserve(table().size());
    for (const auto& [key, entry] : table()) {
        TimerTableEntry copy;
        copy.name = key;
        copy.hasDetail = entry.detail != nullptr;
        if (copy.hasDetail)
            copy.detail = entry.detail;
        copy.total = entry.total;
        copy.calls = entry.calls;
        entries.push_back(std::move(copy));
    }
    return entries;
}

} // namespace tessaro
