#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace tessaro {

class DoubleInput;
class PhysicsInput;

// The options of a CFD computation with Fluent, flow or heat conduction. Caller
// kind 0 edits the journal export ("Emitrex:FluentFlow", "Emitrex:FluentHeat"
// by physics), kind 1 the flow module's solver command, kind 2 the
// conductivity module's; the solver kinds also carry the computed directions,
// the result file name and the choice to discard the solver's files.
class EmitrexFluentSolverOptionDLG : public TDialog
{
    Q_OBJECT

public:
    EmitrexFluentSolverOptionDLG(int callerKind, int physics);
    ~EmitrexFluentSolverOptionDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The dialog base's apply step, run after OK and Apply stored the values:
    // installs the panel's materials as those of the structure.
    bool applySettings() override;

    const QString& journalBodyFileName() const { return m_journalBodyFile; }

    // Widgets, for the panel's callers and tests.
    QLineEdit* fileNameEdit = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLineEdit* accuracyEdit = nullptr;
    QSpinBox* iterationsBox = nullptr;
    QComboBox* versionBox = nullptr;
    QComboBox* meshFormatBox = nullptr;
    QCheckBox* binaryBox = nullptr;
    QLabel* solverTypeLabel = nullptr;
    QComboBox* solverTypeBox = nullptr;
    QGroupBox* directionGroup = nullptr;
    QComboBox* flowDirectionBox = nullptr;
    QComboBox* heatDirectionBox = nullptr;
    QWidget* embeddedFrame = nullptr;
    QLineEdit* inFlowEdit = nullptr;
    QLineEdit* outFlowEdit = nullptr;
    QGroupBox* tangentialGroup = nullptr;
    QRadioButton* periodicButton = nullptr;
    QRadioButton* symmetricButton = nullptr;
    QGroupBox* inputFileGroup = nullptr;
    QComboBox* inputFileBox = nullptr;
    QPushButton* browseButton = nullptr;
    QLabel* journalFileLabel = nullptr;
    QGroupBox* computationDirectionsGroup = nullptr;
    std::array<QCheckBox*, 3> directionBoxes{};
    QGroupBox* experimentGroup = nullptr;
    QRadioButton* pressureDropButton = nullptr;
    QLineEdit* pressureEdit = nullptr;
    QComboBox* pressureUnitBox = nullptr;
    QRadioButton* meanVelocityButton = nullptr;
    QLineEdit* meanVelocityEdit = nullptr;
    QLabel* velocityUnitLabel = nullptr;
    QRadioButton* flowRateButton = nullptr;
    QLineEdit* flowRateEdit = nullptr;
    QLabel* flowRateUnitLabel = nullptr;
    QLineEdit* flowAreaEdit = nullptr;
    QLabel* areaUnitLabel = nullptr;
    QLabel* discardLabel = nullptr;
    QCheckBox* discardBox = nullptr;
    QRadioButton* voxelsButton = nullptr;
    QRadioButton* boxelsButton = nullptr;
    std::array<DoubleInput*, 3> boxelLengths{};
    PhysicsInput* materials = nullptr;

public slots:
    void showJbfButton(int index);
    void showBinaryBox(int index);
    void toggleExperimentInput(QString mode);
    void browseClicked();
    void slotPressureUnitChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    bool exportKind() const { return m_callerKind == 0; }
    bool heat() const { return m_physics != 0; }
    void updateJournalLabel();
    QWidget* buildSolverPage();
    QWidget* buildGridPage();

    int m_callerKind = 0;
    int m_physics = 0;
    QString m_journalBodyFile;
    int m_pressureUnit = 0;
    InputGroup m_top{this};
    InputGroup m_grid{this};
};

}  // namespace tessaro
