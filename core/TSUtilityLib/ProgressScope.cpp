/*
 * Ties a progress level to an object's lifetime: finishing comes before popping, since finish()
 * acts on the innermost level and would otherwise complete the enclosing one.
 */
#include "core/TSUtilityLib/ProgressScope.h"

namespace tessaro {

ProgressScope::ProgressScope(const QString& title, std::int64_t total, bool showChart)
{
    ProgressData::instance().push(title, total, showChart);
}

ProgressScope::~ProgressScope()
{
    ProgressData& progress = ProgressData::instance();
    progress.finish();
    progress.pop();
}

void advanceProgress(std::int64_t& counter)
{
    ++counter;
    ProgressData::instance().setValue(counter);
}

bool isProgressCancelled()
{
    return ProgressData::instance().isCancelled();
}

} // namespace tessaro
