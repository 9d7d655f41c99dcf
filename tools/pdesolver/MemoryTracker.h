#pragma once

#include <cstdint>
#include <map>

namespace tessaro::pdesolver {

// Register of the large arrays of a solver run: the bytes registered now, the
// largest total so far and a copy of all registrations at that moment, which
// the run prints at its end and the solvers report as their memory usage.
//
// Not locked: arrays are created, resized and destroyed on the main thread
// only; the parallel loops work on arrays that already exist.
class MemoryTracker
{
public:
    struct Entry
    {
        const char* label; // static text, not owned
        std::uint64_t bytes;
    };
    // Ordered by owner address, the order of the printed table.
    using Entries = std::map<const void*, Entry>;

    // The process-wide tracker, created on first use and never destroyed, so
    // that arrays in static objects can still unregister at exit.
    static MemoryTracker& instance();

    // Separate trackers serve tests; the solvers use instance().
    MemoryTracker() = default;
    MemoryTracker(const MemoryTracker&) = delete;
    MemoryTracker& operator=(const MemoryTracker&) = delete;

    // Registers owner, or replaces its earlier registration.
    void add(const void* owner, const char* label, std::uint64_t bytes);
    // Nothing happens for an owner that is not registered.
    void remove(const void* owner);

    std::uint64_t current() const { return m_current; }
    std::uint64_t peak() const { return m_peak; }
    const Entries& entries() const { return m_entries; }
    const Entries& peakEntries() const { return m_peakEntries; }

    // The "Memory statistics (peak size)" table through logDebug, in KB.
    void printPeakStatistics() const;

private:
    std::uint64_t m_current = 0;
    std::uint64_t m_peak = 0;
    Entries m_entries;
    Entries m_peakEntries;
};

// One "Estimated <label>: <n> GB|MB|KB" line through logDebug, the unit by
// magnitude: the solvers' memory and disk estimate lines.
void printEstimate(const char* label, double bytes);

} // namespace tessaro::pdesolver
