#include "tools/pdesolver/TimerScope.h"

#include "core/TSUtilityLib/Logger.h"

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace tessaro::pdesolver {

namespace {

struct TimingEntry
{
    std::uint64_t ticks = 0; // 100 ns
    std::uint64_t calls = 0;
    std::string name;
    std::optional<std::string> detail;
};

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// std::string compares byte-wise, the order of the printed table.
std::map<std::string, TimingEntry>& table()
{
    static std::map<std::string, TimingEntry> entries;
    return entries;
}

// Only differences are booked, so the steady clock serves.
std::int64_t nowTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ticks to whole microseconds first, then to seconds.
double secondsOf(std::uint64_t ticks)
{
    return static_cast<double>(ticks / 10) * 1e-6;
}

} // namespace

TimerScope::TimerScope(std::string name, std::optional<std::string> detail)
    : m_name(std::move(name))
    , m_detail(std::move(detail))
    , m_start(nowTicks())
{
}

TimerScope::~TimerScope()
{
    const std::int64_t elapsed = nowTicks() - m_start;
    try {
        std::lock_guard<std::mutex> lock(tableMutex());
        auto [it, inserted] = table().try_emplace(m_name);
        if (inserted) {
            it->second.name = m_name;
            it->second.detail = m_detail;
        }
        it->second.ticks += static_cast<std::uint64_t>(elapsed > 0 ? elapsed : 0);
        it->second.calls += 1;
    } catch (...) {
        // A destructor that throws ends the program: a failed lock books nothing.
    }
}

double timerSecondsOf(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        const auto it = table().find(name);
        if (it != table().end())
            return secondsOf(it->second.ticks);
    }
    logDebug("!!!! CPU time for %s is not found!\n ", name.c_str());
    return 0.0;
}

void printTimingTable()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    for (const auto& [key, entry] : table()) {
        std::string label = entry.name;
        if (entry.detail)
            label += " [" + *entry.detail + "]";
        logDebug(">>> %-60s -- %12.3fs (%8llu calls)%s\n", label.c_str(), secondsOf(entry.ticks),
                 static_cast<unsigned long long>(entry.calls), "");
    }
}

void withTimingTable(const std::function<void(const std::vector<TimingRow>&)>& report)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    std::vector<TimingRow> rows;
    rows.reserve(table().size());
    for (const auto& [key, entry] : table())
        rows.push_back({entry.name, entry.detail, secondsOf(entry.ticks), entry.calls});
    report(rows);
}

} // namespace tessaro::pdesolver
