#pragma once

#include "gui/results/tabs/VisualisationTab.h"

class QComboBox;
class QGridLayout;

namespace tessaro {

// Random-structure results: one of the intermediate object files.
class TadCreateVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit TadCreateVTab(ResultPage page);

    QComboBox* intermediateFiles = nullptr;
    QPushButton* loadButton = nullptr;

public slots:
    void loadIntermediateResult();
};

// Object analysis: the objects with their overlap, and the orientation field.
class AnaTadVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit AnaTadVTab(ResultPage page);
};

// Random foams: the foam (results before release 2017 only) and its basis.
class SpumavoVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit SpumavoVTab(ResultPage page);
};

// Packings: the final position file is named, the trajectories can be loaded.
class StipavoVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit StipavoVTab(ResultPage page);

private:
    QGridLayout* buildPage();
};

// Fibre estimation: the orientation arrows mesh and the orientation field.
class FiberOrientationVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FiberOrientationVTab(ResultPage page);

    QString arrowsFile;

public slots:
    void loadSTL();
};

}  // namespace tessaro
