#pragma once

#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro::lifetime {

// The blocks of a life-time run's log: "Time<k>" and "Batch<k>".
inline QString timeBlock(int k)
{
    return QStringLiteral("Time%1").arg(k);
}

inline QString batchBlock(int k)
{
    return QStringLiteral("Batch%1").arg(k);
}

// Positions the log at "Computation:Batch<batch>".
inline void setBatchPrefix(SettingsMap& log, int batch)
{
    log.resetPrefix();
    log.push("Computation");
    log.push(batchBlock(batch));
}

// Closes the run's progress level however the run ends.
class ProgressLevel
{
public:
    explicit ProgressLevel(const char* module) { ProgressData::instance().push(module, 100); }
    ~ProgressLevel() { ProgressData::instance().pop(); }
    ProgressLevel(const ProgressLevel&) = delete;
    ProgressLevel& operator=(const ProgressLevel&) = delete;
};

}  // namespace tessaro::lifetime
