#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QStringList>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ClogAndResWidget;
class ComboInput;
class DoubleInput;
class DoubleWithUnitInput;
class LongUintInput;
class ParallelDataInput;
class ParticleTab;
class PhysicsInput;
class RamixSolverTab;
class SinglePassInput;
class UintInput;

// The settings dialog of the life-time simulation of a filter element under
// a single-pass constant-flow test. Built like the media life-time dialog,
// with fewer choices: the flow always carries the Brinkman term and is
// solved by DurozoZUV or Ramix, or the initial flow is loaded from a
// velocity/pressure file; the deposit models are the element ones.
class PleatLifeTimeDlg : public TDialog
{
    Q_OBJECT

public:
    // Position i is the word written for item i of the equation inputs and
    // the solver choices.
    static const QStringList& flowEquationWords();
    static const QStringList& flowSolverWords();

    PleatLifeTimeDlg();
    ~PleatLifeTimeDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The base runs this after the settings are written.
    bool applySettings() override { return checkAfterWrite(); }
    bool checkAfterWrite();

    // Page by page, each input group beside the widgets it holds. Public for
    // the tests.
    QTabWidget* tabs = nullptr;
    QLineEdit* resultFile = nullptr;
    InputGroup modelGroup{this};
    ClogAndResWidget* resistivity = nullptr;
    BoolInput* brownian = nullptr;
    BoolInput* cunningham = nullptr;
    DoubleInput* cunninghamLambda = nullptr;
    DoubleInput* offset = nullptr;
    BoolInput* multiplicity = nullptr;
    UintInput* maxTrajectories = nullptr;
    InputGroup processGroup{this};
    DoubleWithUnitInput* pressureDropIncrease = nullptr;
    DoubleInput* stopTime = nullptr;
    ComboInput* timeStepMode = nullptr;
    DoubleInput* timePerBatch = nullptr;
    LongUintInput* particlesPerBatch = nullptr;
    ComboInput* boundaryCondition = nullptr;
    QComboBox* flowMotion = nullptr;
    PhysicsInput* materials = nullptr;
    InputGroup materialsGroup{this};
    ParticleTab* particleTab = nullptr;
    SinglePassInput* singlePass = nullptr;
    InputGroup equationGroup{this};
    QTabWidget* solverTabs = nullptr;
    ParallelDataInput* trackingParallel = nullptr;
    ParallelDataInput* flowParallel = nullptr;
    ComboInput* initialEquation = nullptr;
    QComboBox* initialSolver = nullptr;
    ComboInput* iterativeEquation = nullptr;
    QComboBox* iterativeSolver = nullptr;
    QRadioButton* solveInitialFlow = nullptr;
    QRadioButton* loadInitialFlow = nullptr;
    QPushButton* browseButton = nullptr;
    QLineEdit* initialFlowFile = nullptr;
    InputGroup simpleGroup{this, QStringLiteral("DurozoZUV")};
    RamixSolverTab* ramixTab = nullptr;
    InputGroup filterSolverGroup{this};
    InputGroup outputGroup{this};
    BoolInput* keepAll = nullptr;
    std::array<ComboInput*, 4> keepChoices{};
    BoolInput* writeTrajectory = nullptr;
    BoolInput* collisionPoints = nullptr;
    DoubleInput* trajectoryPrecision = nullptr;

public slots:
    void adjustSolverChoice();
    void flowSolverChanged();
    void determineBatchStep();
    void adjustKeepFiles();
    void slot_checkIndirectDependencies();
    void slot_browseForInitialFlowFieldFilename();

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* makeModelPage();
    QWidget* makeProcessPage();
    QWidget* makeSolverPage();
    QWidget* makeOutputPage();

    bool m_inBatchStep = false;
};

}  // namespace tessaro
