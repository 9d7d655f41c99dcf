#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QTabWidget;

namespace tessaro {

class GraphWidget;

// A unit text and the factor that turns a stored value into it.
using UnitChoice = std::pair<QString, double>;

// Two result quantities plotted against each other with a choice of axis
// order, saturation phase and units. Values come from keys of the result map
// or are given; lists of different lengths are cut to the shorter.
class GraphTab : public VisualisationTab
{
    Q_OBJECT

public:
    GraphTab(ResultPage page, const QString& xKey, const QString& yKey, const QString& xCaption,
             const QString& yCaption);
    GraphTab(ResultPage page, std::vector<double> xValues, const QString& xUnitText, std::vector<double> yValues,
             const QString& yUnitText, const QString& xCaption, const QString& yCaption);
    ~GraphTab() override;

    void addXUnit(const QString& unit, double factor);
    void addYUnit(const QString& unit, double factor);

    // Scale the values in place into the selected unit; return the caption
    // with that unit.
    Q_INVOKABLE QString calcX(std::vector<double>* values);
    Q_INVOKABLE QString calcY(std::vector<double>* values);

    void updateGraph();

    GraphWidget* graph() const { return m_graph; }
    QComboBox* typeCombo() const { return m_typeCombo; }
    QComboBox* phaseCombo() const { return m_phaseCombo; }
    QComboBox* xUnitCombo() const { return m_xUnitCombo; }
    QComboBox* yUnitCombo() const { return m_yUnitCombo; }
    const std::vector<UnitChoice>& xUnits() const { return *m_xUnits; }
    const std::vector<UnitChoice>& yUnits() const { return *m_yUnits; }

public slots:
    void typeChanged(int index);
    void wettingChanged(int index);
    void xChanged(int index);
    void yChanged(int index);

private:
    void buildLayout();

    GraphWidget* m_graph = nullptr;
    QString m_xKey;
    QString m_yKey;
    std::vector<double> m_xValues;
    QString m_xUnitText;
    std::vector<double> m_yValues;
    QString m_yUnitText;
    QString m_xCaption;
    QString m_yCaption;
    int m_graphType = 0;
    int m_xUnitIndex = 0;
    QComboBox* m_xUnitCombo = nullptr;
    std::unique_ptr<std::vector<UnitChoice>> m_xUnits;
    int m_yUnitIndex = 0;
    QComboBox* m_yUnitCombo = nullptr;
    std::unique_ptr<std::vector<UnitChoice>> m_yUnits;
    int m_phase = 0;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_phaseCombo = nullptr;
};

// One GraphTab per phase case and enabled direction of a relative-property
// result; the caller owns the returned widget, which may hold no page.
QTabWidget* makeRelativePropertyTabs(ResultPage page, const QString& propertyName);

}  // namespace tessaro
