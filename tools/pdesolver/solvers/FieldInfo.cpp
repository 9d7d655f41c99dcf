/*
 * Writes the recorded convergence points to a results map and measures how far the latest
 * monitored values still lie from a moving reference value.
 */
#include "tools/pdesolver/solvers/FieldInfo.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <cmath>

namespace tessaro::pdesolver {

void FieldInfo::writeTo(SettingsMap& map) const
{
    if (iterations.empty())
        return;
    map.put(keys::ConvergenceNames, xCaption + QLatin1Char(',') + yCaption, QString());
    map.put(keys::ConvergenceSteps, iterations, QString());
    map.put(keys::ConvergenceValues, values, QString());
}

double FieldInfo::maxRelativeChange(std::int32_t window, double current, double scale,
                                    double& reference) const
{
    // The old reference serves the whole call; the new one counts from the next. With values {8,
    // 6, 3}, window 2, d = 4, scale = 4 and current = 5, e is 4, the distances are 0.25, 0.25 and
    // 0.5, and the reference becomes 6.
    const double d = reference;
    const double e = std::sqrt(std::fabs(d) * std::fabs(scale));
    double change = std::fabs(current - d) / e;
    if (window < 1)
        return change;
    const auto count = static_cast<std::int64_t>(values.size());
    if (count >= window) {
        for (std::int64_t i = count - 1; i >= count - window; --i) {
            const double g = std::fabs(values[static_cast<std::size_t>(i)] - d) / e;
            if (g > change)
                change = g;
        }
        reference = values[static_cast<std::size_t>(count - window)];
    }
    return change;
}

} // namespace tessaro::pdesolver
