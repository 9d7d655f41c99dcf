/*
 * Declares a dialog whose inputs exchange values with a SettingsMap through readFromMap and
 * writeToMap, while its slots react to changes of single choices. Material porosity is kept by id
 * in the dialog itself and can be asked through isPorous. The input groups are members held by
 * value, whereas the widgets are reached through public pointers that stay null until they are
 * assigned.
 */
#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QStringList>

#include <array>

// Forward declarations are enough for the widgets because only pointers to them appear here.
// InputGroup needs its full header, as the dialog holds objects of it.
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ClogAndResWidget;
class ComboInput;
class DoubleInput;
class FilterDErozuvInput;
class FilterExpStopInput;
class FilterExperimentInput;
class LongUintInput;
class MultiPassInput;
class ParallelDataInput;
class ParticleTab;
class PhysicsInput;
class RamixSolverTab;
class UintInput;

// The settings dialog of the life-time simulations of a filter medium, for
// the single-pass or the multi-pass test. Besides placing the inputs it
// keeps the flow equations, solvers and boundary condition consistent with
// the flow motion, test type, porous materials and deposit model, and it
// derives the dependent batch quantities of constant-flow tests.
class FilterLifeTimeDlg : public TDialog
{
    Q_OBJECT

public:
    static const QStringList& flowEquationWords();
    static const QStringList& flowSolverWords();

    explicit FilterLifeTimeDlg(bool multiPass);
    ~FilterLifeTimeDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The base runs this after the settings are written.
    bool applySettings() override { return checkAfterWrite(); }
    // applySettings returns this result unchanged, so false here is also the result of applying
    // the settings.
    bool checkAfterWrite();

    bool multiPass() const { return m_multiPass; }
    // The id must lie in 0 to 15, the range of m_porous, since operator[] of std::array does not
    // check it.
    bool isPorous(int id) const { return m_porous[std::size_t(id)]; }

    // Widgets the tests drive.
    QTabWidget* tabs = nullptr;
    QLineEdit* resultFile = nullptr;
    PhysicsInput* materials = nullptr;
    ClogAndResWidget* resistivity = nullptr;
    BoolInput* brownian = nullptr;
    BoolInput* cunningham = nullptr;
    DoubleInput* cunninghamLambda = nullptr;
    BoolInput* passThrough = nullptr;
    FilterDErozuvInput* derozuv = nullptr;
    BoolInput* reEntrainment = nullptr;
    DoubleInput* hamaker = nullptr;
    BoolInput* reEntrainSieved = nullptr;
    BoolInput* multiplicity = nullptr;
    UintInput* maxTrajectories = nullptr;
    BoolInput* ghostParticles = nullptr;
    UintInput* ghostCount = nullptr;
    DoubleInput* offset = nullptr;
    ComboInput* timeStepMode = nullptr;
    DoubleInput* timePerBatch = nullptr;
    LongUintInput* particlesPerBatch = nullptr;
    DoubleInput* desiredVF = nullptr;
    ComboInput* boundaryCondition = nullptr;
    FilterExpStopInput* stopInput = nullptr;
    QComboBox* flowMotion = nullptr;
    ParticleTab* particleTab = nullptr;
    FilterExperimentInput* experiment = nullptr;
    MultiPassInput* multiPassInput = nullptr;
    QTabWidget* solverTabs = nullptr;
    ParallelDataInput* trackingParallel = nullptr;
    ParallelDataInput* flowParallel = nullptr;
    ParallelDataInput* derozuvParallel = nullptr;
    ComboInput* initialEquation = nullptr;
    QComboBox* initialSolver = nullptr;
    ComboInput* iterativeEquation = nullptr;
    QComboBox* iterativeSolver = nullptr;
    RamixSolverTab* ramixTab = nullptr;
    BoolInput* keepAll = nullptr;
    // The braces set all six pointers to null, like the single pointers around them.
    std::array<ComboInput*, 6> keepChoices{};
    BoolInput* writeTrajectory = nullptr;
    BoolInput* collisionPoints = nullptr;
    DoubleInput* trajectoryPrecision = nullptr;

public slots:
    void passThruModelChanged(bool on);
    void adjustSolverChoice();
    void flowSolverChanged();
    void derozuvChanged(bool on);
    void determineBatchStep();
    void adjustKeepFiles();
    void slot_setIsPorous(int id, bool porous);

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* makeModelPage();
    QWidget* makeProcessPage();
    QWidget* makeSolverPage();
    QWidget* makeOutputPage();
    bool navierStokesChosen() const;

    bool m_multiPass = false;
    // Indexed by material id. The braces start every material as not porous.
    std::array<bool, 16> m_porous{};
    bool m_inBatchStep = false;
    bool m_reading = false;
    // The groups receive this dialog and are built after the pointers and flags above. They are
    // destroyed before the base class part, so they are already gone when the QObject base deletes
    // the child widgets.
    InputGroup m_materialsGroup{this};
    InputGroup m_processGroup{this};
    InputGroup m_modelGroup{this};
    InputGroup m_filterSolverGroup{this};
    InputGroup m_equationGroup{this};
    // This group and the next pass a second string to InputGroup; the others use its default.
    InputGroup m_ejGroup{this, QStringLiteral("EJ")};
    InputGroup m_simpleGroup{this, QStringLiteral("DurozoZUV")};
    InputGroup m_derozuvGroup{this};
    InputGroup m_outputGroup{this};
};

}  // namespace tessaro
