#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tessaro {

class BoolInput;
class CheckedFileInput;
class ComboInput;
class DoubleInput;
class FilterDErozuvInput;
class ParallelDataInput;
class ParticleTab;
class PhysicsInput;
class RamixSolverTab;
class UintInput;

// The settings dialog of "Colamer:Efficiency": materials, flow-field source
// (a loaded earlier result or one of three flow solvers), particle model,
// particles and solver options. It only edits the command's block; the
// command loads and rescales the flow field itself.
class FilterEffDlg : public TDialog
{
    Q_OBJECT

public:
    // Source words of "FlowSolver:Solver"; the position is also the solver
    // tab's index, and position 0 marks a loaded flow field.
    static const QStringList& flowSourceWords();

    FilterEffDlg();
    ~FilterEffDlg() override;

    QString commandName() override { return QStringLiteral("Colamer:Efficiency"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The base runs this after the settings are written.
    bool applySettings() override { return checkAfterWrite(); }
    bool checkAfterWrite();

    // False with the reason in message (an empty path leaves message alone).
    bool checkFlowFieldFile(const QString& path);
    void loadFlowFieldFile(const QString& path);

    double loadedMeanVelocity() const { return m_loadedMeanVelocity; }
    double loadedPressureDrop() const { return m_loadedPressureDrop; }

    // Widgets the tests drive.
    QTabWidget* tabs = nullptr;
    PhysicsInput* materials = nullptr;
    BoolInput* brownian = nullptr;
    BoolInput* cunningham = nullptr;
    DoubleInput* cunninghamLambda = nullptr;
    ComboInput* sourceChoice = nullptr;
    DoubleInput* meanVelocity = nullptr;
    QTabWidget* solverTabs = nullptr;
    CheckedFileInput* initialParticles = nullptr;
    DoubleInput* offset = nullptr;
    UintInput* particlesPerType = nullptr;
    UintInput* randomSeed = nullptr;
    BoolInput* writeTrajectory = nullptr;
    BoolInput* collisionPoints = nullptr;
    DoubleInput* trajectoryPrecision = nullptr;
    ParallelDataInput* trackingParallel = nullptr;
    ParallelDataInput* flowParallel = nullptr;
    ParallelDataInput* derozuvParallel = nullptr;
    FilterDErozuvInput* derozuv = nullptr;
    ParticleTab* particleTab = nullptr;
    RamixSolverTab* ramixTab = nullptr;
    QLineEdit* resultFile = nullptr;
    QLineEdit* flowFileEdit = nullptr;
    QPushButton* flowBrowse = nullptr;
    QLabel* temperatureLabel = nullptr;
    QLineEdit* velocityEdit = nullptr;
    QCheckBox* rescale = nullptr;
    QLabel* viscosityLabel = nullptr;
    QLabel* densityLabel = nullptr;
    QLabel* pressureDropLabel = nullptr;
    QLabel* fluidLabel = nullptr;

public slots:
    void flowBrowseClicked();
    void scalingChanged();
    void derozuvChanged(bool enabled);
    void switchFlowTabs(int index);

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* makeFlowPage();
    QWidget* makeModelPage();
    QWidget* makeSolverPage();
    void showUnknownFlowField(const QString& path);

    InputGroup m_materialsGroup{this};
    InputGroup m_modelGroup{this};
    InputGroup m_filterSolverGroup{this};
    InputGroup m_derozuvGroup{this};
    InputGroup m_flowSolverGroup{this, QStringLiteral("FlowSolver")};
    InputGroup* m_ejGroup = nullptr;
    InputGroup* m_simpleGroup = nullptr;
    double m_loadedMeanVelocity = 0.0;  // m/s
    double m_loadedPressureDrop = 0.0;  // Pa
};

}  // namespace tessaro
