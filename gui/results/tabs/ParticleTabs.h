#pragma once

#include "gui/results/tabs/VisualisationTab.h"

#include <array>

class QComboBox;
class QLabel;

namespace tessaro {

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
