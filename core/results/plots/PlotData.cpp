/*
 * Reads convergence curves from result key files and writes them as line plots into a settings
 * map. readFiles appends one entry per file to four parallel lists, and writePlots later walks
 * them by index, skipping entries that cannot form a plot. The index therefore ties curve, labels
 * and title together, while the plot number counts just what is written.
 */
#include "core/results/plots/PlotData.h"

#include "core/settings/SettingsMap.h"
#include "core/results/plots/PlotBlock.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QFileInfo>

namespace tessaro {

PlotData::PlotData(const QStringList& files, const QStringList& titles)
    : titles(titles)
{
    readFiles(files, QStringLiteral("ConvergenceSteps"), QStringLiteral("ConvergenceValues"),
              QStringLiteral("ConvergenceNames"), QStringLiteral("ConvergenceUnits"));
}

// Appends to the lists without clearing them, so a second call continues behind the first and its
// titles must follow in the same order.
void PlotData::readFiles(const QStringList& files, const QString& xKey, const QString& yKey, const QString& namesKey,
                         const QString& unitsKey)
{
    for (const QString& file : files) {
        std::vector<double> x;
        std::vector<double> y;
        QStringList names;
        QStringList units;
        SettingsMap map;
        if (QFileInfo(file).isFile() && map.readFile(file)) {
            if (map.contains(xKey))
                x = map.getDoubleVector(xKey);
            if (map.contains(yKey))
                y = map.getDoubleVector(yKey);
            if (map.contains(namesKey))
                names = map.getStringList(namesKey);
            if (map.contains(unitsKey)) {
                units = map.getStringList(unitsKey);
            } else {
                // Without a units entry x gets "1" and y the unit attached to the names:
                // "Iterations,Residual [W/mK]" gives "1" and "W/mK", and no unit gives "1" twice.
                const QString unit = map.contains(namesKey) ? map.getUnit(namesKey) : QString();
                units = QStringList{QStringLiteral("1"), unit.isEmpty() ? QStringLiteral("1") : unit};
            }
        }
        xLists.push_back(std::move(x));
        yLists.push_back(std::move(y));
        axisNames.push_back(names);
        axisUnits.push_back(units);
    }
}

void PlotData::writePlots(SettingsMap& map) const
{
    int n = plotblock::begin(map);
    for (std::size_t j = 0; j < xLists.size(); ++j) {
        // The lists are public and may differ in length, so the index is checked before each
        // access; a plot also needs two names, two units and as many y as x values.
        const bool complete = j < yLists.size() && j < axisNames.size() && j < axisUnits.size()
                              && axisNames[j].size() == 2 && axisUnits[j].size() == 2 && !xLists[j].empty()
                              && yLists[j].size() == xLists[j].size();
        if (!complete)
            continue;
        ++n;
        map.push(keys::Plot + QString::number(n));
        // The title follows the file index, not the plot number; a file beyond the titles gets an
        // empty one.
        const QString title = static_cast<qsizetype>(j) < titles.size() ? titles[static_cast<qsizetype>(j)] : QString();
        plotblock::putAxes(map, QStringLiteral("Convergence"), title, axisNames[j][0], axisNames[j][1],
                           axisUnits[j][0], axisUnits[j][1]);
        map.push(QStringLiteral("Graph1"));
        map.put(keys::DrawStyle, QStringLiteral("Lines"));
        map.put(keys::GraphTitle, QStringLiteral("None"));
        map.put(keys::XValues, xLists[j]);
        map.put(keys::YValues, yLists[j]);
        // Leaves "Graph1" first, so that the graph count lands in the plot itself.
        map.pop(1);
        map.put(keys::NumberOfGraphs, 1);
        map.pop(1);
    }
    plotblock::end(map, n);
}

}  // namespace tessaro
