#pragma once

#include "core/TSUtilityLib/ProgressData.h"

#include <cstdint>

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

    // The last value published through the scope.
    std::int64_t value = 0;
};

// Serial loops: counter + 1, published as the innermost level's value.
void advanceProgress(std::int64_t& counter);
bool isProgressCancelled();

} // namespace tessaro
