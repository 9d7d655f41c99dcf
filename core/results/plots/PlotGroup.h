#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class SettingsMap;

// Layer-wise value profiles of solver runs (one plot per result key file:
// the values of layers 1, 2, ...), sharing one plot group, for the "Plots"
// block of a result's post-processing map.
class PlotGroup
{
public:
    // groupName names the quantity: y caption and plot group at once.
    PlotGroup(const QStringList& files, const QStringList& titles, const QString& valuesKey,
              const QString& groupName, const QString& unit);

    void readFiles(const QStringList& files, const QString& valuesKey);
    // Appends the non-empty profiles behind the plots already in the map's
    // "Plots" block and updates its "NumberOfPlots".
    void writePlots(SettingsMap& map) const;

    std::vector<std::vector<double>> valueLists;
    QStringList titles;
    QString groupName;
    QString unit;
};

}  // namespace tessaro
