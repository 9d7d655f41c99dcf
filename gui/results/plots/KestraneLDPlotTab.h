#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QStringList>
#include <QWidget>

class QComboBox;

namespace tessaro {

class GraphWidget;

// Volume-averaged strains and stresses of a time-series elasticity run
// plotted against each other or against time, one point per time step.
class KestraneLDPlotTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit KestraneLDPlotTab(ResultPage page);

    GraphWidget* graph() const { return m_graph; }
    QComboBox* xChoice() const { return m_xChoice; }
    QComboBox* yChoice() const { return m_yChoice; }
    bool finiteStrain() const { return m_finiteStrain; }

public slots:
    void createLDGraph();

private:
    GraphWidget* m_graph = nullptr;
    QComboBox* m_xChoice = nullptr;
    QComboBox* m_yChoice = nullptr;
    bool m_finiteStrain = false;
    QStringList m_quantityNames;
};

}  // namespace tessaro
