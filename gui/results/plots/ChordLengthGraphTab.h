/*
 * Keeps the curves, their maxima and the controls of the chord-length tab. The constructor fills
 * them, and the slots afterwards only change what the graph shows. Names, curves and direction
 * boxes share one index from 0 to 12.
 */
#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QRadioButton;
class QTabWidget;

namespace tessaro {

// The chord-length distributions of a chord-length analysis: one of three
// forms over any set of the 13 chord directions.
class ChordLengthGraphTab : public VisualisationTab
{
    Q_OBJECT

public:
    static constexpr int kDirections = 13;
    static const std::array<const char*, kDirections> directionNames;

    explicit ChordLengthGraphTab(ResultPage page);

    GraphWidget* graph() const { return m_graph; }
    // The index is not checked and has to lie between 0 and 12.
    QCheckBox* directionBox(int index) const { return m_directionBoxes[static_cast<std::size_t>(index)]; }
    QRadioButton* normalizedButton() const { return m_normalizedButton; }
    QRadioButton* cumulativeButton() const { return m_cumulativeButton; }
    QRadioButton* numberButton() const { return m_numberButton; }

public slots:
    void unitSelectionChanged();
    void directionSelectionChanged();
    // In the three group setters 0 clears the boxes and any other value checks them.
    void setMainDirsChecked(int checked);
    void setFaceDirsChecked(int checked);
    void setVolDirsChecked(int checked);

private:
    void buildLayout(SettingsMap& result);
    void updateCurves();
    void setChecked(int first, int last, int checked);

    // Largest values over all directions, never below 0; each is the upper end of a y axis that
    // starts at 0.
    double m_maxNormalized = 0.0;
    double m_maxCumulative = 0.0;
    double m_maxNumber = 0.0;
    // A direction without data has an empty curve in all three arrays.
    std::array<GraphWidget::Curve, kDirections> m_normalizedCurves;
    std::array<GraphWidget::Curve, kDirections> m_cumulativeCurves;
    std::array<GraphWidget::Curve, kDirections> m_numberCurves;
    // The widgets belong to their Qt parents, so this class does not delete them.
    GraphWidget* m_graph = nullptr;
    QTabWidget* m_pageTabs = nullptr;
    std::array<QCheckBox*, kDirections> m_directionBoxes{};
    QRadioButton* m_normalizedButton = nullptr;
    QRadioButton* m_cumulativeButton = nullptr;
    QRadioButton* m_numberButton = nullptr;
};

}  // namespace tessaro
