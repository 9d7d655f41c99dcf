#pragma once

#include "gui/results/tabs/VisualisationTab.h"

class QComboBox;
class QGridLayout;

namespace tessaro {

// Pore-size results: one of the pore structures "pores*.tst" of the folder.
class PoreSizeVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit PoreSizeVTab(ResultPage page);

    QComboBox* poreFiles = nullptr;
    QPushButton* loadPoresButton = nullptr;

public slots:
    void loadPoresFile();
};

class WaShedVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit WaShedVTab(ResultPage page);
};

// The pore structure with open and closed pores as two materials.
class OpenClosedPVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit OpenClosedPVTab(ResultPage page);

    QString folderPrefix;
};

class ConComVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit ConComVTab(ResultPage page);

    QString folderPrefix;
};

// The path result, its centre line and the largest particles' trajectories.
class PercolationPathVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit PercolationPathVTab(ResultPage page);

private:
    QGridLayout* buildPage();
};

class EuclideanDistanceVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit EuclideanDistanceVTab(ResultPage page);

private:
    QGridLayout* buildPage();
};

class ChordLengthDistributionVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit ChordLengthDistributionVTab(ResultPage page);
};

class Stats1DVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit Stats1DVTab(ResultPage page);
};

// The analytic objects and one slice-statistics field per axis, shown
// without the structure.
class Stats2DVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit Stats2DVTab(ResultPage page);
};

}  // namespace tessaro
