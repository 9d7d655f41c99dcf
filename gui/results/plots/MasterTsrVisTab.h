#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QGridLayout;

namespace tessaro {

class GraphWidget;

// The trimmed texts and numbers (0 where not a number) of one run of a
// parameter variation.
struct MasterRun
{
    void set(const QStringList& variableTexts, const QStringList& resultTexts);

    std::vector<double> variableValues;
    QStringList variableTexts;
    std::vector<double> resultValues;
};

// Text without leading and trailing blanks (U+0020 only).
QString trimBlanks(const QString& text);

// The master result of a parameter variation: one result quantity over one
// varied parameter, every other parameter at a chosen value, optionally one
// curve per value of a further parameter.
class MasterTsrVisTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit MasterTsrVisTab(ResultPage page);
    ~MasterTsrVisTab() override;

    GraphWidget* graph() const { return m_graph; }
    QComboBox* xAxisBox() const { return m_xAxisBox; }
    QComboBox* yAxisBox() const { return m_yAxisBox; }
    QComboBox* varyBox() const { return m_varyBox; }
    const std::vector<QComboBox*>& fixedBoxes() const { return m_fixedBoxes; }
    const std::vector<MasterRun>& runs() const { return m_runs; }

public slots:
    void UpdateFixed();
    void ShowPlot();

private:
    void buildPage();
    void readRuns();

    GraphWidget* m_graph = nullptr;
    QGridLayout* m_layout = nullptr;
    std::vector<MasterRun> m_runs;
    QComboBox* m_xAxisBox = nullptr;
    QComboBox* m_yAxisBox = nullptr;
    QComboBox* m_varyBox = nullptr;
    std::vector<QComboBox*> m_fixedBoxes;
    bool m_ready = false;
};

// Makes the dispatch create this tab for master results; the result viewer
// calls it before its first tab.
void registerMasterTsrVisTab();

}  // namespace tessaro
