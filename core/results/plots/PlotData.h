#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class SettingsMap;

// Convergence histories of solver runs, one plot per result key file, for
// the "Plots" block of a result's post-processing map. Entry j of every list
// belongs to plot j; a file without data keeps its place with empty lists.
class PlotData
{
public:
    // Reads "ConvergenceSteps" (x), "ConvergenceValues" (y),
    // "ConvergenceNames" and "ConvergenceUnits" of every file.
    PlotData(const QStringList& files, const QStringList& titles);

    void readFiles(const QStringList& files, const QString& xKey, const QString& yKey, const QString& namesKey,
                   const QString& unitsKey);
    // Appends the complete plots behind those already in the map's "Plots"
    // block and updates its "NumberOfPlots".
    void writePlots(SettingsMap& map) const;

    std::vector<std::vector<double>> xLists;
    std::vector<std::vector<double>> yLists;
    std::vector<QStringList> axisNames;
    std::vector<QStringList> axisUnits;
    QStringList titles;
};

}  // namespace tessaro
