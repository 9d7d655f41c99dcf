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

} // namespace tessaro
