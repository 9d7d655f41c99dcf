/*
 * Declares a dialog that moves one command's settings between a SettingsMap and Qt widgets. The
 * map functions and applySettings carry the values, checkInputs judges them, and the slots keep
 * dependent widgets in step: porous materials influence the flow equation and solver choice, the
 * trajectory source decides which pages are enabled, and the diffusion-only switch locks the flow
 * inputs. The widgets are public so that a caller can operate the dialog without showing it. State
 * that spans several pages, such as the porous flags, lives in the dialog itself.
 */
#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <array>

// Forward declarations are enough here because the class holds only pointers to these types; a
// source file that calls into a widget has to include that widget's header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DialogInput;
class DoubleInput;
class FilterDErozuvInput;
class LengthUnitBox;
class ParallelDataInput;
class ParticleTab;
class ParticleMotionUDFInput;
class PhysicsInput;
class RamixSolverTab;
class ValueDistributionWidget;
class Vector3dInput;

// The settings dialog of "Stratavo:TrackParticles": process, materials,
// model, solver and output pages and the dependencies between them. It
// edits the command's block only; the module panel runs the command.
class StratavoDialog : public TDialog
{
    Q_OBJECT

public:
    explicit StratavoDialog(QWidget* parent);
    ~StratavoDialog() override;

    // The name is also the key prefix of the block, so the time step lies under
    // "Stratavo:TrackParticles:Process:TimeStep".
    QString commandName() override { return QStringLiteral("Stratavo:TrackParticles"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    bool applySettings() override;

    // Widgets the tests drive.
    QTabWidget* tabs = nullptr;
    // Page numbers differ from solverCombo indexes: entries 0, 1 and 2 select pages 0, 1 and 3.
    QTabWidget* solverTabs = nullptr;
    LengthUnitBox* unitBox = nullptr;
    // Index 0 tracks particles in a new run, index 1 loads the trajectories of an earlier one.
    QComboBox* trajectoryCombo = nullptr;
    QLineEdit* timeEdit = nullptr;
    QLineEdit* timeStepEdit = nullptr;
    QPushButton* approxButton = nullptr;
    QGroupBox* fluidGroup = nullptr;
    QLineEdit* velocityEdit = nullptr;
    QLabel* fromFileLabel = nullptr;
    QLabel* tsrLabel = nullptr;
    QLineEdit* tsrEdit = nullptr;
    QPushButton* tsrBrowse = nullptr;
    QComboBox* particleCombo = nullptr;
    QLabel* particleFileLabel = nullptr;
    QLineEdit* particleFileEdit = nullptr;
    QPushButton* particleFileBrowse = nullptr;
    QLabel* particlesLabel = nullptr;
    QSpinBox* particlesBox = nullptr;
    QLabel* positionLabel = nullptr;
    QComboBox* positionCombo = nullptr;
    Vector3dInput* point1 = nullptr;
    Vector3dInput* point2 = nullptr;
    DoubleInput* radius = nullptr;
    QLabel* trialsLabel = nullptr;
    QSpinBox* trialsBox = nullptr;
    QLabel* startVelocityLabel = nullptr;
    QComboBox* velocityCombo = nullptr;
    QLabel* particleVelocityLabel = nullptr;
    std::array<QLineEdit*, 3> particleVelocityEdits{};
    ValueDistributionWidget* startTime = nullptr;
    QCheckBox* brownian = nullptr;
    QCheckBox* diffusionOnly = nullptr;
    BoolInput* cunningham = nullptr;
    DoubleInput* cunninghamLambda = nullptr;
    FilterDErozuvInput* derozuv = nullptr;
    ParticleMotionUDFInput* motionUdf = nullptr;
    QGroupBox* flowGroup = nullptr;
    QRadioButton* solveRadio = nullptr;
    QRadioButton* loadRadio = nullptr;
    ComboInput* flowPde = nullptr;
    // The index is -1 when the stored solver word is not in the list.
    QComboBox* solverCombo = nullptr;
    QPushButton* flowBrowse = nullptr;
    QLineEdit* flowFileEdit = nullptr;
    ParallelDataInput* trackingParallel = nullptr;
    ParallelDataInput* derozuvParallel = nullptr;
    ParallelDataInput* flowParallel = nullptr;
    RamixSolverTab* ramixTab = nullptr;
    // Modes 1 and 2 set a precision of 10 and 1; mode 3 keeps the values but opens them to the
    // user.
    ComboInput* trajectoryMode = nullptr;
    BoolInput* travelDistance = nullptr;
    DoubleInput* trajectoryPrecision = nullptr;
    BoolInput* collisionPoints = nullptr;
    PhysicsInput* materials = nullptr;
    ParticleTab* particleTab = nullptr;
    // One per material ID: shown as porous by the materials panel.
    std::array<bool, 16> porous{};

public slots:
    void posModeChanged(int mode);
    void velModeChanged(int mode);
    void particlesFromFileBrowse();
    void particleModeChanged(int mode);
    void slot_checkIndirectDependencies();
    void slot_flowSolverChanged();
    void slot_browseForInitialFlowFieldFilename();
    // ID 0 is the pore space and does not influence the equation; porous has sixteen entries, for
    // IDs 0 to 15.
    void slot_setIsPorous(int id, bool isPorous);
    void adjustSolverChoice();
    void trajectoryModeChanged(int mode);
    void startTsrBrowse();
    void computeDiffusionOnly(bool on);
    void approxTime();
    void traModeChanged(int mode);
    void derozuvChanged(bool on);
    QWidget* makeSolverTab();

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* makeProcessTab();
    QWidget* makeModelTab();
    QWidget* makeOutputTab();

    // The groups receive this before the constructor body runs. As members they are destroyed
    // before the base class part of the dialog.
    InputGroup m_materialsGroup{this};
    InputGroup m_processGroup{this};
    InputGroup m_solverGroup{this};
    InputGroup m_derozuvGroup{this};
    InputGroup m_ejGroup{this, QStringLiteral("EJ")};
    InputGroup m_simpleGroup{this, QStringLiteral("DurozoZUV")};
    QLineEdit* m_resultFile = nullptr;
};

}  // namespace tessaro
