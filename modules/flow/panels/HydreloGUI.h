#pragma once

#include <QGroupBox>

#include <map>
#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The panel of the flow module: pick a flow computation, edit its options,
// run it, record it into the session macro or estimate its memory and disk
// space. The panel keeps no parameters: the options dialogs write them under
// the command's name, and a run adds only "EstimateMemory" there before it
// hands the command to the window's runner.
class HydreloGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit HydreloGUI(QWidget* parent = nullptr);
    ~HydreloGUI() override;

    // The command of a solver-choice key (0 to 11), or none.
    static std::unique_ptr<Cmd> createCommand(int key);

    GuiComboBox* solverChoice() const { return m_choice; }
    QPushButton* estimateButton() const { return m_estimate; }
    ComputationBox* computationBox() const { return m_runBox; }
    QPushButton* editButton(int key) const;

public slots:
    void compute(bool run);
    void estimateMemory();
    void runHydreloCmd(bool computeNow, bool estimate);
    void editSolverParam();
    void enableEstimate(int key);

private:
    GuiComboBox* m_choice = nullptr;
    QPushButton* m_estimate = nullptr;
    ComputationBox* m_runBox = nullptr;
    std::map<int, QPushButton*> m_editButtons;
};

}  // namespace tessaro
