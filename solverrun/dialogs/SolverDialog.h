/*
 * Declares the single options dialog that serves nine solver types, with the inputs held as public
 * pointers that the type decides whether to create. Values come in from a settings map through
 * readFromMap, sit in the widgets while the user edits them, and go out again through writeToMap.
 * checkInputs judges the widgets as a whole before a run. The slots keep dependent inputs
 * consistent, for example when a restart file is chosen or the flow boundary condition changes.
 * Code that reaches for a widget must first know that the type offers it.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <array>

// Qt and project widgets are held by pointer here, so forward declarations are enough. Code that
// calls into a widget has to include that widget's header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

class ComboInput;
class DoubleInput;
class DoubleWithCheckInput;
class DoubleWithUnitInput;
class DurozoZUVAdvancedInputWidget;
class InputGroup;
class LengthUnitBox;
class ParallelDataInput;
class PhysicsInput;
class SliderDoubleInput;
class TemperatureUnitBox;
class ToleranceErrorBoundInput;
class UIntWithCheckInput;

// The options dialog shared by the PDE solver runs: diffusion, conduction,
// the explicit-jump and SIMPLE-FFT flow solvers and the acoustics flow
// solvers. The type (0-8) fixes which inputs exist; the keys lie in keyBlock
// under the command name.
class SolverDialog : public TDialog
{
    Q_OBJECT

public:
    // keyBlock may be empty, as for type 0; the keys then lie directly under the command name
    // instead of in a block below it.
    SolverDialog(const QString& commandName, const QString& keyBlock, int type);
    ~SolverDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // On false, the reason is left in message, ready to be shown; on true, message is empty.
    bool checkInputs() override;
    // The constituent materials lie under the command name itself.
    void writeMaterialsToMap(SettingsMap& map) override;
    bool applySettings() override;

    // Steps after the file was chosen in browseRestart.
    void chooseRestartFile(const QString& fileName);

    // A dialog constructed with type 6 returns 5 here and true from navierStokes(), so both are
    // needed to tell the two DurozoZUV solvers apart.
    int type() const { return m_type; }
    bool navierStokes() const { return m_navierStokes; }

    // Widgets, null when the type does not offer them.
    PhysicsInput* materialsPanel = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    LengthUnitBox* unitBox = nullptr;
    // Indexed by axis: 0 is X, 1 is Y and 2 is Z.
    std::array<QCheckBox*, 3> directionBoxes{};
    QRadioButton* scalarPeriodic = nullptr;
    QRadioButton* scalarDirichlet = nullptr;
    QRadioButton* flowPeriodic = nullptr;
    QRadioButton* flowSymmetric = nullptr;
    QRadioButton* flowVelocityInlet = nullptr;
    QCheckBox* inletOutletBox = nullptr;
    QLineEdit* inletEdit = nullptr;
    QLineEdit* outletEdit = nullptr;
    QLabel* outflowLabel = nullptr;
    QRadioButton* pressureDrop = nullptr;
    QRadioButton* meanVelocity = nullptr;
    QRadioButton* flowRate = nullptr;
    DoubleWithUnitInput* pressureInput = nullptr;
    DoubleWithUnitInput* velocityInput = nullptr;
    DoubleWithUnitInput* flowRateInput = nullptr;
    DoubleWithUnitInput* flowAreaInput = nullptr;
    QRadioButton* tangentialPeriodic = nullptr;
    QRadioButton* tangentialSymmetric = nullptr;
    QRadioButton* tangentialNoSlip = nullptr;
    QRadioButton* tangentialExpert = nullptr;
    QGroupBox* expertSettings = nullptr;
    // The first index is the computation direction, the second one of its two tangential
    // directions. With X and Z checked and Y not, the combos in [1] are disabled and those in [2]
    // enabled.
    std::array<std::array<QComboBox*, 2>, 3> tangentialCombos{};
    ToleranceErrorBoundInput* stopInput = nullptr;
    UIntWithCheckInput* maxIterations = nullptr;
    DoubleWithCheckInput* maxTime = nullptr;
    ParallelDataInput* parallel = nullptr;
    ComboInput* ejSolverType = nullptr;
    ComboInput* discretization = nullptr;
    ComboInput* simpleSolverType = nullptr;
    // The inner-loop iterations of the DurozoZUV pages; stored, not in the deck.
    DurozoZUVAdvancedInputWidget* innerIterations = nullptr;
    std::array<SliderDoubleInput*, 4> relaxation{};
    DoubleInput* slipLength = nullptr;
    ComboInput* charLengthMode = nullptr;
    // Shown when charLengthMode is at index 3; its value must then be greater than zero.
    DoubleInput* givenCharLength = nullptr;
    QCheckBox* restartBox = nullptr;
    QLineEdit* restartEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* discardBox = nullptr;
    QCheckBox* noAnalysisBox = nullptr;
    QCheckBox* writeFluxBox = nullptr;
    QCheckBox* noInterpolationBox = nullptr;
    QRadioButton* voxelsRadio = nullptr;
    QRadioButton* boxelsRadio = nullptr;

public slots:
    void showRelaxationGroup(int index);
    void browseRestart();
    void toggleRestart(bool on);
    void toggleExperimentInput(const QString& io);
    bool findRestartOK(const QString& commandInRestart);
    void slipBoxSetEnabled(int index);
    void slotBCSettingChange(bool on);
    void slotCheckInFlux(bool on);
    void slotInletOutletChange(bool on);
    void showGivenCharLength(int index);

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* buildMaterialsPage();
    QWidget* buildBoundaryPage();
    QWidget* buildSolverPage();
    QWidget* buildGridPage();
    QWidget* buildDoridudezPage();
    // Both ends are included. The test uses m_type, which is 5 for a Navier-Stokes dialog, so
    // has(5, 5) covers that one too, while has(6, 6) does not find it.
    bool has(int first, int last) const { return m_type >= first && m_type <= last; }
    void readTangential(SettingsMap& map);
    void writeTangential(SettingsMap& map);

    QString m_commandName;
    QString m_keyBlock;
    int m_type;
    bool m_navierStokes = false;
    bool m_brinkman = false;

    InputGroup* m_materialsGroup = nullptr;
    InputGroup* m_solverGroup = nullptr;
    InputGroup* m_doridudezGroup = nullptr;
    InputGroup* m_gridGroup = nullptr;
    InputGroup* m_experimentIOGroup = nullptr;
    InputGroup* m_experimentInputGroup = nullptr;
    std::array<DoubleInput*, 3> m_boxelLengths{};
    QLabel* m_writeFluxLabel = nullptr;
};

}  // namespace tessaro
