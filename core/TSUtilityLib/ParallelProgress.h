#pragma once

#include "core/TSUtilityLib/ProgressScope.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tessaro {

// One progress level for an OpenMP loop (or a sequence of loops sharing it).
// Create it on the main thread before the parallel region and call tick() at
// the top of every iteration; skip the iteration's work once `cancelled` is
// set. Only OpenMP thread 0 (the main thread that started the region) talks
// to ProgressData, which takes no lock; the others only count. A cancel is
// seen at the master's next iteration, so after it each thread finishes at
// most the iteration it is in.
//
//   ParallelProgress progress("Filtering", nz);
//   #pragma omp parallel for schedule(dynamic, 1)
//   for (int z = 0; z < nz; ++z) {
//       progress.tick();
//       if (progress.cancelled) continue;
//       ...
//   }
//   if (progress.cancelled) ...
class ParallelProgress
{
public:
    ParallelProgress(const QString& description, std::int64_t total);
    ~ParallelProgress();

    ParallelProgress(const ParallelProgress&) = delete;
    ParallelProgress& operator=(const ParallelProgress&) = delete;

    void tick();

    std::unique_ptr<ProgressScope> scope;
    // Written by the master only; relaxed atomic so the other threads may
    // read it while it changes.
    std::atomic<bool> cancelled{false};
    // Iterations started by all threads, counted also after a cancel.
    std::atomic<std::int32_t> done{0};
};

} // namespace tessaro
