/*
 * Keeps a running byte total beside the map of registrations and copies the whole map whenever the
 * total reaches a new high. The printed table reads that copy, so it still shows the peak after
 * the arrays have been unregistered.
 */
#include "tools/pdesolver/MemoryTracker.h"

#include "core/TSUtilityLib/Logger.h"

namespace tessaro::pdesolver {

MemoryTracker& MemoryTracker::instance()
{
    static MemoryTracker* tracker = new MemoryTracker;
    return *tracker;
}

void MemoryTracker::add(const void* owner, const char* label, std::uint64_t bytes)
{
    auto it = m_entries.find(owner);
    if (it != m_entries.end()) {
        // The old figure comes off first: replacing 100 bytes by 300 raises the total by 200, not
        // 300.
        m_current -= it->second.bytes;
        it->second = Entry{label, bytes};
    } else {
        m_entries.emplace(owner, Entry{label, bytes});
    }
    m_current += bytes;
    // An equal total keeps the earlier snapshot, which saves copying the map again.
    if (m_current > m_peak) {
        m_peak = m_current;
        m_peakEntries = m_entries;
    }
}

void MemoryTracker::remove(const void* owner)
{
    auto it = m_entries.find(owner);
    if (it == m_entries.end())
        return;
    m_current -= it->second.bytes;
    m_entries.erase(it);
}

void MemoryTracker::printPeakStatistics() const
{
    const char* const separator = "!!! -----------------------------------------------------\n";
    logDebug("%s", separator);
    logDebug("!!! |              Memory statistics (peak size)        |\n");
    logDebug("%s", separator);
    std::uint64_t total = 0;
    for (const auto& [owner, entry] : m_peakEntries) {
        logDebug("!!! | %-33s | %10.0f KB |\n", entry.label ? entry.label : "",
                 static_cast<double>(entry.bytes) / 1024.0);
        total += entry.bytes;
    }
    logDebug("%s", separator);
    logDebug("!!! | %-33s | %10.0f KB |\n", "Total per process", static_cast<double>(total) / 1024.0);
    logDebug("%s", separator);
}

void printEstimate(const char* label, double bytes)
{
    const double kb = bytes / 1024.0;
    // The comparison is strict and works in KB: exactly 1048576 KB still prints as 1024 MB, and
    // anything above it prints in whole GB.
    if (kb > 1048576.0)
        logDebug("Estimated %s: %10.0f GB\n", label, bytes / 1073741824.0);
    else if (kb > 1024.0)
        logDebug("Estimated %s: %10.0f MB\n", label, bytes / 1048576.0);
    else
        logDebug("Estimated %s: %10.0f KB\n", label, kb);
}

} // namespace tessaro::pdesolver
