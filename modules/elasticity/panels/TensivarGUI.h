#pragma once

#include <QGroupBox>

#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The elasticity module's panel: one of the deformation, voxel-stiffness,
// analytic-stiffness and finite-element computations, its settings dialog,
// the run box and a memory estimate. The choice is kept as
// "Tensivar:GUI:Mode" in the start-up settings.
class TensivarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit TensivarGUI(QWidget* parent = nullptr);
    ~TensivarGUI() override;

    GuiComboBox* choice() const { return m_choice; }
    QPushButton* estimateButton() const { return m_estimate; }
    ComputationBox* runBox() const { return m_runBox; }
    // The command of an entry, or none.
    static std::unique_ptr<Cmd> createCommand(int key);

public slots:
    void compute(bool run);
    void estimateMemory();
    void runTensivarCmd(bool computeNow, bool estimate);
    void enableEstimate(int key);
    void saveStartUp(int key);
    void editSolverParam();

private:
    GuiComboBox* m_choice = nullptr;
    QPushButton* m_estimate = nullptr;
    ComputationBox* m_runBox = nullptr;
};

}  // namespace tessaro
