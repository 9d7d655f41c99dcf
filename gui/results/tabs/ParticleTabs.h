#pragma once

#include "gui/results/tabs/VisualisationTab.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

namespace tessaro {

class LinkedEditSliderBox;

// Filter life-time results: a time point, a range of batches with their
// particles, and one field, all loaded with one button. Mode 1 (single-pass
// element results) has no filter and no electrostatic row.
class FilterVTab : public VisualisationTab
{
    Q_OBJECT

public:
    FilterVTab(ResultPage page, int mode);
    ~FilterVTab() override;

    int mode;
    QButtonGroup* timeGroup = nullptr;
    LinkedEditSliderBox* batchRange = nullptr;
    QWidget* batchWidget = nullptr;
    QWidget* particlesBox = nullptr;
    QButtonGroup* particlesGroup = nullptr;
    std::array<QCheckBox*, 4> fieldChecks{};
    std::array<QLabel*, 4> fieldLabels{};
    std::array<QString, 4> fieldPaths;
    QPushButton* loadButton = nullptr;

public slots:
    void updateFields(int id);
    void updateFiles();
    void disableWidgets();
    void loadVolChecked();
    void loadMomChecked();
    void loadEstChecked();
    void loadFiles();

private:
    int batchCount() const { return m_batches; }
    int m_batches = 0;
};

// "Colamer:Efficiency" results: flow and electrostatic fields, final
// particle positions and trajectories, each with its own load button.
class FilterEffVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FilterEffVTab(ResultPage page);

    std::array<QLabel*, 4> labels{};
    LoadFieldVTabButton* flowButton = nullptr;
    LoadFieldVTabButton* electrostaticButton = nullptr;
    LoadParticlesVTabButton* positionsButton = nullptr;
    LoadParticlesVTabButton* trajectoriesButton = nullptr;
};

// Particle-tracking results: trajectories, and the flow and concentration
// fields found in the result folder.
class StratavoVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit StratavoVTab(ResultPage page);

    QLabel* positionsLabel = nullptr;
    QLabel* trajectoriesLabel = nullptr;
    LoadParticlesVTabButton* particlesButton = nullptr;
    QComboBox* flowFields = nullptr;
    LoadFieldVTabButton* flowButton = nullptr;
    QLabel* flowUnavailable = nullptr;
    QComboBox* concentrationFields = nullptr;
    LoadFieldVTabButton* concentrationButton = nullptr;
    QLabel* concentrationUnavailable = nullptr;

public slots:
    void flowFieldChanged();
    void conFieldChanged();
};

}  // namespace tessaro
