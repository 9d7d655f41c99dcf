#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

#include <vector>

class QTextEdit;

namespace tessaro {

class HistogramWidget2015;

// (lower[0], 0), both corners of every bin, (upper[B-1], 0); no bin gives
// an empty curve.
GraphWidget::Curve volumeStepCurve(const std::vector<double>& heights, const std::vector<double>& lower,
                                   const std::vector<double>& upper);

// The volume distribution of components, objects or pores of a result as a
// step curve with a table report; the user re-bins it with the options of
// the editor. The stored result is never changed.
class VolumeHistoVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit VolumeHistoVTab(ResultPage page);
    ~VolumeHistoVTab() override;

    GraphWidget* graph() const { return m_graph; }
    HistogramWidget2015* options() const { return m_options; }
    QTextEdit* report() const { return m_report; }
    const std::vector<double>& volumes() const { return m_volumes; }

public slots:
    void createGraph();

private:
    bool m_diameterAxis = false;
    int m_yAxisChoice = 0;
    int m_binningMode = 0;
    int m_numberOfBins = 10;
    double m_minimalValue = 0.0;
    double m_maximalValue = 0.0;
    std::vector<double> m_volumes;
    std::vector<double> m_thresholds;
    GraphWidget* m_graph = nullptr;
    HistogramWidget2015* m_options = nullptr;
    QTextEdit* m_report = nullptr;
};

}  // namespace tessaro
