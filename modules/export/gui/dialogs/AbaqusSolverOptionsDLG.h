#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

class PhysicsInput;

// The options of a finite-element computation: mode 0 edits the export
// command "Emitrex:Abaqus", any other mode the elasticity command
// "Tensivar:SolveAbaqus", which also has a result file name and the choice
// to discard the solver's files.
class AbaqusSolverOptionsDLG : public TDialog
{
    Q_OBJECT

public:
    explicit AbaqusSolverOptionsDLG(int commandMode);
    ~AbaqusSolverOptionsDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The dialog base's apply step, run after OK and Apply stored the values:
    // installs the panel's materials as those of the structure.
    bool applySettings() override;

    QLineEdit* fileNameEdit() const { return m_fileName; }
    QLabel* fileNameLabel() const { return m_fileNameLabel; }
    QComboBox* solverTypeBox() const { return m_solverType; }
    QLineEdit* accuracyEdit() const { return m_accuracy; }
    QComboBox* versionBox() const { return m_version; }
    QLineEdit* displacementEdit() const { return m_displacement; }
    QRadioButton* periodicButton() const { return m_periodic; }
    QRadioButton* dirichletButton() const { return m_dirichlet; }
    QCheckBox* loadCaseBox(int i) const { return m_loadCases[std::size_t(i)]; }
    QCheckBox* discardBox() const { return m_discard; }
    QLabel* discardLabel() const { return m_discardLabel; }
    QPushButton* checkAllButton() const { return m_checkAll; }
    QPushButton* uncheckAllButton() const { return m_uncheckAll; }

public slots:
    void showAccEdit(int index);
    void checkAllLoadCase();
    void uncheckAllLoadCase();

protected:
    QLayout* buildWidgets() override;

private:
    bool exportMode() const { return m_commandMode == 0; }

    int m_commandMode = 0;
    InputGroup m_top{this};
    PhysicsInput* m_materials = nullptr;
    std::array<QCheckBox*, 6> m_loadCases{};
    QLabel* m_fileNameLabel = nullptr;
    QLineEdit* m_fileName = nullptr;
    QComboBox* m_solverType = nullptr;
    QLineEdit* m_accuracy = nullptr;
    QComboBox* m_version = nullptr;
    QLineEdit* m_displacement = nullptr;
    QRadioButton* m_periodic = nullptr;
    QRadioButton* m_dirichlet = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_uncheckAll = nullptr;
    QLabel* m_discardLabel = nullptr;
    QCheckBox* m_discard = nullptr;
};

}  // namespace tessaro
