/*
 * Holds the parts shared by the writers of a "Plots" block. A writer calls begin, adds its plots
 * numbered from the returned count, and calls end with the new total; between the two calls the
 * map stays inside "Plots", so pushes and pops there must balance.
 */
#include "core/results/plots/PlotBlock.h"

#include "core/settings/SettingsMap.h"

namespace tessaro::plotblock {

namespace {

const QString countKey = QStringLiteral("NumberOfPlots");

}  // namespace

int begin(SettingsMap& map)
{
    map.push(QStringLiteral("Plots"));
    if (map.contains(countKey))
        return map.getInt(countKey);
    // Putting the key before any plot gives it the first place in the block's text; end later
    // replaces the value.
    map.put(countKey, QStringLiteral("dummy"));
    return 0;
}

void end(SettingsMap& map, int count)
{
    map.put(countKey, count);
    map.pop(1);
}

void putAxes(SettingsMap& map, const QString& group, const QString& title, const QString& xLabel,
             const QString& yLabel, const QString& xUnit, const QString& yUnit)
{
    map.put(QStringLiteral("PlotGroup"), group);
    map.put(QStringLiteral("PlotTitle"), title);
    map.put(QStringLiteral("XAxisLabel"), xLabel);
    map.put(QStringLiteral("YAxisLabel"), yLabel);
    map.put(QStringLiteral("XAxisUnit"), xUnit);
    map.put(QStringLiteral("YAxisUnit"), yUnit);
    // With "Auto" ranges the limits 0 and 1 are fixed entries that do not follow the data.
    map.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"));
    map.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"));
    map.put(QStringLiteral("XAxisMinValue"), 0.0);
    map.put(QStringLiteral("XAxisMaxValue"), 1.0);
    map.put(QStringLiteral("YAxisMinValue"), 0.0);
    map.put(QStringLiteral("YAxisMaxValue"), 1.0);
}

}  // namespace tessaro::plotblock
