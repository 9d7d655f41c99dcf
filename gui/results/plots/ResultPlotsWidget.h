#pragma once

#include "core/settings/SettingsMap.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace tessaro {

// The plots of one plot group in the order of their definitions; the
// widgets are not owned by the record.
struct ResultPlotGroup
{
    QString name;
    QStringList titles;
    std::vector<QWidget*> plots;
};

// Ungrouped plots ("None") never share a group; others join the first group
// of their name, so groups keep the order of their first plot.
void addPlotToGroup(std::vector<ResultPlotGroup>& groups, const QString& name, QWidget* plot, const QString& title);

// The "Plots" page of a result: the plot definitions of the post-processing
// map's "Plots" block drawn as graphs, one tab per plot group when there are
// several groups. Malformed definitions give empty or partial graphs.
class ResultPlotsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ResultPlotsWidget(SettingsMap postProcessingMap);
};

}  // namespace tessaro
