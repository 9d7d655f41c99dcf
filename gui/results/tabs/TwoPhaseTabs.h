#pragma once

#include "gui/results/tabs/VisualisationTab.h"

class QComboBox;
class QLabel;

namespace tessaro {

// Capillary-pressure and dynamic-saturation results: the saturation field
// and the structure of each drainage or imbibition step with its pressure.
class ImbuvarVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit ImbuvarVTab(ResultPage page);

    QLabel* solutionLabel = nullptr;
    QComboBox* steps = nullptr;
    QPushButton* loadTstButton = nullptr;
    LoadFieldVTabButton* loadResultsButton = nullptr;

    // The radius token of a step file: the six characters ending four before
    // the end; null for a name too short to hold one.
    static QString stepToken(const QString& file);

public slots:
    // After "Load Results" loaded the saturation file: the volume renderer
    // colours by pressure and clips by saturation.
    void loadFile();
    void loadTstFile();
};

// Relative-property results: per saturation state a structure and a field
// of the same base name.
class RelativePropVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit RelativePropVTab(ResultPage page);

    QString fieldSuffix;
    QComboBox* states = nullptr;
    QPushButton* loadButton = nullptr;

public slots:
    void loadTstFile();
    void loadTufFile();
};

}  // namespace tessaro
