#pragma once

#include "core/TSUtilityLib/ProgressData.h"

namespace tessaro {

// Opens a level of ProgressData::instance() for its lifetime; the level is
// finished and closed on every way out of the scope.
class ProgressScope
{
public:
    ProgressScope(const QString& title, std::int64_t total, bool showChart = false);
    ~ProgressScope();

    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

} // namespace tessaro
