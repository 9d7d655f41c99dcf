#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::pdesolver {

// Convergence history of a solver: the chart captions and one point
// (iteration, monitored value) per progress report.
class FieldInfo
{
public:
    // Appends ConvergenceNames, ConvergenceSteps and ConvergenceValues to a
    // results map; nothing when no point was recorded.
    void writeTo(SettingsMap& map) const;

    // The largest relative distance of current and of the last `window`
    // values from the reference d, each divided by sqrt(|d|*|scale|). With at
    // least `window` values recorded, d moves to the oldest of them. A window
    // below 1 compares current alone and leaves d.
    double maxRelativeChange(std::int32_t window, double current, double scale,
                             double& reference) const;

    QString xCaption;
    QString yCaption;
    std::vector<std::int32_t> iterations;
    std::vector<double> values;
};

} // namespace tessaro::pdesolver
