#pragma once

#include "gui/results/tabs/VisualisationTab.h"

#include <array>

class QCheckBox;
class QGridLayout;
class QLabel;
class QRadioButton;

namespace tessaro {

// Three exclusive X, Y, Z choices of the field file a result wrote per
// direction; a direction is offered only when its file is there.
struct DirectionGroup
{
    std::array<QRadioButton*, 3> buttons{};
    LoadFieldVTabButton* load = nullptr;
    QString keyStem;
    bool anyAvailable = false;

    // Checked direction 0..2, or -1.
    int checked() const;
};

// Velocity and pressure fields of the flow solvers, optionally with the
// structure whose closed pores were filled.
class FlowVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FlowVTab(ResultPage page);

    DirectionGroup directions;
    QCheckBox* closedPores = nullptr;

public slots:
    void loadFileChanged();
};

// Concentration, temperature or potential field per direction.
class DiffusionVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit DiffusionVTab(ResultPage page);

    DirectionGroup directions;

public slots:
    void loadFileChanged();
};

// Acoustics results: the flow field per direction and, for the one command
// that computes it, the diffusion field per direction.
class SonivarTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit SonivarTab(ResultPage page);

    DirectionGroup flow;
    // Without buttons unless the result has a diffusion group.
    DirectionGroup diffusion;

public slots:
    void flowChanged();
    void diffChanged();
};

// The random-walk trajectory file of a Knudsen diffusion result.
class KnudsenDiffVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit KnudsenDiffVTab(ResultPage page);

    QLabel* fileLabel = nullptr;
    LoadParticlesVTabButton* load = nullptr;
};

}  // namespace tessaro
