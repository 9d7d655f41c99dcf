#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro {

// For commands whose name, parameters and post-processing options exist
// before their computation does: the missing step fails with a message, so
// nothing is reported as done and no result file is rewritten with empty
// plots. Such commands stay out of the module command tables.
inline bool refuseUnbuiltRun(const QString& name, QString& errorText)
{
    errorText = QStringLiteral("The computation of '") + name + QStringLiteral("' is not available in this build.");
    return false;
}

inline bool refuseUnbuiltPostProcessing(const QString& name, QString& errorText)
{
    errorText = QStringLiteral("The post-processing of '") + name +
                QStringLiteral("' is not available in this build; the result file is left as it is.");
    return false;
}

// The run's parameters travel unchanged from reading to writing.
inline void keepParameters(SettingsMap& from, SettingsMap& kept)
{
    kept.clear();
    if (auto sub = from.makeSubMap())
        kept = *sub;
}

inline void restoreParameters(const SettingsMap& kept, SettingsMap& to)
{
    if (auto copy = kept.makeSubMap())
        to.merge(copy.get());
}

}  // namespace tessaro
