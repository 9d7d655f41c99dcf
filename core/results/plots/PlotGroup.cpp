/*
 * Writes one line plot per result file, showing a list of values over the layer number. readFiles
 * keeps an entry for each file, empty if the file or key is missing, and writePlots turns the
 * non-empty ones into plots numbered on from those already in the map.
 */
#include "core/results/plots/PlotGroup.h"

#include "core/settings/SettingsMap.h"
#include "core/results/plots/PlotBlock.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QFileInfo>

#include <cstdint>

namespace tessaro {

PlotGroup::PlotGroup(const QStringList& files, const QStringList& titles, const QString& valuesKey,
                     const QString& groupName, const QString& unit)
    : titles(titles), groupName(groupName), unit(unit)
{
    readFiles(files, valuesKey);
}

void PlotGroup::readFiles(const QStringList& files, const QString& valuesKey)
{
    for (const QString& file : files) {
        std::vector<double> values;
        SettingsMap map;
        // The conditions run in this order, so the key is looked up only in a file that was read.
        // A failure leaves the list empty, which keeps later files aligned with their titles.
        if (QFileInfo(file).isFile() && map.readFile(file) && map.contains(valuesKey))
            values = map.getDoubleVector(valuesKey);
        valueLists.push_back(std::move(values));
    }
}

void PlotGroup::writePlots(SettingsMap& map) const
{
    int n = plotblock::begin(map);
    for (std::size_t j = 0; j < valueLists.size(); ++j) {
        const std::vector<double>& values = valueLists[j];
        if (values.empty())
            continue;
        ++n;
        map.push(keys::Plot + QString::number(n));
        const QString title = static_cast<qsizetype>(j) < titles.size() ? titles[static_cast<qsizetype>(j)] : QString();
        plotblock::putAxes(map, groupName, title, QStringLiteral("Layers"), groupName, QStringLiteral("1"), unit);
        map.put(keys::NumberOfGraphs, 1);
        // The x values are counted from 1, not read from the file: three values give 1,2,3.
        std::vector<std::int32_t> layers(values.size());
        for (std::size_t i = 0; i < layers.size(); ++i)
            layers[i] = static_cast<std::int32_t>(i + 1);
        map.push(QStringLiteral("Graph1"));
        map.put(keys::DrawStyle, QStringLiteral("Lines"));
        map.put(keys::GraphTitle, QStringLiteral("None"));
        map.put(keys::XValues, layers);
        map.put(keys::YValues, values);
        // The first pop leaves "Graph1", the second the plot, so the next plot starts directly
        // under "Plots".
        map.pop(1);
        map.pop(1);
    }
    plotblock::end(map, n);
}

}  // namespace tessaro
