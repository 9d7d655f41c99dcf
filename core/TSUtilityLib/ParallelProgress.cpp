#include "core/TSUtilityLib/ParallelProgress.h"

#include <omp.h>

namespace tessaro {

ParallelProgress::ParallelProgress(const QString& description, std::int64_t total)
    : scope(std::make_unique<ProgressScope>(description, total, false))
{
}

// The scope's destructor finishes and pops the level.
ParallelProgress::~ParallelProgress() = default;

void ParallelProgress::tick()
{
    if (omp_get_thread_num() == 0) {
        // The published value lags by the increments still in flight.
        const std::int32_t started = done.load(std::memory_order_relaxed);
        scope->value = started;
        ProgressData& progress = ProgressData::instance();
        progress.setValue(started);
        if (progress.isCancelled())
            cancelled.store(true, std::memory_order_relaxed);
    }
    done.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tessaro
