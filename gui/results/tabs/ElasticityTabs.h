#pragma once

#include "gui/results/tabs/VisualisationTab.h"

#include <array>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QRadioButton;

namespace tessaro {

// FFT elasticity results: the solution per load case (voxel solver) or per
// load step with its deformed structure (load-displacement solver).
class KestraneVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit KestraneVTab(ResultPage page);

    std::vector<QGroupBox*> stepBoxes;
    std::array<QRadioButton*, 7> loadCaseButtons{};
    LoadFieldVTabButton* loadResultsButton = nullptr;
    std::vector<LoadFieldVTabButton*> solutionButtons;
    std::vector<LoadFieldVTabButton*> deformedSolutionButtons;
    int currentStep = 0;
    int timeSeries = 0;
    int stepCount = 0;
    QString strainPmaFile;
    QString energyPmaFile;
    QComboBox* stepChoice = nullptr;
    QPushButton* strainPmaButton = nullptr;
    QPushButton* energyPmaButton = nullptr;

public slots:
    void loadFileChanged();
    void stepChanged(int index);
    void loadStrainPMASTL();
    void loadEnergyPMASTL();

private:
    QGridLayout* buildPage();
    QGroupBox* createStepBox(int i, int release);
    // The key of step n: in its step block (new format) or with n appended.
    QString stepKey(const QString& key, int n) const;
    bool newFormat() const;
    bool available(const QString& key);
    void loadPma(const QString& file);
};

// Thermal FFT results: the solution field.
class KestraneConVTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit KestraneConVTab(ResultPage page);

private:
    QGridLayout* buildPage();
};

}  // namespace tessaro
